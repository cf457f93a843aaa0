/*
 * Runs the shared generation cases on SQL Server. Before each test, init drops any failure trigger
 * and empties count sheet rows, count sheets and sheets. It then fills the ERP register through
 * GenerationCases::fillRegister, so every test starts from the same register with no sheets. Most
 * tests pass mDb to GenerationCases; two add their own rows here. cleanupTestCase drops the
 * trigger and clears the register, reporting database errors only as warnings.
 */
#include "common/dberror.h"
#include "db/datamodule.h"
#include "sheets/sheetgenerator.h"
#include "support/generationcases.h"
#include "support/mssqldatabase.h"
#include "support/testguard.h"

#include <QTest>

using namespace Spisarka;
using namespace Spisarka::Test;
using namespace Qt::StringLiterals;

// The generation statements against a real SQL Server (opt-in, see tests/support/mssqldatabase.h),
// with the cases of the embedded-engine tests. The ERP tables the generation reads are emptied and
// filled by every test, so the database must not hold a register of its own; the program's tables
// are installed afresh.
class TestMssqlSheetsGeneration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void filterLists_data() { GenerationCases::filterLists_data(); }
    void filterLists()
    {
        try {
            GenerationCases::filterLists(mDb);
        }
        SPISARKA_TEST_CATCH
    }
    void usedKindsOfInventory();
    void elements_data() { GenerationCases::elements_data(); }
    void elements()
    {
        try {
            GenerationCases::elements(mDb);
        }
        SPISARKA_TEST_CATCH
    }
    void oneElementPerAsset();
    void emptyTextIsAChoice_data() { GenerationCases::emptyTextIsAChoice_data(); }
    void emptyTextIsAChoice()
    {
        try {
            GenerationCases::emptyTextIsAChoice(mDb);
        }
        SPISARKA_TEST_CATCH
    }
    void numbersRunPerYearOverAllKinds()
    {
        try {
            GenerationCases::numbersRunPerYearOverAllKinds(mDb);
        }
        SPISARKA_TEST_CATCH
    }
    void concurrentGenerationsDrawDifferentNumbers()
    {
        try {
            // The last argument is a reason passed only when isTestServer() holds, where the
            // locking hint does not serialize two readers; otherwise nullptr is passed.
            GenerationCases::concurrentGenerationsDrawDifferentNumbers(
                mDb, MssqlDatabase::params(), 3, 4,
                mDb.isTestServer() ? "T-SQL test server: WITH (UPDLOCK, HOLDLOCK) does not serialize two readers of max()"
                                   : nullptr);
        }
        SPISARKA_TEST_CATCH
    }
    void failedElementsStoreNothing()
    {
        try {
            // The trigger makes every element insert fail with severity 16, so the case can check
            // that a failed generation stores nothing; the second statement removes the trigger
            // again.
            GenerationCases::failedElementsStoreNothing(
                mDb,
                u"create trigger cdn.tst_awaria on cdn.KEVInwArkuszeElem after insert as"
                " raiserror('awaria zapisu pozycji', 16, 1)"_s,
                u"drop trigger cdn.tst_awaria"_s);
        }
        SPISARKA_TEST_CATCH
    }

private:
    // Drops the trigger only if it exists, so init and cleanup can call it whether or not a
    // failing test left the trigger behind.
    void dropFailureTrigger() const
    {
        mDb.exec(u"IF OBJECT_ID('cdn.tst_awaria', 'TR') IS NOT NULL DROP TRIGGER cdn.tst_awaria"_s);
    }

    MssqlDatabase mDb;
};

void TestMssqlSheetsGeneration::initTestCase()
try {
    SPISARKA_MSSQL_OPEN(mDb, MssqlDatabase::ProgramTables | MssqlDatabase::ErpTables);
}
SPISARKA_TEST_CATCH

// The register rows are all the test's own; the fixture drops the tables it created.
void TestMssqlSheetsGeneration::cleanupTestCase()
try {
    try {
        // The table check keeps a setup that never installed the tables from adding errors; the
        // connection is closed either way.
        if (mDb.isOpen() && mDb.hasTable(u"Trwale"_s)) {
            dropFailureTrigger();
            GenerationCases::clearRegister(mDb);
        }
    } catch (const DbError &e) {
        // Cleanup errors are reported as warnings and do not fail the run; the close below still
        // happens.
        qWarning("%s", qPrintable(e.message()));
    }
    mDb.close();
}
SPISARKA_TEST_CATCH

void TestMssqlSheetsGeneration::init()
try {
    try {
        dropFailureTrigger();
        // Count sheet rows go before their count sheets, and those before the sheets they belong
        // to.
        mDb.exec(u"delete from cdn.KEVInwArkuszePomElem; delete from cdn.KEVInwArkuszePom;"
                 " delete from cdn.KEVInwArkusze"_s);
        GenerationCases::fillRegister(mDb);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
}
SPISARKA_TEST_CATCH

void TestMssqlSheetsGeneration::usedKindsOfInventory()
try {
    // init emptied the sheets, so this sheet's kind is the only kind of inventory in use.
    mDb.exec(u"insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst,"
             " ian_RodzajInwentaryzacji) values (1, 2026, 1, 'AI/1/2026', 1, '20260102', 'Roczna')"_s);
    QCOMPARE(SheetGenerator::usedKindsOfInventory(mDb.dm()), QStringList{u"Roczna"_s});
}
SPISARKA_TEST_CATCH

// Two assignments of the chosen name in force at once, or a group listed twice, still give one
// element per card.
void TestMssqlSheetsGeneration::oneElementPerAsset()
try {
    // Open-ended assignments (DataDo null) for card 6 and equipment 1 that the place and person
    // filters below match.
    mDb.exec(u"insert into cdn.TrwaleMiejscaUzytkowania(srMU_srtId, srMU_Nazwa, srMU_DataOd, srMU_DataDo) values"
             " (6, 'Biuro', '20220101', null)"_s);
    mDb.exec(u"insert into cdn.WyposazenieOsobyOdpowiedzialne(wyOO_wypId, WyOO_PrcImieNazwisko, wyOO_DataOd,"
             " wyOO_DataDo) values (1, 'Anna Nowak', '20200101', null)"_s);
    GenerationRequest fixed = GenerationCases::request(1);
    fixed.place = u"Biuro"_s;
    fixed.group = u"Budynki"_s;
    QCOMPARE(GenerationCases::itemsOf(mDb, SheetGenerator::generate(mDb.dm(), fixed)), QList<int>{6});
    GenerationRequest equipment = GenerationCases::request(2);
    equipment.person = u"Anna Nowak"_s;
    QCOMPARE(GenerationCases::itemsOf(mDb, SheetGenerator::generate(mDb.dm(), equipment)), QList<int>{1});
}
SPISARKA_TEST_CATCH

QTEST_MAIN(TestMssqlSheetsGeneration)
#include "tst_sheets_generation.moc"
