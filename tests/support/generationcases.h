#pragma once
#include "common/dberror.h"
#include "sheets/sheetgenerator.h"
#include "support/enginesql.h"
#include "widgets/besidewindow.h"

#include <QtTest>
#include <algorithm>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

namespace Spisarka::Test {

// The cases of the sheet generation, shared by the embedded-engine and the SQL Server suites so
// that both engines are held to the same results. The check bodies run on a fixture of either
// engine (Test::TestDatabase, Test::MssqlDatabase) with the program's tables installed.
namespace GenerationCases {

// "Today" throughout.
inline const QDate Today(2026, 6, 15);

// The ERP tables the generation reads.
inline const QStringList RegisterTables = {
    QStringLiteral("Grupy"),       QStringLiteral("Trwale"),
    QStringLiteral("TrwaleOsobyOdpowiedzialne"), QStringLiteral("TrwaleMiejscaUzytkowania"),
    QStringLiteral("Wyposazenie"), QStringLiteral("WyposazenieOsobyOdpowiedzialne"),
    QStringLiteral("WyposazenieMiejscaUzytkowania")};

// A tiny register written by hand, so that every filter rule has a card that passes it and one
// that does not (written as EngineSql takes it).
inline const QStringList RegisterRows = {
    QStringLiteral("insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
                   " (1, 11, 'ST/1', 'Hala', 'Budynki', 0), (2, 11, 'ST/2', 'Tokarka', 'Maszyny', 2),"
                   " (3, 11, 'ST/3', 'Frezarka', 'Maszyny', 1), (4, 12, 'WNP/1', 'Licencja', 'Licencje', 0),"
                   " (5, 12, 'WNP/2', 'Program', 'Licencje', 2), (6, 11, 'ST/6', 'Biurowiec', 'Budynki', 0)"),
    // "Budynki" twice: a duplicated group name must not repeat a card.
    QStringLiteral("insert into cdn.Grupy(gru_Typ, gru_Nazwa) values (11, 'Budynki'), (11, 'Budynki'),"
                   " (11, 'Maszyny'), (12, 'Licencje')"),
    QStringLiteral("insert into cdn.TrwaleMiejscaUzytkowania(srMU_srtId, srMU_Nazwa, srMU_DataOd, srMU_DataDo) values"
                   " (1, 'Hala A', null, null), (1, 'Biuro', '2010-01-01', '2015-12-31'), (2, 'Magazyn', null, null),"
                   " (6, 'Hala A', '2020-01-01', null), (6, 'Biuro', '2021-01-01', null),"
                   " (4, 'Serwerownia', null, null)"),
    QStringLiteral("insert into cdn.TrwaleOsobyOdpowiedzialne(srOO_srtId, srOO_PrcImieNazwisko, srOO_DataOd,"
                   " srOO_DataDo) values (1, 'Jan Kowalski', null, '2020-12-31'),"
                   " (1, 'Anna Nowak', '2021-01-01', null), (6, 'Anna Nowak', null, null),"
                   " (6, 'Piotr Wiśniewski', '2026-06-15', '2026-06-15'), (3, 'Ewa Zielińska', null, null)"),
    QStringLiteral("insert into cdn.Wyposazenie(wyp_wypId, wyp_NrInwent, wyp_Nazwa, wyp_JednostkaMiary, wyp_Ilosc,"
                   " wyp_Stan) values (1, 'W/1', 'Krzesło', 'szt', 2.5, 0), (2, 'W/2', 'Kabel', 'm', 0, 0),"
                   " (3, 'W/3', 'Biurko', 'szt', 1, 2), (4, 'W/4', 'Farba', 'l', 1.25, 0),"
                   " (5, 'W/5', 'Regał', 'szt', 3.5, 1)"),
    QStringLiteral("insert into cdn.WyposazenieMiejscaUzytkowania(wyMU_wypId, wyMU_Nazwa, wyMU_DataOd, wyMU_DataDo)"
                   " values (1, 'Biuro', null, null), (2, 'Magazyn', null, null), (3, 'Hala A', null, null),"
                   " (5, 'Piwnica', null, null)"),
    QStringLiteral("insert into cdn.WyposazenieOsobyOdpowiedzialne(wyOO_wypId, WyOO_PrcImieNazwisko, wyOO_DataOd,"
                   " wyOO_DataDo) values (1, 'Anna Nowak', null, null), (4, 'Jan Kowalski', '2027-01-01', null),"
                   " (5, 'Ewa Zielińska', null, null)"),
};

// The three card-state boxes of the generation dialog.
struct Flags
{
    bool zero = true, sold = true, liquidated = true;
};

using Elements = QList<QPair<int, int>>; // itemId, book quantity, in Lp order

inline GenerationRequest request(int kind, Flags flags = {}, QDate today = Today)
{
    GenerationRequest r;
    r.kind = kind;
    r.placeText = r.personText = QStringLiteral("<wszystkie>");
    r.bezStanowZerowych = flags.zero;
    r.bezKartZbytych = flags.sold;
    r.bezKartZlikwidowanych = flags.liquidated;
    r.today = today;
    return r;
}

template <class Fixture>
void clearRegister(Fixture &db)
{
    for (const QString &table : RegisterTables)
        db.exec(QStringLiteral("delete from cdn.") + table);
}

// Replaces what the register tables hold with `rows`.
template <class Fixture>
void fillRegister(Fixture &db, const QStringList &rows = RegisterRows)
{
    clearRegister(db);
    EngineSql::execAll(db, rows);
}

// The cards of a generated sheet in Lp order.
template <class Fixture>
QList<int> itemsOf(Fixture &db, const GeneratedSheet &sheet)
{
    QList<int> items;
    const QList<QVariantList> rows =
        db.rows(QStringLiteral("select aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = %1 order by aie_Lp")
                    .arg(sheet.id));
    for (const QVariantList &row : rows)
        items.append(row.value(0).toInt());
    return items;
}

} // namespace GenerationCases

} // namespace Spisarka::Test

Q_DECLARE_METATYPE(Spisarka::Test::GenerationCases::Flags)

namespace Spisarka::Test::GenerationCases {

inline void filterLists_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Flags>("flags");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QStringList>("persons");

    const auto list = [](std::initializer_list<const char *> texts) {
        QStringList out;
        for (const char *t : texts)
            out.append(QString::fromUtf8(t));
        return out;
    };
    const QStringList allTrwalePlaces = list({"Biuro", "Hala A", "Magazyn", "Serwerownia"});
    const QStringList allTrwalePersons = list({"Anna Nowak", "Ewa Zielińska", "Jan Kowalski", "Piotr Wiśniewski"});
    // Places and persons span all periods, not only today's.
    QTest::newRow("fixed assets, all boxes") << 1 << Flags{} << list({"Budynki"}) << list({"Biuro", "Hala A"})
                                             << list({"Anna Nowak", "Jan Kowalski", "Piotr Wiśniewski"});
    QTest::newRow("fixed assets, sold only") << 1 << Flags{true, true, false} << list({"Budynki", "Maszyny"})
                                             << list({"Biuro", "Hala A"}) << allTrwalePersons;
    // Without a card-state box the lists cover both kinds of cdn.Trwale.
    QTest::newRow("fixed assets, no box") << 1 << Flags{true, false, false}
                                          << list({"Budynki", "Licencje", "Maszyny"}) << allTrwalePlaces
                                          << allTrwalePersons;
    QTest::newRow("intangibles, all boxes") << 3 << Flags{} << list({"Licencje"}) << list({"Serwerownia"})
                                            << QStringList{};
    QTest::newRow("intangibles, no box") << 3 << Flags{false, false, false}
                                         << list({"Budynki", "Licencje", "Maszyny"}) << allTrwalePlaces
                                         << allTrwalePersons;
    QTest::newRow("equipment, all boxes") << 2 << Flags{} << QStringList{} << list({"Biuro"})
                                          << list({"Anna Nowak", "Jan Kowalski"});
    QTest::newRow("equipment, zero states kept") << 2 << Flags{false, true, true} << QStringList{}
                                                 << list({"Biuro", "Magazyn"}) << list({"Anna Nowak", "Jan Kowalski"});
    QTest::newRow("equipment, zero states only") << 2 << Flags{true, false, false} << QStringList{}
                                                 << list({"Biuro", "Hala A", "Piwnica"})
                                                 << list({"Anna Nowak", "Ewa Zielińska", "Jan Kowalski"});
    QTest::newRow("equipment, no box") << 2 << Flags{false, false, false} << QStringList{}
                                       << list({"Biuro", "Hala A", "Magazyn", "Piwnica"})
                                       << list({"Anna Nowak", "Ewa Zielińska", "Jan Kowalski"});
}

template <class Fixture>
void filterLists(Fixture &db)
{
    QFETCH(int, kind);
    QFETCH(Flags, flags);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, places);
    QFETCH(QStringList, persons);
    const GenerationRequest f = request(kind, flags);
    QCOMPARE(SheetGenerator::groups(db.dm(), f), groups);
    QCOMPARE(SheetGenerator::places(db.dm(), f), places);
    QCOMPARE(SheetGenerator::persons(db.dm(), f), persons);
    // As the generation dialog reads them: on a connection of their own, on a worker thread.
    const QStringList params = db.dm().ADConnection1.params();
    const GenerationLists beside =
        runBesideWindows([params, f] { return SheetGenerator::listsOnOwnConnection(params, f); });
    QCOMPARE(beside.groups, groups);
    QCOMPARE(beside.places, places);
    QCOMPARE(beside.persons, persons);
}

inline void elements_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Flags>("flags");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("person");
    QTest::addColumn<Elements>("expected");

    const Flags noBox{false, false, false};
    const QString all;
    const auto text = [](const char *t) { return QString::fromUtf8(t); };
    // Card 6 has two places and two persons in force today and a group named twice: one element.
    QTest::newRow("fixed assets") << 1 << Flags{} << all << all << all << Elements{{1, 1}, {6, 1}};
    QTest::newRow("fixed assets, sold and liquidated too") << 1 << noBox << all << all << all
                                                           << Elements{{1, 1}, {2, 1}, {3, 1}, {6, 1}};
    QTest::newRow("group named twice") << 1 << Flags{} << text("Budynki") << all << all << Elements{{1, 1}, {6, 1}};
    QTest::newRow("place of two cards") << 1 << Flags{} << all << text("Hala A") << all << Elements{{1, 1}, {6, 1}};
    QTest::newRow("place ended for one card") << 1 << Flags{} << all << text("Biuro") << all << Elements{{6, 1}};
    QTest::newRow("person whose period ended") << 1 << Flags{} << all << all << text("Jan Kowalski") << Elements{};
    QTest::newRow("person in force for today only") << 1 << Flags{} << all << all << text("Piotr Wiśniewski")
                                                    << Elements{{6, 1}};
    QTest::newRow("place and person together") << 1 << Flags{} << all << text("Biuro") << text("Anna Nowak")
                                               << Elements{{6, 1}};
    QTest::newRow("person of a liquidated card") << 1 << noBox << all << all << text("Ewa Zielińska")
                                                 << Elements{{3, 1}};
    QTest::newRow("intangibles") << 3 << Flags{} << all << all << all << Elements{{4, 1}};
    QTest::newRow("intangibles, sold too") << 3 << noBox << all << all << all << Elements{{4, 1}, {5, 1}};
    // Decimal quantities are rounded, halves away from zero.
    QTest::newRow("equipment") << 2 << Flags{} << all << all << all << Elements{{1, 3}, {4, 1}};
    QTest::newRow("equipment, zero states too") << 2 << Flags{false, true, true} << all << all << all
                                                << Elements{{1, 3}, {2, 0}, {4, 1}};
    QTest::newRow("equipment, all cards") << 2 << noBox << all << all << all
                                          << Elements{{1, 3}, {2, 0}, {3, 1}, {4, 1}, {5, 4}};
    QTest::newRow("equipment, person from next year") << 2 << noBox << all << all << text("Jan Kowalski")
                                                      << Elements{};
    QTest::newRow("equipment, place") << 2 << noBox << all << text("Piwnica") << all << Elements{{5, 4}};
}

// Elements numbered from 1, nothing counted yet, the difference minus the book quantity; the
// header in the buffer with the issue date of today and no place filter.
template <class Fixture>
void elements(Fixture &db)
{
    QFETCH(int, kind);
    QFETCH(Flags, flags);
    QFETCH(QString, group);
    QFETCH(QString, place);
    QFETCH(QString, person);
    QFETCH(Elements, expected);

    GenerationRequest r = request(kind, flags);
    // A null text in the table: "<wszystkie>", no filter.
    const auto choice = [](const QString &text) { return text.isNull() ? std::nullopt : std::optional(text); };
    r.group = choice(group);
    r.place = choice(place);
    r.person = choice(person);
    const GeneratedSheet sheet = SheetGenerator::generate(db.dm(), r);

    const QList<QVariantList> stored = db.rows(
        QStringLiteral("select aie_Lp, aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca, aie_Roznica"
                       " from cdn.KEVInwArkuszeElem where aie_ainId = %1 order by aie_Lp")
            .arg(sheet.id));
    Elements actual;
    for (int i = 0; i < stored.size(); ++i) {
        const QVariantList &row = stored[i];
        QCOMPARE(row[0].toInt(), i + 1);
        QCOMPARE(row[2].toInt(), 0);
        QCOMPARE(row[4].toInt(), -row[3].toInt());
        actual.append({row[1].toInt(), row[3].toInt()});
    }
    QCOMPARE(actual, expected);
    const QVariantList header =
        db.rows(QStringLiteral("select ian_Typ, ian_Status, ian_DataWyst, ian_MiejsceUzytkowania from cdn.KEVInwArkusze"
                               " where ian_ianId = %1")
                    .arg(sheet.id))
            .value(0);
    QCOMPARE(header.value(0).toInt(), kind);
    QCOMPARE(header.value(1).toInt(), 1);
    QCOMPARE(header.value(2).toDate(), Today);
    QCOMPARE(header.value(3).toString(), QStringLiteral("<wszystkie>"));
}

// A NULL name in the register is offered as an empty item; choosing it keeps the cards whose
// value is empty: a NULL name in force today, no assignment in force, a group of no cdn.Grupy row.
inline void emptyTextIsAChoice_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("expected");
    // Card 6 also has a nameless place in force; cards 1 and 2 have named ones.
    QTest::newRow("place") << QStringLiteral("place") << QList<int>{3, 6};
    // Card 2 has nobody in force; 1, 3 and 6 have a named person.
    QTest::newRow("person") << QStringLiteral("person") << QList<int>{2};
    // Card 1 lost its group; the others are in cdn.Grupy.
    QTest::newRow("group") << QStringLiteral("group") << QList<int>{1};
}

template <class Fixture>
void emptyTextIsAChoice(Fixture &db)
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, expected);
    EngineSql::execAll(db, {QStringLiteral("insert into cdn.TrwaleMiejscaUzytkowania(srMU_srtId, srMU_Nazwa,"
                                           " srMU_DataOd, srMU_DataDo) values (6, null, '2026-01-01', null)"),
                            QStringLiteral("update cdn.Trwale set srt_Grupa = null where srt_srtId = 1")});
    GenerationRequest r = request(1, Flags{false, false, false});
    (filter == QLatin1String("place") ? r.place : filter == QLatin1String("person") ? r.person : r.group) = QString();
    QCOMPARE(itemsOf(db, SheetGenerator::generate(db.dm(), r)), expected);
}

template <class Fixture>
void numbersRunPerYearOverAllKinds(Fixture &db)
{
    auto generate = [&db](int kind, int year) {
        const GeneratedSheet s = SheetGenerator::generate(db.dm(), request(kind, {}, QDate(year, 3, 1)));
        return db.scalar(QStringLiteral("select ian_NumerPelny from cdn.KEVInwArkusze where ian_ianId = %1").arg(s.id))
            .toString();
    };
    QCOMPARE(generate(1, 2026), QStringLiteral("AI/1/2026"));
    QCOMPARE(generate(2, 2026), QStringLiteral("AI/2/2026"));
    // The year of a sheet is ian_Rok, whatever year its full number shows after a change of date.
    EngineSql::execAll(db, {QStringLiteral("insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr,"
                                           " ian_NumerPelny, ian_Status, ian_DataWyst)"
                                           " values (3, 2025, 40, 'AI/40/2026', 0, '2026-01-02')")});
    QCOMPARE(generate(3, 2026), QStringLiteral("AI/3/2026"));
    QCOMPARE(generate(1, 2025), QStringLiteral("AI/41/2025"));
    QCOMPARE(generate(2, 2027), QStringLiteral("AI/1/2027"));
}

// Each thread has its own data module and connection (`params`) to the same database, as
// several workstations would.
// expectedFailure: the reason why the server at hand cannot keep the numbers apart, or null.
template <class Fixture>
void concurrentGenerationsDrawDifferentNumbers(Fixture &db, const QStringList &params, int threadCount, int perThread,
                                               const char *expectedFailure = nullptr)
{
    std::latch start(threadCount);
    std::vector<QList<int>> numbers(threadCount);
    std::vector<QString> errors(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            try {
                Tdm data;
                data.connectWith(params);
                start.arrive_and_wait();
                for (int i = 0; i < perThread; ++i)
                    numbers[t].append(SheetGenerator::generate(data, request(1 + t % 3)).number);
            } catch (const DbError &e) {
                errors[t] = e.message();
            }
        });
    }
    for (std::thread &t : threads)
        t.join();

    QList<int> all;
    for (int t = 0; t < threadCount; ++t) {
        QVERIFY2(errors[t].isEmpty(), qPrintable(errors[t]));
        all += numbers[t];
    }
    std::sort(all.begin(), all.end());
    QList<int> expected;
    for (int n = 1; n <= threadCount * perThread; ++n)
        expected.append(n);
    // Marked only when it does go wrong: two generations meet by chance, not every time.
    if (expectedFailure && all != expected)
        QEXPECT_FAIL("", expectedFailure, Abort);
    QCOMPARE(all, expected);
    QCOMPARE(db.scalar(QStringLiteral("select count(distinct ian_NumerPelny) from cdn.KEVInwArkusze")).toInt(),
             threadCount * perThread);
}

// `createTrigger` makes every insert into cdn.KEVInwArkuszeElem fail with "awaria zapisu pozycji";
// `dropTrigger` removes it again.
template <class Fixture>
void failedElementsStoreNothing(Fixture &db, const QString &createTrigger, const QString &dropTrigger)
{
    db.exec(createTrigger);
    try {
        SheetGenerator::generate(db.dm(), request(1));
        QFAIL("the generation did not fail");
    } catch (const DbError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Nie zapisano arkusza: ")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("awaria zapisu pozycji")), qPrintable(e.message()));
    }
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.KEVInwArkusze")).toInt(), 0);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.KEVInwArkuszeElem")).toInt(), 0);

    // The connection is usable again and the number was not used up.
    db.exec(dropTrigger);
    QCOMPARE(SheetGenerator::generate(db.dm(), request(1)).number, 1);
}

} // namespace Spisarka::Test::GenerationCases
