#pragma once
#include <QString>
#include <QStringList>

class QSettings;

namespace Spisarka {

// The SQL Server names this machine's ODBC/FreeTDS configuration knows, offered by the connection
// dialog in place of a network enumeration: the server sections of freetds.conf files and the
// servers of SQL Server DSNs (odbc.ini files, or the ODBC.INI registry keys on Windows). Nothing is
// ever sent over the network; missing or unreadable files simply give no names.
class ServerList
{
public:
    // Section names of a freetds.conf file other than [global], in file order.
    static QStringList freeTdsServers(const QString &fileName);
    // For each DSN of an odbc.ini file whose driver is a SQL Server one: its Servername (a
    // freetds.conf section) or else its Server, with ",Port" added when the DSN names a port.
    static QStringList odbcIniServers(const QString &fileName);
    // The same for an ODBC.INI registry key (HKLM or HKCU\Software\ODBC\ODBC.INI) opened as
    // settings: the DSNs listed under "ODBC Data Sources" with a SQL Server driver.
    static QStringList registryServers(QSettings &odbcIni);

    // The files FreeTDS and unixODBC read on this machine, system-wide first.
    static QStringList defaultFreeTdsFiles();
    static QStringList defaultOdbcIniFiles();

    // Appends the names not in list yet (letter case ignored); entries already there stay.
    static void appendNew(QStringList &list, const QStringList &names);

    // Every configured server of this machine, without repeats.
    static QStringList configuredServers();

    // True for driver names and library paths of SQL Server drivers (FreeTDS included); an
    // unnamed driver counts as one, since a DSN without a driver is most likely a FreeTDS one.
    static bool isSqlServerDriver(const QString &driver);
};

} // namespace Spisarka
