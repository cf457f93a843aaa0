/*
 * Checks FailureText and DbError. FailureText recognises a failure text from SQLite, the SQL
 * Server driver or the operating system and puts a Polish explanation line in front of it. DbError
 * chooses which text of a QSqlError gets explained. The data-driven test pairs each raw text with
 * the lead it must get, or with an empty lead when the text must pass through unchanged and be
 * classified as Other. The other two tests check that explaining twice adds nothing and which text
 * DbError passes on.
 */
#include "common/dberror.h"
#include "common/failuretext.h"

#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// The Polish sentence put in front of the texts of the failures a user can meet: which text gets
// which sentence, the system's text kept after it, and texts nobody recognises left alone.
class TestFailureText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void explain_data();
    void explain();
    void explainedOnce();
    void serverTextOfAnError();
};

// Each row pairs a raw text with the expected lead. Several different wordings share one lead, so
// one kind covers many messages.
void TestFailureText::explain_data()
{
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<QString>("lead"); // empty: left as it is

    // The leads are written out in full here instead of being taken from FailureText::lead, so a
    // change to a lead's wording makes the test fail rather than compare the code with itself.
    const QString busy = u"Baza danych jest zajęta przez innego użytkownika. Spróbuj ponownie za chwilę."_s;
    const QString lost = u"Połączenie z serwerem bazy danych zostało przerwane; ostatnia operacja nie została zapisana."
                         " Program połączy się ponownie przy następnej operacji: spróbuj ponownie."_s;
    const QString notDb = u"Plik nie jest bazą danych programu albo jest uszkodzony. Wskaż właściwy plik bazy danych w"
                          " ustawieniach połączenia."_s;
    const QString readOnly = u"Bazy danych nie można zmieniać: plik albo folder jest tylko do odczytu. Sprawdź uprawnienia"
                             " do pliku bazy danych i jego folderu."_s;
    const QString noPermission = u"Brak uprawnień do pliku lub folderu. Sprawdź uprawnienia albo wybierz inne miejsce."_s;
    const QString noFile = u"Nie znaleziono pliku lub folderu. Sprawdź ścieżkę."_s;
    const QString cannotOpen = u"Nie można otworzyć pliku bazy danych. Sprawdź, czy plik i jego folder istnieją i czy masz"
                               " do nich dostęp."_s;
    const QString cannotConnect = u"Nie można połączyć się z serwerem bazy danych. Sprawdź, czy serwer działa i czy jego"
                                  " nazwa w ustawieniach połączenia jest poprawna."_s;
    const QString diskFull = u"Brak miejsca na dysku. Zwolnij miejsce i spróbuj ponownie."_s;

    // Matching works on a fragment: the driver's trailing "Unable to fetch row" does not stop this
    // text from getting the busy lead.
    QTest::newRow("SQLite busy") << u"database is locked Unable to fetch row"_s << busy;
    QTest::newRow("SQLite table busy") << u"database table is locked"_s << busy;
    // Two lock wordings behind the same driver prefix both count as busy, so the prefix alone
    // never decides the kind.
    QTest::newRow("SQL Server lock timeout")
        << u"[FreeTDS][SQL Server]Lock request time out period exceeded."_s << busy;
    QTest::newRow("test server lock timeout") << u"[FreeTDS][SQL Server]canceling statement due to lock timeout"_s << busy;
    QTest::newRow("link failure") << u"[FreeTDS][SQL Server]Communication link failure"_s << lost;
    QTest::newRow("read failed") << u"[FreeTDS][SQL Server]Read from the server failed"_s << lost;
    QTest::newRow("write failed") << u"[FreeTDS][SQL Server]Write to the server failed"_s << lost;
    // "Unable to connect" gets the cannotConnect lead, not the lost-connection one, although it
    // shares the prefix of the three rows above.
    QTest::newRow("server refused")
        << u"[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist"_s << cannotConnect;
    // The fragment may be followed by more driver text and still match.
    QTest::newRow("not a database") << u"file is not a database Unable to execute statement"_s << notDb;
    QTest::newRow("encrypted or not a database") << u"file is encrypted or is not a database"_s << notDb;
    QTest::newRow("malformed") << u"database disk image is malformed"_s << notDb;
    QTest::newRow("read-only database") << u"attempt to write a readonly database Unable to fetch row"_s << readOnly;
    QTest::newRow("read-only file system") << u"Read-only file system"_s << readOnly;
    QTest::newRow("cannot open database file") << u"unable to open database file Error opening database"_s << cannotOpen;
    // The fragment may also sit at the end of a longer Polish message, here after a file path.
    QTest::newRow("permission denied")
        << u"Nie można zapisać pliku /tmp/a.xls: Permission denied"_s << noPermission;
    QTest::newRow("access denied (Windows)") << u"Access is denied."_s << noPermission;
    QTest::newRow("no such file") << u"No such file or directory"_s << noFile;
    QTest::newRow("path not found (Windows)") << u"The system cannot find the path specified."_s << noFile;
    // "database or disk is full" names the database but gets the full-disk lead, not the
    // not-a-database one.
    QTest::newRow("disk full") << u"database or disk is full"_s << diskFull;
    QTest::newRow("no space") << u"No space left on device"_s << diskFull;
    // Letter case is ignored: the upper-case form of the first row gives the same busy lead.
    QTest::newRow("letter case ignored") << u"DATABASE IS LOCKED"_s << busy;
    // A server error of no known kind keeps an empty lead, so explain must return it untouched.
    QTest::newRow("other server error")
        << u"[FreeTDS][SQL Server]Violation of PRIMARY KEY constraint 'PK_X'."_s << QString();
    // A null text is left alone and classified as Other.
    QTest::newRow("empty") << QString() << QString();
}

// Both branches check explain, classify and lead together, so the three must agree. An explained
// text is the lead, '\n' and then the unchanged system text. For example, "Access is denied."
// becomes the no-permission sentence, a newline, then "Access is denied.".
void TestFailureText::explain()
{
    QFETCH(QString, systemText);
    QFETCH(QString, lead);
    const QString explained = FailureText::explain(systemText);
    if (lead.isEmpty()) {
        QCOMPARE(explained, systemText);
        QCOMPARE(FailureText::classify(systemText), FailureText::Kind::Other);
    } else {
        QCOMPARE(explained, lead + u'\n' + systemText);
        QCOMPARE(FailureText::lead(FailureText::classify(systemText)), lead);
    }
}

// Explaining an already explained text must return it as it is, so a message passed through
// explain twice carries the lead once.
void TestFailureText::explainedOnce()
{
    const QString once = FailureText::explain(u"database is locked"_s);
    QCOMPARE(FailureText::explain(once), once);
}

// The data layer's error: the server's text, explained, or the fallback when there is none.
void TestFailureText::serverTextOfAnError()
{
    // With both texts set, the database text is the one explained, and "driver text" never reaches
    // the message.
    const QSqlError locked(u"driver text"_s, u"database is locked"_s, QSqlError::StatementError);
    QCOMPARE(DbError(locked, u"zapas"_s).message(), FailureText::explain(u"database is locked"_s));
    // With an empty database text, the driver text is used instead, so this connection error still
    // gets the no-file lead.
    const QSqlError driverOnly(u"No such file or directory"_s, QString(), QSqlError::ConnectionError);
    QVERIFY(DbError(driverOnly, u"zapas"_s).message().startsWith(u"Nie znaleziono pliku lub folderu."_s));
    // A default QSqlError carries no text, so the message is the fallback given to the
    // constructor, with no lead added.
    QCOMPARE(DbError(QSqlError(), u"zapas"_s).message(), u"zapas"_s);
}

// Runs with a QCoreApplication only, as nothing here needs widgets.
QTEST_GUILESS_MAIN(TestFailureText)
#include "tst_failuretext.moc"
