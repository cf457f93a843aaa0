/*
 * Tests SchemaInstaller against a SQL Server opened with no program tables. It covers a fresh
 * install, an unchanged second run, upgrades from older table layouts, failures that are reported
 * and let the start go on, failures that stop it, and the count trigger. Most tests drop the
 * program tables and build their own starting state. cleanup removes the blocking table and
 * synonym that the failure cases create, and trigger installs once for all its data rows. Layouts
 * and catalog snapshots are compared as '|'-joined text rows, and the T-SQL test server's
 * differences are marked as expected failures.
 */
#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/schemainstaller.h"
#include "support/counttriggercases.h"
#include "support/mssqldatabase.h"
#include "support/testguard.h"
#include "support/upgradecases.h"
#include "support/userstablecases.h"

#include <QtTest>

using namespace Spisarka;

namespace {

// The tables whose columns catalog() compares, in a fixed order so that two snapshots line up row
// by row.
const char *const programTables[] = {"KEVInwArkuszeZmiany", "KEVInwArkuszePomPliki", "KEVInwArkuszePomElem", "KEVInwArkuszePom", "KEVInwArkuszeElem", "KEVInwArkusze",
                                     "KEVInwUsers"};

// The count trigger's name; triggerFailureLetsTheStartGoOn also gives it to a table so the trigger
// cannot be created.
const QString triggerName = QStringLiteral("KEVInwArkuszePomElem_InsertUpdate_Trigger");

// What the T-SQL test server says when it cannot add a tinyint column with a default, and when it
// then cannot commit the transaction that error ended.
const QStringList tinyintDefaultFailure = {QStringLiteral("tuple already updated by self"),
                                           QStringLiteral("COMMIT can only be used in transaction blocks")};

// Reason given with the expected-failure catch in upgrade when the test server refuses the tinyint
// columns.
#define TinyintDefaultText "ALTER TABLE ... ADD of a tinyint column with a default fails (tuple already updated by self)"
// Reason for the column comparisons whose default column the test server spells differently.
#define ColumnDefaultText "INFORMATION_SCHEMA.COLUMNS shows a column default as ''::\"varchar\" or 0::smallint, not ('') or ((0))"

} // namespace

// The schema installation against a real SQL Server (opt-in, see tests/support/mssqldatabase.h):
// fresh install, repeated start, upgrades, the handled and the stopping failures, and the trigger.
// The program's tables are dropped and created again by every test.
class TestMssqlSchema : public QObject
{
    Q_OBJECT

private:
    // Column definitions of a program table: name, type with length, nullability, default.
    QStringList columnsOf(const QString &table) const
    {
        // Each row joins name, type, maximum length, nullability, default and identity flag with
        // '|'. NULL shows as <null>, as in freshInstall's patterns, for example
        // "user_kod|varchar|10|YES|<null>|0".
        return mDb.texts(QStringLiteral("select COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, IS_NULLABLE, COLUMN_DEFAULT,"
                                        " COLUMNPROPERTY(OBJECT_ID(TABLE_SCHEMA + '.' + TABLE_NAME), COLUMN_NAME, 'IsIdentity')"
                                        " from INFORMATION_SCHEMA.COLUMNS where TABLE_SCHEMA = 'cdn' and TABLE_NAME = '%1'"
                                        " order by ORDINAL_POSITION")
                             .arg(table));
    }

    // Everything the installation could change: columns, constraints, the trigger, and when the
    // tables were last altered.
    QStringList catalog() const
    {
        QStringList out;
        for (const char *table : programTables)
            out += columnsOf(QLatin1String(table));
        // Adds every cdn object named KEVInw% or belonging to such a table, with its type and
        // modify_date. An ALTER that leaves the columns as they were still changes the snapshot
        // through the date.
        out += mDb.texts(QStringLiteral(
            "select o.name, o.type, o.modify_date from sys.objects o where o.schema_id = SCHEMA_ID('cdn')"
            " and (o.name like 'KEVInw%' or o.parent_object_id in (select object_id from sys.tables"
            " where schema_id = SCHEMA_ID('cdn') and name like 'KEVInw%')) order by o.type, o.name"));
        return out;
    }

    int count(const QString &sql) const { return mDb.scalar(sql).toInt(); }
    int triggers() const
    {
        // Counts by name alone, wherever the trigger hangs.
        return count(QStringLiteral("select count(*) from sys.triggers where name = '%1'").arg(triggerName));
    }

    // An empty list means the install reported no handled failure.
    void installFresh() { QCOMPARE(mDb.installProgramTables(), QStringList()); }

    // The text a failed installation stops the start with; empty when it went through.
    static QString failureOf(SchemaInstaller &installer)
    {
        // A DbError is a failure that stops the start. Handled failures are not returned here;
        // callers read them from handledFailures().
        try {
            installer.InstallSchema();
        } catch (const DbError &e) {
            return e.message();
        }
        return QString();
    }

    // The T-SQL test server refuses ALTER TABLE ... ADD of a tinyint column with a default
    // ("tuple already updated by self"), which SQL Server runs; the rights columns are added so.
    void expectFailOnBabelfishRightsColumns()
    {
        // Decided from @@VERSION at run time. With Abort, the first failing check ends the test on
        // that server instead of running on.
        if (mDb.scalar(QStringLiteral("select case when @@VERSION like '%Babelfish%' then 1 else 0 end")).toInt() == 1)
            QEXPECT_FAIL("", "Babelfish: ALTER TABLE ADD tinyint DEFAULT fails (tuple already updated by self)", Abort);
    }

private Q_SLOTS:
    void initTestCase()
    {
        try {
            // Empty flags install nothing here; each test sets up its own tables.
            SPISARKA_MSSQL_OPEN(mDb, {});
        }
        SPISARKA_TEST_CATCH
    }

    // The objects the failure cases put in the installation's way.
    void cleanup()
    {
        try {
            try {
                // Drops the table that blocks the trigger, which would otherwise also block it in
                // every later test.
                mDb.exec(QStringLiteral("IF OBJECT_ID('cdn.%1', 'U') IS NOT NULL DROP TABLE cdn.%1").arg(triggerName));
                // The T-SQL test server has no synonyms and refuses the statement even when the
                // condition is false; userTableFailureStopsTheStart cannot make one there.
                if (!mDb.isTestServer())
                    mDb.exec(QStringLiteral("IF OBJECT_ID('cdn.KEVInwUsers', 'SN') IS NOT NULL DROP SYNONYM cdn.KEVInwUsers"));
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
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

    void freshInstall()
    {
        try {
            installFresh();

            // text is a not-null varchar with an empty default; key is an int identity column;
            // number is a type without length and without default.
            const QString text = QStringLiteral("varchar|%1|NO|('')|0");
            const QString key = QStringLiteral("%1|int|<null>|NO|<null>|1");
            const QString number = QStringLiteral("%1|%2|<null>|%3|<null>|0");
            QStringList sheet = {key.arg("ian_ianId"),
                                 number.arg("ian_Typ", "int", "NO"),
                                 number.arg("ian_Rok", "int", "NO"),
                                 number.arg("ian_numerNr", "int", "NO"),
                                 QStringLiteral("ian_NumerPelny|varchar|50|NO|<null>|0"),
                                 number.arg("ian_Status", "smallint", "NO"),
                                 number.arg("ian_DataWyst", "datetime", "NO")};
            // Columns added by later upgrades come last, each a varchar(100) with an empty
            // default.
            for (const QString &c : Test::UpgradeCases::LaterSheetColumns)
                sheet.append(c + QLatin1Char('|') + text.arg(100));
            // Continue lets the remaining comparisons run after the expected mismatch on the test
            // server.
            SPISARKA_EXPECT_FAIL_ON_TEST_SERVER(mDb, ColumnDefaultText, Continue);
            QCOMPARE(columnsOf(QStringLiteral("KEVInwArkusze")), sheet);
            QStringList elem = {key.arg("aie_aieId")};
            for (const char *c : {"aie_ainId", "aie_Lp", "aie_itemId", "aie_IloscWgSpisu", "aie_IloscBiezaca", "aie_Roznica"})
                elem.append(number.arg(QLatin1String(c), "int", "NO"));
            QCOMPARE(columnsOf(QStringLiteral("KEVInwArkuszeElem")), elem);
            QStringList pom = {key.arg("aip_aipid")};
            for (const char *c : {"aip_ianId", "aip_userId", "aip_numer"})
                pom.append(number.arg(QLatin1String(c), "int", "YES"));
            pom.append(QStringLiteral("aip_Opis|") + text.arg(1000));
            SPISARKA_EXPECT_FAIL_ON_TEST_SERVER(mDb, ColumnDefaultText, Continue);
            QCOMPARE(columnsOf(QStringLiteral("KEVInwArkuszePom")), pom);
            QStringList pomElem = {key.arg("aipe_aipeId")};
            for (const char *c : {"aipe_aipId", "aipe_Lp", "aipe_Ilosc", "aipe_itemId"})
                pomElem.append(number.arg(QLatin1String(c), "int", "YES"));
            QCOMPARE(columnsOf(QStringLiteral("KEVInwArkuszePomElem")), pomElem);
            QStringList users = {key.arg("user_id"), QStringLiteral("user_kod|varchar|10|YES|<null>|0"),
                                 QStringLiteral("user_Nazwisko|varchar|50|YES|<null>|0"),
                                 QStringLiteral("user_pass|varchar|50|YES|<null>|0"), number.arg("user_dostep", "int", "YES")};
            // The nine rights columns are not-null tinyint with default 0.
            for (const char *c : {"user_AIPodglad", "user_AIDodawanie", "user_AIEdycja", "user_AIUsuwanie", "user_APPodglad",
                                  "user_APDodawanie", "user_APEdycja", "user_APUsuwanie", "user_kolektor"})
                users.append(QLatin1String(c) + QStringLiteral("|tinyint|<null>|NO|((0))|0"));
            SPISARKA_EXPECT_FAIL_ON_TEST_SERVER(mDb, ColumnDefaultText, Continue);
            QCOMPARE(columnsOf(QStringLiteral("KEVInwUsers")), users);
            QStringList changes = {key.arg("aiez_aiezId")};
            for (const char *c : {"aiez_ianId", "aiez_aieId", "aiez_IloscPrzed", "aiez_IloscPo"})
                changes.append(number.arg(QLatin1String(c), "int", "NO"));
            changes << QStringLiteral("aiez_UserKod|varchar|10|NO|<null>|0") << number.arg("aiez_Data", "datetime", "NO");
            QCOMPARE(columnsOf(QStringLiteral("KEVInwArkuszeZmiany")), changes);

            SPISARKA_EXPECT_FAIL_ON_TEST_SERVER(
                mDb, "sys views give object names in lower case, and a primary key is no clustered index there", Continue);
            QCOMPARE(mDb.texts(QStringLiteral("select OBJECT_NAME(kc.parent_object_id), kc.name, i.type_desc from sys.key_constraints kc"
                                              " join sys.indexes i on i.object_id = kc.parent_object_id and i.index_id = kc.unique_index_id"
                                              " where kc.schema_id = SCHEMA_ID('cdn') and kc.name like 'PK_KEVInw%' order by kc.name")),
                     QStringList({"KEVInwArkusze|PK_KEVInwArkusze|CLUSTERED",
                                  "KEVInwArkuszeElem|PK_KEVInwArkuszeElem|CLUSTERED",
                                  "KEVInwArkuszePom|PK_KEVInwArkuszePom|CLUSTERED",
                                  "KEVInwArkuszePomElem|PK_KEVInwArkuszePomElem|CLUSTERED",
                                  "KEVInwArkuszePomPliki|PK_KEVInwArkuszePomPliki|CLUSTERED",
                                  "KEVInwArkuszeZmiany|PK_KEVInwArkuszeZmiany|CLUSTERED"}));
            // KEVInwUsers has no primary key or unique constraint, unlike the sheet tables.
            QCOMPARE(count(QStringLiteral("select count(*) from sys.key_constraints where parent_object_id = OBJECT_ID('cdn.KEVInwUsers')")), 0);
            SPISARKA_EXPECT_FAIL_ON_TEST_SERVER(mDb, "sys views give object names in lower case", Continue);
            // Every foreign key cascades on delete and update and is enabled and trusted.
            QCOMPARE(mDb.texts(QStringLiteral("select name, delete_referential_action_desc, update_referential_action_desc,"
                                              " is_disabled, is_not_trusted from sys.foreign_keys where schema_id = SCHEMA_ID('cdn')"
                                              " and name like 'FK_KEVInw%' order by name")),
                     QStringList({"FK_KEVInwArkuszeElem_KEVInwArkusze|CASCADE|CASCADE|0|0",
                                  "FK_KEVInwArkuszePom_KEVInwArkusze|CASCADE|CASCADE|0|0",
                                  "FK_KEVInwArkuszePomElem_KEVInwArkuszePom|CASCADE|CASCADE|0|0",
                                  "FK_KEVInwArkuszeZmiany_KEVInwArkusze|CASCADE|CASCADE|0|0"}));
            SPISARKA_EXPECT_FAIL_ON_TEST_SERVER(mDb, "sys views give object names in lower case", Continue);
            // A single trigger fires on insert, update and delete, one row per event.
            QCOMPARE(mDb.texts(QStringLiteral("select OBJECT_SCHEMA_NAME(t.object_id), t.name, te.type_desc, t.is_instead_of_trigger"
                                              " from sys.triggers t join sys.trigger_events te on te.object_id = t.object_id"
                                              " where t.parent_id = OBJECT_ID('cdn.KEVInwArkuszePomElem') order by te.type_desc")),
                     QStringList({"cdn|KEVInwArkuszePomElem_InsertUpdate_Trigger|DELETE|0",
                                  "cdn|KEVInwArkuszePomElem_InsertUpdate_Trigger|INSERT|0",
                                  "cdn|KEVInwArkuszePomElem_InsertUpdate_Trigger|UPDATE|0"}));
            // A fresh install seeds exactly one user, ADMIN, with access 2, all eight sheet rights
            // and no collector right.
            QCOMPARE(mDb.texts(QStringLiteral("select user_kod, user_Nazwisko, user_pass, user_dostep, user_AIPodglad, user_AIDodawanie,"
                                              " user_AIEdycja, user_AIUsuwanie, user_APPodglad, user_APDodawanie, user_APEdycja,"
                                              " user_APUsuwanie, user_kolektor from cdn.KEVInwUsers")),
                     QStringList({"ADMIN|Administrator||2|1|1|1|1|1|1|1|1|0"}));
        }
        SPISARKA_TEST_CATCH
    }

    void secondRunChangesNothing()
    {
        try {
            installFresh();
            const QStringList before = catalog();
            // The second run must report nothing, leave every column, object and modify_date as
            // the first left them, and add no second ADMIN.
            QCOMPARE(SchemaInstaller(mDb.dm()).InstallSchema(), QStringList());
            QCOMPARE(catalog(), before);
            QCOMPARE(count(QStringLiteral("select count(*) from cdn.KEVInwUsers")), 1);
        }
        SPISARKA_TEST_CATCH
    }

    void upgrade_data() { Test::UpgradeCases::addData(); }

    void upgrade()
    {
        try {
            QFETCH(int, sheetExtra);
            QFETCH(bool, withOpis);
            // Starts from the older layouts UpgradeCases builds, shaped by the row's sheetExtra
            // and withOpis.
            mDb.dropProgramTables();
            Test::UpgradeCases::createOlderTables(mDb, sheetExtra, withOpis);

            SchemaInstaller installer(mDb.dm());
            QCOMPARE(installer.InstallSchema(), QStringList());
            Test::UpgradeCases::checkValues(mDb, sheetExtra, withOpis);
            // Upgrading existing tables leaves the count trigger uncreated.
            QCOMPARE(triggers(), 0);

            const QStringList upgraded = catalog();
            // A second run over the upgraded tables must report and change nothing.
            QCOMPARE(installer.InstallSchema(), QStringList());
            QCOMPARE(catalog(), upgraded);
        }
        // On the test server, a failure carrying the tinyint-default messages counts as expected.
        SPISARKA_TEST_CATCH_EXPECTED_ON_TEST_SERVER(mDb, tinyintDefaultFailure, TinyintDefaultText)
    }

    void triggerFailureLetsTheStartGoOn()
    {
        try {
            mDb.dropProgramTables();
            // An object of the trigger's name already exists, so the trigger cannot be created.
            mDb.exec(QStringLiteral("create table cdn.%1 (x int)").arg(triggerName));

            SPISARKA_EXPECT_FAIL_ON_TEST_SERVER(mDb, "a trigger may share a table's name, so nothing blocks it", Continue);
            // The trigger failure is handled: InstallSchema returns its text and goes on instead
            // of throwing.
            QCOMPARE(SchemaInstaller(mDb.dm()).InstallSchema(), QStringList({"Blad tworzenia triggera"}));
            SPISARKA_EXPECT_FAIL_ON_TEST_SERVER(mDb, "a trigger may share a table's name, so nothing blocks it", Continue);
            QCOMPARE(count(QStringLiteral("select count(*) from sys.triggers where parent_id = OBJECT_ID('cdn.KEVInwArkuszePomElem')")), 0);
            // The rest of the install still happened: ADMIN is seeded and aip_Opis exists.
            QCOMPARE(mDb.texts(QStringLiteral("select user_kod from cdn.KEVInwUsers")), QStringList({"ADMIN"}));
            QCOMPARE(count(QStringLiteral("select count(*) from INFORMATION_SCHEMA.COLUMNS where TABLE_SCHEMA = 'cdn'"
                                          " and TABLE_NAME = 'KEVInwArkuszePom' and COLUMN_NAME = 'aip_Opis'")), 1);
        }
        SPISARKA_TEST_CATCH
    }

    void userTableFailureStopsTheStart()
    {
        try {
            mDb.dropProgramTables();
            // A synonym is no table for the existence check, but its name blocks CREATE TABLE.
            SPISARKA_EXPECT_FAIL_ON_TEST_SERVER(mDb, "CREATE SYNONYM is not supported", Abort);
            mDb.exec(QStringLiteral("create synonym cdn.KEVInwUsers for cdn.SpisarkaNieMaTakiejTabeli"));

            SchemaInstaller installer(mDb.dm());
            const QString failure = failureOf(installer);
            // The stopping failure starts with the installer's lead text and names the users
            // table.
            QVERIFY2(failure.startsWith(SchemaInstaller::failureLead()) &&
                         failure.contains(QStringLiteral("KEVInwUsers")),
                     qPrintable(failure));
            // A stopping failure is thrown, never added to the handled list.
            QCOMPARE(installer.handledFailures(), QStringList());
            // The sheet tables and the trigger were created before the user table was reached.
            QVERIFY(mDb.hasTable(QStringLiteral("KEVInwArkuszePomElem")));
            // One trigger shows the install got past the trigger step before failing on the users
            // table.
            QCOMPARE(triggers(), 1);
        }
        SPISARKA_TEST_CATCH
    }

    void freshUsersTableInOneStatement()
    {
        try {
            mDb.dropProgramTables();
            Test::UsersTableCases::freshTableInOneStatement(mDb);
        }
        SPISARKA_TEST_CATCH
    }

    void usersTableFailurePartWay_data() { Test::UsersTableCases::failurePartWay_data(); }

    void usersTableFailurePartWay()
    {
        mDb.dropProgramTables();
        try {
            // The lambda lets the shared case ask whether the users table exists at each point it
            // checks.
            Test::UsersTableCases::failurePartWay(mDb, [this] { return mDb.hasTable(QStringLiteral("KEVInwUsers")); });
        } catch (const DbError &e) {
            QVERIFY2(false, qPrintable(e.message()));
        }
    }

    void halfMadeUsersTable_data() { Test::UsersTableCases::halfMadeTable_data(); }

    // An older table gets its missing rights columns by ALTER TABLE, which the test server refuses.
    void halfMadeUsersTable()
    {
        mDb.dropProgramTables();
        // Set before the work, so the first failing check on Babelfish is expected and ends the
        // test.
        expectFailOnBabelfishRightsColumns();
        try {
            Test::UsersTableCases::halfMadeTable(mDb);
        } catch (const DbError &e) {
            QVERIFY2(false, qPrintable(e.message()));
        }
    }

    // The table batch runs in one transaction: a failure part-way leaves none of its tables,
    // so that the next start can try again.
    void partialTablesStopTheStart()
    {
        try {
            mDb.dropProgramTables();
            // A lone table under a name the batch creates makes the batch fail part-way.
            mDb.exec(QStringLiteral("create table cdn.KEVInwArkuszeElem (aie_aieId int not null primary key)"));

            SchemaInstaller installer(mDb.dm());
            const QString failure = failureOf(installer);
            // The message must carry detail after the lead text, not only the lead.
            QVERIFY2(failure.startsWith(SchemaInstaller::failureLead()) &&
                         failure.size() > SchemaInstaller::failureLead().size(),
                     qPrintable(failure));
            QCOMPARE(installer.handledFailures(), QStringList());
            // No sheet table, no users table and no trigger: nothing of the failed start is left
            // behind.
            QVERIFY(!mDb.hasTable(QStringLiteral("KEVInwArkusze")));
            QVERIFY(!mDb.hasTable(QStringLiteral("KEVInwUsers")));
            QCOMPARE(triggers(), 0);
        }
        SPISARKA_TEST_CATCH
    }

    void trigger_data() { Test::CountTriggerCases::addData(); }

    void trigger()
    {
        try {
            // Data rows run one after another, so the schema is installed for the first row and
            // kept for the rest.
            if (!mTriggerSchema) {
                installFresh();
                mTriggerSchema = true;
            }
            Test::CountTriggerCases::check(mDb);
        }
        SPISARKA_TEST_CATCH
    }

private:
    Test::MssqlDatabase mDb;
    // Set once the trigger rows have their schema; never cleared, since the install is needed only
    // once.
    bool mTriggerSchema = false;
};

QTEST_GUILESS_MAIN(TestMssqlSchema)
#include "tst_schema.moc"
