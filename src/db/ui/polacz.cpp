/*
 * Builds the connection dialog in code at fixed positions and keeps its controls consistent: the
 * engine buttons and the authentication buttons all lead to updateEnabled, which switches the
 * server panel, the SQLite file field and the credential fields. Entering the database box lists
 * the server's databases over a temporary ODBC link whose string GetConnStr builds from the
 * controls, filling SQLConn on the way. The test button checks either the SQLite file or an ODBC
 * login. OK checks the required fields, runs the test for information only, writes the keys
 * through saveSqlServer or saveSqlite when a store was given, and accepts.
 */
#include "polacz.h"

#include "common/settingsstore.h"
#include "common/appoptions.h"
#include "common/dberror.h"
#include "db/connectionsettings.h"
#include "db/dbconnection.h"
#include "db/rowreader.h"
#include "db/funkcje.h"
#include "db/serverlist.h"
#include "widgets/messageservice.h"
#include "widgets/singlelinevalidator.h"

#include <QAtomicInt>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>

namespace Spisarka {

namespace {

// Connecting may take up to the login timeout; the hourglass tells the user the window is busy.
// Messages are shown only after it is gone.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Opens the file read-only, so that a wrong path never creates an empty database, and reads its
// catalogue, which fails for a file that is not an SQLite database. Returns the error, empty if fine.
QString checkSqliteFile(const QString &file)
{
    // Numbers the test connections so that each call registers a name no other connection uses;
    // addDatabase with a name already in use would replace that connection.
    static QAtomicInt counter;
    if (!QFileInfo(file).isFile())
        return QStringLiteral("Nie można otworzyć pliku bazy danych: ") + file;
    const QString name = QStringLiteral("spisarka_sqlitetest_") + QString::number(counter.fetchAndAddRelaxed(1));
    QString error;
    {
        // db and q live in this inner block so that both are destroyed before removeDatabase runs,
        // as Qt expects of a connection that is being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error = DbError::textOf(db.lastError(), QString());
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("select count(*) from sqlite_master")))
                error = DbError::textOf(q.lastError(), QString());
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

// Refilling a list must not change what the user typed in its box; the text then counts as
// typed, not as chosen from the list.
void setItemsKeepingText(QComboBox *box, const QStringList &items)
{
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    // addItems into the emptied box makes its first item current, which would replace the text;
    // index -1 undoes that choice before the old text is put back. Example: with "Mag" typed and
    // the list refilled with "Magazyn" and "Test", the box shows "Mag" and no item is current.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// Gives a label its object name and an absolute position inside parent.
QLabel *makeLabel(const char *name, const QString &caption, QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

} // namespace

// buildControls must come first: the validator loop only finds line edits that already exist, and
// findChildren also reaches those inside the server panel. FormCreate then sets defaults on the
// built controls.
TForm3::TForm3(SettingsStore *store, QWidget *parent) : QDialog(parent), mStore(store)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Konfiguracja połączenia z bazą"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildControls();
    // Every field here ends up as a line of the settings file.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        SingleLineValidator::install(edit);
    FormCreate();
}

void TForm3::buildControls()
{
    // Every control below is placed at absolute coordinates that assume this size.
    setFixedSize(414, 290);

    // The engine choice sits above the SQL Server controls, which it enables as a whole.
    rbSilnikMSSQL = new QRadioButton(QStringLiteral("Microsoft SQL Server"), this);
    rbSilnikMSSQL->setObjectName(QStringLiteral("rbSilnikMSSQL"));
    rbSilnikMSSQL->setGeometry(8, 8, 170, 20);
    rbSilnikSQLite = new QRadioButton(QStringLiteral("Plik bazy SQLite (wbudowana)"), this);
    rbSilnikSQLite->setObjectName(QStringLiteral("rbSilnikSQLite"));
    rbSilnikSQLite->setGeometry(186, 8, 220, 20);
    edtPlikSQLite = new QLineEdit(this);
    edtPlikSQLite->setObjectName(QStringLiteral("edtPlikSQLite"));
    edtPlikSQLite->setGeometry(24, 32, 350, 22);
    btnPlikSQLite = new QToolButton(this);
    btnPlikSQLite->setObjectName(QStringLiteral("btnPlikSQLite"));
    btnPlikSQLite->setText(QStringLiteral("..."));
    btnPlikSQLite->setToolTip(QStringLiteral("Wybierz plik bazy SQLite"));
    btnPlikSQLite->setAccessibleName(btnPlikSQLite->toolTip());
    btnPlikSQLite->setGeometry(380, 32, 26, 22);

    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(8, 60, 398, 2);

    // Own parent, so that the authentication buttons are exclusive among themselves only.
    mSerwerPanel = new QWidget(this);
    mSerwerPanel->setObjectName(QStringLiteral("pnSerwer"));
    mSerwerPanel->setGeometry(0, 64, 414, 186);

    Label1 = makeLabel("Label1", QStringLiteral("Nazwa serwera"), mSerwerPanel, {8, 4, 200, 16});
    ComboBox1 = new QComboBox(mSerwerPanel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // NoInsert keeps typed text out of the list, so the list holds only names that were listed,
    // and a typed name never becomes an item.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(8, 22, 300, 24);
    Label1->setBuddy(ComboBox1);
    btnOdswiez = new QPushButton(QStringLiteral("Odśwież"), mSerwerPanel);
    btnOdswiez->setObjectName(QStringLiteral("btnOdswiez"));
    // Not an auto-default button, so Enter in a field presses OK, the dialog's default button,
    // rather than refreshing the list.
    btnOdswiez->setAutoDefault(false);
    btnOdswiez->setGeometry(314, 22, 92, 24);

    RadioButton1 = new QRadioButton(QStringLiteral("Użyj wbudowanych zabezpieczeń systemu Windows"), mSerwerPanel);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(8, 54, 398, 20);
    RadioButton2 = new QRadioButton(QStringLiteral("Użyj określonej nazwy użytkownika i hasła:"), mSerwerPanel);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(8, 76, 398, 20);

    Label3 = makeLabel("Label3", QStringLiteral("Nazwa użytkownika:"), mSerwerPanel, {24, 102, 130, 20});
    Edit2 = new QLineEdit(mSerwerPanel);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(160, 100, 246, 22);
    Label3->setBuddy(Edit2);
    Label4 = makeLabel("Label4", QStringLiteral("Hasło:"), mSerwerPanel, {24, 128, 130, 20});
    Edit3 = new QLineEdit(mSerwerPanel);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setEchoMode(QLineEdit::Password);
    // Typed characters show as "*", whatever mark the platform's style would use.
    Edit3->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    Edit3->setGeometry(160, 126, 246, 22);
    Label4->setBuddy(Edit3);

    Label2 = makeLabel("Label2", QStringLiteral("Nazwa bazy danych:"), mSerwerPanel, {8, 160, 150, 20});
    ComboBox2 = new QComboBox(mSerwerPanel);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->setInsertPolicy(QComboBox::NoInsert);
    ComboBox2->setGeometry(160, 158, 246, 24);
    // Focus arriving at the database box is seen by eventFilter, which lists the databases.
    ComboBox2->installEventFilter(this);
    Label2->setBuddy(ComboBox2);

    Button2 = new QPushButton(QStringLiteral("testuj połączenie"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    Button2->setGeometry(8, 256, 140, 26);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setGeometry(326, 256, 80, 26);

    connect(rbSilnikMSSQL, &QRadioButton::toggled, this, &TForm3::updateEnabled);
    connect(rbSilnikSQLite, &QRadioButton::toggled, this, &TForm3::updateEnabled);
    // toggled rather than clicked: the caller fills the dialog by setChecked.
    connect(RadioButton1, &QRadioButton::toggled, this, &TForm3::updateEnabled);
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm3::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm3::RadioButton2Click);
    connect(btnPlikSQLite, &QToolButton::clicked, this, &TForm3::btnPlikSQLiteClick);
    connect(btnOdswiez, &QPushButton::clicked, this, &TForm3::btnOdswiezClick);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
}

// Sets the defaults a caller may then override: SQL Server, a named user with a password, and the
// configured servers. The wait cursor's block ends before the list is filled.
void TForm3::FormCreate()
{
    rbSilnikMSSQL->setChecked(true);
    RadioButton2Click();
    QStringList servers;
    {
        WaitCursor wait;
        ListAvailableSQLServers(servers);
    }
    setItemsKeepingText(ComboBox1, servers);
}

bool TForm3::sqliteChosen() const { return rbSilnikSQLite->isChecked(); }

QString TForm3::sqliteFile() const { return edtPlikSQLite->text().trimmed(); }

void TForm3::setSqlite(bool sqlite, const QString &file)
{
    (sqlite ? rbSilnikSQLite : rbSilnikMSSQL)->setChecked(true);
    edtPlikSQLite->setText(file);
}

// Disabling the server panel disables everything inside it, whatever is set for the credential
// fields here; with SQLite chosen, only the file field and its button stay usable.
void TForm3::updateEnabled()
{
    const bool sqlite = sqliteChosen();
    mSerwerPanel->setEnabled(!sqlite);
    edtPlikSQLite->setEnabled(sqlite);
    btnPlikSQLite->setEnabled(sqlite);
    // Tested as "not RadioButton1" rather than as RadioButton2, so the fields stay enabled while
    // neither button is checked.
    const bool credentials = !RadioButton1->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(Label3), static_cast<QWidget *>(Label4),
                       static_cast<QWidget *>(Edit2), static_cast<QWidget *>(Edit3)})
        w->setEnabled(credentials);
}

// Also called from code, not only on a click, so it checks the button itself.
void TForm3::RadioButton1Click()
{
    RadioButton1->setChecked(true); // clears RadioButton2: both share one parent
    updateEnabled();
}

void TForm3::RadioButton2Click()
{
    RadioButton2->setChecked(true);
    updateEnabled();
}

void TForm3::ListAvailableSQLServers(QStringList &list)
{
    ServerList::appendNew(list, ServerList::configuredServers());
}

void TForm3::btnOdswiezClick()
{
    // Listed afresh, so that servers removed from the configuration disappear.
    QStringList servers;
    {
        WaitCursor wait;
        ListAvailableSQLServers(servers);
    }
    setItemsKeepingText(ComboBox1, servers);
}

void TForm3::btnPlikSQLiteClick()
{
    // The file dialog starts in the folder of the file already entered, or in the program folder
    // when the field is blank; cancelling returns an empty name and leaves the field unchanged.
    const QString current = sqliteFile();
    const QString dir = current.isEmpty() ? AppOptions::current().programDir : QFileInfo(current).absolutePath();
    const QString file = messages().openFileName(this, QStringLiteral("Plik bazy SQLite"), dir,
                                                 QStringLiteral("Bazy SQLite (*.sqlite *.db);;Wszystkie pliki (*)"));
    if (!file.isEmpty())
        edtPlikSQLite->setText(QDir::toNativeSeparators(file));
}

QString TForm3::selectedDatabase() const
{
    // Example: with items "A" and "B", choosing "B" gives "B"; editing the text to "Bx" afterwards
    // keeps index 1, but "B" differs from "Bx", so the result is empty.
    const int index = ComboBox2->currentIndex();
    if (index < 0 || ComboBox2->itemText(index) != ComboBox2->currentText())
        return QString();
    return ComboBox2->itemText(index);
}

QString TForm3::GetConnStr()
{
    // SQLConn is filled as a side effect, and Button2Click reads SQLConn.server only after calling
    // this. A database name that was typed rather than chosen yields an empty Database= parameter.
    SQLConn.server = ComboBox1->currentText();
    SQLConn.database = selectedDatabase();
    SQLConn.userName = Edit2->text();
    SQLConn.password = Edit3->text();

    // With Windows authentication the typed user and password stay in SQLConn but are sent empty.
    const bool trusted = RadioButton1->isChecked();
    QStringList params{
        QStringLiteral("Database=") + SQLConn.database,
        QStringLiteral("User_Name=") + (trusted ? QString() : SQLConn.userName),
        QStringLiteral("Password=") + (trusted ? QString() : SQLConn.password),
        QStringLiteral("Server=") + SQLConn.server,
        trusted ? QStringLiteral("OSAuthent=Yes") : QStringLiteral("OSAuthent=No"),
        QStringLiteral("DriverID=MSSQL"),
    };
    // The installation's own ODBC driver, when one is configured, serves the test as well.
    if (mStore) {
        // The settings are read anew on every call, so a driver changed in the store takes effect
        // at once.
        const QString driver = ConnectionSettings::read(*mStore).sterownikODBC;
        if (!driver.isEmpty())
            params.append(QStringLiteral("ODBCDriver=") + driver);
    }
    return DbConnection::odbcConnectionString(params);
}

bool TForm3::DatabasesOnServer(QStringList &list)
{
    list.clear();
    const QString connStr = GetConnStr();
    QString error;
    {
        WaitCursor wait;
        error = DbConnection::withTemporaryOdbc(connStr, [&list, &error](QSqlDatabase &db) {
            QSqlQuery q(db);
            // Forward-only: the names are read once, in order, so earlier rows need not be kept.
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("select name from sys.databases"))) {
                error = DbError::textOf(q.lastError(), QString());
                return;
            }
            try {
                RowReader reader(q);
                while (q.next())
                    list.append(reader.readRow().at(0).toString());
            } catch (const DbError &e) {
                error = e.message();
            }
        });
    }
    if (error.isEmpty())
        return true;
    messages().error(error, this);
    return false;
}

void TForm3::ComboBox2Enter()
{
    if (sqliteChosen() || ComboBox1->currentText().isEmpty())
        return;
    // The list is emptied first, so the listing connects without a database chosen from it.
    setItemsKeepingText(ComboBox2, {});
    QStringList databases;
    // The result is not checked: after a failure the box gets whatever was read, possibly nothing,
    // and the error has already been shown.
    DatabasesOnServer(databases);
    setItemsKeepingText(ComboBox2, databases);
}

bool TForm3::eventFilter(QObject *watched, QEvent *event)
{
    // Only a real entry counts: focus coming back from the drop-down or from a message box
    // (window activation) must not list again, or an error box would reappear for ever.
    if (watched == ComboBox2 && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            ComboBox2Enter();
    }
    // The event is always passed on, so the box still receives its focus.
    return QDialog::eventFilter(watched, event);
}

void TForm3::warn(const QString &text)
{
    messages().message(text, QCoreApplication::applicationName(), MessageService::Icon::Warning,
                       QMessageBox::Ok, this);
}

void TForm3::Button2Click()
{
    QString error;
    if (sqliteChosen()) {
        if (sqliteFile().isEmpty()) {
            warn(QStringLiteral("Wybierz plik bazy danych"));
            return;
        }
        // Each WaitCursor lives only until the end of its branch, so the result box below appears
        // with the normal cursor.
        WaitCursor wait;
        error = checkSqliteFile(sqliteFile());
    } else {
        // GetConnStr runs first because it fills SQLConn.server, which is checked next; a server
        // name of spaces only passes this check.
        const QString connStr = GetConnStr();
        if (SQLConn.server.isEmpty()) {
            warn(QStringLiteral("Wybierz przynajmniej serwer!"));
            return;
        }
        WaitCursor wait;
        // Without a callback the call only connects; an empty returned text counts as success
        // below.
        error = DbConnection::withTemporaryOdbc(connStr);
    }
    if (error.isEmpty())
        messages().message(QStringLiteral("Połączenie udane!"), QCoreApplication::applicationName(),
                           MessageService::Icon::Information, QMessageBox::Ok, this);
    else
        messages().error(error, this);
}

void TForm3::Button1Click()
{
    if (sqliteChosen()) {
        if (sqliteFile().isEmpty()) {
            warn(QStringLiteral("Wybierz plik bazy danych"));
            return;
        }
    } else if (ComboBox1->currentText().isEmpty() || ComboBox2->currentText().isEmpty()) {
        warn(QStringLiteral("Wybierz nazwę serwera i bazę danych"));
        return;
    }
    // The outcome is for the user's information only: a server down today is saved all the same.
    Button2Click();
    // Without a store nothing is written, yet the dialog is still accepted. The store is made
    // writable before any key is written.
    if (mStore) {
        mStore->setReadOnly(false);
        if (sqliteChosen())
            saveSqlite();
        else
            saveSqlServer();
    }
    accept();
}

void TForm3::saveSqlServer()
{
    const QString &section = ConnectionSettings::Section;
    // Texts are stored as typed; a blank field keeps the stored value.
    const QString server = ComboBox1->currentText();
    if (!server.trimmed().isEmpty())
        mStore->writeString(section, QStringLiteral("serwer"), server);
    // With Windows authentication the stored user and password are left as they are; only this
    // flag records the choice.
    mStore->writeBool(section, QStringLiteral("autoryzacjaWin"), RadioButton1->isChecked());
    if (RadioButton2->isChecked()) {
        if (!Edit2->text().trimmed().isEmpty())
            mStore->writeString(section, QStringLiteral("uzytkownik"), Edit2->text());
        if (!Edit3->text().trimmed().isEmpty())
            ConnectionSettings::writePassword(*mStore, Edit3->text());
    }
    const QString database = ComboBox2->currentText();
    if (!database.trimmed().isEmpty())
        mStore->writeString(section, QStringLiteral("baza"), database);
    // Absent means SQL Server already; only a file that once chose SQLite needs switching back.
    if (mStore->valueExists(section, QStringLiteral("silnik")))
        mStore->writeString(section, QStringLiteral("silnik"), QStringLiteral("MSSQL"));
}

void TForm3::saveSqlite()
{
    const QString &section = ConnectionSettings::Section;
    // An empty server still marks the installation as configured.
    mStore->writeString(section, QStringLiteral("serwer"), QString());
    // The authentication flag is written here too, from whichever button is checked, and baza
    // holds the file path instead of a database name.
    mStore->writeBool(section, QStringLiteral("autoryzacjaWin"), RadioButton1->isChecked());
    mStore->writeString(section, QStringLiteral("baza"), sqliteFile());
    mStore->writeString(section, QStringLiteral("silnik"), QStringLiteral("SQLite"));
}

} // namespace Spisarka
