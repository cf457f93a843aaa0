/*
 * Tests UserStore and LoginPanel against SQL Server on freshly installed program tables. init
 * removes the TU accounts before each test, and account builds a full record with quotes and
 * Polish letters. Each test writes through UserStore, then reads the account back through the
 * users list query, direct SQL, or the login panel's combo and check. idOf and logIn are helpers
 * over the data module's temp query and the panel's widgets. olderPasswordColumnKeepsBlanks drops
 * the program tables and recreates the users table as the first installations made it, then runs
 * the schema installer over it.
 */
#include "app/userrights.h"
#include "app/ui/loginpanel.h"
#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/funkcje.h"
#include "db/schemainstaller.h"
#include "support/logincases.h"
#include "support/mssqldatabase.h"
#include "support/testguard.h"
#include "users/userstore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace Spisarka;

// User administration and the login page's statements against a real SQL Server (opt-in, see
// tests/support/mssqldatabase.h), on freshly installed program tables. Only accounts whose code
// starts with "TU" are created and removed here; the main administrator is left alone. Names and
// passwords with Polish letters need the database's Polish code page.
class TestMssqlUsers : public QObject
{
    Q_OBJECT

private:
    Test::MssqlDatabase mDb;

    // Removes every account whose code starts with TU, including the quoted codes TU'01 and TU'04.
    void removeTestAccounts() { mDb.exec(QStringLiteral("delete from cdn.KEVInwUsers where user_kod like 'TU%'")); }

    static UserStore::Account account(const QString &code)
    {
        UserStore::Account a;
        a.kod = code;
        a.nazwisko = QStringLiteral("Zażółć \"gęślą\" d'jaźń");
        // Its scrambled form holds a quote and Polish letters, but none of the five bytes that
        // Windows-1250 leaves undefined: FreeTDS converts through iconv, which cannot carry them.
        a.haslo = QStringLiteral("hasło12'45\"");
        a.dostep = 0;
        // Nine flags, in the order loginPage reads them back: the four AI rights, the four AP
        // rights and the collector right.
        a.rights = {true, false, true, false, false, true, false, true, true};
        return a;
    }

    int idOf(const QString &code)
    {
        SqlQuery &q = *mDb.dm().ADQtemp2;
        // The code is bound, so a quote in it needs no escaping; the method returns 0 when no
        // account has the code.
        q.setSql(QStringLiteral("select user_id from cdn.KEVInwUsers where user_kod = :kod"));
        q.bindValue(QStringLiteral(":kod"), code);
        q.open();
        return q.isEmpty() ? 0 : q.asInteger(QStringLiteral("user_id"));
    }

    // The codes currently offered in the login combo, in display order.
    static QStringList listed(const LoginPanel &panel)
    {
        QStringList out;
        for (int i = 0; i < panel.sComboBox1->count(); ++i)
            out.append(panel.sComboBox1->itemText(i));
        return out;
    }

    static LoginPanel::Check logIn(LoginPanel &panel, const QString &code, const QString &password, UserRights *rights)
    {
        // findText gives -1 for a code that is not listed, which leaves the combo with no current
        // item.
        panel.sComboBox1->setCurrentIndex(panel.sComboBox1->findText(code));
        panel.sEdit1->setText(password);
        return panel.check(rights);
    }

private Q_SLOTS:
    void initTestCase()
    {
        try {
            SPISARKA_MSSQL_OPEN(mDb, Test::MssqlDatabase::ProgramTables);
        }
        SPISARKA_TEST_CATCH
    }
    void init()
    {
        try {
            removeTestAccounts();
        }
        SPISARKA_TEST_CATCH
    }
    void cleanupTestCase()
    {
        try {
            mDb.close();
        }
        SPISARKA_TEST_CATCH
    }

    void insertListAndLogin()
    {
        try {
            UserStore store(*mDb.dm().ADQtmp);
            const UserStore::Account a = account(QStringLiteral("TU'01"));
            try {
                QVERIFY(!store.codeTaken(a.kod));
                store.insert(a);
                QVERIFY(store.codeTaken(a.kod));
                // Passing the account's own id excludes it, so an edited account does not clash
                // with its own code.
                QVERIFY(!store.codeTaken(a.kod, idOf(a.kod)));

                SqlQuery &list = *mDb.dm().usersADOQuery;
                UserStore::openList(list);
                QVERIFY(list.locate(QStringLiteral("Kod"), a.kod));
                // Access level 0 is shown as Archiwalny.
                QCOMPARE(list.asString(QStringLiteral("Dostęp")), QStringLiteral("Archiwalny"));
                // The list shows a mask; the stored form comes along for editing only.
                QCOMPARE(list.asString(QStringLiteral("Hasło")), UserStore::PasswordMask);
                // user_pass carries the scrambled form of the password, the same ScrambleText
                // result that is stored in the table.
                QCOMPARE(list.asString(QStringLiteral("user_pass")), ScrambleText(a.haslo, ScrambleDirection::Add));
                // fromListRow rebuilds the whole account, including the unscrambled password,
                // equal to what was inserted.
                QCOMPARE(UserStore::fromListRow(list), a);

                SqlQuery &q = *mDb.dm().ADQtemp2;
                // Code and scrambled password are both bound, so exactly one row must match.
                q.setSql(QStringLiteral("SELECT COUNT(*) as n FROM cdn.KEVInwUsers where user_kod = :kod and user_pass = :scrambled"));
                q.bindValue(QStringLiteral(":kod"), a.kod);
                q.bindValue(QStringLiteral(":scrambled"), ScrambleText(a.haslo, ScrambleDirection::Add));
                q.open();
                QCOMPARE(q.asInteger(QStringLiteral("n")), 1);
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        SPISARKA_TEST_CATCH
    }

    void updateAndRemove()
    {
        try {
            UserStore store(*mDb.dm().ADQtmp);
            try {
                store.insert(account(QStringLiteral("TU02")));
                const int id = idOf(QStringLiteral("TU02"));
                UserStore::Account changed = account(QStringLiteral("TU03"));
                // Access -1 and all rights cleared; the list then shows an empty Dostęp.
                changed.dostep = -1;
                changed.rights = {};
                store.update(id, changed);
                // The update keeps the id while it changes the code from TU02 to TU03.
                QCOMPARE(idOf(QStringLiteral("TU03")), id);

                SqlQuery &list = *mDb.dm().usersADOQuery;
                UserStore::openList(list);
                QVERIFY(list.locate(QStringLiteral("Kod"), QStringLiteral("TU03")));
                QCOMPARE(list.asString(QStringLiteral("Dostęp")), QString());
                QCOMPARE(UserStore::fromListRow(list), changed);

                store.remove(id);
                // After remove, no TU account is left.
                QCOMPARE(mDb.scalar(QStringLiteral("select count(*) from cdn.KEVInwUsers where user_kod like 'TU%'")).toInt(), 0);
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        SPISARKA_TEST_CATCH
    }

    // What the dialog lets through fits the columns the schema creates on the server.
    void longestValuesFit()
    {
        try {
            // Each field is filled to its maximum length, with Polish letters in the name and
            // password, and tooLong reports no field over its limit.
            UserStore::Account a = account(QStringLiteral("TU45678901").left(UserStore::CodeLength));
            a.nazwisko = QString(UserStore::NameLength, QChar(u'ż'));
            a.haslo = QString(UserStore::PasswordLength, QChar(u'ą'));
            QCOMPARE(UserStore::tooLong(a, nullptr), UserStore::Field::None);
            try {
                UserStore(*mDb.dm().ADQtmp).insert(a);
                SqlQuery &list = *mDb.dm().usersADOQuery;
                UserStore::openList(list);
                QVERIFY(list.locate(QStringLiteral("Kod"), a.kod));
                QCOMPARE(UserStore::fromListRow(list), a);
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        SPISARKA_TEST_CATCH
    }

    // The login page's statements: the code list in both orders, and the check with the chosen
    // code and the scrambled password bound, also when the scrambled form holds a quote.
    void passwords_data() { Test::LoginCases::passwords_data(); }
    void passwords() { Test::LoginCases::passwords(mDb); }

    void loginPage()
    {
        try {
            UserStore::Account a = account(QStringLiteral("TU'04"));
            a.haslo = QStringLiteral("tajnehas'"); // every ninth character is stored unscrambled
            a.dostep = 1;
            a.rights = {false, true, true, false, true, false, false, true, false};
            QVERIFY(ScrambleText(a.haslo, ScrambleDirection::Add).contains(QLatin1Char('\'')));
            QWidget page;
            LoginPanel panel(&page);
            try {
                UserStore(*mDb.dm().ADQtmp).insert(a);
                panel.appendUsers();
                // The combo holds ADMIN and the test account, because init removed any other TU
                // accounts.
                QCOMPARE(listed(panel).size(), 2);
                QVERIFY(listed(panel).contains(a.kod));
                // The selection is moved to the second entry before reloading by code; the reload
                // must list ADMIN before TU'04.
                panel.sComboBox1->setCurrentIndex(1);
                panel.reloadUsersByCode();
                QCOMPARE(listed(panel), QStringList({QStringLiteral("ADMIN"), a.kod}));

                UserRights rights;
                // An accepted login fills rights with the account's access level and flags, which
                // are compared one by one with a.rights.
                QCOMPARE(logIn(panel, a.kod, a.haslo, &rights), LoginPanel::Check::Accepted);
                QCOMPARE(rights.user_dostep, 1);
                const bool loaded[] = {rights.user_AIPodglad, rights.user_AIDodawanie, rights.user_AIEdycja,
                                       rights.user_AIUsuwanie, rights.user_APPodglad, rights.user_APDodawanie,
                                       rights.user_APEdycja, rights.user_APUsuwanie, rights.user_kolektor};
                for (int i = 0; i < int(a.rights.size()); ++i)
                    QCOMPARE(loaded[i], a.rights[i]);

                // The password without its trailing quote is refused.
                QCOMPARE(logIn(panel, a.kod, QStringLiteral("tajnehas"), &rights), LoginPanel::Check::Refused);
                // The main administrator logs in with an empty password and gets access level 2.
                QCOMPARE(logIn(panel, QStringLiteral("ADMIN"), QString(), &rights), LoginPanel::Check::Accepted);
                QCOMPARE(rights.user_dostep, 2);
                QVERIFY(rights.user_AIEdycja && rights.user_APUsuwanie && !rights.user_kolektor);
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        SPISARKA_TEST_CATCH
    }

    // The first installations made the user table right after "SET ANSI_PADDING OFF": on SQL
    // Server its password column drops the blank that ends the scrambled "podróż", which then
    // cannot be told from "podró". The installation makes the column keep what is written.
    void olderPasswordColumnKeepsBlanks()
    {
        try {
            try {
                // Replaces the program tables with a users table made as the first installations
                // made it.
                mDb.dropProgramTables();
                mDb.exec(QStringLiteral("SET ANSI_PADDING OFF"));
                mDb.exec(mDb.dm().dialect().createUsersTable(
                    {QStringLiteral("user_AIPodglad"), QStringLiteral("user_AIDodawanie"), QStringLiteral("user_AIEdycja"),
                     QStringLiteral("user_AIUsuwanie"), QStringLiteral("user_APPodglad"),
                     QStringLiteral("user_APDodawanie"), QStringLiteral("user_APEdycja"),
                     QStringLiteral("user_APUsuwanie"), QStringLiteral("user_kolektor")}));
                // The seeded ADMIN row gives the property check below a row to count.
                mDb.exec(QStringLiteral("insert into cdn.KEVInwUsers(user_kod, user_Nazwisko, user_pass, user_dostep,"
                                        " user_AIPodglad, user_AIDodawanie, user_AIEdycja, user_AIUsuwanie,"
                                        " user_APPodglad, user_APDodawanie, user_APEdycja, user_APUsuwanie, user_kolektor)"
                                        " values ('ADMIN', 'Administrator', '', 2, 1, 1, 1, 1, 1, 1, 1, 1, 0)"));
                mDb.exec(QStringLiteral("SET ANSI_PADDING ON"));
                // InstallSchema over the old table returns an empty list of messages.
                QCOMPARE(SchemaInstaller(mDb.dm()).InstallSchema(), QStringList());
                // The predicate does not depend on the row, so the count covers every user row
                // while the column still trims; 0 means UsesAnsiTrim is off.
                QCOMPARE(mDb.scalar(QStringLiteral("select count(*) from cdn.KEVInwUsers"
                                                   " where COLUMNPROPERTY(OBJECT_ID('cdn.KEVInwUsers'), 'user_pass',"
                                                   " 'UsesAnsiTrim') = 1")).toInt(),
                         0);
                UserStore::Account a = account(QStringLiteral("TU05"));
                a.haslo = QStringLiteral("podróż");
                UserStore(*mDb.dm().ADQtmp).insert(a);
                QWidget page;
                LoginPanel panel(&page);
                panel.appendUsers();
                UserRights rights;
                // With the trailing blank kept, the shortened password no longer matches the
                // stored form.
                QCOMPARE(logIn(panel, a.kod, QStringLiteral("podró"), &rights), LoginPanel::Check::Refused);
                QCOMPARE(logIn(panel, a.kod, a.haslo, &rights), LoginPanel::Check::Accepted);
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        SPISARKA_TEST_CATCH
    }
};

QTEST_MAIN(TestMssqlUsers)
#include "tst_users.moc"
