/*
 * Works out a sheet's counting progress in two steps. elementsOnCountSheets reads the ids of the
 * sheet's elements whose asset stands on any of its count sheets and sorts them. of() then walks
 * an element list already in memory, checking each element against that sorted list by binary
 * search. The counted quantity and difference are read from the list's own rows, so a typed count
 * shows up without another statement.
 */
#include "sheetprogress.h"

#include "db/datamodule.h"

#include <algorithm>

namespace Spisarka {

QString SheetProgress::text() const
{
    return QStringLiteral("Policzono %1 z %2 pozycji, różnice: %3").arg(counted).arg(total).arg(differences);
}

std::vector<qint64> SheetProgress::elementsOnCountSheets(Tdm &data, int sheetId)
{
    // Nested IN lists, so that the engines start from the count sheets of the sheet and look each
    // asset up in the sheet's elements, instead of looking every element up in the count sheets.
    SqlQuery &q = *data.ADQtmp;
    // Both %1 take the same sheet id: one limits the elements to the sheet, the other limits the
    // count sheets to it.
    q.setSql(QStringLiteral("select aie_aieId from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_itemId in"
                            " (select aipe_itemId from cdn.KEVInwArkuszePomElem where aipe_aipId in"
                            " (select aip_aipId from cdn.KEVInwArkuszePom where aip_ianId = %1))")
                 .arg(sheetId));
    q.open();
    std::vector<qint64> ids;
    ids.reserve(q.recordCount());
    for (int row = 0; row < q.recordCount(); ++row)
        ids.push_back(q.cell(row, 0).toLongLong());
    q.close();
    // The statement has no order by, and of() needs ascending ids for std::binary_search.
    std::sort(ids.begin(), ids.end());
    return ids;
}

SheetProgress SheetProgress::of(const Dataset &elements, const std::vector<qint64> &onCountSheets)
{
    const RowStore &rows = elements.store();
    const int id = elements.fieldIndex(QStringLiteral("aie_aieId"));
    const int counted = elements.fieldIndex(QStringLiteral("aie_IloscWgSpisu"));
    const int difference = elements.fieldIndex(QStringLiteral("aie_Roznica"));
    SheetProgress p;
    // If the list lacks any of the three columns, the figures stay 0 of 0 with no differences.
    if (id < 0 || counted < 0 || difference < 0)
        return p;
    // A null cell reads as 0, so a null count is not counted and a null difference is no
    // difference.
    const auto number = [&rows](int row, int column) -> qint64 {
        if (rows.isNull(row, column))
            return 0;
        if (rows.kind(column) == RowStore::Kind::Integer)
            return rows.integer(row, column);
        return rows.value(row, column).toLongLong();
    };
    p.total = rows.rowCount();
    for (int row = 0; row < p.total; ++row) {
        // Example: count 3 is counted without a lookup; count 0 or null is counted only when the
        // element's id is among the count-sheet ids.
        if (number(row, counted) > 0 || std::binary_search(onCountSheets.begin(), onCountSheets.end(), number(row, id)))
            ++p.counted;
        if (number(row, difference) != 0)
            ++p.differences;
    }
    return p;
}

} // namespace Spisarka
