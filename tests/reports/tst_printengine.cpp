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
    std::optional<bool> askShowAll() override { return false; }
    bool choosePrinter(QPrinter &) override { return false; }
    void processEvents() override {}
    QDateTime now() override { return QDateTime(QDate(2016, 10, 20), QTime(9, 30, 15)); }
    bool progress(const PrintProgress &) override { return true; }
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
    void templateFaults_data();
    void templateFaults();

private:
    QString brokenTemplate(const QString &from, const QString &to);

    std::unique_ptr<Test::TestDatabase> mDb;
    PdfOnlyEnvironment mEnv;
    EngineReportSource mSource;
};

void TestPrintEngine::initTestCase()
{
    mDb = std::make_unique<Test::TestDatabase>(300);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    QString error;
    const int id = Test::createLongSheet(mDb->dm(), 4000, &error);
    QVERIFY2(id > 0, qPrintable(error));
    mEnv.sheet = {id, QStringLiteral("AI/7/2016"), QStringLiteral("okresowa"), QStringLiteral("spis z natury")};
    mEnv.base.templatePath = Test::shippedTemplate(QStringLiteral("podkladka.rpt"));
    QVERIFY2(QFile::exists(mEnv.base.templatePath), qPrintable(mEnv.base.templatePath));
    mEnv.base.programDir = mDb->dir();
    mEnv.base.exportPdf = true;
    mEnv.base.choosePrinter = true;
}

// Two passes of a 4,000-element underlay: two PDF files with every page (well over 100), the
// sheet's number, the company and the last element in them.
void TestPrintEngine::underlayPdfHoldsEverything()
{
    mEnv.base.copies = QStringLiteral("1");
    const PrintJob::Result result = PrintJob(PrintCommand::Underlay, mEnv, mSource).run();
    QCOMPARE(result.passes, 2);
    const QString dir = mDb->dir() + QStringLiteral("/PDF/");
    const QString first = dir + QStringLiteral("podkladka_AI_7_2016_20161020093015.pdf");
    const QString second = dir + QStringLiteral("kopia1_podkladka_AI_7_2016_20161020093015.pdf");
    const int pages = Test::pdfPageCount(first);
    QVERIFY2(pages > 100, qPrintable(QString::number(pages)));
    QCOMPARE(Test::pdfPageCount(second), pages);
    const QString text = Test::pdfText(first);
    QVERIFY(text.contains(QStringLiteral("AI/7/2016")));
    QVERIFY(text.contains(QStringLiteral("Przedsiębiorstwo Żółw sp. z o.o.")));
    QVERIFY(text.contains(QStringLiteral("Strona %1 z %1").arg(pages)));
    QVERIFY(text.contains(QStringLiteral("4000")));
}

void TestPrintEngine::templateFaults_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message"); // a part of the engine's text
    QTest::newRow("no subreport operator") << "<subreport name=\"operator\">" << "<subreport name=\"inny\">"
                                           << "operator";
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
    env.base.copies = QStringLiteral("2");
    env.base.programDir = mDb->dir() + QStringLiteral("/zly");
    QString error;
    try {
        PrintJob(PrintCommand::Underlay, env, mSource).run();
    } catch (const DbError &e) {
        error = e.message();
    }
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(!QFile::exists(env.base.programDir + QStringLiteral("/PDF")));
}

QString TestPrintEngine::brokenTemplate(const QString &from, const QString &to)
{
    QFile in(mEnv.base.templatePath);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(in.readAll());
    text.replace(from, to);
    const QString path = mDb->dir() + QStringLiteral("/zly.rpt");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    out.write(text.toUtf8());
    return path;
}

QTEST_MAIN(TestPrintEngine)
#include "tst_printengine.moc"
