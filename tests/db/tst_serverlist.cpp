/*
 * Checks how ServerList collects SQL Server names from FreeTDS and ODBC settings. Each test writes
 * sample INI text into a temporary directory and compares what a ServerList function returns with
 * the list it expects. configuredServers finds the same samples through the FREETDSCONF,
 * ODBCSYSINI and ODBCINI environment variables, which a scope guard clears when the test ends.
 * appendNew is then checked against the combined list.
 */
#include "db/serverlist.h"

#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Spisarka;

namespace {

// From this sample the test expects only egServer73 and Optima, in file order, with the spaces
// inside "[ Optima ]" trimmed. The [global] section and the lines starting with ';' or '#' must
// give nothing.
const char FreeTdsConf[] = R"(;   $Id: freetds.conf $
# A sample in the shape Debian installs.
[global]
	tds version = auto
;	dump file = /tmp/freetds.log

[egServer73]
	host = ntmachine.domain.com
	port = 1433
	tds version = 7.3

[ Optima ]
	host = 10.0.0.7
)";

// Three sections are expected to give a server. Ksiegowosc gives its Servername alone, Magazyn
// gives host and port joined by a comma, and Instancja gives its named instance without the port,
// even though its key is the upper-case SERVER. [ODBC Data Sources], [ODBC] and the PostgreSQL
// section Kadry must give nothing.
const char OdbcIni[] = R"([ODBC Data Sources]
Ksiegowosc = FreeTDS

[ODBC]
Trace = No

[Ksiegowosc]
Servername = Optima
Database = CDN_Firma

[Magazyn]
Driver = /usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so
Server = 10.0.0.5
Port = 1433

[Instancja]
Driver = ODBC Driver 18 for SQL Server
SERVER = serwer\OPTIMA
Port = 1433

[Kadry]
Driver = PostgreSQL Unicode
Servername = pg.local
)";

// When QVERIFY fails it returns only from this helper, so the calling test goes on and fails later
// on the missing or empty file. The QFile flushes and closes when it leaves scope.
void writeFile(const QString &fileName, const char *text)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestServerList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freeTdsSectionsExceptGlobal();
    void sqlServerDsnsOfOdbcIni();
    void missingFileGivesNothing();
    void registryDsns();
    void configuredServersWithoutRepeats();
};

void TestServerList::freeTdsSectionsExceptGlobal()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("freetds.conf"));
    writeFile(file, FreeTdsConf);
    QCOMPARE(ServerList::freeTdsServers(file), (QStringList{QStringLiteral("egServer73"), QStringLiteral("Optima")}));
}

void TestServerList::sqlServerDsnsOfOdbcIni()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("odbc.ini"));
    writeFile(file, OdbcIni);
    // Servername points into freetds.conf and carries its own port; a named instance needs none.
    QCOMPARE(ServerList::odbcIniServers(file),
             (QStringList{QStringLiteral("Optima"), QStringLiteral("10.0.0.5,1433"), QStringLiteral("serwer\\OPTIMA")}));
}

void TestServerList::missingFileGivesNothing()
{
    QTemporaryDir dir;
    // A name that does not exist in a fresh temporary directory must give an empty list, not an
    // error.
    QVERIFY(ServerList::freeTdsServers(dir.filePath(QStringLiteral("brak.conf"))).isEmpty());
    QVERIFY(ServerList::odbcIniServers(dir.filePath(QStringLiteral("brak.ini"))).isEmpty());
}

void TestServerList::registryDsns()
{
    // The registry key's layout, held in an INI file so it can be read anywhere.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("odbcreg.ini"));
    {
        // The inner block destroys this writer, which writes the INI file before the second
        // QSettings reads it.
        QSettings reg(file, QSettings::IniFormat);
        reg.setValue(QStringLiteral("ODBC Data Sources/Optima"), QStringLiteral("SQL Server"));
        reg.setValue(QStringLiteral("ODBC Data Sources/Excel"), QStringLiteral("Microsoft Excel Driver (*.xls)"));
        // Nowy has an empty driver name but a Driver value naming an SQL Server DLL, and the test
        // expects its 10.1.1.1. Excel's server must not appear.
        reg.setValue(QStringLiteral("ODBC Data Sources/Nowy"), QString());
        reg.setValue(QStringLiteral("Optima/Server"), QStringLiteral("KSIEGOWA\\OPTIMA"));
        reg.setValue(QStringLiteral("Excel/Server"), QStringLiteral("nie-serwer"));
        reg.setValue(QStringLiteral("Nowy/Driver"), QStringLiteral("C:\\Windows\\system32\\msodbcsql17.dll"));
        reg.setValue(QStringLiteral("Nowy/Server"), QStringLiteral("10.1.1.1"));
    }
    QSettings reg(file, QSettings::IniFormat);
    QStringList servers = ServerList::registryServers(reg);
    // Sorting makes the comparison independent of the order in which registryServers visits the
    // DSNs.
    servers.sort();
    QCOMPARE(servers, (QStringList{QStringLiteral("10.1.1.1"), QStringLiteral("KSIEGOWA\\OPTIMA")}));
}

void TestServerList::configuredServersWithoutRepeats()
{
#ifdef Q_OS_WIN
    QSKIP("Windows lists the DSNs of the registry");
#endif
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("freetds.conf"));
    const QString userIni = dir.filePath(QStringLiteral("user-odbc.ini"));
    writeFile(conf, FreeTdsConf);
    writeFile(dir.filePath(QStringLiteral("odbc.ini")), OdbcIni);
    // The user DSN names EGSERVER73, which differs from the freetds.conf section only in letter
    // case. The checks below expect it to be folded into egServer73, not listed a second time.
    writeFile(userIni, "[Moj]\nDriver = FreeTDS\nServer = EGSERVER73\n");
    qputenv("FREETDSCONF", conf.toLocal8Bit());
    qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
    qputenv("ODBCINI", userIni.toLocal8Bit());
    const auto restore = qScopeGuard([] {
        qunsetenv("FREETDSCONF");
        qunsetenv("ODBCSYSINI");
        qunsetenv("ODBCINI");
    });
    const QStringList servers = ServerList::configuredServers();

    // ~/.freetds.conf may add names of its own; the configured ones come first, once each.
    const QStringList expected{QStringLiteral("egServer73"), QStringLiteral("Optima"), QStringLiteral("10.0.0.5,1433"),
                               QStringLiteral("serwer\\OPTIMA")};
    // Only the first two names are compared by position, because a ~/.freetds.conf may add names
    // further on. The loop then requires each expected name exactly once.
    QCOMPARE(servers.mid(0, 2), expected.mid(0, 2));
    for (const QString &name : expected)
        QCOMPARE(servers.count(name), 1);
    QVERIFY(!servers.contains(QStringLiteral("EGSERVER73")));

    // appendNew is expected to keep the existing entries first and add egServer73 after them.
    // Optima is left out because OPTIMA is already present in another letter case.
    QStringList list{QStringLiteral("OPTIMA"), QStringLiteral("wpisany")};
    ServerList::appendNew(list, servers);
    QCOMPARE(list.mid(0, 3), (QStringList{QStringLiteral("OPTIMA"), QStringLiteral("wpisany"), QStringLiteral("egServer73")}));
    QCOMPARE(list.count(QStringLiteral("Optima")), 0);
}

QTEST_GUILESS_MAIN(TestServerList)
#include "tst_serverlist.moc"
