/*
 * Checks PrintJob's passes against a FakeReportSource and a FakeEnvironment that record every
 * call. This lets tests count questions, printer dialogs, message rounds, report requests, printed
 * pages and PDF files. init gives each test a fresh temporary folder with a template file, a reset
 * environment and source, zero extra copies and PDF export on. The static helpers extraCopies,
 * pdfFileName and daysSince1800 are checked alone. The other tests call run() and read the
 * counters and the PDF folder afterwards.
 */
#include "common/dberror.h"
#include "reports/printjob.h"
#include "support/fakereportsource.h"
#include "support/pdfpages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace Spisarka;
using Spisarka::Test::FakeReportSource;

namespace {

// A window as a print command sees it, with everything fixed by the test.
class FakeEnvironment : public PrintEnvironment
{
public:
    PrintSettings base;
    // Record number AI/7/2016 gives AI_7_2016 in the expected PDF names.
    PrintRecord sheet{7, QStringLiteral("AI/7/2016"), QStringLiteral("okresowa"), QStringLiteral("spis z natury")};
    // nullopt is a cancelled question; otherwise the value is returned as the answer, true for
    // "Nie" and false for "Tak" in question_data.
    std::optional<bool> answer = false;
    QList<bool> printerChoices;                 // answers of the printer dialog, in turn
    QDateTime clock{QDate(2016, 10, 20), QTime(9, 30, 15)};
    std::function<void(int pass, PrintSettings &)> perPass; // changes the settings of a pass

    // Counters read by tests after run(); init resets them by assigning a new FakeEnvironment.
    int questions = 0;
    int printerDialogs = 0;
    int messageRounds = 0;
    int settingsReads = 0;

    PrintSettings settings(PrintCommand) override
    {
        // Read once before the passes and again at the start of every pass.
        const int pass = settingsReads++ - 1;
        PrintSettings s = base;
        if (perPass && pass >= 0)
            perPass(pass, s);
        return s;
    }
    PrintRecord record(PrintCommand) override { return sheet; }
    ReportTexts texts() override
    {
        return {QStringLiteral("Spisarka by KEV -  wer. 1.0.0.1"), QStringLiteral("ADMIN"),
                {QStringLiteral("Firma"), QStringLiteral("NIP 1"), QStringLiteral("60-123 Poznań"),
                 QStringLiteral("Długa 1")}};
    }
    std::optional<bool> askShowAll() override
    {
        ++questions;
        return answer;
    }
    bool choosePrinter(QPrinter &) override
    {
        ++printerDialogs;
        // An empty list means the dialog is accepted.
        return printerChoices.isEmpty() ? true : printerChoices.takeFirst();
    }
    void processEvents() override { ++messageRounds; }
    QDateTime now() override { return clock; }
    // The job is never told to stop.
    bool progress(const PrintProgress &) override { return true; }
};

// Files only, sorted by name; a folder that does not exist yields an empty list.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

// The passes of one print command: copies, the question, PDF names and the folder, failures.
class TestPrintJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void extraCopies_data();
    void extraCopies();
    void pdfFileName_data();
    void pdfFileName();
    void dateFormula();

    void copies_data();
    void copies();
    void question_data();
    void question();
    void missingTemplateDoesNothing_data();
    void missingTemplateDoesNothing();
    void pdfExportOffWritesNothing();
    void pdfOfTheSameSecondNeverOverwritten();
    void printerDialogEveryPass();
    void pdfFolderCannotBeCreated();
    void engineFailureAbandonsLaterPasses();
    void everyPagePrinted();

private:
    FakeEnvironment mEnv;
    FakeReportSource mSource;
    // Replaced in init, so each test starts in a new empty folder and the previous one is removed
    // with its QTemporaryDir.
    std::unique_ptr<QTemporaryDir> mDir;
    QString mTemplate;
};

void TestPrintJob::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    mTemplate = mDir->filePath(QStringLiteral("szablon.rpt"));
    QFile file(mTemplate);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // run() needs an existing file at the template path, as missingTemplateDoesNothing shows.
    file.write("<report/>");
    file.close();
    // Members outlive a test, so counters, queued printer answers and perPass are reset here.
    mEnv = FakeEnvironment();
    mEnv.base.templatePath = mTemplate;
    // Zero extra copies: one pass unless a test says otherwise.
    mEnv.base.copies = QStringLiteral("0");
    mEnv.base.exportPdf = true;
    mEnv.base.programDir = mDir->path();
    mSource = FakeReportSource();
}

void TestPrintJob::extraCopies_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: nothing is printed
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("two") << "2" << 2;
    // Blanks around the number are ignored.
    QTest::newRow("blanks around") << " 3 " << 3;
    // A negative count means nothing is printed at all.
    QTest::newRow("below zero") << "-1" << -1;
    // Empty, non-numeric and non-whole text count as zero extra copies, so one pass still runs.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("text") << "dwie" << 0;
    QTest::newRow("not whole") << "1,5" << 0;
}

void TestPrintJob::extraCopies()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    // value_or(-1) lets the nothing-printed case compare as -1.
    QCOMPARE(PrintJob::extraCopies(text).value_or(-1), expected);
}

void TestPrintJob::pdfFileName_data()
{
    QTest::addColumn<PrintCommand>("command");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("pass");
    QTest::addColumn<QString>("expected");
    const QString u = QStringLiteral("AI/7/2016");
    // Pass 0 has no prefix and pass n adds kopia{n}_. The underlay commands add podkladka_,
    // slashes in the number become underscores, and the fixed clock's stamp ends the name.
    QTest::newRow("underlay, first") << PrintCommand::Underlay << u << 0 << "podkladka_AI_7_2016_20161020093015.pdf";
    QTest::newRow("underlay, second") << PrintCommand::Underlay << u << 1
                                      << "kopia1_podkladka_AI_7_2016_20161020093015.pdf";
    QTest::newRow("underlay 2, third") << PrintCommand::Underlay2 << u << 2
                                       << "kopia2_podkladka_AI_7_2016_20161020093015.pdf";
    QTest::newRow("differences, first") << PrintCommand::Differences << u << 0 << "AI_7_2016_20161020093015.pdf";
    QTest::newRow("differences 2, second") << PrintCommand::Differences2 << u << 1
                                           << "kopia1_AI_7_2016_20161020093015.pdf";
    // A count sheet is named by its own number, here "3", and pass 10 gives kopia10_.
    QTest::newRow("count sheet, eleventh") << PrintCommand::CountSheet << "3" << 10 << "kopia10_3_20161020093015.pdf";
    // An empty number leaves only the underscore and the stamp.
    QTest::newRow("nothing selected") << PrintCommand::Differences << "" << 0 << "_20161020093015.pdf";
}

void TestPrintJob::pdfFileName()
{
    QFETCH(PrintCommand, command);
    QFETCH(QString, number);
    QFETCH(int, pass);
    QFETCH(QString, expected);
    QCOMPARE(PrintJob::pdfFileName(command, number, pass, mEnv.clock), expected);
}

void TestPrintJob::dateFormula()
{
    // The two expected values differ by 73, the number of days between the two dates, so each day
    // adds one.
    QCOMPARE(PrintJob::daysSince1800(QDate(2016, 10, 20)), 78824);
    QCOMPARE(PrintJob::daysSince1800(QDate(2017, 1, 1)), 78897);
}

void TestPrintJob::copies_data()
{
    QTest::addColumn<QString>("copies");
    QTest::addColumn<QStringList>("files");
    const QString n = QStringLiteral("AI_7_2016_20161020093015.pdf");
    // -1 makes no pass and no folder. Empty and non-numeric text act as zero, giving one file, and
    // two extra copies give three files.
    QTest::newRow("below zero") << "-1" << QStringList();
    QTest::newRow("empty") << "" << QStringList{n};
    QTest::newRow("text") << "abc" << QStringList{n};
    QTest::newRow("zero") << "0" << QStringList{n};
    QTest::newRow("two") << "2" << QStringList{n, QStringLiteral("kopia1_") + n, QStringLiteral("kopia2_") + n};
}

// The differences sheet: the question is asked once whatever the number of passes; each pass
// opens its own report, processes the waiting messages, writes its PDF and prints one copy.
void TestPrintJob::copies()
{
    QFETCH(QString, copies);
    QFETCH(QStringList, files);
    mEnv.base.copies = copies;
    const PrintJob::Result result = PrintJob(PrintCommand::Differences, mEnv, mSource).run();
    // The question comes before the copies count is used: even the "below zero" row, which makes
    // no pass, asks it once.
    QCOMPARE(mEnv.questions, 1);
    QCOMPARE(result.passes, files.size());
    QCOMPARE(mSource.requests.size(), files.size());
    QCOMPARE(mSource.printedPages.size(), files.size());
    // One message round per pass on the differences sheet.
    QCOMPARE(mEnv.messageRounds, files.size());
    // filesIn sorts by name, so the expected list is sorted too.
    QStringList sorted = files;
    sorted.sort();
    QCOMPARE(filesIn(mDir->filePath(QStringLiteral("PDF"))), sorted);
    // The PDF folder exists only when at least one file was written.
    QCOMPARE(QFileInfo::exists(mDir->filePath(QStringLiteral("PDF"))), !files.isEmpty());
}

void TestPrintJob::question_data()
{
    QTest::addColumn<PrintCommand>("command");
    QTest::addColumn<int>("answer"); // -1 cancelled, 0 "Tak", 1 "Nie"
    QTest::addColumn<QString>("flag"); // the eighth parameter; empty: no report opened
    // The answer lands in the eighth parameter, compared as describe() renders it; a cancelled
    // question opens no report.
    QTest::newRow("Tak") << PrintCommand::Differences << 0 << "#8=b:false";
    QTest::newRow("Nie") << PrintCommand::Differences << 1 << "#8=b:true";
    QTest::newRow("cancelled") << PrintCommand::Differences << -1 << "";
    QTest::newRow("pattern 2, Nie") << PrintCommand::Differences2 << 1 << "#8=b:true";
    QTest::newRow("pattern 2, cancelled") << PrintCommand::Differences2 << -1 << "";
}

void TestPrintJob::question()
{
    QFETCH(PrintCommand, command);
    QFETCH(int, answer);
    QFETCH(QString, flag);
    // -1 becomes nullopt, 1 becomes true and 0 becomes false.
    mEnv.answer = answer < 0 ? std::nullopt : std::optional<bool>(answer == 1);
    PrintJob(command, mEnv, mSource).run();
    QCOMPARE(mEnv.questions, 1);
    if (flag.isEmpty()) {
        QVERIFY(mSource.requests.isEmpty());
        QVERIFY(!QFileInfo::exists(mDir->filePath(QStringLiteral("PDF"))));
        return;
    }
    QCOMPARE(mSource.requests.size(), 1);
    // value(7) is the eighth entry of describe()'s list.
    QCOMPARE(FakeReportSource::describe(mSource.requests[0].parameters).value(7), flag);
}

void TestPrintJob::missingTemplateDoesNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty setting") << QString();
    QTest::newRow("no such file") << QStringLiteral("brak.rpt");
    // "." resolves to the temporary folder itself, a directory and not a file.
    QTest::newRow("a folder") << QStringLiteral(".");
}

void TestPrintJob::missingTemplateDoesNothing()
{
    QFETCH(QString, path);
    // An empty setting stays empty rather than being joined to the folder path.
    mEnv.base.templatePath = path.isEmpty() ? path : mDir->filePath(path);
    for (PrintCommand command : {PrintCommand::Underlay, PrintCommand::Differences, PrintCommand::CountSheet}) {
        const PrintJob::Result result = PrintJob(command, mEnv, mSource).run();
        QCOMPARE(result.passes, 0);
    }
    // The template is checked before the question, so the differences command never asks it.
    QCOMPARE(mEnv.questions, 0);
    QVERIFY(mSource.requests.isEmpty());
}

// Prints of the same document within one second (one stamp): every PDF stays, the later ones
// with a counter in the name; the first keeps its content.
void TestPrintJob::pdfOfTheSameSecondNeverOverwritten()
{
    // One extra copy and three runs within one second give six passes that share only two base
    // names.
    mEnv.base.copies = QStringLiteral("1");
    for (int run = 0; run < 3; ++run)
        PrintJob(PrintCommand::Underlay, mEnv, mSource).run();
    // Run 2 adds _2 and run 3 adds _3 before .pdf, keeping the kopia1_ prefix; the expected list
    // is in filesIn's name order.
    const QString n = QStringLiteral("podkladka_AI_7_2016_20161020093015");
    const QString dir = mDir->filePath(QStringLiteral("PDF"));
    QCOMPARE(filesIn(dir), (QStringList{"kopia1_" + n + ".pdf", "kopia1_" + n + "_2.pdf", "kopia1_" + n + "_3.pdf",
                                        n + ".pdf", n + "_2.pdf", n + "_3.pdf"}));
    // Passes open reports 1 to 6 in turn: each file holds its own.
    const QStringList written{n + ".pdf", "kopia1_" + n + ".pdf", n + "_2.pdf", "kopia1_" + n + "_2.pdf", n + "_3.pdf",
                              "kopia1_" + n + "_3.pdf"};
    // mSource is not reset between runs, so its reports are numbered across all three, and
    // written[i] must hold "Raport i+1,".
    for (int i = 0; i < written.size(); ++i)
        QVERIFY2(Test::pdfText(QDir(dir).filePath(written[i])).contains(QStringLiteral("Raport %1,").arg(i + 1)),
                 qPrintable(written[i]));
}

void TestPrintJob::pdfExportOffWritesNothing()
{
    mEnv.base.exportPdf = false;
    mEnv.base.copies = QStringLiteral("1");
    const PrintJob::Result result = PrintJob(PrintCommand::Underlay, mEnv, mSource).run();
    // One extra copy: both passes reach the printer.
    QCOMPARE(result.printed, 2);
    QVERIFY(mSource.pdfFiles.isEmpty());
    // With export off, no PDF folder is made.
    QVERIFY(!QFileInfo::exists(mDir->filePath(QStringLiteral("PDF"))));
    QCOMPARE(mEnv.messageRounds, 0); // the underlay processes no messages
}

// The printer dialog is shown on every pass; cancelling it leaves that pass's paper copy out only.
void TestPrintJob::printerDialogEveryPass()
{
    mEnv.base.choosePrinter = true;
    mEnv.base.copies = QStringLiteral("2");
    // Pass 1's dialog is cancelled: three passes, two printed, and a PDF is still written for all
    // three.
    mEnv.printerChoices = {true, false, true};
    const PrintJob::Result result = PrintJob(PrintCommand::Differences2, mEnv, mSource).run();
    QCOMPARE(mEnv.printerDialogs, 3);
    QCOMPARE(result.passes, 3);
    QCOMPARE(result.printed, 2);
    QCOMPARE(mSource.pdfFiles.size(), 3);
}

// Pass 1 finds a file where its folder "PDF" should be: the error names the folder, pass 0 stays
// printed and exported, pass 2 never starts.
void TestPrintJob::pdfFolderCannotBeCreated()
{
    const QString second = mDir->filePath(QStringLiteral("drugi"));
    QVERIFY(QDir().mkpath(second));
    // A plain file named PDF inside drugi keeps that folder from being created.
    QFile blocker(second + QStringLiteral("/PDF"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    mEnv.base.copies = QStringLiteral("2");
    // Only pass 1 reads settings with programDir moved to drugi; passes 0 and 2 keep the temporary
    // folder.
    mEnv.perPass = [second](int pass, PrintSettings &s) {
        if (pass == 1)
            s.programDir = second;
    };
    PrintJob job(PrintCommand::Underlay, mEnv, mSource);
    QString error;
    try {
        job.run();
    } catch (const DbError &e) {
        error = e.message();
    }
    // The message is "Nie można utworzyć " followed by the folder's native path.
    QCOMPARE(error, QStringLiteral("Nie można utworzyć ") + QDir::toNativeSeparators(second) + QDir::separator()
                        + QStringLiteral("PDF"));
    // Pass 1 opened its report (the second request) but printed nothing, so the folder failure
    // comes before its paper copy. Pass 2 never opened one.
    QCOMPARE(mSource.printedPages.size(), 1);
    QCOMPARE(filesIn(mDir->filePath(QStringLiteral("PDF"))),
             QStringList{QStringLiteral("podkladka_AI_7_2016_20161020093015.pdf")});
    QCOMPARE(mSource.requests.size(), 2);
}

void TestPrintJob::engineFailureAbandonsLaterPasses()
{
    mEnv.base.copies = QStringLiteral("3");
    // The second open fails. Pass 0 completes, pass 1 throws the fake's failure text, and passes 2
    // and 3 never start.
    mSource.failAtOpen = 1;
    QString error;
    try {
        PrintJob(PrintCommand::CountSheet, mEnv, mSource).run();
    } catch (const DbError &e) {
        error = e.message();
    }
    // The DbError carries the source's own message unchanged.
    QCOMPARE(error, mSource.failure);
    QCOMPARE(mSource.requests.size(), 2);
    QCOMPARE(mSource.printedPages.size(), 1);
    QCOMPARE(mSource.pdfFiles.size(), 1);
}

// A long document reaches the printer and the PDF file whole: no cut at page 100.
void TestPrintJob::everyPagePrinted()
{
    // 130 pages, above the 100-page mark the test guards.
    mSource.pages = 130;
    const PrintJob::Result result = PrintJob(PrintCommand::Underlay2, mEnv, mSource).run();
    // Zero extra copies give one pass, printed once with all 130 pages.
    QCOMPARE(result.printed, 1);
    QCOMPARE(mSource.printedPages, QList<int>{130});
    QCOMPARE(Test::pdfPageCount(mSource.pdfFiles.value(0)), 130);
}

QTEST_MAIN(TestPrintJob)
#include "tst_printjob.moc"
