#pragma once
#include "db/datamodule.h"
#include "support/enginesql.h"

#include <QtTest>

namespace Spisarka::Test {

// The upgrade of a database made by an older version of the program, shared by the
// embedded-engine and the SQL Server suites: the same older tables and rows, and the same values
// after the installation. The checks run on a fixture of either engine (Test::TestDatabase,
// Test::MssqlDatabase) holding none of the program's tables yet.
namespace UpgradeCases {

// The columns of cdn.KEVInwArkusze that later versions added, in order.
inline const QStringList LaterSheetColumns = {
    QStringLiteral("ian_RodzajInwentaryzacji"), QStringLiteral("ian_SposobPrzeprowadzenia"),
    QStringLiteral("ian_OsobaOdpowiedzialna"), QStringLiteral("ian_MiejsceUzytkowania")};

// Columns: how many of LaterSheetColumns the older cdn.KEVInwArkusze has, and whether its
// cdn.KEVInwArkuszePom has aip_Opis.
inline void addData()
{
    QTest::addColumn<int>("sheetExtra");
    QTest::addColumn<bool>("withOpis");
    QTest::newRow("first version") << 0 << false;
    QTest::newRow("after the first step") << 2 << false;
    QTest::newRow("count sheets only") << 4 << false;
    QTest::newRow("sheets only") << 2 << true;
}

// An identity column as the older tables had it; only a rowid alias counts by itself on SQLite.
inline QString identity(const Tdm &dm, const char *name, bool primaryKey = true)
{
    if (dm.dialect().engine() == SqlDialect::Engine::MSSQL)
        return QStringLiteral("%1 int identity(1,1) not null%2")
            .arg(QLatin1String(name), primaryKey ? QStringLiteral(" primary key") : QString());
    return QStringLiteral("%1 INTEGER PRIMARY KEY AUTOINCREMENT").arg(QLatin1String(name));
}

// The older sheet, count sheet and user tables, one row in each; every later column that is
// there holds "old <column>".
template <class Fixture>
void createOlderTables(Fixture &db, int sheetExtra, bool withOpis)
{
    const Tdm &dm = db.dm();
    QString sheetDdl = QStringLiteral("create table cdn.KEVInwArkusze (%1, ian_Typ int not null, ian_Rok int not null,"
                                      " ian_numerNr int not null, ian_NumerPelny varchar(50) not null,"
                                      " ian_Status smallint not null, ian_DataWyst datetime not null")
                           .arg(identity(dm, "ian_ianId"));
    const QStringList extra = LaterSheetColumns.mid(0, sheetExtra);
    for (const QString &c : extra)
        sheetDdl += QStringLiteral(", %1 varchar(100) not null default ''").arg(c);
    db.exec(sheetDdl + QLatin1Char(')'));
    db.exec(QStringLiteral("create table cdn.KEVInwArkuszePom (%1, aip_ianId int null, aip_userId int null,"
                           " aip_numer int null%2)")
                .arg(identity(dm, "aip_aipid"),
                     withOpis ? QStringLiteral(", aip_Opis varchar(1000) not null default ''") : QString()));
    db.exec(QStringLiteral("create table cdn.KEVInwUsers (%1, user_kod varchar(10) null,"
                           " user_Nazwisko varchar(50) null, user_pass varchar(50) null, user_dostep int null)")
                .arg(identity(dm, "user_id", false)));
    QStringList rows = {QStringLiteral("insert into cdn.KEVInwUsers(user_kod, user_dostep) values ('JAN', 2)"),
                        QStringLiteral("insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny,"
                                       " ian_Status, ian_DataWyst) values (1, 2023, 1, 'AI/1/2023', 0, '2023-12-31')")};
    for (const QString &c : extra)
        rows.append(QStringLiteral("update cdn.KEVInwArkusze set %1 = 'old %1'").arg(c));
    rows.append(QStringLiteral("insert into cdn.KEVInwArkuszePom(aip_ianId, aip_userId, aip_numer) values (1, 1, 1)"));
    if (withOpis)
        rows.append(QStringLiteral("update cdn.KEVInwArkuszePom set aip_Opis = 'old aip_Opis'"));
    EngineSql::execAll(db, rows);
}

// After the installation: the old values kept, the added columns empty, the user table left alone.
template <class Fixture>
void checkValues(Fixture &db, int sheetExtra, bool withOpis)
{
    for (int i = 0; i < LaterSheetColumns.size(); ++i) {
        const QString &c = LaterSheetColumns.at(i);
        QCOMPARE(db.texts(QStringLiteral("select %1 from cdn.KEVInwArkusze").arg(c)),
                 QStringList({i < sheetExtra ? QStringLiteral("old ") + c : QString()}));
    }
    QCOMPARE(db.texts(QStringLiteral("select aip_Opis from cdn.KEVInwArkuszePom")),
             QStringList({withOpis ? QStringLiteral("old aip_Opis") : QString()}));
    QCOMPARE(db.texts(QStringLiteral("select user_kod from cdn.KEVInwUsers")), QStringList({QStringLiteral("JAN")}));
}

} // namespace UpgradeCases

} // namespace Spisarka::Test
