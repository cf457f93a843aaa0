/*
 * Runs the shared `GenerationCases` checks of sheet generation on the embedded engine. `init`
 * creates and fills a fresh database for every test function and `cleanup` drops it, so no case
 * sees another's sheets or numbers. Each slot pair forwards to the matching data and test
 * functions of `GenerationCases`; only the header test is written here.
 */
#include "common/dberror.h"
#include "sheets/sheetgenerator.h"
#include "support/generationcases.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;
using namespace Spisarka::Test;

// The generation on the embedded engine, over the small register of GenerationCases.
class TestSheetGenerator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { mDb.reset(); }

    void filterLists_data() { GenerationCases::filterLists_data(); }
    void filterLists() { GenerationCases::filterLists(*mDb); }
    void elements_data() { GenerationCases::elements_data(); }
    void elements() { GenerationCases::elements(*mDb); }
    void emptyTextIsAChoice_data() { GenerationCases::emptyTextIsAChoice_data(); }
    void emptyTextIsAChoice() { GenerationCases::emptyTextIsAChoice(*mDb); }
    void headerStoresTextsAsTheyStand();
    void numbersRunPerYearOverAllKinds() { GenerationCases::numbersRunPerYearOverAllKinds(*mDb); }
    void concurrentGenerationsDrawDifferentNumbers()
    {
        // The database's parameters are passed on together with the two counts the shared case
        // takes.
        GenerationCases::concurrentGenerationsDrawDifferentNumbers(*mDb, mDb->params(), 4, 5);
    }
    void failedElementsStoreNothing()
    {
        // The trigger aborts every insert into the element table with an error, so element storage
        // fails; the drop statement is passed so the case can remove the trigger again.
        GenerationCases::failedElementsStoreNothing(
            *mDb,
            u"create trigger cdn.tst_awaria before insert on KEVInwArkuszeElem"
            " begin select raise(abort, 'awaria zapisu pozycji'); end"_s,
            u"drop trigger cdn.tst_awaria"_s);
    }

private:
    std::unique_ptr<TestDatabase> mDb;
};

void TestSheetGenerator::init()
{
    mDb = std::make_unique<TestDatabase>(0);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    // The register is filled after the validity check, so a broken database fails before any data
    // is written.
    GenerationCases::fillRegister(*mDb);
}

void TestSheetGenerator::headerStoresTextsAsTheyStand()
{
    GenerationRequest r = GenerationCases::request(2);
    // An apostrophe and a text of spaces only must be stored exactly as given, neither escaped
    // twice nor trimmed.
    r.rodzajInwentaryzacji = u"Roczna (O'Brien)"_s;
    r.sposobPrzeprowadzenia = u"  "_s;
    const GeneratedSheet sheet = SheetGenerator::generate(mDb->dm(), r);

    const QList<QVariantList> header = mDb->rows(
        u"select ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst, ian_RodzajInwentaryzacji,"
        " ian_SposobPrzeprowadzenia, ian_MiejsceUzytkowania, ian_OsobaOdpowiedzialna from cdn.KEVInwArkusze"
        " where ian_ianId = %1"_s.arg(sheet.id));
    QCOMPARE(header.size(), 1);
    // The whole header row is compared at once; number 1 and year 2026 must also agree with the
    // returned `sheet`.
    QCOMPARE(header[0], (QVariantList{2, 2026, 1, u"AI/1/2026"_s, 1, u"2026-06-15"_s, u"Roczna (O'Brien)"_s, u"  "_s,
                                      u"<wszystkie>"_s, u"<wszystkie>"_s}));
    QCOMPARE(sheet.number, 1);
    QCOMPARE(sheet.year, 2026);
}

QTEST_MAIN(TestSheetGenerator)
#include "tst_sheetgenerator.moc"
