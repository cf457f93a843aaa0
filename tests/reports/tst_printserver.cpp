#include "reports/enginereportsource.h"
#include "reports/printjob.h"
#include "support/cupsserver.h"
#include "support/fakereportsource.h"
#include "support/longsheet.h"
#include "support/pdfpages.h"
#include "support/reporttemplates.h"
#include "support/testdatabase.h"
#include "widgets/messageservice.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace Spisarka;
using Spisarka::Test::CupsServer;
using Spisarka::Test::FakeReportSource;

namespace {

// The print settings and record of one command, the printer dialog through the message service.
class ServerEnvironment : public PrintEnvironment
{
public:
    PrintSettings base;
    PrintRecord sheet{7, QStringLiteral("AI/7/2016"), {}, {}};
    PrintSettings settings(PrintCommand) override { return base; }
    PrintRecord record(PrintCommand) override { return sheet; }
    ReportTexts texts() override { return {}; }
    std::optional<bool> askShowAll() override { return false; }
    bool choosePrinter(QPrinter &printer) override { return messages().choosePrinter(&printer); }
    void processEvents() override {}
    QDateTime now() override { return QDateTime(QDate(2016, 10, 20), QTime(9, 30, 15)); }
    bool progress(const PrintProgress &) override { return true; }
};

} // namespace

// Printouts reaching a real print server: a private cupsd whose default printer is a cups-pdf
// queue. The queue's files have passed through Ghostscript, so only their number and pages are
// checked here; what a report says is checked through the program's own PDF export elsewhere.
class TestPrintServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void defaultPrinterIsTheQueue();
    void longDocumentReachesPrinterWhole();
    void printerChosenInDialogEveryPass();
    void longUnderlayOfTheEngineReachesPrinterWhole();

private:
    CupsServer mServer;
    QTemporaryDir mDir;
    ServerEnvironment mEnv;
    FakeReportSource mSource;
    int mJobs = 0;
};

void TestPrintServer::initTestCase()
{
    if (!mServer.start())
        QSKIP(qPrintable(QStringLiteral("print server unavailable: ") + mServer.skipReason()));
    messages().setScripted(true);
    const QString rpt = mDir.filePath(QStringLiteral("szablon.rpt"));
    QFile file(rpt);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<report/>");
    file.close();
    mEnv.base.templatePath = rpt;
    mEnv.base.programDir = mDir.path();
}

void TestPrintServer::cleanupTestCase() { mServer.stop(); }

void TestPrintServer::init()
{
    mSource = FakeReportSource();
    mSource.realPrinting = true;
    messages().resetScript();
}

void TestPrintServer::defaultPrinterIsTheQueue()
{
    QCOMPARE(QPrinterInfo::defaultPrinterName(), mServer.queueName());
}

// Two passes of a 130-page document: two jobs of 130 pages each reach the printer, and the PDF
// export of each pass holds the same 130 pages.
void TestPrintServer::longDocumentReachesPrinterWhole()
{
    mSource.pages = 130;
    mEnv.base.copies = QStringLiteral("1");
    mEnv.base.exportPdf = true;
    const PrintJob::Result result = PrintJob(PrintCommand::Differences, mEnv, mSource).run();
    QCOMPARE(result.printed, 2);
    mJobs += 2;
    QVERIFY2(mServer.waitForJobs(mJobs), qPrintable(mServer.failure()));
    QCOMPARE(mServer.jobPageCounts().mid(mJobs - 2), (QList<int>{130, 130}));
    QCOMPARE(mSource.printedTo, QStringList(2, mServer.queueName()));
}

void TestPrintServer::printerChosenInDialogEveryPass()
{
    mSource.pages = 2;
    mEnv.base.copies = QStringLiteral("2");
    mEnv.base.exportPdf = false;
    mEnv.base.choosePrinter = true;
    messages().pushPrinter(mServer.queueName());
    messages().pushPrinter(QString()); // cancelled: no paper copy of this pass
    messages().pushPrinter(mServer.queueName());
    const PrintJob::Result result = PrintJob(PrintCommand::Underlay, mEnv, mSource).run();
    int dialogs = 0;
    for (const auto &s : messages().shown())
        dialogs += s.kind == MessageService::Kind::Printer;
    QCOMPARE(dialogs, 3);
    QCOMPARE(result.printed, 2);
    mJobs += 2;
    QVERIFY2(mServer.waitForJobs(mJobs), qPrintable(mServer.failure()));
    QCOMPARE(mServer.jobPageCounts().mid(mJobs - 2), (QList<int>{2, 2}));
}

// The underlay of a 4,000-element sheet, laid out by the program's engine from its shipped
// template, on the default printer: the job holds as many pages as the PDF export of the same pass.
void TestPrintServer::longUnderlayOfTheEngineReachesPrinterWhole()
{
    Test::TestDatabase db(300);
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    QString error;
    const int id = Test::createLongSheet(db.dm(), 4000, &error);
    QVERIFY2(id > 0, qPrintable(error));
    ServerEnvironment env;
    env.sheet = {id, QStringLiteral("AI/7/2016"), QStringLiteral("okresowa"), QStringLiteral("spis z natury")};
    env.base.templatePath = Test::shippedTemplate(QStringLiteral("podkladka.rpt"));
    env.base.programDir = db.dir();
    env.base.exportPdf = true;
    env.base.copies = QStringLiteral("0");
    EngineReportSource engine;
    const PrintJob::Result result = PrintJob(PrintCommand::Underlay, env, engine).run();
    QCOMPARE(result.printed, 1);
    const int pages = Test::pdfPageCount(db.dir() + QStringLiteral("/PDF/podkladka_AI_7_2016_20161020093015.pdf"));
    QVERIFY2(pages > 100, qPrintable(QString::number(pages)));
    mJobs += 1;
    QVERIFY2(mServer.waitForJobs(mJobs, 180000), qPrintable(mServer.failure()));
    QCOMPARE(mServer.jobPageCounts().value(mJobs - 1), pages);
}

QTEST_MAIN(TestPrintServer)
#include "tst_printserver.moc"
