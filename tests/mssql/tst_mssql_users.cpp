/*
 * Exercises UserStore's account statements against a live SQL Server reached through the
 * connection string in SPISARKA_TEST_MSSQL; the whole suite is skipped when that variable is
 * unset. initTestCase connects the data module and installs the schema. Before each test, init
 * deletes every account coded 'TU%', and cleanupTestCase does so once more, so each test starts
 * with no test accounts. The tests insert, list, update, remove and size-check accounts built by
 * account(). They read the results back through the data module's users list query and through
 * direct queries made by scalar() and idOf().
 */
#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/funkcje.h"
#include "db/schemainstaller.h"
#include "users/userstore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using namespace Spisarka;

// The statements of user administration against a real SQL Server, opt-in: SPISARKA_TEST_MSSQL
// holds an ODBC connection string to a scratch database. Only accounts whose code starts with
// "TU" are created and removed here; the main administrator is left alone.
class TestMssqlUsers : public QObject
{
    Q_OBJECT

private:
    // Created only in initTestCase after the environment check, so it stays null when the suite is
    // skipped; cleanupTestCase tests it before touching the database.
    std::unique_ptr<Tdm> mDm;

    // Returns the first column of the first row, or an invalid QVariant when no row comes back.
    // The :kod placeholder is bound only when code is not null. A failed exec is raised as
    // DbError, which the tests' catch blocks turn into QFAIL.
    QVariant scalar(const QString &sql, const QString &code = QString())
    {
        QSqlQuery q(mDm->ADConnection1.database());
        q.prepare(sql);
        if (!code.isNull())
            q.bindValue(QStringLiteral(":kod"), code);
        if (!q.exec())
            throw DbError(q.lastError().text());
        return q.next() ? q.value(0) : QVariant();
    }

    void removeTestAccounts()
    {
        QSqlQuery q(mDm->ADConnection1.database());
        // QVERIFY returns from this helper on failure, so a failed delete marks the current test
        // failed instead of throwing.
        QVERIFY(q.exec(QStringLiteral("delete from cdn.KEVInwUsers where user_kod like 'TU%'")));
    }

    static UserStore::Account account(const QString &code)
    {
        UserStore::Account a;
        a.kod = code;
        // Quotes, apostrophes and Polish letters in the name and password must come back unchanged
        // in the round-trip comparisons below.
        a.nazwisko = QStringLiteral("Zażółć \"gęślą\" d'jaźń");
        a.haslo = QStringLiteral("hasło'12345\"");
        a.dostep = 0;
        // Nine flags in a mixed pattern, so a flag read from the wrong column shows up when
        // fromListRow is compared with the account.
        a.rights = {true, false, true, false, false, true, false, true, true};
        return a;
    }

    int idOf(const QString &code)
    {
        // Yields 0 when the code is not found, since an invalid QVariant converts to 0.
        return scalar(QStringLiteral("select user_id from cdn.KEVInwUsers where user_kod = :kod"), code).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString connection = qEnvironmentVariable("SPISARKA_TEST_MSSQL");
        if (connection.isEmpty())
            QSKIP("SPISARKA_TEST_MSSQL is not set: SQL Server tests skipped");
        mDm = std::make_unique<Tdm>();
        try {
            mDm->connectWith({QStringLiteral("ConnectionString=") + connection, QStringLiteral("DriverID=MSSQL")});
            SchemaInstaller(*mDm).InstallSchema();
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void init() { removeTestAccounts(); }
    void cleanupTestCase()
    {
        if (mDm)
            removeTestAccounts();
    }

    void insertListAndLogin()
    {
        UserStore store(*mDm->ADQtmp);
        // The apostrophe puts a quote inside the code used by codeTaken, the insert and the list
        // lookup.
        const UserStore::Account a = account(QStringLiteral("TU'01"));
        try {
            QVERIFY(!store.codeTaken(a.kod));
            store.insert(a);
            QVERIFY(store.codeTaken(a.kod));
            // Passing the row's own id excludes that row, so the code no longer counts as taken.
            QVERIFY(!store.codeTaken(a.kod, idOf(a.kod)));

            SqlQuery &list = *mDm->usersADOQuery;
            UserStore::openList(list);
            QVERIFY(list.locate(QStringLiteral("Kod"), a.kod));
            // Access level 0 is listed as "Archiwalny".
            QCOMPARE(list.asString(QStringLiteral("Dostęp")), QStringLiteral("Archiwalny"));
            // The list shows the password in its scrambled form, not as typed.
            QCOMPARE(list.asString(QStringLiteral("Hasło")), ScrambleText(a.haslo, ScrambleDirection::Add));
            QCOMPARE(UserStore::fromListRow(list), a);

            // A direct query also checks that the stored column itself holds the scrambled
            // password, apart from how the list reads it.
            const QVariant matches = [&] {
                QSqlQuery q(mDm->ADConnection1.database());
                q.prepare(QStringLiteral(
                    "SELECT COUNT(*) FROM cdn.KEVInwUsers where user_kod = :kod and user_pass = :scrambled"));
                q.bindValue(QStringLiteral(":kod"), a.kod);
                q.bindValue(QStringLiteral(":scrambled"), ScrambleText(a.haslo, ScrambleDirection::Add));
                return q.exec() && q.next() ? q.value(0) : QVariant();
            }();
            QCOMPARE(matches.toInt(), 1);
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void updateAndRemove()
    {
        UserStore store(*mDm->ADQtmp);
        try {
            store.insert(account(QStringLiteral("TU02")));
            const int id = idOf(QStringLiteral("TU02"));
            UserStore::Account changed = account(QStringLiteral("TU03"));
            // Access -1 and cleared rights test the other end: the list shows no access label at
            // all.
            changed.dostep = -1;
            changed.rights = {};
            store.update(id, changed);
            // The update keeps the row's id while its code changes from TU02 to TU03.
            QCOMPARE(idOf(QStringLiteral("TU03")), id);

            SqlQuery &list = *mDm->usersADOQuery;
            UserStore::openList(list);
            QVERIFY(list.locate(QStringLiteral("Kod"), QStringLiteral("TU03")));
            QCOMPARE(list.asString(QStringLiteral("Dostęp")), QString());
            QCOMPARE(UserStore::fromListRow(list), changed);

            store.remove(id);
            // Counted over every TU code, so neither TU02 nor TU03 may be left after remove.
            QCOMPARE(scalar(QStringLiteral("select count(*) from cdn.KEVInwUsers where user_kod like 'TU%'")).toInt(), 0);
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    // What the dialog lets through fits the columns the schema creates on the server.
    void longestValuesFit()
    {
        // left() cuts the ten-character code to UserStore::CodeLength, so the test follows that
        // constant.
        UserStore::Account a = account(QStringLiteral("TU45678901").left(UserStore::CodeLength));
        a.nazwisko = QString(UserStore::NameLength, QChar(u'ż'));
        a.haslo = QString(UserStore::PasswordLength, QChar(u'ą'));
        // Values exactly at the limits must pass the length check before the insert shows that the
        // server columns hold them.
        QCOMPARE(UserStore::tooLong(a, nullptr), UserStore::Field::None);
        try {
            UserStore(*mDm->ADQtmp).insert(a);
            SqlQuery &list = *mDm->usersADOQuery;
            UserStore::openList(list);
            QVERIFY(list.locate(QStringLiteral("Kod"), a.kod));
            QCOMPARE(UserStore::fromListRow(list), a);
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }
};

QTEST_MAIN(TestMssqlUsers)
#include "tst_mssql_users.moc"
