#pragma once
#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/schemainstaller.h"
#include "support/upgradecases.h"

#include <QtTest>

namespace Spisarka::Test {

// The creation of cdn.KEVInwUsers, shared by the embedded-engine and the SQL Server suites: all
// or nothing, and a table left half made by an older version is finished at the next start. The
// checks run on a fixture of either engine holding none of the program's tables yet.
namespace UsersTableCases {

inline const QStringList RightColumns = {
    QStringLiteral("user_AIPodglad"), QStringLiteral("user_AIDodawanie"), QStringLiteral("user_AIEdycja"),
    QStringLiteral("user_AIUsuwanie"), QStringLiteral("user_APPodglad"), QStringLiteral("user_APDodawanie"),
    QStringLiteral("user_APEdycja"), QStringLiteral("user_APUsuwanie"), QStringLiteral("user_kolektor")};

// On a fresh database the table is made whole, its rights included, in one statement, and the
// first user follows: no ALTER TABLE stands between a new database and the first start.
template <class Fixture> void freshTableInOneStatement(Fixture &db)
{
    SchemaInstaller installer(db.dm());
    QStringList statements;
    installer.setBeforeStatement([&statements](const QString &statement) { statements.append(statement); });
    QCOMPARE(installer.InstallSchema(), QStringList());
    QCOMPARE(statements.size(), 2);
    QVERIFY2(statements.at(0).startsWith(QStringLiteral("CREATE TABLE"), Qt::CaseInsensitive),
             qPrintable(statements.at(0)));
    for (const QString &column : RightColumns)
        QVERIFY2(statements.at(0).contains(column), qPrintable(column));
    QVERIFY2(statements.at(1).startsWith(QStringLiteral("Insert into cdn.KEVInwUsers")), qPrintable(statements.at(1)));
    QCOMPARE(db.texts(QStringLiteral("select user_kod, user_pass, user_dostep, user_AIPodglad, user_APUsuwanie,"
                                     " user_kolektor from cdn.KEVInwUsers")),
             QStringList({QStringLiteral("ADMIN||2|1|1|0")}));
    // A user added later without rights has none.
    db.exec(QStringLiteral("insert into cdn.KEVInwUsers(user_kod) values ('JAN')"));
    QCOMPARE(db.texts(QStringLiteral("select %1 from cdn.KEVInwUsers where user_kod = 'JAN'")
                          .arg(RightColumns.join(QStringLiteral(" + ")))),
             QStringList{QStringLiteral("0")});
}

// The statement of the creation that fails: the table, the first user.
inline void failurePartWay_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("table") << QStringLiteral("CREATE TABLE");
    QTest::newRow("first user") << QStringLiteral("values('ADMIN'");
}

// A failure at any step leaves no table: the start stops with it, led by the installation's
// Polish sentence, and the next start, the failure gone, creates everything.
template <class Fixture> void failurePartWay(Fixture &db, const std::function<bool()> &usersTableExists)
{
    QFETCH(QString, failing);
    SchemaInstaller installer(db.dm());
    installer.setBeforeStatement([&](const QString &statement) {
        if (statement.contains(failing))
            throw DbError(QStringLiteral("awaria: ") + failing);
    });
    try {
        installer.InstallSchema();
        QFAIL("the installation went through");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("Nie można utworzyć tabel programu: awaria: ") + failing);
    }
    QVERIFY(!usersTableExists());

    SchemaInstaller(db.dm()).InstallSchema();
    QCOMPARE(db.texts(QStringLiteral("select user_kod, user_pass, user_dostep, user_AIPodglad, user_APUsuwanie,"
                                     " user_kolektor from cdn.KEVInwUsers")),
             QStringList({QStringLiteral("ADMIN||2|1|1|0")}));
}

// Columns: how many rights columns the half-made table has, and its accounts.
inline void halfMadeTable_data()
{
    QTest::addColumn<int>("rightColumns");
    QTest::addColumn<bool>("withAccount");
    QTest::addColumn<QStringList>("codesAfter");
    QTest::newRow("no rights, no account") << 0 << false << QStringList{QStringLiteral("ADMIN")};
    QTest::newRow("some rights, no account") << 4 << false << QStringList{QStringLiteral("ADMIN")};
    QTest::newRow("all rights, no account") << 9 << false << QStringList{QStringLiteral("ADMIN")};
    // An account (even one no longer called ADMIN) keeps the table as its users made it.
    QTest::newRow("no rights, one account") << 0 << true << QStringList{QStringLiteral("SZEF")};
}

template <class Fixture>
void halfMadeTable(Fixture &db)
{
    QFETCH(int, rightColumns);
    QFETCH(bool, withAccount);
    QFETCH(QStringList, codesAfter);
    const Tdm &dm = db.dm();
    db.exec(QStringLiteral("create table cdn.KEVInwUsers (%1, user_kod varchar(10) null,"
                           " user_Nazwisko varchar(50) null, user_pass varchar(50) null, user_dostep int null)")
                .arg(UpgradeCases::identity(dm, "user_id", false)));
    for (int i = 0; i < rightColumns; ++i)
        db.exec(dm.dialect().addRightColumn(RightColumns.at(i)));
    if (withAccount)
        db.exec(QStringLiteral("insert into cdn.KEVInwUsers(user_kod, user_pass, user_dostep) values ('SZEF', 'x', 2)"));

    SchemaInstaller(db.dm()).InstallSchema();
    QCOMPARE(db.texts(QStringLiteral("select user_kod from cdn.KEVInwUsers")), codesAfter);
    // Every rights column is there, 0 for the accounts that were there, all rights for ADMIN.
    QCOMPARE(db.texts(QStringLiteral("select %1 from cdn.KEVInwUsers").arg(RightColumns.join(QStringLiteral(" + ")))),
             QStringList{withAccount ? QStringLiteral("0") : QStringLiteral("8")});
    // The next start changes nothing.
    SchemaInstaller(db.dm()).InstallSchema();
    QCOMPARE(db.texts(QStringLiteral("select user_kod from cdn.KEVInwUsers")), codesAfter);
}

} // namespace UsersTableCases

} // namespace Spisarka::Test
