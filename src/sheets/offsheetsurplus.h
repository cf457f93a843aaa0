#pragma once
#include <QString>

namespace Spisarka {

class SqlQuery;

// Assets counted on the count sheets of a sheet that do not stand on the sheet itself: a surplus
// the sheet's own elements never show. One row per asset with the inventory number and name (no
// number and missingCardText() when its card is gone from the register), the quantity summed over
// the count sheets, the unit, and the lowest count sheet number it was counted on.
class OffSheetSurplus
{
public:
    // Columns itemId, NrInwent, Nazwa, Ilosc, jm, ArkuszPom; in inventory number order. Kind "1",
    // "2" or "3". The text of a missing card is the bound value :brakKarty.
    static QString sql(const QString &kind, int sheetId);
    static QString missingCardText();
    // Loads it into the query. Throws DbError.
    static void open(SqlQuery &query, const QString &kind, int sheetId);
};

} // namespace Spisarka
