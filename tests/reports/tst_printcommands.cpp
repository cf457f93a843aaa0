/*
 * Drives the main window's print and preview commands end to end against a database with one
 * inventory sheet and one count sheet. A FakeReportSource records every report request, printed
 * page count and PDF path. initTestCase writes template files, points the settings at the
 * database, logs in and fills the template paths. init installs a fresh source, resets the message
 * script, removes the PDF folder and returns to the sheet register, so each test starts from the
 * same state. Answers, file names and printer choices are queued on the message service before a
 * button is clicked, and the messages shown are inspected afterwards.
 */
#include "app/ui/mainwindow.h"
#include "app/userrights.h"
#include "counts/ui/arkpom.h"
#include "common/appoptions.h"
#include "common/settingsstore.h"
#include "db/datamodule.h"
#include "reports/printjob.h"
#include "reports/reportdocument.h"
#include "reports/ui/outputprogress.h"
#include "reports/ui/previewwidget.h"
#include "reports/ui/printcommands.h"
#include "sheets/ui/sheetregister.h"
#include "support/fakereportsource.h"
#include "support/pdfpages.h"
#include "support/testdatabase.h"
#include "widgets/messageservice.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

using namespace Spisarka;
using Spisarka::Test::FakeReportSource;

namespace {

// A fixed clock is handed to the print commands so the PDF names end in the same stamp on every
// run, the one written in commands_data.
const QDateTime Clock(QDate(2016, 10, 20), QTime(9, 30, 15));

// findChild returns null when no child has that name.
template <class T> T *child(QWidget &w, const QString &name) { return w.findChild<T *>(name); }

// Object name of the page that the main stacked widget shows.
QString currentPage(QWidget &w) { return child<QStackedWidget>(w, QStringLiteral("PageControl1"))->currentWidget()->objectName(); }

// Filters the messages recorded by the message service down to one kind.
QList<MessageService::Shown> shownOfKind(MessageService::Kind kind)
{
    QList<MessageService::Shown> out;
    for (const auto &s : messages().shown())
        if (s.kind == kind)
            out << s;
    return out;
}

// Whether a progress dialog is on screen.
bool progressVisible()
{
    // Scans every widget of the application, not only children of the main window, since a
    // progress dialog may be top-level.
    const QList<QWidget *> widgets = QApplication::allWidgets();
    for (QWidget *w : widgets)
        if (qobject_cast<QProgressDialog *>(w) && w->isVisible())
            return true;
    return false;
}

// Notes whether a progress dialog came on screen at all.
class ProgressWatch : public QObject
{
public:
    // Installed on the application, the filter sees every object's events while the watch lives;
    // the destructor removes it.
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    // Returns false so every event still reaches its target.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched))
            seen = true;
        return false;
    }
};

} // namespace

// The print and preview commands of the main window as a user reaches them: ribbon buttons, the
// settings page, the question through the message service, on the demo register with one sheet
// and one count sheet. The report engine is a stand-in that records what it is asked.
class TestPrintCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void commands_data();
    void commands();
    void questionThroughMessageService_data();
    void questionThroughMessageService();
    void emptyRegisterPrintsIdZero();
    void engineFailureShownAndLaterPassesAbandoned();
    void pdfFolderFailureShown();
    void progressClosedBeforeAnyMessage_data();
    void progressClosedBeforeAnyMessage();

    void previewReplacesPrevious();
    void previewFailureKeepsPrevious_data();
    void previewFailureKeepsPrevious();
    void previewShowsFirstPageAtOnce();
    void powrotGoesBackToRegister();
    void viewerToolbar();
    void progressText_data();
    void progressText();

private:
    QString expand(QString text) const;
    QStringList expand(const QStringList &texts) const;
    // PDF folder under the database directory; exports land here, and init deletes it.
    QString pdfDir() const { return mDb->dir() + QStringLiteral("/PDF"); }

    std::unique_ptr<Test::TestDatabase> mDb;
    std::unique_ptr<TTMSForm2> mWindow;
    std::shared_ptr<FakeReportSource> mSource;
    // Sources of earlier tests, held until the test object is destroyed.
    std::vector<std::shared_ptr<FakeReportSource>> mRetiredSources;
    int mSheetId = 0;
    int mCountSheetId = 0;
};

void TestPrintCommands::initTestCase()
{
    mDb = std::make_unique<Test::TestDatabase>(200);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    // One sheet with a full number; in PDF names it appears with slashes turned into underscores,
    // as AI_7_2016.
    mDb->exec(QStringLiteral("insert into cdn.KEVInwArkusze (ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status,"
                             " ian_DataWyst, ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia) values (1, 2016, 7,"
                             " 'AI/7/2016', 1, '2016-10-20', 'okresowa', 'spis z natury')"));
    // The largest id after the insert is the row just added, since it is the only sheet.
    mSheetId = mDb->scalar(QStringLiteral("select max(ian_ianId) from cdn.KEVInwArkusze")).toInt();
    // The count sheet number 3 becomes the "3" that starts the count-sheet PDF names.
    mDb->exec(QStringLiteral("insert into cdn.KEVInwArkuszePom (aip_ianId, aip_userId, aip_numer) values (%1, 1, 3)")
                  .arg(mSheetId));
    mCountSheetId = mDb->scalar(QStringLiteral("select max(aip_aipid) from cdn.KEVInwArkuszePom")).toInt();
    // Each template file holds a minimal body; the tests check the paths and parameters passed,
    // not the layout.
    for (const char *name : {"podkladka.rpt", "arkusz.rpt", "podkladka2.rpt", "arkusz2.rpt", "pomocniczy.rpt"}) {
        QFile file(mDb->dir() + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<report/>");
    }

    // The settings are written before the window is created, selecting SQLite and this database
    // file.
    SettingsStore store(mDb->dir() + QStringLiteral("/settings.ini"));
    store.writeString(QStringLiteral("sql"), QStringLiteral("serwer"), QString());
    store.writeString(QStringLiteral("sql"), QStringLiteral("silnik"), QStringLiteral("SQLite"));
    store.writeString(QStringLiteral("sql"), QStringLiteral("baza"), mDb->file());
    QVERIFY(store.updateFile());
    mWindow = std::make_unique<TTMSForm2>();
    TTMSForm2 &w = *mWindow;
    // Shown first: the stored settings are put into the controls when the window first shows.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Logging in as ADMIN is why KodOper and #2 carry ADMIN in the expected parameters.
    QComboBox *codes = child<QComboBox>(w, QStringLiteral("sComboBox1"));
    codes->setCurrentIndex(codes->findText(QStringLiteral("ADMIN")));
    child<QAbstractButton>(w, QStringLiteral("btnZaloguj"))->click();
    QCOMPARE(w.state(), TTMSForm2::State::Sheets);
    QCOMPARE(dm().ADQArkusze->recordCount(), 1);

    // Five template fields, each matched to its file; commands_data expects these names per
    // button.
    const QString dir = mDb->dir() + QLatin1Char('/');
    child<QLineEdit>(w, QStringLiteral("AdvEdit1"))->setText(dir + QStringLiteral("podkladka.rpt"));
    child<QLineEdit>(w, QStringLiteral("AdvEdit3"))->setText(dir + QStringLiteral("arkusz.rpt"));
    child<QLineEdit>(w, QStringLiteral("AdvEdit4"))->setText(dir + QStringLiteral("podkladka2.rpt"));
    child<QLineEdit>(w, QStringLiteral("AdvEdit5"))->setText(dir + QStringLiteral("arkusz2.rpt"));
    child<QLineEdit>(w, QStringLiteral("AdvEdit2"))->setText(dir + QStringLiteral("pomocniczy.rpt"));
    // With PDF export on, each print pass also writes a PDF into pdfDir.
    child<QCheckBox>(w, QStringLiteral("chbExportPDF"))->setChecked(true);
    w.printCommands()->setClock([] { return Clock; });
}

void TestPrintCommands::init()
{
    // The viewer may still be laying out a document of the last test, which refers to its source.
    if (mSource)
        mRetiredSources.push_back(mSource);
    // A fresh source so that requests, printedPages and pdfFiles start empty in each test.
    mSource = std::make_shared<FakeReportSource>();
    mWindow->printCommands()->setReportSource(mSource);
    messages().resetScript();
    // Deleting the folder lets entryList count only this test's files, and lets
    // pdfFolderFailureShown put a plain file at that path.
    QDir(pdfDir()).removeRecursively();
    // No extra copies and no printer dialog are the defaults most rows assume.
    child<QSpinBox>(*mWindow, QStringLiteral("AdvSpinEdit1"))->setValue(0);
    child<QCheckBox>(*mWindow, QStringLiteral("chbWyborDrukarki"))->setChecked(false);
    mWindow->btnArkuszeClick();
}

void TestPrintCommands::cleanupTestCase()
{
    mWindow.reset();
    mDb.reset();
}

// Replaces the placeholders in an expected parameter with the window caption, the company header
// fields and the two ids. text is taken by value because replace changes it in place.
QString TestPrintCommands::expand(QString text) const
{
    const CompanyHeader &c = mWindow->companyHeader();
    return text.replace(QStringLiteral("{caption}"), mWindow->windowTitle())
        .replace(QStringLiteral("{ulica}"), c.CDNFUlica2)
        .replace(QStringLiteral("{miasto}"), c.CDNFMiasto2)
        .replace(QStringLiteral("{firma5}"), c.CDNFirma5)
        .replace(QStringLiteral("{firma4}"), c.CDNFirma4)
        .replace(QStringLiteral("{sheet}"), QString::number(mSheetId))
        .replace(QStringLiteral("{count}"), QString::number(mCountSheetId));
}

QStringList TestPrintCommands::expand(const QStringList &texts) const
{
    QStringList out;
    for (const QString &t : texts)
        out << expand(t);
    return out;
}

void TestPrintCommands::commands_data()
{
    QTest::addColumn<QString>("button");
    // The answer column has its own comment; the other columns mean the following: copies sets the
    // spin box, templateName and openMethod are expected on every request, parameters and formulas
    // are the described lists, and pdfs is the order in which PDFs were produced.
    QTest::addColumn<QString>("answer");       // pushed for the question; empty: none expected
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<int>("openMethod");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QStringList>("formulas");
    QTest::addColumn<QStringList>("pdfs");

    // setA passes named values; setB passes the same values by position, #1 to #7, in reverse
    // order; setC is for the count sheet, whose id is the count sheet id.
    const QStringList setA = {"CDNAplikacja=s:{caption}", "CDNFUlica2=s:{ulica}", "CDNFMiasto2=s:{miasto}",
                              "CDNFirma5=s:{firma5}", "CDNFirma4=s:{firma4}", "KodOper=s:ADMIN", "id=i:{sheet}"};
    const QStringList setB = {"#1=i:{sheet}", "#2=s:ADMIN", "#3=s:{firma4}", "#4=s:{firma5}",
                              "#5=s:{miasto}", "#6=s:{ulica}", "#7=s:{caption}"};
    const QStringList pairL = {"RodzajInwentaryzacji=s:okresowa", "SposobPrzeprowadzenia=s:spis z natury"};
    const QStringList setC = {"id=i:{count}", "KodOper=s:ADMIN", "CDNFirma4=s:{firma4}", "CDNFirma5=s:{firma5}",
                              "CDNFMiasto2=s:{miasto}", "CDNFUlica2=s:{ulica}", "CDNAplikacja=s:{caption}"};
    const QString stamp = QStringLiteral("_20161020093015.pdf");

    // One extra copy means two passes, and the copy's PDF is prefixed kopia1_.
    QTest::newRow("Wydruk podkładka inw.")
        << "AdvGlowButton12" << "" << 1 << "podkladka.rpt" << 1 << setA << QStringList()
        << QStringList{"podkladka_AI_7_2016" + stamp, "kopia1_podkladka_AI_7_2016" + stamp};
    QTest::newRow("Wzór 2 podkładka inw.")
        << "btnDodajArkuszPom" << "" << 0 << "podkladka2.rpt" << 1 << setA + pairL << QStringList()
        << QStringList{"podkladka_AI_7_2016" + stamp};
    // Per these rows, answering "Tak" passes #8 as false, and "Nie" passes it as true.
    QTest::newRow("Wydruk arkusza inw., Tak")
        << "AdvGlowButton13" << "Tak" << 0 << "arkusz.rpt" << 0 << setB + QStringList{"#8=b:false"} << QStringList()
        << QStringList{"AI_7_2016" + stamp};
    QTest::newRow("Wzór 2 arkusza inw., Nie, 2 copies")
        << "AdvGlowButton18" << "Nie" << 2 << "arkusz2.rpt" << 0 << setB + QStringList{"#8=b:true"} + pairL
        << QStringList()
        << QStringList{"AI_7_2016" + stamp, "kopia1_AI_7_2016" + stamp, "kopia2_AI_7_2016" + stamp};
    // The count-sheet print is the only one that passes a formula as well as parameters.
    QTest::newRow("Drukuj arkusz pomocniczy")
        << "btnDrukujAkrPom" << "" << 1 << "pomocniczy.rpt" << 0 << setC << QStringList{"CDN_DataNaWydruku=78824"}
        << QStringList{"3" + stamp, "kopia1_3" + stamp};
}

void TestPrintCommands::commands()
{
    QFETCH(QString, button);
    QFETCH(QString, answer);
    QFETCH(int, copies);
    QFETCH(QString, templateName);
    QFETCH(int, openMethod);
    QFETCH(QStringList, parameters);
    QFETCH(QStringList, formulas);
    QFETCH(QStringList, pdfs);
    TTMSForm2 &w = *mWindow;
    child<QSpinBox>(w, QStringLiteral("AdvSpinEdit1"))->setValue(copies);
    if (!answer.isEmpty())
        messages().pushText(answer);

    // The count-sheet print button lives on its own form, built here on the main window with both
    // rights granted.
    if (button == QLatin1String("btnDrukujAkrPom")) {
        // "Drukuj" of the count sheet register opened on the sheet, its one count sheet focused.
        UserRights rights;
        rights.user_APPodglad = rights.user_APEdycja = true;
        TFrmArkPom countSheets(&rights, &w);
        // The list opens on the one sheet, whose single count sheet is then printed.
        countSheets.PrepareList(mSheetId, true);
        QCOMPARE(dm().ADQPomocnicze->recordCount(), 1);
        countSheets.btnDrukujAkrPom->click();
    } else
        child<QAbstractButton>(w, button)->click();

    // Item messages are the question; exactly one is expected when an answer was queued, otherwise
    // none.
    QCOMPARE(shownOfKind(MessageService::Kind::Item).size(), answer.isEmpty() ? 0 : 1);
    // One request per pass: the original plus each extra copy.
    QCOMPARE(mSource->requests.size(), copies + 1);
    for (const ReportRequest &request : std::as_const(mSource->requests)) {
        QCOMPARE(QFileInfo(request.templatePath).fileName(), templateName);
        QCOMPARE(request.openMethod, openMethod);
        // describe turns the parameters into name=type:value strings, compared after the
        // placeholders are expanded.
        QCOMPARE(FakeReportSource::describe(request.parameters), expand(parameters));
        QStringList f;
        for (const ReportFormula &formula : request.formulas)
            f << formula.name + QLatin1Char('=') + formula.text;
        QCOMPARE(f, formulas);
    }
    QCOMPARE(mSource->printedPages.size(), copies + 1);
    QStringList names;
    for (const QString &path : std::as_const(mSource->pdfFiles))
        names << QFileInfo(path).fileName();
    QCOMPARE(names, pdfs);
    // The directory listing is sorted by name, so the expected list is sorted too, while pdfFiles
    // keeps the order of production.
    QStringList onDisk = pdfs;
    onDisk.sort();
    QCOMPARE(QDir(pdfDir()).entryList(QDir::Files, QDir::Name), onDisk);
    // No error box may appear on success.
    QVERIFY(shownOfKind(MessageService::Kind::Message).isEmpty());
}

void TestPrintCommands::questionThroughMessageService_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer"); // empty: cancelled
    QTest::addColumn<int>("jobs");
    QTest::newRow("print, Tak") << "AdvGlowButton13" << "Tak" << 1;
    QTest::newRow("print, Nie") << "AdvGlowButton13" << "Nie" << 1;
    QTest::newRow("print, cancelled") << "AdvGlowButton18" << "" << 0;
    QTest::newRow("preview, cancelled") << "btnPodgladArkusz2" << "" << 0;
}

// The question: the drop-down input with "Tak" and "Nie", preset to "Tak", with its content.
void TestPrintCommands::questionThroughMessageService()
{
    QFETCH(QString, button);
    QFETCH(QString, answer);
    QFETCH(int, jobs);
    // An empty text stands for the question being cancelled.
    messages().pushText(answer);
    const QString pageBefore = currentPage(*mWindow);
    child<QAbstractButton>(*mWindow, button)->click();
    const auto asked = shownOfKind(MessageService::Kind::Item);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].text, QStringLiteral(" Drukuj tylko pozycje z różnicą między ilością bieżącą a ilością wg spisu."));
    QCOMPARE(mSource->requests.size(), jobs);
    // On cancel, the window stays on the same page and the PDF folder is never created.
    if (jobs == 0) {
        QCOMPARE(currentPage(*mWindow), pageBefore);
        QVERIFY(!QFileInfo::exists(pdfDir()));
    }
}

void TestPrintCommands::emptyRegisterPrintsIdZero()
{
    SqlQuery &sheets = *dm().ADQArkusze;
    // Kind filter 2 leaves the register empty in this database.
    mWindow->sheetRegister()->setKindFilter(2); // no equipment sheets
    QCOMPARE(sheets.recordCount(), 0);
    messages().pushText(QStringLiteral("Tak"));
    child<QAbstractButton>(*mWindow, QStringLiteral("AdvGlowButton13"))->click();
    // The filter is restored before any check, because a failing QCOMPARE returns early and would
    // leave the register empty for later tests.
    mWindow->sheetRegister()->setKindFilter(0);
    QCOMPARE(mSource->requests.size(), 1);
    // With no sheet the id is 0, and the PDF name is the bare stamp because there is no sheet
    // number to put before it.
    QCOMPARE(FakeReportSource::describe(mSource->requests[0].parameters).value(0), QStringLiteral("#1=i:0"));
    QCOMPARE(QDir(pdfDir()).entryList(QDir::Files), QStringList{QStringLiteral("_20161020093015.pdf")});
}

void TestPrintCommands::engineFailureShownAndLaterPassesAbandoned()
{
    child<QSpinBox>(*mWindow, QStringLiteral("AdvSpinEdit1"))->setValue(2);
    // Two extra copies plan three passes; the open of the second pass fails, so two requests are
    // recorded, one pass prints and writes a PDF, and the third is never asked for.
    mSource->failAtOpen = 1;
    child<QAbstractButton>(*mWindow, QStringLiteral("AdvGlowButton12"))->click();
    const auto boxes = shownOfKind(MessageService::Kind::Message);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, mSource->failure);
    QCOMPARE(boxes[0].icon, MessageService::Icon::Error);
    QCOMPARE(mSource->requests.size(), 2);
    QCOMPARE(mSource->printedPages.size(), 1);
    QCOMPARE(QDir(pdfDir()).entryList(QDir::Files).size(), 1);
}

void TestPrintCommands::pdfFolderFailureShown()
{
    // A plain file at the folder path stops the folder from being created.
    QFile blocker(pdfDir());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    child<QAbstractButton>(*mWindow, QStringLiteral("AdvGlowButton12"))->click();
    // Removed before the checks, so a failing check does not leave the file for later tests.
    QFile::remove(pdfDir());
    const auto boxes = shownOfKind(MessageService::Kind::Message);
    QCOMPARE(boxes.size(), 1);
    // The box names the folder in native separators.
    QCOMPARE(boxes[0].text, QStringLiteral("Nie można utworzyć ") + QDir::toNativeSeparators(mDb->dir())
                                + QDir::separator() + QStringLiteral("PDF"));
    QCOMPARE(boxes[0].icon, MessageService::Icon::Error);
    // The failure stops the job before anything is printed.
    QVERIFY(mSource->printedPages.isEmpty());
}

void TestPrintCommands::progressClosedBeforeAnyMessage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("shownKind"); // what is shown after the progress
    // path picks the scenario: print failing after the PDF, the printer dialog after the PDF, or
    // saving from the preview failing.
    QTest::newRow("printer missing after the PDF") << "print fails" << int(MessageService::Kind::Message);
    QTest::newRow("printer dialog after the PDF") << "printer dialog" << int(MessageService::Kind::Printer);
    QTest::newRow("preview: saving the PDF fails") << "preview pdf fails" << int(MessageService::Kind::Message);
}

// A progress dialog that reached its end stays up until the job ends; any message or dialog that
// comes meanwhile (an error, the printer dialog) finds it closed, or the window-modal progress
// would cover the message and hold it until "Anuluj" was pressed.
void TestPrintCommands::progressClosedBeforeAnyMessage()
{
    QFETCH(QString, path);
    QFETCH(int, shownKind);
    TTMSForm2 &w = *mWindow;
    // Three pages, so the progress dialog has pages to count.
    mSource->pages = 3;
    const QString failure = QStringLiteral("Nie znaleziono drukarki, na której można wydrukować dokument.");
    // The preview is opened and fully laid out first; only then is export made to fail, and a file
    // name is queued for the save dialog.
    if (path == QLatin1String("preview pdf fails")) {
        child<QAbstractButton>(w, QStringLiteral("btnPodgladPodkl"))->click();
        QTRY_VERIFY(w.previewViewer()->layoutComplete());
        mSource->exportFailure = failure;
        messages().pushFileName(mDb->dir() + QStringLiteral("/podglad"));
    } else if (path == QLatin1String("print fails")) {
        mSource->printFailure = failure;
    } else {
        // With printer choice on, the printer dialog comes after the PDF pass.
        child<QCheckBox>(w, QStringLiteral("chbWyborDrukarki"))->setChecked(true);
        messages().pushPrinter(QStringLiteral("Drukarka testowa"));
    }
    int shown = 0;
    bool progressOverIt = false;
    // Counts only messages of the expected kind and records whether any progress dialog was
    // visible at that moment.
    messages().setShowObserver([&](const MessageService::Shown &s) {
        if (int(s.kind) != shownKind)
            return;
        ++shown;
        progressOverIt = progressOverIt || progressVisible();
    });
    // A 400 ms delay per page keeps the job long enough for the progress dialog to come up; it is
    // cleared right after the click.
    mSource->pageDelayMs = 400;
    // Created just before the click, so only this job's dialog counts.
    ProgressWatch watch;
    if (path == QLatin1String("preview pdf fails"))
        child<QAbstractButton>(*w.previewViewer(), QStringLiteral("savePdf"))->click();
    else
        child<QAbstractButton>(w, QStringLiteral("AdvGlowButton12"))->click();
    mSource->pageDelayMs = 0;
    w.btnArkuszeClick();

    // Without the dialog ever appearing, the checks below would pass without testing anything.
    QVERIFY(watch.seen);
    QCOMPARE(shown, 1);
    QVERIFY(!progressOverIt);
    QVERIFY(!progressVisible());
    if (shownKind == int(MessageService::Kind::Message))
        QCOMPARE(messages().lastText(), failure);
    else
        QCOMPARE(mSource->printedPages, QList<int>{3});
}

void TestPrintCommands::previewReplacesPrevious()
{
    TTMSForm2 &w = *mWindow;
    PreviewWidget *viewer = w.previewViewer();
    // The viewer is hosted in the preview panel under these object names.
    QCOMPARE(viewer->parentWidget()->objectName(), QStringLiteral("AdvPanel4"));
    QCOMPARE(viewer->objectName(), QStringLiteral("CrystalActiveXReportViewer1"));

    // This preview asks no question, unlike the sheet preview below.
    child<QAbstractButton>(w, QStringLiteral("btnPodgladPodkl2"))->click();
    QCOMPARE(currentPage(w), QStringLiteral("pgPodglad"));
    QCOMPARE(w.state(), TTMSForm2::State::Preview);
    QVERIFY(shownOfKind(MessageService::Kind::Item).isEmpty());
    ReportDocument *first = viewer->document();
    QVERIFY(first);
    QCOMPARE(viewer->zoomPercent(), 100);
    QCOMPARE(mSource->requests.size(), 1);
    QCOMPARE(QFileInfo(mSource->requests[0].templatePath).fileName(), QStringLiteral("podkladka2.rpt"));
    QCOMPARE(mSource->requests[0].openMethod, 0);
    QCOMPARE(FakeReportSource::describe(mSource->requests[0].parameters),
             expand({"CDNAplikacja=s:{caption}", "CDNFUlica2=s:{ulica}", "CDNFMiasto2=s:{miasto}",
                     "CDNFirma5=s:{firma5}", "CDNFirma4=s:{firma4}", "KodOper=s:ADMIN", "id=i:{sheet}",
                     "RodzajInwentaryzacji=s:okresowa", "SposobPrzeprowadzenia=s:spis z natury"}));

    // A changed zoom must not carry over: the next preview starts at 100% on page 0.
    viewer->setZoomPercent(150);
    messages().pushText(QStringLiteral("Nie"));
    child<QAbstractButton>(w, QStringLiteral("btnPodgladArkusz"))->click();
    QVERIFY(viewer->document() && viewer->document() != first);
    QCOMPARE(viewer->zoomPercent(), 100);
    QCOMPARE(viewer->currentPage(), 0);
    // mid(6) skips the six shared header values; the rest are the sheet id and pokazWszystkie,
    // true after the answer "Nie".
    QCOMPARE(FakeReportSource::describe(mSource->requests[1].parameters).mid(6),
             expand({"id=i:{sheet}", "pokazWszystkie=b:true"}));
    // Previews never print nor export.
    QVERIFY(mSource->printedPages.isEmpty());
    QVERIFY(mSource->pdfFiles.isEmpty());
}

void TestPrintCommands::previewFailureKeepsPrevious_data()
{
    QTest::addColumn<int>("failAtOpen");
    QTest::addColumn<int>("failAtLayoutStep");
    QTest::addColumn<QString>("templateField"); // emptied for the second preview
    // -1 means no failure at that point; templateField names the field emptied for the second
    // preview.
    QTest::newRow("engine fails") << 1 << -1 << "";
    QTest::newRow("first page fails") << -1 << 0 << "";
    QTest::newRow("template missing") << -1 << -1 << "AdvEdit3";
}

void TestPrintCommands::previewFailureKeepsPrevious()
{
    QFETCH(int, failAtOpen);
    QFETCH(int, failAtLayoutStep);
    QFETCH(QString, templateField);
    TTMSForm2 &w = *mWindow;
    // A first preview is made and left, so there is a document that must survive the failure.
    child<QAbstractButton>(w, QStringLiteral("btnPodgladPodkl"))->click();
    ReportDocument *first = w.previewViewer()->document();
    QVERIFY(first);
    w.btnPowrotClick();

    mSource->failAtOpen = failAtOpen;
    if (failAtLayoutStep >= 0)
        mSource->failAtLayoutStep = failAtLayoutStep;
    QLineEdit *field = templateField.isEmpty() ? nullptr : child<QLineEdit>(w, templateField);
    const QString keep = field ? field->text() : QString();
    if (field)
        field->clear();
    messages().pushText(QStringLiteral("Tak"));
    child<QAbstractButton>(w, QStringLiteral("btnPodgladArkusz"))->click();
    if (field)
        field->setText(keep);

    // The viewer keeps the first document, and the window stays on the register page.
    QCOMPARE(w.previewViewer()->document(), first);
    QCOMPARE(currentPage(w), QStringLiteral("TabSheet1"));
    const auto boxes = shownOfKind(MessageService::Kind::Message);
    // A missing template shows no error box of the Message kind, while the other two rows show the
    // source's failure.
    QCOMPARE(boxes.size(), field ? 0 : 1);
    if (!field)
        QCOMPARE(boxes[0].text, mSource->failure);
}

// A long report: the first page is there when the page comes up; the rest follow while the user
// looks, and the page count grows to the whole.
void TestPrintCommands::previewShowsFirstPageAtOnce()
{
    mSource->pages = 400;
    child<QAbstractButton>(*mWindow, QStringLiteral("btnPodgladPodkl"))->click();
    PreviewWidget *viewer = mWindow->previewViewer();
    // At least one page right after the click while the layout is still running.
    QVERIFY(viewer->pageCount() >= 1);
    QVERIFY(!viewer->layoutComplete());
    // Up to 20 s for all 400 pages to be laid out.
    QTRY_VERIFY_WITH_TIMEOUT(viewer->layoutComplete(), 20000);
    QCOMPARE(viewer->pageCount(), 400);
    child<QAbstractButton>(*viewer, QStringLiteral("lastPage"))->click();
    QCOMPARE(viewer->currentPage(), 399);
}

void TestPrintCommands::powrotGoesBackToRegister()
{
    TTMSForm2 &w = *mWindow;
    child<QAbstractButton>(w, QStringLiteral("btnPodgladPodkl"))->click();
    QCOMPARE(currentPage(w), QStringLiteral("pgPodglad"));
    QCOMPARE(child<QWidget>(w, QStringLiteral("AdvPanel10"))->height(), 41);
    child<QAbstractButton>(w, QStringLiteral("btnPowrot"))->click();
    QCOMPARE(currentPage(w), QStringLiteral("TabSheet1"));
    QCOMPARE(w.state(), TTMSForm2::State::Sheets);
    QVERIFY(w.previewViewer()->document()); // kept until the next preview
}

// The viewer's own toolbar: pages, zoom, fit width, save as PDF and print through the message
// service.
void TestPrintCommands::viewerToolbar()
{
    mSource->pages = 5;
    child<QAbstractButton>(*mWindow, QStringLiteral("btnPodgladPodkl"))->click();
    PreviewWidget *viewer = mWindow->previewViewer();
    QTRY_VERIFY(viewer->layoutComplete());
    // Clicks a toolbar button of the viewer by object name.
    auto press = [viewer](const char *name) { child<QAbstractButton>(*viewer, QLatin1String(name))->click(); };
    press("nextPage");
    press("nextPage");
    QCOMPARE(viewer->currentPage(), 2);
    press("lastPage");
    QCOMPARE(viewer->currentPage(), 4);
    // On the last page, nextPage is disabled.
    QVERIFY(!child<QAbstractButton>(*viewer, QStringLiteral("nextPage"))->isEnabled());
    press("previousPage");
    QCOMPARE(viewer->currentPage(), 3);
    press("firstPage");
    QCOMPARE(viewer->currentPage(), 0);
    // The spin box counts from 1, so 4 selects page index 3.
    child<QSpinBox>(*viewer, QStringLiteral("pageNumber"))->setValue(4);
    QCOMPARE(viewer->currentPage(), 3);

    QComboBox *zoom = child<QComboBox>(*viewer, QStringLiteral("zoom"));
    zoom->setEditText(QStringLiteral("250%"));
    // editingFinished is emitted by hand, since setEditText alone does not emit it.
    emit zoom->lineEdit()->editingFinished();
    QCOMPARE(viewer->zoomPercent(), 250);
    press("fitWidth");
    // Fit width must give a zoom between the two bounds and make the page no wider than the scroll
    // area.
    QVERIFY2(viewer->zoomPercent() < 250 && viewer->zoomPercent() > 50, qPrintable(QString::number(viewer->zoomPercent())));
    const int scrollWidth = child<QWidget>(*viewer, QStringLiteral("previewArea"))->width();
    QVERIFY(child<QWidget>(*viewer, QStringLiteral("previewPage"))->width() <= scrollWidth);

    // Given without an extension; the saved file gets .pdf.
    const QString saved = mDb->dir() + QStringLiteral("/podglad");
    messages().pushFileName(saved);
    press("savePdf");
    QCOMPARE(Test::pdfPageCount(saved + QStringLiteral(".pdf")), 5);
    QVERIFY(Test::pdfText(saved + QStringLiteral(".pdf")).contains(QStringLiteral("strona 5 z 5")));

    // The first printer dialog is cancelled and prints nothing, the second prints all five pages
    // once, so two dialogs and one print are recorded.
    messages().pushPrinter(QString()); // the printer dialog cancelled
    press("printReport");
    messages().pushPrinter(QStringLiteral("Drukarka testowa"));
    press("printReport");
    QCOMPARE(shownOfKind(MessageService::Kind::Printer).size(), 2);
    QCOMPARE(mSource->printedPages, QList<int>{5});
    // The only PDF is the one from savePdf; printing from the viewer writes none.
    QVERIFY(mSource->pdfFiles.size() == 1);
}

void TestPrintCommands::progressText_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("pass");
    QTest::addColumn<int>("passes");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("text");
    // pass counts from 0, so pass 1 of 3 reads as copy 2 of 3; pages 0 means the count is not
    // known yet, and only the current page is shown.
    QTest::newRow("one pass, count known") << 2 << 0 << 1 << 7 << 120 << "Drukowanie: strona 7 z 120";
    QTest::newRow("second of three, counting")
        << 1 << 1 << 3 << 12 << 0 << "Zapis do pliku PDF, kopia 2 z 3: strona 12";
}

void TestPrintCommands::progressText()
{
    QFETCH(int, stage);
    QFETCH(int, pass);
    QFETCH(int, passes);
    QFETCH(int, page);
    QFETCH(int, pages);
    QFETCH(QString, text);
    // The fields go in this order: pass, passes, stage, page, pages.
    QCOMPARE(OutputProgress::text({pass, passes, PrintProgress::Stage(stage), page, pages}), text);
}

QTEST_MAIN(TestPrintCommands)
#include "tst_printcommands.moc"
