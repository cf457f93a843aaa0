#include "connectionsettings.h"

#include "common/settingsstore.h"
#include "funkcje.h"

namespace Spisarka {

const QString ConnectionSettings::Section = QStringLiteral("sql");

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
    s.haslo = ScrambleText(store.readString(Section, QStringLiteral("haslo")), ScrambleDirection::Subtract);
    s.autoryzacjaWin = store.readBool(Section, QStringLiteral("autoryzacjaWin"), true);
    s.sqlite = store.readString(Section, QStringLiteral("silnik")).trimmed().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    s.sterownikODBC = store.readString(Section, QStringLiteral("sterownikODBC"));
    return s;
}

} // namespace Spisarka
