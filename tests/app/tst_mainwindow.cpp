/*
 * Drives the main window through start-up, its states and its navigation, using real settings
 * files and SQLite databases in temporary folders. Each test points the program folder at a fresh
 * place, through AppOptions or a TestDatabase. It writes or leaves out the `sql` section, then
 * constructs TTMSForm2 and checks the resulting state, page, ribbon groups and buttons.
 * MessageService runs scripted: queued dialog handlers answer the connection dialog in place of a
 * user, and the list of shown messages is read back to see whether an error appeared. The helpers
 * look children up by object name, so every check depends on the window keeping those names.
 */
#include "common/settingsstore.h"
#include "app/ui/mainwindow.h"
#include "common/appoptions.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "db/ui/polacz.h"
#include "support/testdatabase.h"
#include "widgets/messageservice.h"
#include "widgets/ribbongroup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace Spisarka;

namespace {

// The connection section that points the program at an SQLite file. An empty `serwer` still
// marks the installation as configured.
void writeSettings(const QString &dir, const QString &databaseFile)
{
    // The store is opened on settings.ini in the folder the test later hands to the window.
    // updateFile comes after all three writes, so every key is on disk before any window is
    // constructed.
    SettingsStore store(dir + QStringLiteral("/settings.ini"));
    store.writeString(QStringLiteral("sql"), QStringLiteral("serwer"), QString());
    store.writeString(QStringLiteral("sql"), QStringLiteral("silnik"), QStringLiteral("SQLite"));
    store.writeString(QStringLiteral("sql"), QStringLiteral("baza"), databaseFile);
    store.updateFile();
}

// Finds a descendant by type and object name and returns null when none matches. Callers that
// dereference the result at once, such as currentPage and logInAsAdmin, assume the name exists.
template <class T> T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

bool shown(QWidget &w, const char *name)
{
    QWidget *c = child<QWidget>(w, name);
    // isVisibleTo(&w) judges visibility relative to the window, so the check works even in tests
    // that never call show() on the window.
    return c && c->isVisibleTo(&w);
}

// Assumes the stack and its current widget exist. startStopped expects an empty name here, meaning
// no named page is current.
QString currentPage(QWidget &w) { return child<QStackedWidget>(w, "PageControl1")->currentWidget()->objectName(); }

bool errorShown(const QList<MessageService::Shown> &shown)
{
    // Counts only plain messages with the error icon. Dialogs and other icons in the same list are
    // skipped, so an error among other messages still gives true.
    for (const auto &s : shown)
        if (s.kind == MessageService::Kind::Message && s.icon == MessageService::Icon::Error)
            return true;
    return false;
}

void click(QWidget &w, const char *name)
{
    QAbstractButton *b = child<QAbstractButton>(w, name);
    // QVERIFY2 returns from this helper, not from the calling test. A missing button therefore
    // records the failure and skips the click, and the test goes on to its next check.
    QVERIFY2(b, name);
    b->click();
}

// The connection dialog as a user fills it: the embedded engine with the given file, then OK.
std::function<int(QDialog *)> chooseSqlite(const QString &file)
{
    // The handler receives whatever dialog the window opens. Any dialog that is not the connection
    // dialog is rejected, so an unexpected dialog does not get the SQLite answer.
    return [file](QDialog *d) {
        auto *dialog = qobject_cast<TForm3 *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        // The dialog's own result() is returned rather than a fixed Accepted, so the window gets
        // whatever the dialog settled on after its OK button ran.
        dialog->setSqlite(true, file);
        dialog->Button1->click();
        return dialog->result();
    };
}

void logInAsAdmin(TTMSForm2 &w)
{
    QComboBox *codes = child<QComboBox>(w, "sComboBox1");
    // If ADMIN is missing, findText gives -1, and setCurrentIndex(-1) clears the selection. A
    // missing code therefore shows up later as a wrong state, not here.
    codes->setCurrentIndex(codes->findText(QStringLiteral("ADMIN")));
    click(w, "btnZaloguj");
}

} // namespace

// Start-up, the window's states and its navigation, on demo registers in temporary folders.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test. Scripted messages keep real dialogs from blocking. demo is switched
    // off so that a test which turns it on cannot carry it into the next one.
    void init()
    {
        MessageService::instance().setScripted(true);
        AppOptions::current().demo = false;
    }

    // A program folder with no settings file means a first start. The handler rejects the
    // connection dialog and records its object name. The test expects that the window terminates,
    // the store is read-only and closing writes no settings.ini.
    void firstStartCancelled()
    {
        QTemporaryDir dir;
        AppOptions::current().programDir = dir.path();
        Tdm data;
        QString dialogName;
        messages().pushDialogHandler([&](QDialog *d) {
            dialogName = d->objectName();
            return int(QDialog::Rejected);
        });
        TTMSForm2 w;
        QVERIFY(w.terminated());
        QCOMPARE(dialogName, QStringLiteral("Form3"));
        QVERIFY(w.settingsStore().isReadOnly());
        w.close();
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("settings.ini"))));
    }

    void firstStartAccepted()
    {
        Test::TestDatabase db;
        QVERIFY(db.isValid());
        // Accepting the dialog with the test database's file turns the first start into a normal
        // one. The window reaches LoggedOut, and the chosen file shows in Edit4 and in the saved
        // keys.
        messages().pushDialogHandler(chooseSqlite(db.file()));
        TTMSForm2 w;
        QVERIFY(!w.terminated());
        QCOMPARE(w.state(), TTMSForm2::State::LoggedOut);
        // The keys are written at once, before anything else happens in this run.
        const SettingsStore saved(db.dir() + QStringLiteral("/settings.ini"));
        QVERIFY(saved.fileExists());
        QCOMPARE(saved.readString(QStringLiteral("sql"), QStringLiteral("baza")), db.file());
        QVERIFY(w.settingsStore().isReadOnly());
        QCOMPARE(child<QLineEdit>(w, "Edit4")->text(), db.file());
    }

    // With the settings written beforehand, no dialog of any kind may appear. The test also pins
    // the start-up page, window title, status text and a company field read from the test
    // database, so any change to the start-up sequence changes these expectations.
    void configuredStartReachesLogin()
    {
        Test::TestDatabase db;
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        writeSettings(db.dir(), db.file());
        TTMSForm2 w;
        QVERIFY(!w.terminated());
        for (const auto &s : messages().shown())
            QVERIFY2(s.kind != MessageService::Kind::Dialog, "no connection dialog on a configured start");
        QCOMPARE(w.state(), TTMSForm2::State::LoggedOut);
        QCOMPARE(currentPage(w), QStringLiteral("pglogowanie"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Spisarka by KEV -  wer. 1.0.0.1"));
        for (const char *group : {"tbLogowanie", "tbImport", "tbKonfiguracja", "tbPodgladWydruku"})
            QVERIFY2(!shown(w, group), group);
        QVERIFY(shown(w, "pnLogowanie"));
        QVERIFY(w.settingsStore().isReadOnly());
        QCOMPARE(w.statusText(), QStringLiteral(" Zakończono pobieranie listy użytkowników ..."));
        QCOMPARE(w.companyHeader().CDNFMiasto2, QStringLiteral("60-123 Poznań"));
        QCOMPARE(child<QLineEdit>(w, "Edit4")->text(), db.file());
    }

    // Only construction needs demo on; it is switched off before the checks. The test expects
    // demo.sqlite in the program folder, still no settings.ini, and an ADMIN code in the login
    // list.
    void demoOptionCreatesItsDatabase()
    {
        QTemporaryDir dir;
        AppOptions::current().programDir = dir.path();
        AppOptions::current().demo = true;
        Tdm data;
        TTMSForm2 w;
        AppOptions::current().demo = false;
        QCOMPARE(w.state(), TTMSForm2::State::LoggedOut);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("demo.sqlite"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("settings.ini"))));
        QVERIFY(child<QComboBox>(w, "sComboBox1")->findText(QStringLiteral("ADMIN")) >= 0);
    }

    // Two ways start-up stops: the database path's folder does not exist, or the file opens but
    // lacks the cdn.Firma table. afterRetry is empty where a retry must fail again, and otherwise
    // names the page expected once a retry succeeds.
    void startStopped_data()
    {
        QTest::addColumn<bool>("missingFolder");
        QTest::addColumn<QString>("afterRetry");
        QTest::newRow("database folder missing") << true << QString();
        QTest::newRow("database without cdn.Firma") << false << QStringLiteral("pglogowanie");
    }

    void startStopped()
    {
        QFETCH(bool, missingFolder);
        QFETCH(QString, afterRetry);
        QTemporaryDir dir;
        AppOptions::current().programDir = dir.path();
        Tdm data;
        const QString file = missingFolder ? dir.filePath(QStringLiteral("brak/baza.sqlite"))
                                           : dir.filePath(QStringLiteral("pusta.sqlite"));
        if (!missingFolder) {
            // A database of another program: it is there, but holds no ERP.
            {
                // A named connection keeps this setup apart from the program's own connections.
                // The inner block destroys the QSqlDatabase handle before removeDatabase, which Qt
                // requires so that the connection is not still in use when it is removed.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inna"));
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QSqlQuery(db).exec(QStringLiteral("create table Inne (x INTEGER)"));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("inna"));
        }
        writeSettings(dir.path(), file);
        TTMSForm2 w;
        // The list is taken here and again after each retry click below, each time expecting an
        // error from that step alone.
        QVERIFY(errorShown(messages().takeShown()));
        QCOMPARE(w.state(), TTMSForm2::State::StartStopped);
        QVERIFY(shown(w, "tbLogowanie"));
        QVERIFY(shown(w, "LogZaloguj"));
        QVERIFY(shown(w, "LogWyloguj"));
        for (const char *group : {"tbImport", "tbKonfiguracja", "tbPodgladWydruku"})
            QVERIFY2(!shown(w, group), group);
        // A stopped start shows no named page and leaves the store writable, unlike the read-only
        // store after a normal start. The title also lacks the version part a normal start shows.
        QVERIFY(currentPage(w).isEmpty());
        QVERIFY(!w.settingsStore().isReadOnly());
        QCOMPARE(w.windowTitle(), QStringLiteral("Spisarka by KEV"));

        // Both buttons try the list again, which connects anew.
        click(w, "LogZaloguj");
        // Missing folder: both retry buttons fail again, the state stays StartStopped, and each
        // button stays visible. File without cdn.Firma: the first retry reaches the login page
        // without an error and hides the login group.
        if (afterRetry.isEmpty()) {
            QVERIFY(errorShown(messages().takeShown()));
            QCOMPARE(w.state(), TTMSForm2::State::StartStopped);
            QVERIFY(shown(w, "LogZaloguj"));
            click(w, "LogWyloguj");
            QVERIFY(errorShown(messages().takeShown()));
            QCOMPARE(w.state(), TTMSForm2::State::StartStopped);
            QVERIFY(shown(w, "LogWyloguj"));
        } else {
            QVERIFY(!errorShown(messages().takeShown()));
            QCOMPARE(w.state(), TTMSForm2::State::LoggedOut);
            QCOMPARE(currentPage(w), afterRetry);
            QVERIFY(!shown(w, "tbLogowanie"));
        }
    }

    void navigation_data()
    {
        // dataWidth is the width the tbImport group must have on each page. It is 71 when only the
        // sheets button is left on a settings page, and 379 with all five data buttons on the
        // Sheets page. full says whether the print buttons and the preview group show.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("dataWidth");
        QTest::addColumn<bool>("full");

        QTest::newRow("Ogólne") << "btnKonfOgolne" << int(TTMSForm2::State::GeneralSettings) << "TabSheet3" << 71 << false;
        QTest::newRow("Wydruki") << "AdvGlowButton11" << int(TTMSForm2::State::PrintSettings) << "TabSheet4" << 71 << false;
        QTest::newRow("Arkusze") << "btnArkusze" << int(TTMSForm2::State::Sheets) << "TabSheet1" << 379 << true;
    }

    void navigation()
    {
        QFETCH(QString, button);
        QFETCH(int, state);
        QFETCH(QString, page);
        QFETCH(int, dataWidth);
        QFETCH(bool, full);
        Test::TestDatabase db;
        QVERIFY(db.isValid());
        writeSettings(db.dir(), db.file());
        TTMSForm2 w;
        w.show();
        logInAsAdmin(w);
        // Logging in as ADMIN always lands on the Sheets page first.
        QCOMPARE(w.state(), TTMSForm2::State::Sheets);
        // From either settings page first, so that the way back is covered too.
        click(w, "AdvGlowButton11");
        // Because AdvGlowButton11 was clicked first, the Wydruki row clicks the same page twice,
        // and the other rows leave a settings page for their target.
        click(w, qPrintable(button));
        QCOMPARE(int(w.state()), state);
        QCOMPARE(currentPage(w), page);
        QCOMPARE(child<RibbonGroup>(w, "tbImport")->width(), dataWidth);
        QVERIFY(shown(w, "tbLogowanie"));
        QVERIFY(shown(w, "LogWyloguj"));
        QVERIFY(!shown(w, "LogZaloguj"));
        QVERIFY(shown(w, "btnArkusze"));
        QVERIFY(shown(w, "tbKonfiguracja"));
        for (const char *name : {"AdvGlowButton12", "btnDodajArkuszPom", "AdvGlowButton13", "AdvGlowButton18",
                                 "tbPodgladWydruku"})
            QCOMPARE(shown(w, name), full);
        // The register's own button lies on its page, which the other pages cover.
        QCOMPARE(!child<QWidget>(w, "btnDodajArkusz")->isHidden(), full);
    }

    // Logging out from a settings page must hide every ribbon group. Logging in again must return
    // to the Sheets page with the full data group, not to the settings page left behind.
    void settingsThenLogoutThenLogin()
    {
        Test::TestDatabase db;
        QVERIFY(db.isValid());
        writeSettings(db.dir(), db.file());
        TTMSForm2 w;
        w.show();
        logInAsAdmin(w);
        click(w, "btnKonfOgolne");
        click(w, "LogWyloguj");
        QCOMPARE(w.state(), TTMSForm2::State::LoggedOut);
        for (const char *group : {"tbLogowanie", "tbImport", "tbKonfiguracja", "tbPodgladWydruku"})
            QVERIFY2(!shown(w, group), group);
        logInAsAdmin(w);
        QCOMPARE(w.state(), TTMSForm2::State::Sheets);
        QCOMPARE(currentPage(w), QStringLiteral("TabSheet1"));
        QCOMPARE(child<RibbonGroup>(w, "tbImport")->width(), 379);
        for (const char *name : {"btnArkusze", "AdvGlowButton12", "btnDodajArkuszPom", "AdvGlowButton13",
                                 "AdvGlowButton18", "btnDodajArkusz", "tbPodgladWydruku", "tbKonfiguracja"})
            QVERIFY2(shown(w, name), name);
    }

    void reconfigureConnection()
    {
        Test::TestDatabase db;
        QVERIFY(db.isValid());
        writeSettings(db.dir(), db.file());
        // One sheet row makes recordCount show which database the sheet list comes from: 1 on the
        // copy, 0 after the failed switch below.
        db.exec(QStringLiteral("insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status,"
                               " ian_DataWyst) values (1, 2026, 1, 'AI/1/2026', 1, '2026-01-05')"));
        const QString other = db.dir() + QStringLiteral("/inna.sqlite");
        // A copy with the program's tables: "Konfiguruj" does not install them.
        QVERIFY(QFile::copy(db.file(), other));
        TTMSForm2 w;
        w.show();
        logInAsAdmin(w);
        click(w, "btnKonfOgolne");
        // Discards the messages from login and navigation, so the checks below see only what
        // reconfiguring produced.
        messages().takeShown();

        messages().pushDialogHandler(chooseSqlite(other));
        click(w, "AdvGlowButton3");
        QVERIFY(!errorShown(messages().takeShown()));
        QCOMPARE(child<QLineEdit>(w, "Edit4")->text(), other);
        QCOMPARE(dm().ADConnection1.param(QStringLiteral("Database")), other);
        QVERIFY(dm().ADConnection1.isConnected());
        // A successful switch leaves the store writable. That is why the close() at the end writes
        // the keys to the file.
        QVERIFY(!w.settingsStore().isReadOnly());
        QCOMPARE(dm().ADQArkusze->recordCount(), 1);

        // A file the connection cannot open: the error, and the button stays usable.
        const QString missing = db.dir() + QStringLiteral("/brak/baza.sqlite");
        // A path inside a folder that does not exist, so opening must fail even though the dialog
        // accepts it.
        messages().pushDialogHandler(chooseSqlite(missing));
        click(w, "AdvGlowButton3");
        const auto shown = messages().takeShown();
        QVERIFY(!shown.isEmpty());
        // The last message, not necessarily the only one, must be the error, and it must name the
        // path that failed.
        QCOMPARE(shown.last().icon, MessageService::Icon::Error);
        QVERIFY(shown.last().text.contains(missing));
        // The sheets of the database left behind are no longer listed.
        QCOMPARE(dm().ADQArkusze->recordCount(), 0);
        QVERIFY(child<QWidget>(w, "AdvGlowButton3")->isEnabled());
        QCOMPARE(w.state(), TTMSForm2::State::GeneralSettings);

        // Cancelling changes nothing; the store stays writable, so closing saves the new keys.
        click(w, "AdvGlowButton3");
        // No handler is queued for this click. Edit4 must still show the failed path, and the
        // state stays GeneralSettings.
        QCOMPARE(child<QLineEdit>(w, "Edit4")->text(), missing);
        w.close();
        QCOMPARE(SettingsStore(db.dir() + QStringLiteral("/settings.ini"))
                     .readString(QStringLiteral("sql"), QStringLiteral("baza")),
                 missing);
    }

    // Odd sizes exercise the integer halving in the expected position. Narrow and large check that
    // the panel keeps its fixed size, whether the page is barely larger or much larger.
    void resizeKeepsPanelCentred_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("odd") << QSize(1001, 657);
        QTest::newRow("narrow") << QSize(980, 560);
        QTest::newRow("large") << QSize(1280, 1000);
    }

    void resizeKeepsPanelCentred()
    {
        QFETCH(QSize, size);
        Test::TestDatabase db;
        QVERIFY(db.isValid());
        writeSettings(db.dir(), db.file());
        TTMSForm2 w;
        w.show();
        // Waiting for exposure before resizing, and QTRY_COMPARE afterwards, let the window system
        // apply the new size before the geometry is read.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(size);
        QTRY_COMPARE(w.size(), size);
        QWidget *page = child<QWidget>(w, "pglogowanie");
        QWidget *panel = child<QFrame>(w, "pnLogowanie");
        QCOMPARE(panel->size(), QSize(408, 226));
        // Integer division, as in the code under test. For a page 593 wide: (593 - 408) / 2 = 92.
        QCOMPARE(panel->pos(), QPoint((page->width() - 408) / 2, (page->height() - 226) / 2));
    }

    // The first window closes in its start-up state, so the key written into its store must not
    // reach the file. In the second window, AdvGlowButton16Click makes the store writable, and the
    // same key must survive the close. The braces destroy each window before the file is read.
    void closingSavesOnlyWritableSettings()
    {
        Test::TestDatabase db;
        QVERIFY(db.isValid());
        writeSettings(db.dir(), db.file());
        {
            TTMSForm2 w;
            w.show();
            w.settingsStore().writeString(QStringLiteral("TMSForm2"), QStringLiteral("proba"), QStringLiteral("1"));
            w.close();
        }
        QVERIFY(!SettingsStore(db.dir() + QStringLiteral("/settings.ini")).valueExists(QStringLiteral("TMSForm2"), QStringLiteral("proba")));
        {
            TTMSForm2 w;
            w.show();
            w.AdvGlowButton16Click();
            w.settingsStore().writeString(QStringLiteral("TMSForm2"), QStringLiteral("proba"), QStringLiteral("1"));
            w.close();
        }
        QVERIFY(SettingsStore(db.dir() + QStringLiteral("/settings.ini")).valueExists(QStringLiteral("TMSForm2"), QStringLiteral("proba")));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
