#include "common/dberror.h"
#include "sheets/sheetgenerator.h"
#include "support/testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <algorithm>
#include <latch>
#include <thread>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// A tiny register written by hand, so that every filter rule has a card that passes it and one
// that does not. "Today" is 2026-06-15 throughout.
static const QStringList RegisterRows = {
    u"insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
    " (1, 11, 'ST/1', 'Hala', 'Budynki', 0), (2, 11, 'ST/2', 'Tokarka', 'Maszyny', 2),"
    " (3, 11, 'ST/3', 'Frezarka', 'Maszyny', 1), (4, 12, 'WNP/1', 'Licencja', 'Licencje', 0),"
    " (5, 12, 'WNP/2', 'Program', 'Licencje', 2), (6, 11, 'ST/6', 'Biurowiec', 'Budynki', 0)"_s,
    // "Budynki" twice: a duplicated group name must not repeat a card.
    u"insert into cdn.Grupy(gru_Typ, gru_Nazwa) values (11, 'Budynki'), (11, 'Budynki'), (11, 'Maszyny'),"
    " (12, 'Licencje')"_s,
    u"insert into cdn.TrwaleMiejscaUzytkowania(srMU_srtId, srMU_Nazwa, srMU_DataOd, srMU_DataDo) values"
    " (1, 'Hala A', null, null), (1, 'Biuro', '2010-01-01', '2015-12-31'), (2, 'Magazyn', null, null),"
    " (6, 'Hala A', '2020-01-01', null), (6, 'Biuro', '2021-01-01', null), (4, 'Serwerownia', null, null)"_s,
    u"insert into cdn.TrwaleOsobyOdpowiedzialne(srOO_srtId, srOO_PrcImieNazwisko, srOO_DataOd, srOO_DataDo) values"
    " (1, 'Jan Kowalski', null, '2020-12-31'), (1, 'Anna Nowak', '2021-01-01', null), (6, 'Anna Nowak', null, null),"
    " (6, 'Piotr Wiśniewski', '2026-06-15', '2026-06-15'), (3, 'Ewa Zielińska', null, null)"_s,
    u"insert into cdn.Wyposazenie(wyp_wypId, wyp_NrInwent, wyp_Nazwa, wyp_JednostkaMiary, wyp_Ilosc, wyp_Stan) values"
    " (1, 'W/1', 'Krzesło', 'szt', 2.5, 0), (2, 'W/2', 'Kabel', 'm', 0, 0), (3, 'W/3', 'Biurko', 'szt', 1, 2),"
    " (4, 'W/4', 'Farba', 'l', 1.25, 0), (5, 'W/5', 'Regał', 'szt', 3.5, 1)"_s,
    u"insert into cdn.WyposazenieMiejscaUzytkowania(wyMU_wypId, wyMU_Nazwa, wyMU_DataOd, wyMU_DataDo) values"
    " (1, 'Biuro', null, null), (2, 'Magazyn', null, null), (3, 'Hala A', null, null), (5, 'Piwnica', null, null)"_s,
    u"insert into cdn.WyposazenieOsobyOdpowiedzialne(wyOO_wypId, WyOO_PrcImieNazwisko, wyOO_DataOd, wyOO_DataDo)"
    " values (1, 'Anna Nowak', null, null), (4, 'Jan Kowalski', '2027-01-01', null), (5, 'Ewa Zielińska', null, null)"_s,
};

static const QDate Today(2026, 6, 15);

struct Flags
{
    bool zero = true, sold = true, liquidated = true;
};
Q_DECLARE_METATYPE(Flags)

using Elements = QList<QPair<int, int>>; // itemId, book quantity, in Lp order

class TestSheetGenerator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { mDb.reset(); }

    void filterLists_data();
    void filterLists();
    void elements_data();
    void elements();
    void emptyTextIsAChoice_data();
    void emptyTextIsAChoice();
    void headerStoresTextsAsTheyStand();
    void numbersRunPerYearOverAllKinds();
    void concurrentGenerationsDrawDifferentNumbers();
    void failedElementsStoreNothing();

private:
    GenerationRequest request(int kind, Flags flags = {}, QDate today = Today) const;
    QList<QVariantList> rows(const QString &sql) const;

    std::unique_ptr<Test::TestDatabase> mDb;
};

void TestSheetGenerator::init()
{
    mDb = std::make_unique<Test::TestDatabase>(0);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    for (const char *table : {"Trwale", "Grupy", "TrwaleMiejscaUzytkowania", "TrwaleOsobyOdpowiedzialne", "Wyposazenie",
                              "WyposazenieMiejscaUzytkowania", "WyposazenieOsobyOdpowiedzialne"})
        mDb->exec(u"delete from cdn."_s + QLatin1String(table));
    for (const QString &sql : RegisterRows)
        mDb->exec(sql);
}

GenerationRequest TestSheetGenerator::request(int kind, Flags flags, QDate today) const
{
    GenerationRequest r;
    r.kind = kind;
    r.placeText = r.personText = u"<wszystkie>"_s;
    r.bezStanowZerowych = flags.zero;
    r.bezKartZbytych = flags.sold;
    r.bezKartZlikwidowanych = flags.liquidated;
    r.today = today;
    return r;
}

QList<QVariantList> TestSheetGenerator::rows(const QString &sql) const
{
    QSqlQuery q(mDb->dm().ADConnection1.database());
    if (!q.exec(sql))
        qFatal("%s", qPrintable(q.lastError().text()));
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.value(i));
        out.append(row);
    }
    return out;
}

void TestSheetGenerator::filterLists_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Flags>("flags");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QStringList>("persons");

    const QStringList allTrwalePlaces = {u"Biuro"_s, u"Hala A"_s, u"Magazyn"_s, u"Serwerownia"_s};
    const QStringList allTrwalePersons = {u"Anna Nowak"_s, u"Ewa Zielińska"_s, u"Jan Kowalski"_s, u"Piotr Wiśniewski"_s};
    // Places and persons span all periods, not only today's.
    QTest::newRow("fixed assets, all boxes") << 1 << Flags{} << QStringList{u"Budynki"_s}
                                             << QStringList{u"Biuro"_s, u"Hala A"_s}
                                             << QStringList{u"Anna Nowak"_s, u"Jan Kowalski"_s, u"Piotr Wiśniewski"_s};
    QTest::newRow("fixed assets, sold only") << 1 << Flags{true, true, false} << QStringList{u"Budynki"_s, u"Maszyny"_s}
                                             << QStringList{u"Biuro"_s, u"Hala A"_s} << allTrwalePersons;
    // Without a card-state box the lists cover both kinds of cdn.Trwale.
    QTest::newRow("fixed assets, no box") << 1 << Flags{true, false, false}
                                          << QStringList{u"Budynki"_s, u"Licencje"_s, u"Maszyny"_s} << allTrwalePlaces
                                          << allTrwalePersons;
    QTest::newRow("intangibles, all boxes") << 3 << Flags{} << QStringList{u"Licencje"_s}
                                            << QStringList{u"Serwerownia"_s} << QStringList{};
    QTest::newRow("intangibles, no box") << 3 << Flags{false, false, false}
                                         << QStringList{u"Budynki"_s, u"Licencje"_s, u"Maszyny"_s} << allTrwalePlaces
                                         << allTrwalePersons;
    QTest::newRow("equipment, all boxes") << 2 << Flags{} << QStringList{} << QStringList{u"Biuro"_s}
                                          << QStringList{u"Anna Nowak"_s, u"Jan Kowalski"_s};
    QTest::newRow("equipment, zero states kept") << 2 << Flags{false, true, true} << QStringList{}
                                                 << QStringList{u"Biuro"_s, u"Magazyn"_s}
                                                 << QStringList{u"Anna Nowak"_s, u"Jan Kowalski"_s};
    QTest::newRow("equipment, zero states only") << 2 << Flags{true, false, false} << QStringList{}
                                                 << QStringList{u"Biuro"_s, u"Hala A"_s, u"Piwnica"_s}
                                                 << QStringList{u"Anna Nowak"_s, u"Ewa Zielińska"_s, u"Jan Kowalski"_s};
    QTest::newRow("equipment, no box") << 2 << Flags{false, false, false} << QStringList{}
                                       << QStringList{u"Biuro"_s, u"Hala A"_s, u"Magazyn"_s, u"Piwnica"_s}
                                       << QStringList{u"Anna Nowak"_s, u"Ewa Zielińska"_s, u"Jan Kowalski"_s};
}

void TestSheetGenerator::filterLists()
{
    QFETCH(int, kind);
    QFETCH(Flags, flags);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, places);
    QFETCH(QStringList, persons);
    const GenerationRequest f = request(kind, flags);
    QCOMPARE(SheetGenerator::groups(mDb->dm(), f), groups);
    QCOMPARE(SheetGenerator::places(mDb->dm(), f), places);
    QCOMPARE(SheetGenerator::persons(mDb->dm(), f), persons);
}

void TestSheetGenerator::elements_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Flags>("flags");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("person");
    QTest::addColumn<Elements>("expected");

    const Flags noBox{false, false, false};
    // Card 6 has two places and two persons in force today and a group named twice: one element.
    QTest::newRow("fixed assets") << 1 << Flags{} << QString() << QString() << QString() << Elements{{1, 1}, {6, 1}};
    QTest::newRow("fixed assets, sold and liquidated too")
        << 1 << noBox << QString() << QString() << QString() << Elements{{1, 1}, {2, 1}, {3, 1}, {6, 1}};
    QTest::newRow("group named twice") << 1 << Flags{} << u"Budynki"_s << QString() << QString()
                                       << Elements{{1, 1}, {6, 1}};
    QTest::newRow("place of two cards") << 1 << Flags{} << QString() << u"Hala A"_s << QString()
                                        << Elements{{1, 1}, {6, 1}};
    QTest::newRow("place ended for one card") << 1 << Flags{} << QString() << u"Biuro"_s << QString()
                                              << Elements{{6, 1}};
    QTest::newRow("person whose period ended") << 1 << Flags{} << QString() << QString() << u"Jan Kowalski"_s
                                               << Elements{};
    QTest::newRow("person in force for today only") << 1 << Flags{} << QString() << QString()
                                                    << u"Piotr Wiśniewski"_s << Elements{{6, 1}};
    QTest::newRow("place and person together") << 1 << Flags{} << QString() << u"Biuro"_s << u"Anna Nowak"_s
                                               << Elements{{6, 1}};
    QTest::newRow("person of a liquidated card") << 1 << noBox << QString() << QString() << u"Ewa Zielińska"_s
                                                 << Elements{{3, 1}};
    QTest::newRow("intangibles") << 3 << Flags{} << QString() << QString() << QString() << Elements{{4, 1}};
    QTest::newRow("intangibles, sold too") << 3 << noBox << QString() << QString() << QString()
                                           << Elements{{4, 1}, {5, 1}};
    // Decimal quantities are rounded, halves away from zero.
    QTest::newRow("equipment") << 2 << Flags{} << QString() << QString() << QString() << Elements{{1, 3}, {4, 1}};
    QTest::newRow("equipment, zero states too") << 2 << Flags{false, true, true} << QString() << QString() << QString()
                                                << Elements{{1, 3}, {2, 0}, {4, 1}};
    QTest::newRow("equipment, all cards") << 2 << noBox << QString() << QString() << QString()
                                          << Elements{{1, 3}, {2, 0}, {3, 1}, {4, 1}, {5, 4}};
    QTest::newRow("equipment, person from next year") << 2 << noBox << QString() << QString() << u"Jan Kowalski"_s
                                                      << Elements{};
    QTest::newRow("equipment, place") << 2 << noBox << QString() << u"Piwnica"_s << QString() << Elements{{5, 4}};
}

void TestSheetGenerator::elements()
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
    const GeneratedSheet sheet = SheetGenerator::generate(mDb->dm(), r);

    const QList<QVariantList> stored =
        rows(u"select aie_Lp, aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca, aie_Roznica from cdn.KEVInwArkuszeElem"
             " where aie_ainId = %1 order by aie_Lp"_s.arg(sheet.id));
    Elements actual;
    for (int i = 0; i < stored.size(); ++i) {
        const QVariantList &row = stored[i];
        QCOMPARE(row[0].toInt(), i + 1);
        QCOMPARE(row[2].toInt(), 0);
        QCOMPARE(row[4].toInt(), -row[3].toInt());
        actual.append({row[1].toInt(), row[3].toInt()});
    }
    QCOMPARE(actual, expected);
    QCOMPARE(mDb->scalar(u"select ian_Typ from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(sheet.id)).toInt(), kind);
}

// A NULL name in the register is offered as an empty item; choosing it keeps the cards whose
// value is empty: a NULL name in force today, no assignment in force, a group of no cdn.Grupy row.
void TestSheetGenerator::emptyTextIsAChoice_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("expected");
    // Card 6 also has a nameless place in force; cards 1 and 2 have named ones.
    QTest::newRow("place") << u"place"_s << QList<int>{3, 6};
    // Card 2 has nobody in force; 1, 3 and 6 have a named person.
    QTest::newRow("person") << u"person"_s << QList<int>{2};
    // Card 1 lost its group; the others are in cdn.Grupy.
    QTest::newRow("group") << u"group"_s << QList<int>{1};
}

void TestSheetGenerator::emptyTextIsAChoice()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, expected);
    mDb->exec(u"insert into cdn.TrwaleMiejscaUzytkowania(srMU_srtId, srMU_Nazwa, srMU_DataOd, srMU_DataDo) values"
              " (6, null, '2026-01-01', null)"_s);
    mDb->exec(u"update cdn.Trwale set srt_Grupa = null where srt_srtId = 1"_s);
    GenerationRequest r = request(1, Flags{false, false, false});
    (filter == u"place" ? r.place : filter == u"person" ? r.person : r.group) = QString();
    const GeneratedSheet sheet = SheetGenerator::generate(mDb->dm(), r);
    QList<int> items;
    for (const QVariantList &row :
         rows(u"select aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = %1 order by aie_Lp"_s.arg(sheet.id)))
        items.append(row[0].toInt());
    QCOMPARE(items, expected);
}

void TestSheetGenerator::headerStoresTextsAsTheyStand()
{
    GenerationRequest r = request(2);
    r.rodzajInwentaryzacji = u"Roczna (O'Brien)"_s;
    r.sposobPrzeprowadzenia = u"  "_s;
    const GeneratedSheet sheet = SheetGenerator::generate(mDb->dm(), r);

    const QList<QVariantList> header = rows(
        u"select ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst, ian_RodzajInwentaryzacji,"
        " ian_SposobPrzeprowadzenia, ian_MiejsceUzytkowania, ian_OsobaOdpowiedzialna from cdn.KEVInwArkusze"
        " where ian_ianId = %1"_s.arg(sheet.id));
    QCOMPARE(header.size(), 1);
    QCOMPARE(header[0], (QVariantList{2, 2026, 1, u"AI/1/2026"_s, 1, u"2026-06-15"_s, u"Roczna (O'Brien)"_s, u"  "_s,
                                      u"<wszystkie>"_s, u"<wszystkie>"_s}));
    QCOMPARE(sheet.number, 1);
    QCOMPARE(sheet.year, 2026);
}

void TestSheetGenerator::numbersRunPerYearOverAllKinds()
{
    auto generate = [this](int kind, int year) {
        const GeneratedSheet s = SheetGenerator::generate(mDb->dm(), request(kind, {}, QDate(year, 3, 1)));
        return mDb->scalar(u"select ian_NumerPelny from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(s.id)).toString();
    };
    QCOMPARE(generate(1, 2026), u"AI/1/2026"_s);
    QCOMPARE(generate(2, 2026), u"AI/2/2026"_s);
    // The year of a sheet is ian_Rok, whatever year its full number shows after a change of date.
    mDb->exec(u"insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst)"
              " values (3, 2025, 40, 'AI/40/2026', 0, '2026-01-02')"_s);
    QCOMPARE(generate(3, 2026), u"AI/3/2026"_s);
    QCOMPARE(generate(1, 2025), u"AI/41/2025"_s);
    QCOMPARE(generate(2, 2027), u"AI/1/2027"_s);
}

// Each thread has its own data module and connection to the same database file, as two
// workstations would.
void TestSheetGenerator::concurrentGenerationsDrawDifferentNumbers()
{
    constexpr int Threads = 4, PerThread = 5;
    const QStringList params = mDb->params();
    std::latch start(Threads);
    QList<int> numbers[Threads];
    QString errors[Threads];
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            try {
                Tdm data;
                data.connectWith(params);
                start.arrive_and_wait();
                for (int i = 0; i < PerThread; ++i)
                    numbers[t].append(SheetGenerator::generate(data, request(1 + t % 3)).number);
            } catch (const DbError &e) {
                errors[t] = e.message();
            }
        });
    }
    for (std::thread &t : threads)
        t.join();

    QList<int> all;
    for (int t = 0; t < Threads; ++t) {
        QVERIFY2(errors[t].isEmpty(), qPrintable(errors[t]));
        all += numbers[t];
    }
    std::sort(all.begin(), all.end());
    QList<int> expected;
    for (int n = 1; n <= Threads * PerThread; ++n)
        expected.append(n);
    QCOMPARE(all, expected);
    QCOMPARE(mDb->scalar(u"select count(distinct ian_NumerPelny) from cdn.KEVInwArkusze"_s).toInt(), Threads * PerThread);
}

void TestSheetGenerator::failedElementsStoreNothing()
{
    mDb->exec(u"create trigger cdn.tst_awaria before insert on KEVInwArkuszeElem"
              " begin select raise(abort, 'awaria zapisu pozycji'); end"_s);
    try {
        SheetGenerator::generate(mDb->dm(), request(1));
        QFAIL("the generation did not fail");
    } catch (const DbError &e) {
        QVERIFY2(e.message().startsWith(u"Nie zapisano arkusza: "_s), qPrintable(e.message()));
        QVERIFY2(e.message().contains(u"awaria zapisu pozycji"_s), qPrintable(e.message()));
    }
    QCOMPARE(mDb->scalar(u"select count(*) from cdn.KEVInwArkusze"_s).toInt(), 0);
    QCOMPARE(mDb->scalar(u"select count(*) from cdn.KEVInwArkuszeElem"_s).toInt(), 0);

    // The connection is usable again and the number was not used up.
    mDb->exec(u"drop trigger cdn.tst_awaria"_s);
    QCOMPARE(SheetGenerator::generate(mDb->dm(), request(1)).number, 1);
}

QTEST_MAIN(TestSheetGenerator)
#include "tst_sheetgenerator.moc"
