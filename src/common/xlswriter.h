#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace Spisarka {

// Writes a list to an Excel 97-2003 (.xls, BIFF8) workbook, keeping each value's own type so that
// numbers and dates stay numbers and dates in the spreadsheet. Row 0 of every worksheet holds the
// captions; data rows follow. Rows beyond the 65,536 a BIFF8 worksheet holds continue on further
// worksheets "Arkusz1", "Arkusz2", ..., each again with the caption row.
//
// Cells by QVariant type: integers and doubles become numbers; QDate a date formatted
// "dd.mm.yyyy"; QDateTime a date-time "dd.mm.yyyy hh:mm" (date-only when the time is midnight);
// bool a boolean; QString and anything else text (empty text is left out like null and invalid
// values). Dates before 1900 cannot be Excel dates and are written as text.
//
// The file is built in memory and saved through QSaveFile: a failure never leaves a partial file.
class XlsWriter
{
public:
    using CellFn = std::function<QVariant(int row, int column)>;

    // row counts data rows from 0; column indexes captions.
    bool write(const QString &fileName, const QStringList &captions, int rowCount, const CellFn &cell);
    QString errorString() const;

private:
    bool fail(const QString &fileName, const QString &reason);

    QString mErrorString;
};

} // namespace Spisarka
