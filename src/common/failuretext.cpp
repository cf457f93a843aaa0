/*
 * Recognises why the database, the server or a file refused, from the English text that SQLite,
 * SQL Server, Qt's file classes or the C library gave, and puts a Polish sentence for the user in
 * front of it. classify scans the table below in order and returns the kind of the first fragment
 * it finds; lead gives each kind its sentence; explain chains the two and leaves the system's text
 * unchanged under the sentence. A new fragment needs only a row in the table, as long as its kind
 * has a sentence in lead.
 */
#include "failuretext.h"

#include <QLatin1StringView>

namespace Spisarka {

namespace {

// One row of the recognition table. No row names TransactionLost, so classify never returns that
// kind.
struct Pattern
{
    FailureText::Kind kind;
    const char *text; // found anywhere in the system's text, letter case ignored
};

// The more specific texts first: "unable to open database file" before "permission denied".
// SQLite, Qt's file classes and the C library speak English whatever the system's language;
// SQL Server's texts are those of FreeTDS and of an English-language server, plus the states.
const Pattern patterns[] = {
    {FailureText::Kind::Busy, "database is locked"},
    {FailureText::Kind::Busy, "database table is locked"},
    {FailureText::Kind::Busy, "lock request time out period exceeded"},
    {FailureText::Kind::Busy, "canceling statement due to lock timeout"},
    {FailureText::Kind::Busy, "lock timeout"},
    {FailureText::Kind::ConnectionLost, "communication link failure"},
    {FailureText::Kind::ConnectionLost, "read from the server failed"},
    {FailureText::Kind::ConnectionLost, "write to the server failed"},
    {FailureText::Kind::ConnectionLost, "connection is dead"},
    {FailureText::Kind::ConnectionLost, "server closed the connection"},
    {FailureText::Kind::ConnectionLost, "terminating connection"},
    {FailureText::Kind::ConnectionLost, "connection reset"},
    {FailureText::Kind::ConnectionLost, "broken pipe"},
    {FailureText::Kind::ConnectionLost, "08s01"},
    {FailureText::Kind::CannotConnect, "unable to connect"},
    {FailureText::Kind::CannotConnect, "server is unavailable or does not exist"},
    {FailureText::Kind::CannotConnect, "adaptive server connection failed"},
    {FailureText::Kind::NotADatabase, "file is not a database"},
    {FailureText::Kind::NotADatabase, "file is encrypted or is not a database"},
    {FailureText::Kind::NotADatabase, "database disk image is malformed"},
    {FailureText::Kind::ReadOnly, "attempt to write a readonly database"},
    {FailureText::Kind::ReadOnly, "readonly database"},
    {FailureText::Kind::ReadOnly, "read-only file system"},
    {FailureText::Kind::CannotOpenFile, "unable to open database file"},
    {FailureText::Kind::DiskFull, "database or disk is full"},
    {FailureText::Kind::DiskFull, "no space left on device"},
    {FailureText::Kind::NoPermission, "permission denied"},
    {FailureText::Kind::NoPermission, "access is denied"},
    {FailureText::Kind::NoSuchFile, "no such file or directory"},
    {FailureText::Kind::NoSuchFile, "the system cannot find the"},
};

} // namespace

// The first match wins, so the order of the rows decides when one text holds two fragments. For
// example, "unable to open database file: permission denied" gives CannotOpenFile, because that
// row comes before the NoPermission rows. An empty text matches nothing and gives Other.
FailureText::Kind FailureText::classify(const QString &systemText)
{
    // The fragment is read as Latin-1 and compared ignoring letter case, so "08S01" in a server's
    // text meets the "08s01" row. This is a linear scan of about thirty rows for each
    // classification.
    for (const Pattern &p : patterns)
        if (systemText.contains(QLatin1StringView(p.text), Qt::CaseInsensitive))
            return p.kind;
    return Kind::Other;
}

QString FailureText::lead(Kind kind)
{
    switch (kind) {
    case Kind::Other:
        break;
    case Kind::Busy:
        return QStringLiteral("Baza danych jest zajęta przez innego użytkownika. Spróbuj ponownie za chwilę.");
    case Kind::ConnectionLost:
        return QStringLiteral("Połączenie z serwerem bazy danych zostało przerwane; ostatnia operacja nie została"
                              " zapisana. Program połączy się ponownie przy następnej operacji: spróbuj ponownie.");
    case Kind::TransactionLost:
        return QStringLiteral("Połączenie z serwerem bazy danych zostało przerwane podczas zapisu; nic z tej operacji"
                              " nie zostało zapisane. Wprowadzone dane pozostały w oknie: zapisz je ponownie.");
    case Kind::CannotConnect:
        return QStringLiteral("Nie można połączyć się z serwerem bazy danych. Sprawdź, czy serwer działa i czy jego"
                              " nazwa w ustawieniach połączenia jest poprawna.");
    case Kind::NotADatabase:
        return QStringLiteral("Plik nie jest bazą danych programu albo jest uszkodzony. Wskaż właściwy plik bazy"
                              " danych w ustawieniach połączenia.");
    case Kind::ReadOnly:
        return QStringLiteral("Bazy danych nie można zmieniać: plik albo folder jest tylko do odczytu. Sprawdź"
                              " uprawnienia do pliku bazy danych i jego folderu.");
    case Kind::CannotOpenFile:
        return QStringLiteral("Nie można otworzyć pliku bazy danych. Sprawdź, czy plik i jego folder istnieją i czy"
                              " masz do nich dostęp.");
    case Kind::NoPermission:
        return QStringLiteral("Brak uprawnień do pliku lub folderu. Sprawdź uprawnienia albo wybierz inne miejsce.");
    case Kind::NoSuchFile:
        return QStringLiteral("Nie znaleziono pliku lub folderu. Sprawdź ścieżkę.");
    case Kind::DiskFull:
        return QStringLiteral("Brak miejsca na dysku. Zwolnij miejsce i spróbuj ponownie.");
    }
    // Reached for Other, whose case breaks out of the switch. The empty sentence makes explain
    // return the system's text alone.
    return QString();
}

// Example: "database is locked" gives Busy. The result is the Busy sentence, a line break, and
// then "database is locked" exactly as it came.
QString FailureText::explain(const QString &systemText)
{
    const QString sentence = lead(classify(systemText));
    // A text that was already explained contains its own sentence, so passing it through explain
    // again returns it as it is instead of stacking a second sentence.
    if (sentence.isEmpty() || systemText.contains(sentence))
        return systemText;
    return sentence + QLatin1Char('\n') + systemText;
}

} // namespace Spisarka
