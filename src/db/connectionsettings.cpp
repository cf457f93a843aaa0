/*
 * Reads the connection keys of one settings section into a struct, and stores a password so that
 * its scrambled form comes back exactly, even when one settings line cannot hold it. writePassword
 * puts under `haslo` what a round trip through the file keeps of the scrambled text, and when that
 * differs it also stores the exact text as hexadecimal bytes. readPassword uses those bytes only
 * while they still reproduce the `haslo` beside them.
 */
#include "connectionsettings.h"

#include "common/cp1250.h"
#include "common/settingsstore.h"
#include "funkcje.h"

namespace Spisarka {

const QString ConnectionSettings::Section = QStringLiteral("sql");

namespace {

const QString PasswordKey = QStringLiteral("haslo");
const QString ExactPasswordKey = QStringLiteral("hasloHex");

// What a line of the settings file gives back of a value (no line breaks in it).
QString asOneLineReadsIt(const QString &value)
{
    // The value is written into a scratch store, turned into file bytes and parsed back, so the
    // result is exactly what the file format keeps of it. Comparing it with the value shows
    // whether the value survives being stored on one line.
    SettingsStore probe;
    probe.writeString(ConnectionSettings::Section, PasswordKey, value);
    SettingsStore back;
    back.fromBytes(probe.toBytes());
    return back.readString(ConnectionSettings::Section, PasswordKey);
}

} // namespace

bool ConnectionSettings::configured(const SettingsStore &store)
{
    return store.valueExists(Section, QStringLiteral("serwer"));
}

ConnectionSettings ConnectionSettings::read(const SettingsStore &store)
{
    ConnectionSettings s;
    s.serwer = store.readString(Section, QStringLiteral("serwer"));
    s.baza = store.readString(Section, QStringLiteral("baza"));
    s.uzytkownik = store.readString(Section, QStringLiteral("uzytkownik"));
    s.haslo = readPassword(store);
    // An absent key counts as Windows authentication.
    s.autoryzacjaWin = store.readBool(Section, QStringLiteral("autoryzacjaWin"), true);
    // Only `silnik` equal to "SQLite", ignoring case and surrounding spaces, selects SQLite; an
    // absent or any other value leaves SQL Server.
    s.sqlite = store.readString(Section, QStringLiteral("silnik")).trimmed().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    s.sterownikODBC = store.readString(Section, QStringLiteral("sterownikODBC"));
    return s;
}

void ConnectionSettings::writePassword(SettingsStore &store, const QString &plain)
{
    // Both keys are derived from this one scrambled text, so they describe the same password.
    const QString scrambled = ScrambleText(plain, ScrambleDirection::Add);
    const QString line = asOneLineReadsIt(scrambled);
    store.writeString(Section, PasswordKey, line);
    // When the round trip kept every character, `hasloHex` would only repeat `haslo`, so any
    // earlier one is deleted rather than left to disagree.
    if (line == scrambled)
        store.deleteKey(Section, ExactPasswordKey);
    else
        store.writeString(Section, ExactPasswordKey, QString::fromLatin1(Cp1250::encode(scrambled).toHex()));
}

QString ConnectionSettings::readPassword(const SettingsStore &store)
{
    const QString line = store.readString(Section, PasswordKey);
    // `hasloHex` is trusted only while a round trip of its text still gives the stored `haslo`. If
    // `haslo` was later rewritten without it, the two disagree and the line wins.
    if (store.valueExists(Section, ExactPasswordKey)) {
        const QByteArray hex = store.readString(Section, ExactPasswordKey).toLatin1();
        const QString exact = Cp1250::decode(QByteArray::fromHex(hex));
        // An empty decoded text also falls back to `haslo`.
        if (!exact.isEmpty() && asOneLineReadsIt(exact) == line)
            return ScrambleText(exact, ScrambleDirection::Subtract);
    }
    return ScrambleText(line, ScrambleDirection::Subtract);
}

} // namespace Spisarka
