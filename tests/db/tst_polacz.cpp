/*
 * Tests for the connection settings dialog TForm3, driven through its widgets and handlers without
 * a user. Message boxes and file dialogs go through a scripted MessageService that records what
 * would be shown and can hand out a prepared file name. Settings go to a SettingsStore in a
 * temporary folder. Each Fixture starts its store read-only, so the tests can tell that a refused
 * OK writes nothing, while an accepted OK leaves the store writable with section sql filled.
 * Connection attempts use an address that refuses at once, and the server list test points driver
 * configuration environment variables at temporary files.
 */
#include "common/settingsstore.h"
#include "db/funkcje.h"
#include "db/ui/polacz.h"
#include "widgets/messageservice.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Spisarka;

namespace {

// Refuses the connection at once, so every attempt ends with the driver's error quickly.
const QString Unreachable = QStringLiteral("127.0.0.1,1");
// This is the settings section the dialog reads and writes, and every key check below goes through
// it.
const QString Sql = QStringLiteral("sql");

using Icon = MessageService::Icon;

// Member order matters: dir is built before store, so the folder exists when the store opens a
// path inside it. Members are destroyed in reverse, so the store goes before the folder is
// removed.
struct Fixture
{
    QTemporaryDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("settings.ini"))};
    Fixture() { store.setReadOnly(true); }
    // Reads a key of section sql as text. Where a missing key must be told apart from an empty
    // one, the tests use valueExists instead.
    QString key(const QString &name) const { return store.readString(Sql, name); }
    // Keys that exist before the dialog runs; the store is made read-only again afterwards.
    void preset(std::initializer_list<std::pair<const char *, QString>> keys)
    {
        store.setReadOnly(false);
        for (const auto &[name, value] : keys)
            store.writeString(Sql, QLatin1String(name), value);
        store.setReadOnly(true);
    }
};

// Sets the edit text of both combo boxes without choosing a list item. An empty QString clears a
// box, which is how the rows with a missing server or database are built.
void fillSqlServer(TForm3 &form, const QString &server, const QString &database)
{
    form.ComboBox1->setEditText(server);
    form.ComboBox2->setEditText(database);
}

// Keeps only records of kind Message, so other entries in the script are left out, and returns
// their icons in order for short compares.
QList<Icon> icons(const QList<MessageService::Shown> &shown)
{
    QList<Icon> out;
    for (const auto &s : shown)
        if (s.kind == MessageService::Kind::Message)
            out.append(s.icon);
    return out;
}

} // namespace

// initTestCase puts the message service into scripted mode once for the whole run. init clears the
// script before every test and data row, so messages never carry over from one case to the next.
class TestPolacz : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { messages().setScripted(true); }
    void init() { messages().resetScript(); }

    void authenticationChoiceEnablesCredentials();
    void sqliteChoiceDisablesServerControls();
    void okRefusesMissingServerOrDatabase_data();
    void okRefusesMissingServerOrDatabase();
    void typedDatabaseIsSavedButNotUsed();
    void windowsAuthenticationKeepsStoredLogin();
    void sqlAuthenticationStoresScrambledPassword();
    void blankFieldsKeepStoredKeys();
    void engineKeySwitchedBackOnlyWhenPresent_data();
    void engineKeySwitchedBackOnlyWhenPresent();
    void testWithoutServerWarns();
    void testAgainstUnreachableServerShowsError();
    void enteringDatabaseBox_data();
    void enteringDatabaseBox();
    void sqliteFileIsSaved_data();
    void sqliteFileIsSaved();
    void sqliteOkWithoutFileWarns();
    void serverListComesFromConfiguration();
};

// A new dialog starts with RadioButton2 and the MSSQL engine chosen and the credential controls
// enabled. The password box masks each character, giving five stars for "tajne".
void TestPolacz::authenticationChoiceEnablesCredentials()
{
    Fixture f;
    TForm3 form(&f.store);
    QCOMPARE(form.windowTitle(), QStringLiteral("Konfiguracja połączenia z bazą"));
    QVERIFY(form.RadioButton2->isChecked());
    QVERIFY(form.rbSilnikMSSQL->isChecked());
    const QList<QWidget *> credentials{form.Label3, form.Label4, form.Edit2, form.Edit3};
    for (QWidget *w : credentials)
        QVERIFY(w->isEnabled());
    form.Edit3->setText(QStringLiteral("tajne"));
    QCOMPARE(form.Edit3->displayText(), QStringLiteral("*****"));

    // The handler is called directly rather than through click(), so it must switch the radio
    // buttons and the enabled state itself.
    form.RadioButton1Click();
    QVERIFY(!form.RadioButton2->isChecked());
    for (QWidget *w : credentials)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));

    form.RadioButton2Click();
    QVERIFY(!form.RadioButton1->isChecked());
    for (QWidget *w : credentials)
        QVERIFY(w->isEnabled());
    // The engine buttons are a choice of their own.
    QVERIFY(form.rbSilnikMSSQL->isChecked());
}

// The file controls start disabled. Choosing SQLite disables every server control and enables the
// file ones, yet RadioButton2 stays checked, so the authentication choice is kept across a switch
// of engine.
void TestPolacz::sqliteChoiceDisablesServerControls()
{
    Fixture f;
    TForm3 form(&f.store);
    QVERIFY(!form.edtPlikSQLite->isEnabled());
    form.rbSilnikSQLite->click();
    QVERIFY(form.sqliteChosen());
    for (QWidget *w : QList<QWidget *>{form.ComboBox1, form.btnOdswiez, form.RadioButton1, form.RadioButton2, form.Edit2,
                                       form.Edit3, form.ComboBox2})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(form.edtPlikSQLite->isEnabled() && form.btnPlikSQLite->isEnabled());
    QVERIFY(form.RadioButton2->isChecked());

    // setSqlite(false, ...) brings the server controls back. With an empty file name, only the
    // enabled state is checked.
    form.setSqlite(false, QString());
    QVERIFY(form.ComboBox1->isEnabled() && !form.edtPlikSQLite->isEnabled());
}

// Either empty field alone must refuse OK. The no-database row uses the unreachable server so that
// the server part of the check passes.
void TestPolacz::okRefusesMissingServerOrDatabase_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::newRow("no server") << QString() << QStringLiteral("CDN_Firma");
    QTest::newRow("no database") << Unreachable << QString();
}

// A refused OK shows exactly one warning, creates no sql section, leaves the store read-only and
// keeps the dialog result Rejected.
void TestPolacz::okRefusesMissingServerOrDatabase()
{
    QFETCH(QString, server);
    QFETCH(QString, database);
    Fixture f;
    TForm3 form(&f.store);
    fillSqlServer(form, server, database);
    form.Button1->click();

    const auto shown = messages().takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("Wybierz nazwę serwera i bazę danych"));
    QCOMPARE(shown.first().icon, Icon::Warning);
    QVERIFY(!f.store.sectionExists(Sql));
    QVERIFY(f.store.isReadOnly());
    QCOMPARE(form.result(), int(QDialog::Rejected));
}

// Typed database text that matches no list item is left out of the connection string and SQLConn,
// yet it is what OK saves under baza. With the second item chosen, DATABASE= appears, and after
// typing a new name it is gone.
void TestPolacz::typedDatabaseIsSavedButNotUsed()
{
    Fixture f;
    TForm3 form(&f.store);
    form.ComboBox2->addItems({QStringLiteral("master"), QStringLiteral("CDN_Firma")});
    fillSqlServer(form, Unreachable, QStringLiteral("CDN_Firma"));
    form.ComboBox2->setCurrentIndex(1);
    QVERIFY(form.GetConnStr().contains(QStringLiteral("DATABASE=CDN_Firma;")));
    QCOMPARE(form.SQLConn.database, QStringLiteral("CDN_Firma"));

    form.ComboBox2->setEditText(QStringLiteral("CDN_Inna"));
    QVERIFY(!form.GetConnStr().contains(QStringLiteral("DATABASE=")));
    QVERIFY(form.SQLConn.database.isEmpty());
    QCOMPARE(form.SQLConn.server, Unreachable);

    // OK is accepted although the connection cannot be made, and it leaves the store writable.
    form.Button1->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!f.store.isReadOnly());
    QCOMPARE(f.key(QStringLiteral("baza")), QStringLiteral("CDN_Inna"));
    QCOMPARE(f.key(QStringLiteral("serwer")), Unreachable);
    // The failed test was shown, and did not stop the saving.
    QCOMPARE(icons(messages().takeShown()), QList<Icon>{Icon::Error});
}

// With RadioButton1 chosen, the typed login and password stay out of the connection string, and OK
// writes only autoryzacjaWin=TRUE over the preset keys.
void TestPolacz::windowsAuthenticationKeepsStoredLogin()
{
    Fixture f;
    // The preset password is scrambled the way the dialog stores it, so the last compare proves it
    // is kept as stored rather than rewritten.
    const QString scrambled = ScrambleText(QStringLiteral("stare"), ScrambleDirection::Add);
    f.preset({{"uzytkownik", QStringLiteral("sa")}, {"haslo", scrambled}, {"autoryzacjaWin", QStringLiteral("FALSE")}});
    TForm3 form(&f.store);
    fillSqlServer(form, Unreachable, QStringLiteral("CDN_Firma"));
    form.Edit2->setText(QStringLiteral("nowy"));
    form.Edit3->setText(QStringLiteral("nowehaslo"));
    form.RadioButton1->click();

    const QString connStr = form.GetConnStr();
    QVERIFY(connStr.contains(QStringLiteral("Trusted_Connection=Yes")));
    QVERIFY(!connStr.contains(QStringLiteral("nowehaslo")));

    form.Button1Click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(f.key(QStringLiteral("autoryzacjaWin")), QStringLiteral("TRUE"));
    QCOMPARE(f.key(QStringLiteral("uzytkownik")), QStringLiteral("sa"));
    QCOMPARE(f.key(QStringLiteral("haslo")), scrambled);
}

// OK stores the login as typed and the password scrambled. The stored text has the same length and
// differs from the typed one, but its ninth character, 's' at index 8, is unchanged, and it
// unscrambles back to the password.
void TestPolacz::sqlAuthenticationStoresScrambledPassword()
{
    Fixture f;
    TForm3 form(&f.store);
    const QString password = QStringLiteral("Tajne-hasło#2024");
    fillSqlServer(form, Unreachable, QStringLiteral("CDN_Firma"));
    form.Edit2->setText(QStringLiteral("inwentaryzacja"));
    form.Edit3->setText(password);
    const QString connStr = form.GetConnStr();
    QVERIFY(connStr.contains(QStringLiteral("UID=inwentaryzacja;")));
    QVERIFY(connStr.contains(QStringLiteral("PWD=Tajne-hasło#2024;")));

    form.Button1Click();
    const QString stored = f.key(QStringLiteral("haslo"));
    QCOMPARE(f.key(QStringLiteral("autoryzacjaWin")), QStringLiteral("FALSE"));
    QCOMPARE(f.key(QStringLiteral("uzytkownik")), QStringLiteral("inwentaryzacja"));
    QCOMPARE(stored.size(), password.size());
    QVERIFY(stored != password);
    QCOMPARE(stored.at(8), password.at(8));
    QCOMPARE(ScrambleText(stored, ScrambleDirection::Subtract), password);
}

// Spaces count as blank, so every preset key survives OK. autoryzacjaWin is still written, as
// FALSE because RadioButton2 is the default choice, and an untouched Edit3 keeps haslo.
void TestPolacz::blankFieldsKeepStoredKeys()
{
    Fixture f;
    f.preset({{"serwer", QStringLiteral("KSIEGOWA\\OPTIMA")}, {"baza", QStringLiteral("CDN_Firma")},
              {"uzytkownik", QStringLiteral("sa")}, {"haslo", QStringLiteral("x")}});
    TForm3 form(&f.store);
    // Blanks pass the check for an empty text, yet are no value to store.
    fillSqlServer(form, QStringLiteral("  "), QStringLiteral(" "));
    form.Edit2->setText(QStringLiteral("   "));
    form.Button1Click();

    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(f.key(QStringLiteral("serwer")), QStringLiteral("KSIEGOWA\\OPTIMA"));
    QCOMPARE(f.key(QStringLiteral("baza")), QStringLiteral("CDN_Firma"));
    QCOMPARE(f.key(QStringLiteral("uzytkownik")), QStringLiteral("sa"));
    QCOMPARE(f.key(QStringLiteral("haslo")), QStringLiteral("x"));
    QCOMPARE(f.key(QStringLiteral("autoryzacjaWin")), QStringLiteral("FALSE"));
}

void TestPolacz::engineKeySwitchedBackOnlyWhenPresent_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("stored SQLite before") << true;
    QTest::newRow("never chosen") << false;
}

// silnik is rewritten to MSSQL only when it already exists, and a store that never held it gets no
// such key. In both rows, baza takes the database typed into the dialog, replacing any preset file
// path.
void TestPolacz::engineKeySwitchedBackOnlyWhenPresent()
{
    QFETCH(bool, present);
    Fixture f;
    if (present)
        f.preset({{"silnik", QStringLiteral("SQLite")}, {"baza", QStringLiteral("/dane/demo.sqlite")}});
    TForm3 form(&f.store);
    fillSqlServer(form, Unreachable, QStringLiteral("CDN_Firma"));
    form.Button1Click();
    QCOMPARE(f.store.valueExists(Sql, QStringLiteral("silnik")), present);
    if (present)
        QCOMPARE(f.key(QStringLiteral("silnik")), QStringLiteral("MSSQL"));
    QCOMPARE(f.key(QStringLiteral("baza")), QStringLiteral("CDN_Firma"));
}

// The connection test needs at least a server. With none, exactly one warning is shown.
void TestPolacz::testWithoutServerWarns()
{
    Fixture f;
    TForm3 form(&f.store);
    form.ComboBox1->setEditText(QString());
    form.Button2->click();
    const auto shown = messages().takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("Wybierz przynajmniej serwer!"));
    QCOMPARE(shown.first().icon, Icon::Warning);
}

// An empty database name is allowed here. The driver's failure must appear as one non-empty Error
// message that is not the success text, and no override cursor may be left set afterwards.
void TestPolacz::testAgainstUnreachableServerShowsError()
{
    Fixture f;
    TForm3 form(&f.store);
    fillSqlServer(form, Unreachable, QString());
    form.Button2->click();
    const auto shown = messages().takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, Icon::Error);
    QVERIFY(!shown.first().text.trimmed().isEmpty());
    QVERIFY(shown.first().text != QStringLiteral("Połączenie udane!"));
    QVERIFY(!QGuiApplication::overrideCursor());
}

// With no server, entering the box changes nothing and its two items stay. With the unreachable
// server, it tries to list databases, shows one error and empties the list. The typed text must
// survive in both rows.
void TestPolacz::enteringDatabaseBox_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("items");
    QTest::newRow("empty server: nothing changes") << QString() << 0 << 2;
    QTest::newRow("unreachable server: error, list emptied") << Unreachable << 1 << 0;
}

// The window must be shown and active for focus changes to deliver focus events. The script is
// reset after setup, so only messages caused by entering the database box are counted.
void TestPolacz::enteringDatabaseBox()
{
    QFETCH(QString, server);
    QFETCH(int, errors);
    QFETCH(int, items);
    Fixture f;
    TForm3 form(&f.store);
    form.ComboBox2->addItems({QStringLiteral("master"), QStringLiteral("CDN_Firma")});
    fillSqlServer(form, server, QStringLiteral("wpisana"));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.ComboBox1->setFocus(Qt::OtherFocusReason);
    messages().resetScript();

    form.ComboBox2->setFocus(Qt::TabFocusReason);
    const auto shown = messages().takeShown();
    QCOMPARE(icons(shown).count(Icon::Error), errors);
    QCOMPARE(shown.size(), errors);
    QCOMPARE(form.ComboBox2->count(), items);
    QCOMPARE(form.ComboBox2->currentText(), QStringLiteral("wpisana"));

    // Focus coming back with the window is no new entry.
    form.ComboBox1->setFocus(Qt::OtherFocusReason);
    form.ComboBox2->setFocus(Qt::ActiveWindowFocusReason);
    // takeShown emptied the record above, so any message found here comes from the second focus
    // change.
    QVERIFY(messages().shown().isEmpty());
}

// In both rows OK accepts and saves. Only the icon of the single message tells the check result:
// Information for a real database, Error for a file of 2048 'x' bytes.
void TestPolacz::sqliteFileIsSaved_data()
{
    QTest::addColumn<bool>("database");
    QTest::addColumn<Icon>("outcome");
    QTest::newRow("SQLite database") << true << Icon::Information;
    QTest::newRow("not a database") << false << Icon::Error;
}

void TestPolacz::sqliteFileIsSaved()
{
    QFETCH(bool, database);
    QFETCH(Icon, outcome);
    Fixture f;
    f.preset({{"serwer", QStringLiteral("KSIEGOWA")}});
    const QString file = f.dir.filePath(QStringLiteral("rejestr.sqlite"));
    if (database) {
        // A named connection leaves the default connection alone. It is removed only after the
        // block, once db is out of scope, so Qt does not report the connection as still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prep"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("create table t (x int)")));
        db.close();
    } else {
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(2048, 'x'));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("prep"));

    TForm3 form(&f.store);
    form.rbSilnikSQLite->click();
    // The scripted service returns this name for the next file dialog, so the browse button fills
    // the file box without a real dialog opening.
    messages().pushFileName(file);
    form.btnPlikSQLite->click();
    QCOMPARE(QDir::fromNativeSeparators(form.sqliteFile()), file);
    form.Button1->click();

    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(icons(messages().shown()), QList<Icon>{outcome});
    QCOMPARE(f.key(QStringLiteral("silnik")), QStringLiteral("SQLite"));
    QCOMPARE(QDir::fromNativeSeparators(f.key(QStringLiteral("baza"))), file);
    // Saving for SQLite keeps the serwer key but empties it, replacing the preset value.
    QVERIFY(f.store.valueExists(Sql, QStringLiteral("serwer")));
    QVERIFY(f.key(QStringLiteral("serwer")).isEmpty());
}

// A file name made only of spaces counts as no file, even with server and database filled. The
// refusal writes nothing and keeps the result Rejected.
void TestPolacz::sqliteOkWithoutFileWarns()
{
    Fixture f;
    TForm3 form(&f.store);
    form.setSqlite(true, QStringLiteral("  "));
    fillSqlServer(form, Unreachable, QStringLiteral("CDN_Firma"));
    form.Button1->click();
    const auto shown = messages().takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("Wybierz plik bazy danych"));
    QCOMPARE(shown.first().icon, Icon::Warning);
    QVERIFY(!f.store.sectionExists(Sql));
    QCOMPARE(form.result(), int(QDialog::Rejected));
}

// Elsewhere the server list is read from driver configuration files found through environment
// variables. A section name from one file and a Server value from the other must both be listed,
// and the box starts with no current text.
void TestPolacz::serverListComesFromConfiguration()
{
#ifdef Q_OS_WIN
    QSKIP("Windows lists the DSNs of the registry");
#endif
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("freetds.conf"));
    {
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[global]\ntds version = auto\n[Optima]\nhost = 10.0.0.7\n");
    }
    {
        QFile file(dir.filePath(QStringLiteral("odbc.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Magazyn]\nDriver = FreeTDS\nServer = 10.0.0.5\n");
    }
    qputenv("FREETDSCONF", conf.toLocal8Bit());
    qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
    // ODBCINI names a file that is never created, so only the files written above add entries.
    qputenv("ODBCINI", dir.filePath(QStringLiteral("brak.ini")).toLocal8Bit());
    // The guard clears the three variables on every exit, including an early return from a failed
    // compare, so later tests see none of them set.
    const auto restore = qScopeGuard([] {
        qunsetenv("FREETDSCONF");
        qunsetenv("ODBCSYSINI");
        qunsetenv("ODBCINI");
    });
    Fixture f;
    TForm3 form(&f.store);
    QCOMPARE(form.ComboBox1->currentText(), QString());
    QVERIFY(form.ComboBox1->findText(QStringLiteral("Optima")) >= 0);
    QVERIFY(form.ComboBox1->findText(QStringLiteral("10.0.0.5")) >= 0);

    // Listing again keeps a typed name and does not repeat entries.
    const int count = form.ComboBox1->count();
    form.ComboBox1->setEditText(QStringLiteral("wpisany\\SQL"));
    form.btnOdswiez->click();
    QCOMPARE(form.ComboBox1->count(), count);
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("wpisany\\SQL"));
    // A refresh that finds entries already listed must show no message at all.
    QVERIFY(messages().shown().isEmpty());
}

// QTEST_MAIN creates a full application, which is needed because these tests build widgets and
// show a window.
QTEST_MAIN(TestPolacz)
#include "tst_polacz.moc"
