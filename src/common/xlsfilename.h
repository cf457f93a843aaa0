#pragma once
#include <QString>

namespace Spisarka {

// The name a list export really writes, from the name chosen in the save dialog: a name whose
// extension is neither ".xls" nor ".xlsx" (compared exactly, letter case included) gets ".xls"
// appended, and then the last extension becomes ".xls". So "lista" and "lista.xlsx" give
// "lista.xls", while "lista.XLS" gives "lista.XLS.xls". Dots in folder names are not extensions.
QString xlsExportFileName(const QString &chosen);

} // namespace Spisarka
