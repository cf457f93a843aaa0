#pragma once
#include "counts/countsheetstore.h"
#include "db/datamodule.h"
#include "sheets/sheetlist.h"
#include "support/otheruser.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QtTest>

namespace Spisarka::Test {

// Two users on one count sheet or one new sheet: what another user saved meanwhile must survive
// this user's save or abandonment. Shared by the embedded-engine and the SQL Server suites, so
// that both engines are held to the same results. The other user is a connection of its own
// (OtherUser) whose statements commit at once.
namespace CountConflictCases {

// Counted quantities of the sheet that differ from the sums over its count sheets.
inline QString wrongSumsSql(int sheetId)
{
    return QStringLiteral("select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = %1 and (aie_IloscWgSpisu <>"
                          " (select coalesce(sum(aipe_Ilosc), 0) from cdn.KEVInwArkuszePomElem join"
                          " cdn.KEVInwArkuszePom on aip_aipid = aipe_aipId where aip_ianId = aie_ainId and"
                          " aipe_itemId = aie_itemId) or aie_Roznica <> aie_IloscWgSpisu - aie_IloscBiezaca)")
        .arg(sheetId);
}

// {name} in a statement becomes the value of name.
inline QString filled(QString sql, const QHash<QString, int> &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        sql.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), QString::number(it.value()));
    return sql;
}

inline void runAs(OtherUser &other, const QStringList &statements, const QHash<QString, int> &values)
{
    for (const QString &sql : statements)
        other.exec(filled(sql, values));
}

// ---- Saving a count sheet -------------------------------------------------------------------
// The count sheet holds A (Lp 1, quantity 1), B (Lp 2, 2) and C (Lp 3, 3), the assets items[0..2]
// of the sheet; D and E are items[3] and items[4]. This user's editor reads it, the other user
// runs its statements ({A}, {B}, {C}: the rows' ids, {countSheet}, {D}), then this user changes
// the working copy as the editor does ("quantity B 5", "remove A" with the rows after it moving
// up, "add E 5" at the end) and the description, and saves. Either the save lists conflicts
// ("Lp|row|deleted" or "Lp|row|quantity stored now", "|removed" for a row removed here) and
// nothing of it is written, or it saves and the rows end as "Lp|row|quantity".
inline void addSaveData()
{
    QTest::addColumn<QStringList>("otherUser");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("conflicts");
    QTest::addColumn<QStringList>("rowsAfter");

    const auto del = [](const char *row) {
        return QStringLiteral("delete from cdn.KEVInwArkuszePomElem where aipe_aipeId = {%1}").arg(QLatin1String(row));
    };
    const auto set = [](const char *assignments, const char *row) {
        return QStringLiteral("update cdn.KEVInwArkuszePomElem set %1 where aipe_aipeId = {%2}")
            .arg(QLatin1String(assignments), QLatin1String(row));
    };
    const auto rows = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *s : list)
            out << QString::fromUtf8(s);
        return out;
    };

    QTest::newRow("deleted there, quantity changed here")
        << QStringList{del("B")} << rows({"quantity B 5"}) << rows({"2|B|deleted"}) << QStringList();
    QTest::newRow("quantity changed there and here")
        << QStringList{set("aipe_Ilosc = 7", "B")} << rows({"quantity B 5"}) << rows({"2|B|7"}) << QStringList();
    QTest::newRow("quantity changed there, removed here")
        << QStringList{set("aipe_Ilosc = 7", "B")} << rows({"remove B"}) << rows({"2|B|7|removed"}) << QStringList();
    QTest::newRow("deleted there, moved up here")
        << QStringList{del("C")} << rows({"remove A"}) << rows({"2|C|deleted"}) << QStringList();
    QTest::newRow("several rows at once")
        << QStringList{del("A"), set("aipe_Ilosc = 9", "C")}
        << rows({"quantity A 4", "quantity C 6", "add E 5"}) << rows({"1|A|deleted", "3|C|9"}) << QStringList();

    QTest::newRow("renumbered there after a delete, moved up here")
        << QStringList{del("A"), set("aipe_Lp = 1", "B"), set("aipe_Lp = 2, aipe_Ilosc = 9", "C")}
        << rows({"remove B"}) << QStringList() << rows({"1|C|9"});
    QTest::newRow("quantity changed there, moved up here")
        << QStringList{set("aipe_Ilosc = 9", "C")} << rows({"remove A"}) << QStringList()
        << rows({"1|B|2", "2|C|9"});
    QTest::newRow("both added a row")
        << QStringList{QStringLiteral("insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc,"
                                      " aipe_itemId) values ({countSheet}, 4, 1, {D})")}
        << rows({"add E 5"}) << QStringList() << rows({"1|A|1", "2|B|2", "3|C|3", "4|D|1", "5|E|5"});
    QTest::newRow("deleted there, removed here too")
        << QStringList{del("B")} << rows({"remove B"}) << QStringList() << rows({"1|A|1", "2|C|3"});
    QTest::newRow("deleted there without renumbering, row added here")
        << QStringList{del("B")} << rows({"add E 5"}) << QStringList() << rows({"1|A|1", "2|C|3", "3|E|5"});
    QTest::newRow("quantity changed there, another row changed here")
        << QStringList{set("aipe_Ilosc = 8", "A")} << rows({"quantity B 5"}) << QStringList()
        << rows({"1|A|8", "2|B|5", "3|C|3"});
}

// items: five assets standing on sheetId, a buffer sheet of fixed assets.
template <class Fixture>
void runSave(Fixture &db, const QStringList &otherUserParams, int sheetId, const QList<int> &items)
{
    QFETCH(QStringList, otherUser);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, conflicts);
    QFETCH(QStringList, rowsAfter);
    QCOMPARE(items.size(), 5);
    Tdm &data = db.dm();
    const QString letters = QStringLiteral("ABCDE");
    QHash<int, QChar> letterOfItem;
    for (int i = 0; i < items.size(); ++i)
        letterOfItem.insert(items[i], letters.at(i));

    const NewCountSheet created = CountSheetStore::create(data, sheetId);
    QCOMPARE(created.check, CountSheetCheck::Ok);
    std::vector<CountRow> first;
    for (int i = 0; i < 3; ++i) {
        CountRow row;
        row.itemId = items[i];
        row.lp = i + 1;
        row.quantity = i + 1;
        first.push_back(row);
    }
    CountSheetSave save;
    save.sheetId = sheetId;
    save.countSheetId = created.id;
    save.number = created.number;
    save.rows = &first;
    QCOMPARE(CountSheetStore::save(data, save).check, CountSheetCheck::Ok);

    // This user's editor reads the count sheet.
    std::vector<CountRow> rows = CountSheetStore::loadRows(data, QStringLiteral("1"), sheetId, created.id);
    QCOMPARE(int(rows.size()), 3);
    QHash<QString, int> values{{QStringLiteral("countSheet"), created.id}, {QStringLiteral("D"), items[3]}};
    QHash<int, QChar> letterOfRow;
    QHash<int, QString> codeOfRow;
    save.stored.clear();
    for (const CountRow &row : rows) {
        save.stored.insert(row.id, {row.lp, row.quantity, row.code});
        values.insert(QString(letterOfItem.value(row.itemId)), row.id);
        letterOfRow.insert(row.id, letterOfItem.value(row.itemId));
        codeOfRow.insert(row.id, row.code);
    }

    OtherUser other(otherUserParams);
    runAs(other, otherUser, values);
    const QString rowsSql = QStringLiteral("select aipe_Lp, aipe_itemId, aipe_Ilosc from cdn.KEVInwArkuszePomElem"
                                           " where aipe_aipId = %1 order by aipe_Lp, aipe_aipeId")
                                .arg(created.id);
    const QStringList before = db.texts(rowsSql);

    for (const QString &change : changes) {
        const QStringList words = change.split(QLatin1Char(' '));
        const int item = items[letters.indexOf(words[1])];
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const CountRow &r) { return r.itemId == item; });
        if (words[0] == QLatin1String("quantity")) {
            row->quantity = words[2].toInt();
        } else if (words[0] == QLatin1String("remove")) {
            const int lp = row->lp;
            rows.erase(row);
            for (CountRow &r : rows)
                if (r.lp > lp)
                    --r.lp;
        } else {
            CountRow added;
            added.itemId = item;
            added.lp = int(rows.size()) + 1;
            added.quantity = words[2].toInt();
            rows.push_back(added);
        }
    }
    save.rows = &rows;
    save.description = QStringLiteral("zmieniony");
    const CountSheetSaveResult result = CountSheetStore::save(data, save);

    const QString description =
        db.scalar(QStringLiteral("select aip_Opis from cdn.KEVInwArkuszePom where aip_aipid = %1").arg(created.id))
            .toString();
    if (!conflicts.isEmpty()) {
        QCOMPARE(result.check, CountSheetCheck::RowsChanged);
        QStringList found;
        for (const CountRowConflict &c : result.conflicts) {
            QString text = QStringLiteral("%1|%2|").arg(c.lp).arg(letterOfRow.value(c.id));
            text += c.change == CountRowConflict::Change::Deleted ? QStringLiteral("deleted")
                                                                  : QString::number(c.storedQuantity);
            if (c.removedHere)
                text += QStringLiteral("|removed");
            found << text;
            QCOMPARE(c.code, codeOfRow.value(c.id));
            QVERIFY(!c.code.isEmpty());
            QCOMPARE(c.readQuantity, save.stored.value(c.id).quantity);
        }
        QCOMPARE(found, conflicts);
        // Nothing of the save was written: not the rows, not the header.
        QCOMPARE(db.texts(rowsSql), before);
        QCOMPARE(description, QString());
        const QString message = CountSheetStore::conflictMessage(result.conflicts);
        for (const CountRowConflict &c : result.conflicts)
            QVERIFY2(message.contains(QStringLiteral("Lp %1, nr inw. %2").arg(c.lp).arg(c.code)), qPrintable(message));
    } else {
        QCOMPARE(result.check, CountSheetCheck::Ok);
        QVERIFY(result.conflicts.empty());
        QStringList after;
        for (const QVariantList &r : db.rows(rowsSql))
            after << QStringLiteral("%1|%2|%3").arg(r[0].toInt()).arg(letterOfItem.value(r[1].toInt())).arg(r[2].toInt());
        QCOMPARE(after, rowsAfter);
        QCOMPARE(description, QStringLiteral("zmieniony"));
    }
    QCOMPARE(db.scalar(wrongSumsSql(sheetId)).toInt(), 0);
}

// ---- Abandoning a new count sheet -----------------------------------------------------------
// The sheet has count sheets 1 (empty) and 2, the new one this user's editor closes without a
// save; the other user then runs its statements ({countSheet}: the new one, {sheet}, {A}: an
// asset on the sheet), and the count sheet is abandoned. Columns: what abandon() answers, the
// numbers of the sheet's count sheets after it, the rows left on the new count sheet and the
// counted quantity of A on the sheet.
inline void addAbandonData()
{
    QTest::addColumn<QStringList>("otherUser");
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("numbersAfter");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<int>("countedAfter");

    const QString rows = QStringLiteral("insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc,"
                                        " aipe_itemId) values ({countSheet}, 1, 20, {A})");
    const QString confirm = QStringLiteral("update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = {sheet}");
    const QString third = QStringLiteral("insert into cdn.KEVInwArkuszePom(aip_ianId, aip_userId, aip_numer)"
                                         " values ({sheet}, 1, 3)");
    QTest::newRow("still empty") << QStringList() << int(CountSheetCheck::Ok) << QStringLiteral("1") << 0 << 0;
    QTest::newRow("still empty, a later count sheet moves down")
        << QStringList{third} << int(CountSheetCheck::Ok) << QStringLiteral("1,2") << 0 << 0;
    QTest::newRow("rows saved by another user")
        << QStringList{rows} << int(CountSheetCheck::NotEmpty) << QStringLiteral("1,2") << 1 << 20;
    QTest::newRow("rows saved, then the sheet confirmed")
        << QStringList{rows, confirm} << int(CountSheetCheck::SheetNotInBuffer) << QStringLiteral("1,2") << 1 << 20;
    QTest::newRow("empty, sheet confirmed")
        << QStringList{confirm} << int(CountSheetCheck::SheetNotInBuffer) << QStringLiteral("1,2") << 0 << 0;
    QTest::newRow("deleted by another user")
        << QStringList{QStringLiteral("delete from cdn.KEVInwArkuszePom where aip_aipid = {countSheet}")}
        << int(CountSheetCheck::CountSheetGone) << QStringLiteral("1") << 0 << 0;
}

// item: an asset standing on sheetId, a buffer sheet without count sheets.
template <class Fixture>
void runAbandon(Fixture &db, const QStringList &otherUserParams, int sheetId, int item)
{
    QFETCH(QStringList, otherUser);
    QFETCH(int, check);
    QFETCH(QString, numbersAfter);
    QFETCH(int, rowsAfter);
    QFETCH(int, countedAfter);
    Tdm &data = db.dm();
    QCOMPARE(CountSheetStore::create(data, sheetId).number, 1);
    const NewCountSheet created = CountSheetStore::create(data, sheetId);
    QCOMPARE(created.number, 2);

    OtherUser other(otherUserParams);
    runAs(other, otherUser,
          {{QStringLiteral("countSheet"), created.id}, {QStringLiteral("sheet"), sheetId}, {QStringLiteral("A"), item}});
    QCOMPARE(int(CountSheetStore::abandon(data, created.id)), check);

    QStringList numbers;
    for (const QVariantList &r : db.rows(QStringLiteral("select aip_Numer from cdn.KEVInwArkuszePom where aip_ianId = %1"
                                                        " order by aip_Numer")
                                             .arg(sheetId)))
        numbers << QString::number(r[0].toInt());
    QCOMPARE(numbers.join(QLatin1Char(',')), numbersAfter);
    const bool kept = check == int(CountSheetCheck::NotEmpty) || check == int(CountSheetCheck::SheetNotInBuffer);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.KEVInwArkuszePom where aip_aipid = %1").arg(created.id))
                 .toInt(),
             kept ? 1 : 0);
    QCOMPARE(
        db.scalar(QStringLiteral("select count(*) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1").arg(created.id))
            .toInt(),
        rowsAfter);
    QCOMPARE(db.scalar(QStringLiteral("select aie_IloscWgSpisu from cdn.KEVInwArkuszeElem where aie_ainId = %1"
                                      " and aie_itemId = %2")
                           .arg(sheetId)
                           .arg(item))
                 .toInt(),
             countedAfter);
    if (kept)
        QVERIFY(!CountSheetStore::keptMessage(CountSheetStore::abandon(data, created.id)).isEmpty());
}

// ---- Abandoning a new inventory sheet -------------------------------------------------------
// The sheet was generated with its elements, and its editor closes without a save; the other
// user runs its statements first ({sheet}, {A}: an asset on it). Columns: what abandonNew()
// answers, and the count sheets and count sheet rows left on the sheet.
inline void addNewSheetAbandonData()
{
    QTest::addColumn<QStringList>("otherUser");
    QTest::addColumn<int>("abandoned");
    QTest::addColumn<int>("countSheetsAfter");
    QTest::addColumn<int>("rowsAfter");

    const QString countSheet = QStringLiteral("insert into cdn.KEVInwArkuszePom(aip_ianId, aip_userId, aip_numer)"
                                              " values ({sheet}, 1, 1)");
    const QString rows = QStringLiteral("insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc,"
                                        " aipe_itemId) select aip_aipid, 1, 20, {A} from cdn.KEVInwArkuszePom"
                                        " where aip_ianId = {sheet}");
    const QString confirm = QStringLiteral("update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = {sheet}");
    using A = SheetList::Abandoned;
    QTest::newRow("nothing counted") << QStringList() << int(A::Deleted) << 0 << 0;
    QTest::newRow("another user's count sheet with rows")
        << QStringList{countSheet, rows} << int(A::HasCountSheets) << 1 << 1;
    QTest::newRow("another user's empty count sheet") << QStringList{countSheet} << int(A::HasCountSheets) << 1 << 0;
    QTest::newRow("confirmed by another user") << QStringList{confirm} << int(A::Confirmed) << 0 << 0;
    QTest::newRow("counted and confirmed") << QStringList{countSheet, rows, confirm} << int(A::Confirmed) << 1 << 1;
    QTest::newRow("deleted by another user")
        << QStringList{QStringLiteral("delete from cdn.KEVInwArkuszeElem where aie_ainId = {sheet}"),
                       QStringLiteral("delete from cdn.KEVInwArkusze where ian_ianId = {sheet}")}
        << int(A::Gone) << 0 << 0;
}

// item: an asset standing on sheetId, a buffer sheet with elements and without count sheets.
template <class Fixture>
void runNewSheetAbandon(Fixture &db, const QStringList &otherUserParams, int sheetId, int item)
{
    QFETCH(QStringList, otherUser);
    QFETCH(int, abandoned);
    QFETCH(int, countSheetsAfter);
    QFETCH(int, rowsAfter);
    const auto count = [&](const QString &sql) { return db.scalar(sql.arg(sheetId)).toInt(); };
    const QString elementsSql = QStringLiteral("select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = %1");
    const int elements = count(elementsSql);
    QVERIFY(elements > 0);

    OtherUser other(otherUserParams);
    runAs(other, otherUser, {{QStringLiteral("sheet"), sheetId}, {QStringLiteral("A"), item}});
    QCOMPARE(int(SheetList::abandonNew(db.dm(), sheetId)), abandoned);

    const bool kept = abandoned == int(SheetList::Abandoned::Confirmed) ||
                      abandoned == int(SheetList::Abandoned::HasCountSheets);
    QCOMPARE(count(QStringLiteral("select count(*) from cdn.KEVInwArkusze where ian_ianId = %1")), kept ? 1 : 0);
    QCOMPARE(count(elementsSql), kept ? elements : 0);
    QCOMPARE(count(QStringLiteral("select count(*) from cdn.KEVInwArkuszePom where aip_ianId = %1")), countSheetsAfter);
    QCOMPARE(count(QStringLiteral("select count(*) from cdn.KEVInwArkuszePomElem join cdn.KEVInwArkuszePom on"
                                  " aip_aipid = aipe_aipId where aip_ianId = %1")),
             rowsAfter);
    if (rowsAfter > 0)
        QCOMPARE(db.scalar(QStringLiteral("select aie_IloscWgSpisu from cdn.KEVInwArkuszeElem where aie_ainId = %1"
                                          " and aie_itemId = %2")
                               .arg(sheetId)
                               .arg(item))
                     .toInt(),
                 20);
    if (kept)
        QVERIFY(!SheetList::keptText(SheetList::Abandoned(abandoned)).isEmpty());
}

} // namespace CountConflictCases

} // namespace Spisarka::Test
