#pragma once
#include <QString>

class QWidget;

namespace Spisarka {

class DbGrid;

// The spreadsheet export behind the export button of every list: asks for a file name, writes
// the rows the grid shows (its filter and order, its visible columns in their on-screen order,
// captions first, values in their own types) to an Excel ".xls" file and says "Zapisano plik "
// with the file's name.
class GridExport
{
public:
    // Returns true when a file was written; false when cancelled or the write failed (the error
    // has been shown then).
    static bool toXls(DbGrid *grid, QWidget *parent);
    // Writes without asking or reporting; fileName is used as it is.
    static bool writeXls(DbGrid *grid, const QString &fileName, QString *errorText = nullptr);

    // The name last chosen in the save dialog, offered again by the next export.
    static QString lastChosenName() { return sLastChosenName; }
    static void setLastChosenName(const QString &name) { sLastChosenName = name; }

private:
    static inline QString sLastChosenName;
};

inline bool ExportGridToXls(DbGrid *grid, QWidget *parent = nullptr)
{
    return GridExport::toXls(grid, parent);
}

} // namespace Spisarka
