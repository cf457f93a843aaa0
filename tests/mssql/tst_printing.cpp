/*
 * Runs each of the five print commands through PrintJob with an EngineReportSource against a SQL
 * Server opened with the program's and the ERP tables, then reads the PDF each run writes and
 * checks which texts it contains. initTestCase seeds two ERP cards, one sheet whose two elements
 * both differ, and one count sheet that counts only the first card. Each commands data row then
 * builds a PdfOnlyEnvironment whose fixed clock and answers make the output file name predictable.
 * cleanupTestCase removes the cards and closes the database.
 */
#include "common/dberror.h"
#include "reports/enginereportsource.h"
#include "reports/printjob.h"
#include "support/mssqldatabase.h"
#include "support/pdfpages.h"
#include "support/reporttemplates.h"

#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

// A print command whose printer dialog is cancelled: only the PDF file of each pass is made.
class PdfOnlyEnvironment : public PrintEnvironment
{
public:
    // Returned unchanged for every command, so the test sets all print options through this one
    // value.
    PrintSettings base;
    // The sheet the command prints, filled per data row in commands().
    PrintRecord record_;
    // In the data rows, true makes the differences report include the crane, whose count already
    // matches.
    bool showAll = false;
    PrintSettings settings(PrintCommand) override { return base; }
    PrintRecord record(PrintCommand) override { return record_; }
    ReportTexts texts() override
    {
        // The underlay's PDF is searched for the company name, so its Polish letters must survive
        // into the output.
        return {u"Spisarka by KEV -  wer. 1.0.0.1"_s, u"ADMIN"_s,
                {u"Zakład Usług Łąkowych sp. z o.o."_s, u"NIP 123-456-78-90"_s, u"60-123 Poznań"_s, u"Długa 1"_s}};
    }
    std::optional<bool> askShowAll() override { return showAll; }
    // Returning false stands for a cancelled printer dialog, so only the PDF export remains.
    bool choosePrinter(QPrinter &) override { return false; }
    void processEvents() override {}
    // This fixed moment produces the file-name stamp _20161020093015 that commands_data expects.
    QDateTime now() override { return QDateTime(QDate(2016, 10, 20), QTime(9, 30, 15)); }
    bool progress(const PrintProgress &) override { return true; }
};

} // namespace

// The five print commands with the shipped templates on SQL Server (opt-in, see
// tests/support/mssqldatabase.h): the reports' statements run there with the values the commands
// hand over, Polish texts included. The test's ERP cards carry ids from 990101 on.
class TestMssqlPrinting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void commands_data();
    void commands();

private:
    Test::MssqlDatabase mDb;
    QTemporaryDir mDir;
    // Ids the server assigns to the seeded sheet and count sheet, read back after their inserts.
    int mSheet = 0;
    int mCountSheet = 0;
};

void TestMssqlPrinting::initTestCase()
{
    SPISARKA_MSSQL_OPEN(mDb, Test::MssqlDatabase::ProgramTables | Test::MssqlDatabase::ErpTables);
    try {
        // Clears leftovers of an earlier run in the test's id range before the two cards are
        // inserted again.
        mDb.exec(u"delete from cdn.Trwale where srt_srtId between 990101 and 990199"_s);
        mDb.exec(u"insert into cdn.Trwale (srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
                 " (990101, 11, 'TST/ST/101', 'Żuraw wieżowy', 'Maszyny', 0),"
                 " (990102, 11, 'TST/ST/102', 'Łódź wiosłowa', 'Środki transportu', 0)"_s);
        mDb.exec(u"insert into cdn.KEVInwArkusze (ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status,"
                 " ian_DataWyst, ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia) values (1, 2016, 9, 'AI/9/2016',"
                 " 1, '2016-10-20', 'okresowa', 'spis z natury')"_s);
        // The sheet id is read back with max() right after its insert.
        mSheet = mDb.scalar(u"select max(ian_ianId) from cdn.KEVInwArkusze"_s).toInt();
        // Both elements start with a difference of -1 (0 against 1), before the count below
        // changes the crane's.
        mDb.exec(u"insert into cdn.KEVInwArkuszeElem (aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca,"
                 " aie_Roznica) values (%1, 1, 990101, 0, 1, -1), (%1, 2, 990102, 0, 1, -1)"_s.arg(mSheet));
        mDb.exec(u"insert into cdn.KEVInwArkuszePom (aip_ianId, aip_userId, aip_numer) values (%1, 1, 1)"_s.arg(mSheet));
        mCountSheet = mDb.scalar(u"select max(aip_aipid) from cdn.KEVInwArkuszePom"_s).toInt();
        // The count trigger makes the crane counted as the book says: no difference left there.
        mDb.exec(u"insert into cdn.KEVInwArkuszePomElem (aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                 " values (%1, 1, 1, 990101)"_s.arg(mCountSheet));
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestMssqlPrinting::cleanupTestCase()
{
    if (mDb.isOpen()) {
        try {
            // Only the cards are removed here; a DbError is ignored so that close() still runs.
            mDb.exec(u"delete from cdn.Trwale where srt_srtId between 990101 and 990199"_s);
        } catch (const DbError &) {
        }
    }
    mDb.close();
}

void TestMssqlPrinting::commands_data()
{
    QTest::addColumn<PrintCommand>("command");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QString>("pdf");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // The stamp follows from now(): 2016-10-20 09:30:15.
    const QString stamp = u"_20161020093015.pdf"_s;
    // PDF names carry the sheet number with slashes turned into underscores, so AI/9/2016 becomes
    // AI_9_2016.
    QTest::newRow("underlay") << PrintCommand::Underlay << "podkladka.rpt" << false << "podkladka_AI_9_2016" + stamp
                              << QStringList{"AI/9/2016", "Żuraw wieżowy", "Łódź wiosłowa", "Zakład Usług Łąkowych"}
                              << QStringList();
    QTest::newRow("underlay 2") << PrintCommand::Underlay2 << "podkladka_wzor2.rpt" << false
                                << "podkladka_AI_9_2016" + stamp << QStringList{"spis z natury", "Łódź wiosłowa"}
                                << QStringList();
    // Without showAll, only the boat, still differing by -1, is printed; the crane was counted to
    // match.
    QTest::newRow("differences, Tak") << PrintCommand::Differences << "arkusz_roznic.rpt" << false
                                      << "AI_9_2016" + stamp << QStringList{"Łódź wiosłowa"}
                                      << QStringList{"Żuraw wieżowy"};
    QTest::newRow("differences 2, Nie") << PrintCommand::Differences2 << "arkusz_roznic_wzor2.rpt" << true
                                        << "AI_9_2016" + stamp << QStringList{"Łódź wiosłowa", "Żuraw wieżowy"}
                                        << QStringList();
    // The count sheet's file takes its number 1, and it lists only the crane, the one item counted
    // on it.
    QTest::newRow("count sheet") << PrintCommand::CountSheet << "arkusz_pomocniczy.rpt" << false << "1" + stamp
                                 << QStringList{"AI/9/2016", "Żuraw wieżowy"} << QStringList{"Łódź wiosłowa"};
}

void TestMssqlPrinting::commands()
{
    QFETCH(PrintCommand, command);
    QFETCH(QString, templateName);
    QFETCH(bool, showAll);
    QFETCH(QString, pdf);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    PdfOnlyEnvironment env;
    env.base.templatePath = Test::shippedTemplate(templateName);
    env.base.copies = u"0"_s;
    env.base.exportPdf = true;
    env.base.choosePrinter = true;
    // Each data row writes under its own subdirectory named by its tag, so rows sharing a PDF
    // name, like the two underlays, never read each other's file.
    env.base.programDir = mDir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    env.showAll = showAll;
    env.record_ = command == PrintCommand::CountSheet
                      ? PrintRecord{mCountSheet, u"1"_s, {}, {}}
                      : PrintRecord{mSheet, u"AI/9/2016"_s, u"okresowa"_s, u"spis z natury"_s};
    EngineReportSource engine;
    try {
        // Each command must make exactly one pass; a DbError from the report statements fails the
        // row with the server's message.
        QCOMPARE(PrintJob(command, env, engine).run().passes, 1);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
    // The PDF is written to the PDF subdirectory of programDir.
    const QString text = Test::pdfText(env.base.programDir + u"/PDF/"_s + pdf);
    QVERIFY(!text.isEmpty());
    for (const QString &s : present)
        QVERIFY2(text.contains(s), qPrintable(s));
    for (const QString &s : absent)
        QVERIFY2(!text.contains(s), qPrintable(s));
}

QTEST_MAIN(TestMssqlPrinting)
#include "tst_printing.moc"
