/*
 * Drives PrintJob through the program's EngineReportSource with the shipped templates on a test
 * database, then reads the PDF files back to check their pages and text. initTestCase builds the
 * data that every test shares. That data is a 4,000-element sheet held in mEnv, and a 30-element
 * sheet whose first ten elements sit on count sheet 1. Tests that change settings copy mEnv and
 * point programDir at a subfolder of their own, so each checks only the PDF folder it wrote.
 * PdfOnlyEnvironment answers with fixed values and a fixed clock, so every expected PDF name
 * carries the same stamp.
 */
#include "common/dberror.h"
#include "reports/enginereportsource.h"
#include "reports/printjob.h"
#include "support/longsheet.h"
#include "support/pdfpages.h"
#include "support/reporttemplates.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QtTest>

using namespace Spisarka;

namespace {

// A print command on the test database's long sheet; the printer dialog is cancelled on every
// pass, so only the PDF files are made.
class PdfOnlyEnvironment : public PrintEnvironment
{
public:
    // Returned unchanged for every command and every pass; tests copy the environment and change
    // fields of this one.
    PrintSettings base;
    PrintRecord sheet;
    PrintSettings settings(PrintCommand) override { return base; }
    PrintRecord record(PrintCommand) override { return sheet; }
    ReportTexts texts() override
    {
        return {QStringLiteral("Spisarka by KEV -  wer. 1.0.0.1"), QStringLiteral("ADMIN"),
                {QStringLiteral("Przedsiębiorstwo Żółw sp. z o.o."), QStringLiteral("NIP 123-456-78-90"),
                 QStringLiteral("60-123 Poznań"), QStringLiteral("Długa 1")}};
    }
    // The show-all question is answered false each time it is asked.
    std::optional<bool> askShowAll() override { return false; }
    bool choosePrinter(QPrinter &) override { return false; }
    void processEvents() override {}
    // A fixed clock: every PDF written here ends with the stamp that the expected file names spell
    // out.
    QDateTime now() override { return QDateTime(QDate(2016, 10, 20), QTime(9, 30, 15)); }
    // Returning false tells the job to stop; with no stopAt set, the job always goes on.
    bool progress(const PrintProgress &p) override { return !stopAt || !stopAt(p); }
    std::function<bool(const PrintProgress &)> stopAt; // the user stops when this says so
};

} // namespace

// The print path on the program's report engine with its shipped underlay template: what the
// PDF files hold, and the engine's failures reaching the command.
class TestPrintEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void underlayPdfHoldsEverything();
    void previewPagesStreamIn();
    void stoppedPdfLeavesNoFile_data();
    void stoppedPdfLeavesNoFile();
    void shippedTemplates_data();
    void shippedTemplates();
    void templateFaults_data();
    void templateFaults();
    void failedPassKeepsExistingPdf();

private:
    // Writes a copy of the shipped underlay template with every occurrence of from replaced by to.
    // Returns an empty path if either file cannot be opened.
    QString brokenTemplate(const QString &from, const QString &to);

    // Created once in initTestCase and shared by all tests, so PDFs written by one test are still
    // on disk for the next.
    std::unique_ptr<Test::TestDatabase> mDb;
    // The 30-element sheet, numbered AI/8/2016 both here and in its database row.
    PrintRecord mShortSheet;
    // Record of count sheet 1: its row id and the number "1", with the two texts left empty.
    PrintRecord mCountSheet;
    QString mCounted;    // inventory number of an element counted without a difference
    QString mUncounted;  // inventory number of an element left uncounted
    // Shared by all tests. underlayPdfHoldsEverything sets copies on it directly; the other tests
    // that change settings copy it first.
    PdfOnlyEnvironment mEnv;
    EngineReportSource mSource;
};

void TestPrintEngine::initTestCase()
{
    // Every later step needs a working database, so initTestCase stops at the first failed check.
    mDb = std::make_unique<Test::TestDatabase>(300);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    QString error;
    // Returns the new sheet's id, or a value of zero or below with error filled in.
    const int id = Test::createLongSheet(mDb->dm(), 4000, &error);
    QVERIFY2(id > 0, qPrintable(error));
    // The record's number reaches the PDF names with slashes turned into underscores: AI/7/2016
    // becomes AI_7_2016.
    mEnv.sheet = {id, QStringLiteral("AI/7/2016"), QStringLiteral("okresowa"), QStringLiteral("spis z natury")};
    mEnv.base.templatePath = Test::shippedTemplate(QStringLiteral("podkladka.rpt"));
    QVERIFY2(QFile::exists(mEnv.base.templatePath), qPrintable(mEnv.base.templatePath));
    // PDF files go to the PDF subfolder of programDir, here the database's own folder.
    mEnv.base.programDir = mDb->dir();
    mEnv.base.exportPdf = true;
    mEnv.base.choosePrinter = true;

    // A short sheet whose first ten elements were counted on count sheet 1, as the book says.
    const int shortId = Test::createLongSheet(mDb->dm(), 30, &error);
    QVERIFY2(shortId > 0, qPrintable(error));
    mShortSheet = {shortId, QStringLiteral("AI/8/2016"), QStringLiteral("okresowa"), QStringLiteral("spis z natury")};
    // Brings the sheet row's full number and sequence number in line with mShortSheet's AI/8/2016.
    mDb->exec(QStringLiteral("update cdn.KEVInwArkusze set ian_NumerPelny = 'AI/8/2016', ian_numerNr = 8"
                             " where ian_ianId = %1").arg(shortId));
    mDb->exec(QStringLiteral("insert into cdn.KEVInwArkuszePom (aip_ianId, aip_userId, aip_numer) values (%1, 1, 1)")
                  .arg(shortId));
    // The count sheet's id is taken as the largest id in the table, which holds only while nothing
    // else inserts between these two statements.
    const int countId = mDb->scalar(QStringLiteral("select max(aip_aipid) from cdn.KEVInwArkuszePom")).toInt();
    mCountSheet = {countId, QStringLiteral("1"), {}, {}};
    // Copies elements 1 to 10 of the short sheet onto the count sheet with quantity 1, so element
    // 1 ends up counted and element 20 does not.
    mDb->exec(QStringLiteral("insert into cdn.KEVInwArkuszePomElem (aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                             " select %1, aie_Lp, 1, aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = %2"
                             " and aie_Lp <= 10").arg(countId).arg(shortId));
    // %1 is the sheet id and %2 the element's Lp; the query yields that element's inventory
    // number.
    const QString numberOf = QStringLiteral("select srt_NrInwent from cdn.KEVInwArkuszeElem join cdn.Trwale"
                                            " on srt_srtId = aie_itemId where aie_ainId = %1 and aie_Lp = %2");
    mCounted = mDb->scalar(numberOf.arg(shortId).arg(1)).toString();
    mUncounted = mDb->scalar(numberOf.arg(shortId).arg(20)).toString();
    // Element 1 has no difference, which is what lets the differences rows without show-all leave
    // it out.
    QCOMPARE(mDb->scalar(QStringLiteral("select aie_Roznica from cdn.KEVInwArkuszeElem where aie_ainId = %1"
                                        " and aie_Lp = 1").arg(shortId)).toInt(), 0);
}

// Two passes of a 4,000-element underlay: two PDF files with every page (well over 100), the
// sheet's number, the company and the last element in them.
void TestPrintEngine::underlayPdfHoldsEverything()
{
    // One extra copy gives two passes, the second named with the kopia1_ prefix.
    mEnv.base.copies = QStringLiteral("1");
    const PrintJob::Result result = PrintJob(PrintCommand::Underlay, mEnv, mSource).run();
    QCOMPARE(result.passes, 2);
    const QString dir = mDb->dir() + QStringLiteral("/PDF/");
    const QString first = dir + QStringLiteral("podkladka_AI_7_2016_20161020093015.pdf");
    const QString second = dir + QStringLiteral("kopia1_podkladka_AI_7_2016_20161020093015.pdf");
    const int pages = Test::pdfPageCount(first);
    QVERIFY2(pages > 100, qPrintable(QString::number(pages)));
    // Both passes render the same document, so their page counts match.
    QCOMPARE(Test::pdfPageCount(second), pages);
    const QString text = Test::pdfText(first);
    QVERIFY(text.contains(QStringLiteral("AI/7/2016")));
    QVERIFY(text.contains(QStringLiteral("Przedsiębiorstwo Żółw sp. z o.o.")));
    // The last page's footer shows the total, so "Strona N z N" ties the printed total to the
    // pages actually written.
    QVERIFY(text.contains(QStringLiteral("Strona %1 z %1").arg(pages)));
    // The last element's Lp, 4000, appears in the first pass's text.
    QVERIFY(text.contains(QStringLiteral("4000")));
}

// The preview's pages are laid out beside the window: the first one comes without the others, all
// come in the end as the whole document has them, a document dropped half-way stops its layout,
// and a layout that fails says so where the pages are asked for.
void TestPrintEngine::previewPagesStreamIn()
{
    // A preview request for the long sheet with show-all off.
    const ReportRequest request =
        PrintJob::previewRequest(PreviewCommand::Underlay, mEnv.base.templatePath, mEnv.texts(), mEnv.sheet, false);
    std::unique_ptr<ReportDocument> document = mSource.open(request);
    // Data is read first, then one layout step is taken; that single step already yields at least
    // one page.
    document->readData();
    document->layoutMore();
    QVERIFY(document->pageCount() >= 1);
    document->layoutAll();
    QVERIFY(document->isComplete());
    const QString pdf = mDb->dir() + QStringLiteral("/podglad.pdf");
    // Export after full layout: the file's page count equals pageCount(), and its last footer
    // shows the same total.
    QVERIFY(document->exportPdf(pdf));
    const int pages = document->pageCount();
    QCOMPARE(Test::pdfPageCount(pdf), pages);
    QVERIFY(Test::pdfText(pdf).contains(QStringLiteral("Strona %1 z %1").arg(pages)));

    // A second document on the same request is laid out one step and then destroyed with its
    // layout unfinished; nothing is asserted beyond the reset returning.
    std::unique_ptr<ReportDocument> dropped = mSource.open(request);
    dropped->layoutMore();
    dropped.reset();

    // The count-sheet template with its date formula set to an unbalanced call, so the engine
    // fails while laying out.
    ReportRequest broken = PrintJob::printRequest(PrintCommand::CountSheet, Test::shippedTemplate(
                                                      QStringLiteral("arkusz_pomocniczy.rpt")),
                                                  mEnv.texts(), mCountSheet, false, QDate(2016, 10, 20));
    broken.formulas = {ReportFormula{QStringLiteral("CDN_DataNaWydruku"), QStringLiteral("daynumber(")}};
    std::unique_ptr<ReportDocument> failing = mSource.open(broken);
    // The engine's failure reaches the caller as a DbError from layoutMore. Afterwards the
    // document reports itself complete, so callers stop asking it for pages.
    QVERIFY_THROWS_EXCEPTION(DbError, failing->layoutMore());
    QVERIFY(failing->isComplete());
}

void TestPrintEngine::stoppedPdfLeavesNoFile_data()
{
    // whileCounting picks the phase in which the user stops. One phase reports pages with a zero
    // total; the other reports them once the total is known.
    QTest::addColumn<bool>("whileCounting");
    QTest::newRow("while the pages are counted") << true;
    QTest::newRow("while they are written") << false;
}

// The progress hears of the pages of both passes; stopped at either, the job writes no file.
void TestPrintEngine::stoppedPdfLeavesNoFile()
{
    QFETCH(bool, whileCounting);
    // A copy with zero extra copies and a folder per row, so the final check sees only this row's
    // files.
    PdfOnlyEnvironment env = mEnv;
    env.base.copies = QStringLiteral("0");
    env.base.programDir = mDb->dir() + (whileCounting ? QStringLiteral("/liczenie") : QStringLiteral("/pisanie"));
    int counted = 0;
    // Only PDF progress counts. Reports with pages == 0 belong to the counting phase, and each one
    // adds one to counted. The stop comes at page 3 of the chosen phase.
    env.stopAt = [&](const PrintProgress &p) {
        if (p.stage != PrintProgress::Stage::Pdf)
            return false;
        if (p.pages == 0)
            ++counted;
        return p.page == 3 && (p.pages == 0) == whileCounting;
    };
    const PrintJob::Result result = PrintJob(PrintCommand::Underlay, env, mSource).run();
    QVERIFY(result.stopped);
    // The stopped pass is not counted as a pass.
    QCOMPARE(result.passes, 0);
    // Stopped while counting, counted is 3 (pages 1 to 3). Stopped while writing, counting ran to
    // the end, so counted equals the page count of the underlay that underlayPdfHoldsEverything
    // wrote for the same sheet. That test runs first because slots run in declaration order.
    QCOMPARE(counted, whileCounting ? 3 : Test::pdfPageCount(mDb->dir() + QStringLiteral(
                                                                 "/PDF/podkladka_AI_7_2016_20161020093015.pdf")));
    // The PDF folder may exist, but no file, finished or partial, is left in it.
    QVERIFY(QDir(env.base.programDir + QStringLiteral("/PDF")).entryList(QDir::Files).isEmpty());
}

void TestPrintEngine::templateFaults_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message"); // a part of the engine's text
    // Each row turns a piece of the shipped underlay into something else. message is text the
    // engine's error must contain; the empty one in the last row matches any non-empty error.
    QTest::newRow("no subreport operator") << "<subreport name=\"operator\">" << "<subreport name=\"inny\">"
                                           << "operator";
    // Deletes the declaration of KodOper from the template.
    QTest::newRow("parameter missing") << "<parameter name=\"KodOper\" type=\"text\"/>" << "" << "KodOper";
    QTest::newRow("not a template") << "<spisarka-report" << "<inny-raport" << "";
}

// An engine failure stops the command at the first pass: nothing printed, no file written.
void TestPrintEngine::templateFaults()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    PdfOnlyEnvironment env = mEnv;
    env.base.templatePath = brokenTemplate(from, to);
    // Two extra copies would make three passes; the failure must end the job at the first.
    env.base.copies = QStringLiteral("2");
    env.base.programDir = mDb->dir() + QStringLiteral("/zly");
    // error stays empty if run() returns without throwing, which the first check rejects.
    QString error;
    try {
        PrintJob(PrintCommand::Underlay, env, mSource).run();
    } catch (const DbError &e) {
        error = e.message();
    }
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(message), qPrintable(error));
    // Not even the PDF folder is created.
    QVERIFY(!QFile::exists(env.base.programDir + QStringLiteral("/PDF")));
}

// A pass whose render fails once its pages are being painted leaves the PDF of the same name (an
// earlier print in the same second, or a file the user keeps) as it was, and no other file.
void TestPrintEngine::failedPassKeepsExistingPdf()
{
    PdfOnlyEnvironment env = mEnv;
    env.base.copies = QStringLiteral("0");
    env.base.programDir = mDb->dir() + QStringLiteral("/nieudany");
    // A minimal template written for this test. Its detail band uses {NazwaPola}, a field the
    // pozycje query does not select.
    env.base.templatePath = mDb->dir() + QStringLiteral("/nieudany.rpt");
    {
        QFile t(env.base.templatePath);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write(R"(<spisarka-report>
  <parameter name="CDNAplikacja"/><parameter name="CDNFUlica2"/><parameter name="CDNFMiasto2"/>
  <parameter name="CDNFirma5"/><parameter name="CDNFirma4"/><parameter name="KodOper"/>
  <parameter name="id" type="integer"/>
  <datasource name="pozycje">select aie_Lp as Lp from cdn.KEVInwArkuszeElem where aie_ainId = :id order by aie_Lp</datasource>
  <subreport name="operator"/>
  <section source="pozycje"><band kind="detail" height="6">
    <text x="0" y="0" width="20" height="6">{Lp}</text><text x="20" y="0" width="50" height="6">{NazwaPola}</text>
  </band></section>
</spisarka-report>)");
    }
    // The exact name the first pass of this job writes, created beforehand with known bytes.
    const QString pdf = env.base.programDir + QStringLiteral("/PDF/podkladka_AI_7_2016_20161020093015.pdf");
    QVERIFY(QDir().mkpath(QFileInfo(pdf).path()));
    const QByteArray previous = "%PDF-1.4 wydruk sprzed chwili";
    {
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(previous);
    }
    QString error;
    try {
        PrintJob(PrintCommand::Underlay, env, mSource).run();
    } catch (const DbError &e) {
        error = e.message();
    }
    // The error names the missing field inside the „…” quotes.
    QVERIFY2(error.contains(QStringLiteral("„NazwaPola”")), qPrintable(error));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The old bytes are still there, so the failed pass did not write over the file.
    QCOMPARE(f.readAll(), previous);
    // Hidden files are listed too, so a temporary file left by the failed pass would show up here.
    QCOMPARE(QDir(QFileInfo(pdf).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(pdf).fileName()});
}

void TestPrintEngine::shippedTemplates_data()
{
    QTest::addColumn<PrintCommand>("command");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QString>("pdf");
    QTest::addColumn<QStringList>("present"); // {counted} / {uncounted}: the elements' numbers
    QTest::addColumn<QStringList>("absent");
    // Every expected name ends with the fixed clock's stamp.
    const QString stamp = QStringLiteral("_20161020093015.pdf");
    // The underlay shows both the counted and the uncounted element and the operator line.
    QTest::newRow("underlay") << PrintCommand::Underlay << "podkladka.rpt" << false << "podkladka_AI_8_2016" + stamp
                              << QStringList{"AI/8/2016", "{counted}", "{uncounted}", "Wydrukował(a)"} << QStringList();
    QTest::newRow("underlay 2") << PrintCommand::Underlay2 << "podkladka_wzor2.rpt" << false
                                << "podkladka_AI_8_2016" + stamp
                                << QStringList{"AI/8/2016", "okresowa", "spis z natury", "{uncounted}"}
                                << QStringList();
    // "Tak" is show-all false. The counted element has no difference and is left out, while the
    // uncounted one is shown.
    QTest::newRow("differences, Tak") << PrintCommand::Differences << "arkusz_roznic.rpt" << false
                                      << "AI_8_2016" + stamp << QStringList{"AI/8/2016", "{uncounted}"}
                                      << QStringList{"{counted}"};
    // With show-all true, element 1 is listed as well.
    QTest::newRow("differences, Nie") << PrintCommand::Differences << "arkusz_roznic.rpt" << true
                                      << "AI_8_2016" + stamp << QStringList{"{counted}", "{uncounted}"}
                                      << QStringList();
    QTest::newRow("differences 2, Tak") << PrintCommand::Differences2 << "arkusz_roznic_wzor2.rpt" << false
                                        << "AI_8_2016" + stamp << QStringList{"okresowa", "{uncounted}"}
                                        << QStringList{"{counted}"};
    // The count sheet is named after its number "1" and holds only the ten elements on it, so
    // element 20 is absent.
    QTest::newRow("count sheet") << PrintCommand::CountSheet << "arkusz_pomocniczy.rpt" << false << "1" + stamp
                                 << QStringList{"ARKUSZ POMOCNICZY NR 1", "AI/8/2016", "{counted}"}
                                 << QStringList{"{uncounted}"};
}

// Every command with its shipped template: the parameters it hands over are the ones the template
// declares, and the document shows the record it was given.
void TestPrintEngine::shippedTemplates()
{
    QFETCH(PrintCommand, command);
    QFETCH(QString, templateName);
    QFETCH(bool, showAll);
    QFETCH(QString, pdf);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // A local environment whose show-all answer comes from the row.
    struct Environment : PdfOnlyEnvironment
    {
        bool answer = false;
        std::optional<bool> askShowAll() override { return answer; }
    } env;
    env.base = mEnv.base;
    env.base.templatePath = Test::shippedTemplate(templateName);
    env.base.copies = QStringLiteral("0");
    // Each row writes into a folder named after its data tag, so rows never share a PDF folder.
    env.base.programDir = mDb->dir() + QStringLiteral("/") + QString::fromLatin1(QTest::currentDataTag());
    // Only the count-sheet command takes the count-sheet record; the others print the short sheet.
    env.sheet = command == PrintCommand::CountSheet ? mCountSheet : mShortSheet;
    env.answer = showAll;
    // An engine failure fails the row with the engine's own message instead of escaping the test
    // function.
    try {
        // Zero extra copies give exactly one pass.
        QCOMPARE(PrintJob(command, env, mSource).run().passes, 1);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
    const QString text = Test::pdfText(env.base.programDir + QStringLiteral("/PDF/") + pdf);
    QVERIFY(!text.isEmpty());
    // Turns {counted} and {uncounted} into the inventory numbers found in initTestCase before
    // searching the text.
    auto expanded = [this](QString s) {
        return s.replace(QStringLiteral("{counted}"), mCounted).replace(QStringLiteral("{uncounted}"), mUncounted);
    };
    for (const QString &s : present)
        QVERIFY2(text.contains(expanded(s)), qPrintable(expanded(s)));
    for (const QString &s : absent)
        QVERIFY2(!text.contains(expanded(s)), qPrintable(expanded(s)));
}

QString TestPrintEngine::brokenTemplate(const QString &from, const QString &to)
{
    // Reads mEnv's template, the shipped underlay set in initTestCase.
    QFile in(mEnv.base.templatePath);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(in.readAll());
    text.replace(from, to);
    // The same path on every call, opened with truncation, so each row overwrites the previous
    // row's file.
    const QString path = mDb->dir() + QStringLiteral("/zly.rpt");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    out.write(text.toUtf8());
    return path;
}

QTEST_MAIN(TestPrintEngine)
#include "tst_printengine.moc"
