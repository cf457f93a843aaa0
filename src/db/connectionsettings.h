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
};

} // namespace Spisarka
