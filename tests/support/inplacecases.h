#pragma once
#include "common/dberror.h"
#include "db/datamodule.h"
#include "sheets/sheeteditorsql.h"

#include <QtTest>

namespace Spisarka::Test {

// The sheet editor's element list changed in place (recalculation, adding and removing one
// element) must hold exactly the rows a reload of the list gives, on either engine. The check
// runs on a fixture of either engine with the program's tables installed.
namespace InPlaceCases {

// Every row of a query as "a|b|c", in the order of its view (NULL as "<null>").
inline QStringList rowTexts(const Dataset &ds)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < ds.fieldCount(); ++c)
            cells.append(ds.cell(r, c).isNull() ? QStringLiteral("<null>") : Dataset::displayText(ds.cell(r, c)));
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

// ADQElem against a fresh reading of the same list: the same rows, and sorted by name in the
// same order of names.
inline void compareWithReload(Tdm &data, const QString &kind, int sheet)
{
    SqlQuery fresh(&data.ADConnection1, QStringLiteral("fresh"));
    fresh.setSql(SheetEditorSql::elementListSql(kind, sheet));
    fresh.open();
    SqlQuery &live = *data.ADQElem;
    QCOMPARE(live.fieldNames(), fresh.fieldNames());
    QStringList liveRows = rowTexts(live), freshRows = rowTexts(fresh);
    std::sort(liveRows.begin(), liveRows.end());
    std::sort(freshRows.begin(), freshRows.end());
    QCOMPARE(liveRows, freshRows);
    if (live.sortColumn() >= 0) {
        fresh.sortBy(live.sortColumn(), live.sortOrder());
        const int name = live.fieldIndex(QStringLiteral("srt_Nazwa"));
        QStringList liveNames, freshNames;
        for (int r = 0; r < live.recordCount(); ++r) {
            liveNames.append(live.displayText(r, name));
            freshNames.append(fresh.displayText(r, name));
        }
        QCOMPARE(liveNames, freshNames);
    }
}

// `items` are put on the empty buffer sheet with a book quantity of 7 (so that recalculation
// changes them all); `registerChange` then changes the register so that a second recalculation
// changes some; `added` is an asset of the kind not on the sheet.
template <typename Db>
void inPlaceMatchesReload(Db &db, int sheet, const QString &kind, const QList<int> &items, int added,
                          const QString &registerChange)
{
    Tdm &data = db.dm();
    try {
        for (int item : items)
            SheetEditorSql::addElement(data, sheet, item, 7);
        SheetEditorSql::openElements(data, kind, sheet);
        SqlQuery &list = *data.ADQElem;
        QVERIFY(list.recordCount() >= 2);
        list.sortBy(list.fieldIndex(QStringLiteral("srt_Nazwa")), Qt::AscendingOrder);
        list.setCurrentRow(1);
        const QVariant selected = list.value(QStringLiteral("aie_aieId"));

        QCOMPARE(SheetEditorSql::recalculateList(data, kind, sheet), std::optional<int>(list.recordCount()));
        compareWithReload(data, kind, sheet);
        QCOMPARE(list.value(QStringLiteral("aie_aieId")), selected);
        QCOMPARE(SheetEditorSql::recalculateList(data, kind, sheet), std::optional<int>(0)); // nothing left to change

        db.exec(registerChange);
        QVERIFY(SheetEditorSql::recalculateList(data, kind, sheet).value_or(0) > 0);
        compareWithReload(data, kind, sheet);

        const int position = SheetEditorSql::addElementToList(data, kind, sheet, added, 2).value_or(-1);
        QVERIFY(position >= 0);
        compareWithReload(data, kind, sheet);
        list.setCurrentRow(position);
        QCOMPARE(list.asInteger(QStringLiteral("aie_IloscBiezaca")), 2);

        list.setCurrentRow(0);
        const int removed = list.asInteger(QStringLiteral("aie_aieId"));
        const QVariant next = list.recordCount() > 1 ? list.cell(1, list.fieldIndex(QStringLiteral("aie_aieId")))
                                                      : QVariant();
        QVERIFY(SheetEditorSql::removeElementFromList(data, sheet, removed));
        compareWithReload(data, kind, sheet);
        QCOMPARE(list.value(QStringLiteral("aie_aieId")), next); // the selection moves to the next row
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

} // namespace InPlaceCases

} // namespace Spisarka::Test
