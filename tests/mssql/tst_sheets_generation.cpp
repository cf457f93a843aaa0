#include "common/dberror.h"
#include "db/datamodule.h"
#include "sheets/sheetgenerator.h"
#include "support/mssqldatabase.h"

#include <QTest>
#include <algorithm>
#include <latch>
#include <memory>
#include <thread>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// The generation statements against a real SQL Server (opt-in, see tests/support/mssqldatabase.h).
// The ERP tables the generation reads are emptied and filled by every test, so the database must
// not hold a register of its own; the program's tables are installed afresh.
namespace {

// The ERP tables the generation reads.
const QStringList RegisterTables = {u"Grupy"_s, u"Trwale"_s, u"TrwaleOsobyOdpowiedzialne"_s,
                                    u"TrwaleMiejscaUzytkowania"_s, u"Wyposazenie"_s,
                                    u"WyposazenieOsobyOdpowiedzialne"_s, u"WyposazenieMiejscaUzytkowania"_s};

// The same small register as the embedded-engine tests use; "today" is 2026-06-15.
const QStringList RegisterRows = {
    u"insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
    " (1, 11, 'ST/1', 'Hala', 'Budynki', 0), (2, 11, 'ST/2', 'Tokarka', 'Maszyny', 2),"
    " (3, 11, 'ST/3', 'Frezarka', 'Maszyny', 1), (4, 12, 'WNP/1', 'Licencja', 'Licencje', 0),"
    " (5, 12, 'WNP/2', 'Program', 'Licencje', 2), (6, 11, 'ST/6', 'Biurowiec', 'Budynki', 0)"_s,
    u"insert into cdn.Grupy(gru_Typ, gru_Nazwa) values (11, 'Budynki'), (11, 'Budynki'), (11, 'Maszyny'),"
    " (12, 'Licencje')"_s,
    u"insert into cdn.TrwaleMiejscaUzytkowania(srMU_srtId, srMU_Nazwa, srMU_DataOd, srMU_DataDo) values"
    " (1, 'Hala A', null, null), (1, 'Biuro', '20100101', '20151231'), (2, 'Magazyn', null, null),"
    " (6, 'Hala A', '20200101', null), (6, 'Biuro', '20210101', null), (4, 'Serwerownia', null, null)"_s,
    u"insert into cdn.TrwaleOsobyOdpowiedzialne(srOO_srtId, srOO_PrcImieNazwisko, srOO_DataOd, srOO_DataDo) values"
    " (1, 'Jan Kowalski', null, '20201231'), (1, 'Anna Nowak', '20210101', null), (6, 'Anna Nowak', null, null),"
    " (6, N'Piotr Wiśniewski', '20260615', '20260615'), (3, N'Ewa Zielińska', null, null)"_s,
    u"insert into cdn.Wyposazenie(wyp_wypId, wyp_NrInwent, wyp_Nazwa, wyp_JednostkaMiary, wyp_Ilosc, wyp_Stan) values"
    " (1, 'W/1', N'Krzesło', 'szt', 2.5, 0), (2, 'W/2', 'Kabel', 'm', 0, 0), (3, 'W/3', 'Biurko', 'szt', 1, 2),"
    " (4, 'W/4', 'Farba', 'l', 1.25, 0), (5, 'W/5', N'Regał', 'szt', 3.5, 1)"_s,
    u"insert into cdn.WyposazenieMiejscaUzytkowania(wyMU_wypId, wyMU_Nazwa, wyMU_DataOd, wyMU_DataDo) values"
    " (1, 'Biuro', null, null), (2, 'Magazyn', null, null), (3, 'Hala A', null, null), (5, 'Piwnica', null, null)"_s,
    u"insert into cdn.WyposazenieOsobyOdpowiedzialne(wyOO_wypId, WyOO_PrcImieNazwisko, wyOO_DataOd, wyOO_DataDo)"
    " values (1, 'Anna Nowak', null, null), (4, 'Jan Kowalski', '20270101', null), (5, N'Ewa Zielińska', null, null)"_s,
};

const QDate Today(2026, 6, 15);

} // namespace

using Elements = QList<QPair<int, int>>; // itemId, book quantity, in Lp order

class TestMssqlSheetsGeneration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void filterLists();
    void elements_data();
    void elements();
    void oneElementPerAsset();
    void emptyTextIsAChoice_data();
    void emptyTextIsAChoice();
    void numbersRunPerYearOverAllKinds();
    void concurrentGenerationsDrawDifferentNumbers();
    void failedElementsStoreNothing();

private:
    void exec(const QString &sql) const { mDb.exec(sql); }
    QList<QVariantList> rows(const QString &sql) const { return mDb.rows(sql); }
    int count(const QString &sql) const { return mDb.scalar(sql).toInt(); }
    QList<int> itemsOf(const GeneratedSheet &sheet) const;
    static GenerationRequest request(int kind, bool boxes = true, QDate today = Today);

    Test::MssqlDatabase mDb;
};

QList<int> TestMssqlSheetsGeneration::itemsOf(const GeneratedSheet &sheet) const
{
    QList<int> items;
    for (const QVariantList &row :
         rows(u"select aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = %1 order by aie_Lp"_s.arg(sheet.id)))
        items.append(row[0].toInt());
    return items;
}

GenerationRequest TestMssqlSheetsGeneration::request(int kind, bool boxes, QDate today)
{
    GenerationRequest r;
    r.kind = kind;
    r.placeText = r.personText = u"<wszystkie>"_s;
    r.bezStanowZerowych = r.bezKartZbytych = r.bezKartZlikwidowanych = boxes;
    r.today = today;
    return r;
}

void TestMssqlSheetsGeneration::initTestCase()
{
    SPISARKA_MSSQL_OPEN(mDb, Test::MssqlDatabase::ProgramTables | Test::MssqlDatabase::ErpTables);
}

// The register rows are all the test's own; the fixture drops the tables it created.
void TestMssqlSheetsGeneration::cleanupTestCase()
{
    try {
        if (mDb.isOpen() && mDb.hasTable(u"Trwale"_s)) {
            exec(u"IF OBJECT_ID('cdn.tst_awaria', 'TR') IS NOT NULL DROP TRIGGER cdn.tst_awaria"_s);
            for (const QString &table : RegisterTables)
                exec(u"delete from cdn."_s + table);
        }
    } catch (const DbError &e) {
        qWarning("%s", qPrintable(e.message()));
    }
    mDb.close();
}

void TestMssqlSheetsGeneration::init()
{
    try {
        exec(u"IF OBJECT_ID('cdn.tst_awaria', 'TR') IS NOT NULL DROP TRIGGER cdn.tst_awaria"_s);
        exec(u"delete from cdn.KEVInwArkuszePomElem; delete from cdn.KEVInwArkuszePom; delete from cdn.KEVInwArkusze"_s);
        for (const QString &table : RegisterTables)
            exec(u"delete from cdn."_s + table);
        for (const QString &sql : RegisterRows)
            exec(sql);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestMssqlSheetsGeneration::filterLists()
{
    Tdm &data = mDb.dm();
    QCOMPARE(SheetGenerator::groups(data, request(1)), QStringList{u"Budynki"_s});
    QCOMPARE(SheetGenerator::groups(data, request(3, false)),
             (QStringList{u"Budynki"_s, u"Licencje"_s, u"Maszyny"_s}));
    QCOMPARE(SheetGenerator::places(data, request(1)), (QStringList{u"Biuro"_s, u"Hala A"_s}));
    QCOMPARE(SheetGenerator::places(data, request(2, false)),
             (QStringList{u"Biuro"_s, u"Hala A"_s, u"Magazyn"_s, u"Piwnica"_s}));
    QCOMPARE(SheetGenerator::persons(data, request(1)),
             (QStringList{u"Anna Nowak"_s, u"Jan Kowalski"_s, u"Piotr Wiśniewski"_s}));
    QCOMPARE(SheetGenerator::persons(data, request(2)), (QStringList{u"Anna Nowak"_s, u"Jan Kowalski"_s}));
    exec(u"insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst,"
         " ian_RodzajInwentaryzacji) values (1, 2026, 1, 'AI/1/2026', 1, '20260102', 'Roczna')"_s);
    QCOMPARE(SheetGenerator::usedKindsOfInventory(data), QStringList{u"Roczna"_s});
}

void TestMssqlSheetsGeneration::elements_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("boxes");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("person");
    QTest::addColumn<Elements>("expected");

    QTest::newRow("fixed assets") << 1 << true << QString() << QString() << QString() << Elements{{1, 1}, {6, 1}};
    QTest::newRow("fixed assets, all cards") << 1 << false << QString() << QString() << QString()
                                             << Elements{{1, 1}, {2, 1}, {3, 1}, {6, 1}};
    QTest::newRow("group named twice") << 1 << true << u"Budynki"_s << QString() << QString()
                                       << Elements{{1, 1}, {6, 1}};
    QTest::newRow("place ended for one card") << 1 << true << QString() << u"Biuro"_s << QString() << Elements{{6, 1}};
    QTest::newRow("person in force for today only") << 1 << true << QString() << QString() << u"Piotr Wiśniewski"_s
                                                    << Elements{{6, 1}};
    QTest::newRow("intangibles") << 3 << true << QString() << QString() << QString() << Elements{{4, 1}};
    QTest::newRow("equipment") << 2 << true << QString() << QString() << QString() << Elements{{1, 3}, {4, 1}};
    QTest::newRow("equipment, all cards") << 2 << false << QString() << QString() << QString()
                                          << Elements{{1, 3}, {2, 0}, {3, 1}, {4, 1}, {5, 4}};
    QTest::newRow("equipment, person from next year") << 2 << false << QString() << QString() << u"Jan Kowalski"_s
                                                      << Elements{};
}

void TestMssqlSheetsGeneration::elements()
{
    QFETCH(int, kind);
    QFETCH(bool, boxes);
    QFETCH(QString, group);
    QFETCH(QString, place);
    QFETCH(QString, person);
    QFETCH(Elements, expected);

    GenerationRequest r = request(kind, boxes);
    // A null text in the table: "<wszystkie>", no filter.
    const auto choice = [](const QString &text) { return text.isNull() ? std::nullopt : std::optional(text); };
    r.group = choice(group);
    r.place = choice(place);
    r.person = choice(person);
    const GeneratedSheet sheet = SheetGenerator::generate(mDb.dm(), r);
    const QList<QVariantList> stored =
        rows(u"select aie_Lp, aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca, aie_Roznica from cdn.KEVInwArkuszeElem"
             " where aie_ainId = %1 order by aie_Lp"_s.arg(sheet.id));
    Elements actual;
    for (int i = 0; i < stored.size(); ++i) {
        QCOMPARE(stored[i][0].toInt(), i + 1);
        QCOMPARE(stored[i][2].toInt(), 0);
        QCOMPARE(stored[i][4].toInt(), -stored[i][3].toInt());
        actual.append({stored[i][1].toInt(), stored[i][3].toInt()});
    }
    QCOMPARE(actual, expected);
    QCOMPARE(rows(u"select ian_Typ, ian_Status, convert(varchar(10), ian_DataWyst, 120), ian_MiejsceUzytkowania"
                  " from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(sheet.id))
                 .value(0),
             (QVariantList{kind, 1, u"2026-06-15"_s, u"<wszystkie>"_s}));
}

// Two assignments of the chosen name in force at once, or a group listed twice, still give one
// element per card.
void TestMssqlSheetsGeneration::oneElementPerAsset()
{
    exec(u"insert into cdn.TrwaleMiejscaUzytkowania(srMU_srtId, srMU_Nazwa, srMU_DataOd, srMU_DataDo) values"
         " (6, 'Biuro', '20220101', null)"_s);
    exec(u"insert into cdn.WyposazenieOsobyOdpowiedzialne(wyOO_wypId, WyOO_PrcImieNazwisko, wyOO_DataOd, wyOO_DataDo)"
         " values (1, 'Anna Nowak', '20200101', null)"_s);
    GenerationRequest fixed = request(1);
    fixed.place = u"Biuro"_s;
    fixed.group = u"Budynki"_s;
    QCOMPARE(itemsOf(SheetGenerator::generate(mDb.dm(), fixed)), QList<int>{6});
    GenerationRequest equipment = request(2);
    equipment.person = u"Anna Nowak"_s;
    QCOMPARE(itemsOf(SheetGenerator::generate(mDb.dm(), equipment)), QList<int>{1});
}

// A chosen empty text keeps the cards whose value is empty: a NULL name in force today, no
// assignment in force, a group of no cdn.Grupy row.
void TestMssqlSheetsGeneration::emptyTextIsAChoice_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("place") << u"place"_s << QList<int>{3, 6};
    QTest::newRow("person") << u"person"_s << QList<int>{2};
    QTest::newRow("group") << u"group"_s << QList<int>{1};
}

void TestMssqlSheetsGeneration::emptyTextIsAChoice()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, expected);
    exec(u"insert into cdn.TrwaleMiejscaUzytkowania(srMU_srtId, srMU_Nazwa, srMU_DataOd, srMU_DataDo) values"
         " (6, null, '20260101', null)"_s);
    exec(u"update cdn.Trwale set srt_Grupa = null where srt_srtId = 1"_s);
    GenerationRequest r = request(1, false);
    (filter == u"place" ? r.place : filter == u"person" ? r.person : r.group) = QString();
    QCOMPARE(itemsOf(SheetGenerator::generate(mDb.dm(), r)), expected);
}

void TestMssqlSheetsGeneration::numbersRunPerYearOverAllKinds()
{
    auto generate = [this](int kind, int year) {
        const GeneratedSheet s = SheetGenerator::generate(mDb.dm(), request(kind, true, QDate(year, 3, 1)));
        return rows(u"select ian_NumerPelny from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(s.id))
            .value(0)
            .value(0)
            .toString();
    };
    QCOMPARE(generate(1, 2026), u"AI/1/2026"_s);
    QCOMPARE(generate(2, 2026), u"AI/2/2026"_s);
    exec(u"insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst)"
         " values (3, 2025, 40, 'AI/40/2026', 0, '20260102')"_s);
    QCOMPARE(generate(3, 2026), u"AI/3/2026"_s);
    QCOMPARE(generate(1, 2025), u"AI/41/2025"_s);
    QCOMPARE(generate(2, 2027), u"AI/1/2027"_s);
}

void TestMssqlSheetsGeneration::concurrentGenerationsDrawDifferentNumbers()
{
    constexpr int Threads = 3, PerThread = 4;
    std::latch start(Threads);
    QList<int> numbers[Threads];
    QString errors[Threads];
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            try {
                Tdm data;
                data.connectWith(Test::MssqlDatabase::params());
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
}

void TestMssqlSheetsGeneration::failedElementsStoreNothing()
{
    exec(u"create trigger cdn.tst_awaria on cdn.KEVInwArkuszeElem after insert as"
         " raiserror('awaria zapisu pozycji', 16, 1)"_s);
    try {
        SheetGenerator::generate(mDb.dm(), request(1));
        QFAIL("the generation did not fail");
    } catch (const DbError &e) {
        QVERIFY2(e.message().startsWith(u"Nie zapisano arkusza: "_s), qPrintable(e.message()));
        QVERIFY2(e.message().contains(u"awaria zapisu pozycji"_s), qPrintable(e.message()));
    }
    exec(u"drop trigger cdn.tst_awaria"_s);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkusze"_s), 0);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkuszeElem"_s), 0);
    QCOMPARE(SheetGenerator::generate(mDb.dm(), request(1)).number, 1);
}

QTEST_MAIN(TestMssqlSheetsGeneration)
#include "tst_sheets_generation.moc"
