#include "reports/printjob.h"
#include "support/cupsserver.h"
#include "support/fakereportsource.h"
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
    PrintSettings settings(PrintCommand) override { return base; }
    PrintRecord record(PrintCommand) override { return {7, QStringLiteral("AI/7/2016"), {}, {}}; }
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

QTEST_MAIN(TestPrintServer)
#include "tst_printserver.moc"
