/*
 * Gathers SQL Server names from this machine's own configuration. readIni turns an INI-shaped file
 * into sections of lower-cased keys and values, and the readers for freetds.conf sections,
 * odbc.ini DSNs and registry ODBC.INI keys filter these through isSqlServerDriver to build names.
 * configuredServers goes through the platform's sources, system-wide ones before the user's, and
 * merges them with appendNew, so the first spelling of a name is kept and any repeat differing
 * only in letter case is dropped. A file that cannot be opened gives no sections and therefore no
 * names.
 */
#include "serverlist.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <utility>
#include <vector>

namespace Spisarka {

namespace {

// One [section] with its entries in file order. value() returns the first entry with the key, or
// an empty string when there is none; the key must be passed in lower case, since entries are
// stored that way.
struct IniSection
{
    QString name;
    std::vector<std::pair<QString, QString>> entries; // keys in lower case
    QString value(const QString &key) const
    {
        for (const auto &[k, v] : entries)
            if (k == key)
                return v;
        return QString();
    }
};

// freetds.conf and odbc.ini share the INI shape: [section], key = value, whole-line comments
// starting with ';' or '#'. Keys are case-insensitive in both, and may contain blanks.
std::vector<IniSection> readIni(const QString &fileName)
{
    std::vector<IniSection> sections;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return sections;
    // A '\r' left by CRLF line ends is removed by trimmed() on the next line.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A header line without ']' such as "[abc" is ignored, so the keys under it join the
            // section before it. "[]" makes a section with an empty name, which freeTdsServers
            // skips.
            const int end = line.indexOf(QLatin1Char(']'));
            if (end > 0)
                sections.push_back({line.mid(1, end - 1).trimmed(), {}});
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // A line with no '=' or with nothing before it is skipped, and so is any key that comes
        // before the first header. Only the first '=' splits the line, so "a = b=c" gives key "a"
        // and value "b=c".
        if (eq <= 0 || sections.empty())
            continue;
        sections.back().entries.emplace_back(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return sections;
}

bool isSection(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// A DSN's own host may carry its port or instance already ("host,1433", "host\SQL2019").
QString withPort(const QString &server, const QString &port)
{
    // For example, ("db01", "1433") gives "db01,1433", while "db01\SQL2019", "db01,1500" and
    // "db01:1500" come back unchanged.
    if (port.isEmpty() || server.contains(QLatin1Char(',')) || server.contains(QLatin1Char(':'))
        || server.contains(QLatin1Char('\\')))
        return server;
    return server + QLatin1Char(',') + port;
}

QString homeFile(const char *name)
{
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

bool ServerList::isSqlServerDriver(const QString &driver)
{
    // Markers are matched as lower-case substrings, so a library path such as
    // "/usr/lib/libtdsodbc.so" counts through "tds".
    const QString d = driver.trimmed().toLower();
    if (d.isEmpty())
        return true;
    for (const char *marker : {"sql server", "tds", "sqlsrv", "sqlncli", "msodbcsql", "sql native"})
        if (d.contains(QLatin1String(marker)))
            return true;
    return false;
}

QStringList ServerList::freeTdsServers(const QString &fileName)
{
    QStringList names;
    for (const IniSection &s : readIni(fileName))
        if (!s.name.isEmpty() && !isSection(s.name, "global"))
            names.append(s.name);
    return names;
}

QStringList ServerList::odbcIniServers(const QString &fileName)
{
    const std::vector<IniSection> sections = readIni(fileName);
    // A DSN may leave its driver to the [ODBC Data Sources] list.
    const IniSection *sources = nullptr;
    // When the file has several [ODBC Data Sources] sections, the last one is used.
    for (const IniSection &s : sections)
        if (isSection(s.name, "ODBC Data Sources"))
            sources = &s;

    QStringList names;
    for (const IniSection &s : sections) {
        // The list section and [ODBC] are not treated as DSNs.
        if (isSection(s.name, "ODBC Data Sources") || isSection(s.name, "ODBC"))
            continue;
        QString driver = s.value(QStringLiteral("driver"));
        if (driver.isEmpty() && sources)
            driver = sources->value(s.name.toLower());
        if (!isSqlServerDriver(driver))
            continue;
        const QString servername = s.value(QStringLiteral("servername"));
        // Servername wins over Server and never gets a port appended.
        const QString server = servername.isEmpty()
                                   ? withPort(s.value(QStringLiteral("server")), s.value(QStringLiteral("port")))
                                   : servername;
        if (!server.isEmpty())
            names.append(server);
    }
    return names;
}

QStringList ServerList::registryServers(QSettings &odbcIni)
{
    // The drivers are read first because the group must be closed before each DSN's own group is
    // opened. A DSN missing from this list is never visited.
    odbcIni.beginGroup(QStringLiteral("ODBC Data Sources"));
    const QStringList dsns = odbcIni.childKeys();
    QStringList drivers;
    for (const QString &dsn : dsns)
        drivers.append(odbcIni.value(dsn).toString());
    odbcIni.endGroup();

    QStringList names;
    for (qsizetype i = 0; i < dsns.size(); ++i) {
        odbcIni.beginGroup(dsns.at(i));
        // An empty entry in the list falls back to the DSN's own Driver value.
        const QString driver = drivers.at(i).isEmpty() ? odbcIni.value(QStringLiteral("Driver")).toString()
                                                        : drivers.at(i);
        const QString server = odbcIni.value(QStringLiteral("Server")).toString().trimmed();
        odbcIni.endGroup();
        if (!server.isEmpty() && isSqlServerDriver(driver))
            names.append(server);
    }
    return names;
}

QStringList ServerList::defaultFreeTdsFiles()
{
    QStringList files;
    // FREETDSCONF replaces the system-wide file for FreeTDS itself.
    const QString env = qEnvironmentVariable("FREETDSCONF");
    // FREETDSCONF replaces all three system-wide paths; the user's ~/.freetds.conf is always added
    // last.
    if (!env.isEmpty())
        files.append(env);
    else
        files << QStringLiteral("/etc/freetds/freetds.conf") << QStringLiteral("/etc/freetds.conf")
              << QStringLiteral("/usr/local/etc/freetds.conf");
    files.append(homeFile(".freetds.conf"));
    return files;
}

QStringList ServerList::defaultOdbcIniFiles()
{
    QStringList files;
    // ODBCSYSINI names a directory, whereas ODBCINI names a file that takes the place of
    // ~/.odbc.ini.
    const QString sysDir = qEnvironmentVariable("ODBCSYSINI");
    if (!sysDir.isEmpty())
        files.append(sysDir + QStringLiteral("/odbc.ini"));
    else
        files << QStringLiteral("/etc/odbc.ini") << QStringLiteral("/usr/local/etc/odbc.ini");
    const QString user = qEnvironmentVariable("ODBCINI");
    files.append(user.isEmpty() ? homeFile(".odbc.ini") : user);
    return files;
}

void ServerList::appendNew(QStringList &list, const QStringList &names)
{
    // For example, list ["DB01"] with names ["db01", "db02", ""] becomes ["DB01", "db02"].
    for (const QString &name : names)
        if (!name.isEmpty() && !list.contains(name, Qt::CaseInsensitive))
            list.append(name);
}

QStringList ServerList::configuredServers()
{
    QStringList list;
#ifdef Q_OS_WIN
    // The machine-wide key, its WOW6432Node counterpart, then the current user's key, in that
    // order.
    for (const char *key : {"HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI",
                            "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\ODBC\\ODBC.INI",
                            "HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI"}) {
        QSettings registry(QLatin1String(key), QSettings::NativeFormat);
        appendNew(list, registryServers(registry));
    }
#else
    for (const QString &file : defaultFreeTdsFiles())
        appendNew(list, freeTdsServers(file));
    for (const QString &file : defaultOdbcIniFiles())
        appendNew(list, odbcIniServers(file));
#endif
    return list;
}

} // namespace Spisarka
