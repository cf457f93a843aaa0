#pragma once
#include <QString>

namespace Spisarka {

class SettingsStore;

// The connection keys of section "sql" of the settings file, read and written through typed
// accessors. `silnik` (engine) is ours: absent means SQL Server, "SQLite" the embedded engine
// whose database file is then held in `baza`. `sterownikODBC` names the ODBC driver (optional).
struct ConnectionSettings
{
    static const QString Section;   // "sql"

    QString serwer;
    QString baza;
    QString uzytkownik;
    QString haslo;                  // plain (unscrambled)
    bool autoryzacjaWin = true;
    bool sqlite = false;
    QString sterownikODBC;

    static bool configured(const SettingsStore &store);  // the key `serwer` exists
    static ConnectionSettings read(const SettingsStore &store);

    // Stores a password scrambled under `haslo`. A scrambled form that one line of the file cannot
    // hold exactly (it contains CR or LF) is also stored byte for byte, in hexadecimal, under
    // `hasloHex`, which older installations do not read; `haslo` then holds what a line keeps of
    // it. Otherwise `hasloHex` is removed.
    static void writePassword(SettingsStore &store, const QString &plain);
    // The plain password: from `hasloHex` while it still belongs to the `haslo` beside it (an older
    // installation may have stored another password since), else from `haslo`.
    static QString readPassword(const SettingsStore &store);
};

} // namespace Spisarka
