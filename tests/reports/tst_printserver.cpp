#include "app/ui/mainwindow.h"
#include "common/settingsstore.h"
#include "reports/enginereportsource.h"
#include "reports/ui/previewwidget.h"
#include "reports/ui/printcommands.h"
#include "reports/printjob.h"
#include "support/cupsserver.h"
#include "support/fakereportsource.h"
#include "support/longsheet.h"
#include "support/pdfpages.h"
#include "support/reporttemplates.h"
#include "support/testdatabase.h"
#include "widgets/messageservice.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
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
    void previewThenPrintDifferences();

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

// As a user does it: the differences sheet of a counted sheet previewed with the answer "Nie",
// "Powrót", then printed with one extra copy and PDF export on: two jobs on the default printer
// and two PDF files named after the sheet. Templates are the shipped ones.
void TestPrintServer::previewThenPrintDifferences()
{
    Test::TestDatabase db(300);
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    QString error;
    const int id = Test::createLongSheet(db.dm(), 60, &error);
    QVERIFY2(id > 0, qPrintable(error));
    db.exec(QStringLiteral("insert into cdn.KEVInwArkuszePom (aip_ianId, aip_userId, aip_numer) values (%1, 1, 1)")
                .arg(id));
    db.exec(QStringLiteral("insert into cdn.KEVInwArkuszePomElem (aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                           " select (select max(aip_aipid) from cdn.KEVInwArkuszePom), aie_Lp, 1, aie_itemId"
                           " from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_Lp <= 40")
                .arg(id));
    SettingsStore store(db.dir() + QStringLiteral("/settings.ini"));
    store.writeString(QStringLiteral("sql"), QStringLiteral("serwer"), QString());
    store.writeString(QStringLiteral("sql"), QStringLiteral("silnik"), QStringLiteral("SQLite"));
    store.writeString(QStringLiteral("sql"), QStringLiteral("baza"), db.file());
    QVERIFY(store.updateFile());

    TTMSForm2 w;
    auto *codes = w.findChild<QComboBox *>(QStringLiteral("sComboBox1"));
    codes->setCurrentIndex(codes->findText(QStringLiteral("ADMIN")));
    w.findChild<QAbstractButton *>(QStringLiteral("btnZaloguj"))->click();
    QCOMPARE(w.state(), TTMSForm2::State::Sheets);
    w.findChild<QLineEdit *>(QStringLiteral("AdvEdit3"))->setText(Test::shippedTemplate(QStringLiteral("arkusz_roznic.rpt")));
    w.findChild<QSpinBox *>(QStringLiteral("AdvSpinEdit1"))->setValue(1);
    w.findChild<QCheckBox *>(QStringLiteral("chbExportPDF"))->setChecked(true);
    const QDateTime stamp(QDate(2016, 10, 20), QTime(9, 30, 15));
    w.printCommands()->setClock([stamp] { return stamp; });
    messages().resetScript();

    messages().pushText(QStringLiteral("Nie"));
    w.findChild<QAbstractButton *>(QStringLiteral("btnPodgladArkusz"))->click();
    auto *pages = w.findChild<QStackedWidget *>(QStringLiteral("PageControl1"));
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("pgPodglad"));
    QVERIFY(w.previewViewer()->pageCount() >= 1);
    w.findChild<QAbstractButton *>(QStringLiteral("btnPowrot"))->click();
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet1"));

    messages().pushText(QStringLiteral("Nie"));
    w.findChild<QAbstractButton *>(QStringLiteral("AdvGlowButton13"))->click();
    for (const auto &s : messages().shown())
        QVERIFY2(!(s.kind == MessageService::Kind::Message), qPrintable(s.text));
    QCOMPARE(QDir(db.dir() + QStringLiteral("/PDF")).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("AI_7_2016_20161020093015.pdf"),
                          QStringLiteral("kopia1_AI_7_2016_20161020093015.pdf")}));
    const int pdfPages = Test::pdfPageCount(db.dir() + QStringLiteral("/PDF/AI_7_2016_20161020093015.pdf"));
    mJobs += 2;
    QVERIFY2(mServer.waitForJobs(mJobs), qPrintable(mServer.failure()));
    QCOMPARE(mServer.jobPageCounts().mid(mJobs - 2), (QList<int>{pdfPages, pdfPages}));
}

QTEST_MAIN(TestPrintServer)
#include "tst_printserver.moc"
