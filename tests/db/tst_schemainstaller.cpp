#include "common/dberror.h"
#include "db/schemainstaller.h"
#include "support/counttriggercases.h"
#include "support/testdatabase.h"
#include "support/upgradecases.h"
#include "support/userstablecases.h"

#include <QtTest>

using namespace Spisarka;

namespace {

// Column names in declared order, since columnsOf returns them in table order; freshInstall and
// upgrade expect the same lists, so both paths must end with identical tables.
const QStringList sheetColumns = {
    QStringLiteral("ian_ianId"),      QStringLiteral("ian_Typ"),
    QStringLiteral("ian_Rok"),        QStringLiteral("ian_numerNr"),
    QStringLiteral("ian_NumerPelny"), QStringLiteral("ian_Status"),
    QStringLiteral("ian_DataWyst"),   QStringLiteral("ian_RodzajInwentaryzacji"),
    QStringLiteral("ian_SposobPrzeprowadzenia"), QStringLiteral("ian_OsobaOdpowiedzialna"),
    QStringLiteral("ian_MiejsceUzytkowania")};
const QStringList countSheetColumns = {QStringLiteral("aip_aipid"), QStringLiteral("aip_ianId"),
                                       QStringLiteral("aip_userId"), QStringLiteral("aip_numer"),
                                       QStringLiteral("aip_Opis")};
const QStringList readingsFilesColumns = {
    QStringLiteral("aipp_aippId"),  QStringLiteral("aipp_aipId"), QStringLiteral("aipp_Pobranie"),
    QStringLiteral("aipp_Nazwa"),   QStringLiteral("aipp_Rozmiar"), QStringLiteral("aipp_Skrot"),
    QStringLiteral("aipp_Odczytow"), QStringLiteral("aipp_Data")};
const QStringList countChangesColumns = {
    QStringLiteral("aiez_aiezId"),     QStringLiteral("aiez_ianId"),   QStringLiteral("aiez_aieId"),
    QStringLiteral("aiez_IloscPrzed"), QStringLiteral("aiez_IloscPo"), QStringLiteral("aiez_UserKod"),
    QStringLiteral("aiez_Data")};

} // namespace

// The program's own tables on the embedded engine: fresh install, repeated start, upgrade of an
// older database, the handled failures, and the trigger that adds up the count sheets.
class TestSchemaInstaller : public QObject
{
    Q_OBJECT

private:
    static QStringList columnsOf(Test::TestDatabase &db, const QString &table)
    {
        return db.texts(QStringLiteral("select name from pragma_table_info('%1', 'cdn')").arg(table));
    }

    static QStringList catalog(Test::TestDatabase &db)
    {
        // Type, name, table and SQL text of every object in cdn. Equal snapshots before and after
        // a run mean nothing was created, dropped or redefined.
        return db.texts(QStringLiteral("select type, name, tbl_name, sql from cdn.sqlite_master order by type, name"));
    }

    // The text a failed installation stops the start with; empty when it went through.
    static QString failureOf(SchemaInstaller &installer)
    {
        // Only DbError is caught; any other exception escapes and fails the test instead of
        // reading as a failure text.
        try {
            installer.InstallSchema();
        } catch (const DbError &e) {
            return e.message();
        }
        return QString();
    }

private Q_SLOTS:
    void freshInstall()
    {
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        QCOMPARE(SchemaInstaller(db.dm()).InstallSchema(), QStringList());

        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkusze")), sheetColumns);
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkuszeElem")),
                 QStringList({"aie_aieId", "aie_ainId", "aie_Lp", "aie_itemId", "aie_IloscWgSpisu", "aie_IloscBiezaca",
                              "aie_Roznica"}));
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkuszePom")), countSheetColumns);
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkuszePomElem")),
                 QStringList({"aipe_aipeId", "aipe_aipId", "aipe_Lp", "aipe_Ilosc", "aipe_itemId"}));
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkuszePomPliki")), readingsFilesColumns);
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkuszeZmiany")), countChangesColumns);
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwUsers")),
                 QStringList({"user_id", "user_kod", "user_Nazwisko", "user_pass", "user_dostep", "user_AIPodglad",
                              "user_AIDodawanie", "user_AIEdycja", "user_AIUsuwanie", "user_APPodglad",
                              "user_APDodawanie", "user_APEdycja", "user_APUsuwanie", "user_kolektor"}));
        QCOMPARE(db.texts(QStringLiteral("select name from cdn.sqlite_master where type = 'trigger'"
                                         " and tbl_name = 'KEVInwArkuszePomElem' order by name")),
                 QStringList({"KEVInwArkuszePomElem_Delete_Trigger", "KEVInwArkuszePomElem_Insert_Trigger",
                              "KEVInwArkuszePomElem_Update_Trigger"}));
        // db.texts joins the fields of a row with "|", so the empty field here expects an empty
        // user_pass for the default ADMIN user.
        QCOMPARE(db.texts(QStringLiteral("select user_kod, user_Nazwisko, user_pass, user_dostep, user_AIPodglad,"
                                         " user_AIDodawanie, user_AIEdycja, user_AIUsuwanie, user_APPodglad,"
                                         " user_APDodawanie, user_APEdycja, user_APUsuwanie, user_kolektor"
                                         " from cdn.KEVInwUsers")),
                 QStringList({"ADMIN|Administrator||2|1|1|1|1|1|1|1|1|0"}));

        // A new user without rights gets none, and a sheet deleted takes its rows with it.
        db.exec(QStringLiteral("insert into cdn.KEVInwUsers(user_kod) values ('JAN')"));
        // The sum of the two rights columns is 0 only if both default to zero for a user inserted
        // with just a code.
        QCOMPARE(db.scalar(QStringLiteral("select user_AIPodglad + user_kolektor from cdn.KEVInwUsers"
                                          " where user_kod = 'JAN'")).toInt(), 0);
        Test::CountTriggerCases::fillTables(db);
        // Change-log rows are made from the elements of sheet 5, found by their aie_ainId column;
        // the count check after it shows the insert added rows before the delete.
        db.exec(QStringLiteral("insert into cdn.KEVInwArkuszeZmiany(aiez_ianId, aiez_aieId, aiez_IloscPrzed, aiez_IloscPo,"
                               " aiez_UserKod, aiez_Data) select aie_ainId, aie_aieId, 0, 1, 'JAN', '2026-01-02'"
                               " from cdn.KEVInwArkuszeElem where aie_ainId = 5"));
        QVERIFY(db.scalar(QStringLiteral("select count(*) from cdn.KEVInwArkuszeZmiany")).toInt() > 0);
        // The test expects deleting sheet 5 to empty both the count rows and the change log, while
        // one element row remains in KEVInwArkuszeElem.
        db.exec(QStringLiteral("delete from cdn.KEVInwArkusze where ian_ianId = 5"));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.KEVInwArkuszePomElem")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.KEVInwArkuszeZmiany")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.KEVInwArkuszeElem")).toInt(), 1);
    }

    void secondRunChangesNothing()
    {
        // Made with true, the database already has the installed objects; the index test below
        // finds them before any InstallSchema call.
        Test::TestDatabase db(20, true);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        const auto before = catalog(db);
        QCOMPARE(SchemaInstaller(db.dm()).InstallSchema(), QStringList());
        QCOMPARE(catalog(db), before);
        // A second run must not add another default user.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.KEVInwUsers")).toInt(), 1);
    }

    void upgrade_data() { Test::UpgradeCases::addData(); }

    void upgrade()
    {
        QFETCH(int, sheetExtra);
        QFETCH(bool, withOpis);
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        // The data row picks how many extra sheet columns the older tables have and whether the
        // Opis column exists; checkValues then checks the rows kept by the upgrade.
        Test::UpgradeCases::createOlderTables(db, sheetExtra, withOpis);

        SchemaInstaller installer(db.dm());
        QCOMPARE(installer.InstallSchema(), QStringList());
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkusze")), sheetColumns);
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkuszePom")), countSheetColumns);
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkuszePomPliki")), readingsFilesColumns);
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkuszeZmiany")), countChangesColumns);
        Test::UpgradeCases::checkValues(db, sheetExtra, withOpis);
        // The trigger comes only with new tables.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.sqlite_master where type = 'trigger'")).toInt(), 0);

        const auto upgraded = catalog(db);
        // The same installer run again must find nothing to change, so an upgraded database is
        // stable across starts.
        QCOMPARE(installer.InstallSchema(), QStringList());
        QCOMPARE(catalog(db), upgraded);
    }

    void missingIndexesAreCreated()
    {
        Test::TestDatabase db(20, true);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        const QString indexes = QStringLiteral("select tbl_name, name from cdn.sqlite_master where type = 'index'"
                                               " and name like 'IX_KEVInw%' order by name");
        const QStringList all = {"KEVInwArkuszeElem|IX_KEVInwArkuszeElem_Item",
                                 "KEVInwArkuszeElem|IX_KEVInwArkuszeElem_Lp",
                                 "KEVInwArkuszePomElem|IX_KEVInwArkuszePomElem_Item",
                                 "KEVInwArkuszePomElem|IX_KEVInwArkuszePomElem_Pom",
                                 "KEVInwArkuszePomPliki|IX_KEVInwArkuszePomPliki_Pobranie",
                                 "KEVInwArkuszePom|IX_KEVInwArkuszePom_Sheet",
                                 "KEVInwArkuszeZmiany|IX_KEVInwArkuszeZmiany_Sheet"};
        QCOMPARE(db.texts(indexes), all);
        // An installation made before the indexes existed gets them at its next start.
        db.exec(QStringLiteral("drop index cdn.IX_KEVInwArkuszePomElem_Item"));
        db.exec(QStringLiteral("drop index cdn.IX_KEVInwArkuszePom_Sheet"));
        QCOMPARE(SchemaInstaller(db.dm()).InstallSchema(), QStringList());
        QCOMPARE(db.texts(indexes), all);
        // The recreated index must also have the expected SQL text, not only the name.
        QCOMPARE(db.texts(QStringLiteral("select sql from cdn.sqlite_master where name = 'IX_KEVInwArkuszePomElem_Item'")),
                 QStringList({"CREATE INDEX IX_KEVInwArkuszePomElem_Item ON KEVInwArkuszePomElem (aipe_itemId)"}));
    }

    void triggerFailureLetsTheStartGoOn()
    {
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        // A trigger of that name already exists (on another table), so the creation fails.
        db.exec(QStringLiteral("create table cdn.Inna (x INTEGER)"));
        db.exec(QStringLiteral("create trigger cdn.KEVInwArkuszePomElem_Update_Trigger after insert on Inna"
                               " begin delete from Inna; end"));

        // The trigger clash is a handled failure: it is returned as text and no exception is
        // thrown. None of the three triggers exists on KEVInwArkuszePomElem afterwards, although
        // only one name clashed. The user table and its ADMIN row are still created.
        QCOMPARE(SchemaInstaller(db.dm()).InstallSchema(), QStringList({"Blad tworzenia triggera"}));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.sqlite_master where type = 'trigger'"
                                          " and tbl_name = 'KEVInwArkuszePomElem'")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("select user_kod from cdn.KEVInwUsers")).toString(), QStringLiteral("ADMIN"));
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkuszePom")), countSheetColumns);
    }

    void userTableFailureStopsTheStart()
    {
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        // A view of that name makes the creation of the user table fail.
        db.exec(QStringLiteral("create view cdn.KEVInwUsers as select 1 as user_id"));

        SchemaInstaller installer(db.dm());
        const QString failure = failureOf(installer);
        // The failure must begin with the installer's lead sentence and name the table. It is
        // thrown rather than handled, so handledFailures stays empty.
        QVERIFY2(failure.startsWith(SchemaInstaller::failureLead()) && failure.contains(QStringLiteral("KEVInwUsers")),
                 qPrintable(failure));
        QCOMPARE(installer.handledFailures(), QStringList());
        // The sheet tables and the trigger were created before the user table was reached.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.sqlite_master where type = 'trigger'")).toInt(), 3);
    }

    void freshUsersTableInOneStatement()
    {
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        Test::UsersTableCases::freshTableInOneStatement(db);
    }

    // An upgrade that cannot be made stops the start with the same sentence in front.
    void upgradeFailureStopsTheStart()
    {
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        Test::UpgradeCases::createOlderTables(db, 0, false);
        // A view stands where the upgrade must add a column to a table.
        db.exec(QStringLiteral("drop table cdn.KEVInwArkuszePom"));
        db.exec(QStringLiteral("create view cdn.KEVInwArkuszePom as select 1 as aip_aipid"));

        SchemaInstaller installer(db.dm());
        const QString failure = failureOf(installer);
        QVERIFY2(failure.startsWith(SchemaInstaller::failureLead() + QStringLiteral("Cannot add a column to a view")),
                 qPrintable(failure));
    }

    void usersTableFailurePartWay_data() { Test::UsersTableCases::failurePartWay_data(); }

    void usersTableFailurePartWay()
    {
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        // The helper receives a check that reports whether KEVInwUsers exists in the catalog.
        Test::UsersTableCases::failurePartWay(db, [&db] {
            return db.scalar(QStringLiteral("select count(*) from cdn.sqlite_master where name = 'KEVInwUsers'")).toInt() > 0;
        });
    }

    void halfMadeUsersTable_data() { Test::UsersTableCases::halfMadeTable_data(); }

    void halfMadeUsersTable()
    {
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        Test::UsersTableCases::halfMadeTable(db);
    }

    void partialTablesStopTheStart()
    {
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        // A lone element table with a single column is not taken as an older version. Creating it
        // fails with "already exists", which stops the start before the user table is made.
        db.exec(QStringLiteral("create table cdn.KEVInwArkuszeElem (aie_aieId INTEGER PRIMARY KEY)"));

        SchemaInstaller installer(db.dm());
        const QString failure = failureOf(installer);
        QVERIFY2(failure.startsWith(SchemaInstaller::failureLead() +
                                    QStringLiteral("table KEVInwArkuszeElem already exists")),
                 qPrintable(failure));
        QCOMPARE(installer.handledFailures(), QStringList());
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.sqlite_master where name = 'KEVInwUsers'")).toInt(), 0);
    }

    void trigger_data() { Test::CountTriggerCases::addData(); }

    void trigger()
    {
        // One database serves every data row of this test and is made on the first row.
        // cleanupTestCase releases it after the last test.
        if (!mDb) {
            mDb = std::make_unique<Test::TestDatabase>(20, true);
            QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
        }
        Test::CountTriggerCases::check(*mDb);
    }

    void cleanupTestCase() { mDb.reset(); }

private:
    std::unique_ptr<Test::TestDatabase> mDb;
};

QTEST_GUILESS_MAIN(TestSchemaInstaller)
#include "tst_schemainstaller.moc"
