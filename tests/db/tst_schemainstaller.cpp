#include "common/dberror.h"
#include "db/schemainstaller.h"
#include "support/counttriggercases.h"
#include "support/testdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace Spisarka;

namespace {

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

} // namespace

// The program's own tables on the embedded engine: fresh install, repeated start, upgrade of an
// older database, the handled failures, and the trigger that adds up the count sheets.
class TestSchemaInstaller : public QObject
{
    Q_OBJECT

private:
    static QList<QList<QVariant>> values(Test::TestDatabase &db, const QString &sql)
    {
        QSqlQuery q(db.dm().ADConnection1.database());
        if (!q.exec(sql))
            throw DbError(q.lastError().text());
        QList<QList<QVariant>> out;
        while (q.next()) {
            QList<QVariant> row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i));
            out.append(row);
        }
        return out;
    }

    // Rows as texts, NULL as "<null>", for comparisons with literal tables.
    static QList<QStringList> rows(Test::TestDatabase &db, const QString &sql)
    {
        QList<QStringList> out;
        const auto list = values(db, sql);
        for (const auto &r : list) {
            QStringList row;
            for (const QVariant &v : r)
                row.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
            out.append(row);
        }
        return out;
    }

    static QStringList columnsOf(Test::TestDatabase &db, const QString &table)
    {
        QStringList names;
        const auto list = rows(db, QStringLiteral("select name from pragma_table_info('%1', 'cdn')").arg(table));
        for (const QStringList &r : list)
            names.append(r.first());
        return names;
    }

    static QList<QStringList> catalog(Test::TestDatabase &db)
    {
        return rows(db, QStringLiteral("select type, name, tbl_name, sql from cdn.sqlite_master order by type, name"));
    }

    static void fillSheets(Test::TestDatabase &db)
    {
        const auto steps = Test::CountTriggerCases::fill();
        for (const auto &step : steps)
            db.exec(step.sql);
    }

    static QString element(Test::TestDatabase &db, int sheet, int asset)
    {
        return Test::CountTriggerCases::elementText(values(db, Test::CountTriggerCases::elementSql(sheet, asset)));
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
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwUsers")),
                 QStringList({"user_id", "user_kod", "user_Nazwisko", "user_pass", "user_dostep", "user_AIPodglad",
                              "user_AIDodawanie", "user_AIEdycja", "user_AIUsuwanie", "user_APPodglad",
                              "user_APDodawanie", "user_APEdycja", "user_APUsuwanie", "user_kolektor"}));
        QCOMPARE(rows(db, QStringLiteral("select name from cdn.sqlite_master where type = 'trigger'"
                                         " and tbl_name = 'KEVInwArkuszePomElem' order by name")),
                 QList<QStringList>({{"KEVInwArkuszePomElem_Delete_Trigger"},
                                     {"KEVInwArkuszePomElem_Insert_Trigger"},
                                     {"KEVInwArkuszePomElem_Update_Trigger"}}));
        QCOMPARE(rows(db, QStringLiteral("select user_kod, user_Nazwisko, user_pass, user_dostep, user_AIPodglad,"
                                         " user_AIDodawanie, user_AIEdycja, user_AIUsuwanie, user_APPodglad,"
                                         " user_APDodawanie, user_APEdycja, user_APUsuwanie, user_kolektor"
                                         " from cdn.KEVInwUsers")),
                 QList<QStringList>({{"ADMIN", "Administrator", "", "2", "1", "1", "1", "1", "1", "1", "1", "1", "0"}}));

        // A new user without rights gets none, and a sheet deleted takes its rows with it.
        db.exec(QStringLiteral("insert into cdn.KEVInwUsers(user_kod) values ('JAN')"));
        QCOMPARE(db.scalar(QStringLiteral("select user_AIPodglad + user_kolektor from cdn.KEVInwUsers"
                                          " where user_kod = 'JAN'")).toInt(), 0);
        fillSheets(db);
        db.exec(QStringLiteral("delete from cdn.KEVInwArkusze where ian_ianId = 5"));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.KEVInwArkuszePomElem")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.KEVInwArkuszeElem")).toInt(), 1);
    }

    void secondRunChangesNothing()
    {
        Test::TestDatabase db(20, true);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        const auto before = catalog(db);
        QCOMPARE(SchemaInstaller(db.dm()).InstallSchema(), QStringList());
        QCOMPARE(catalog(db), before);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.KEVInwUsers")).toInt(), 1);
    }

    // An older database: KEVInwArkusze with the first seven columns plus `sheetExtra`,
    // KEVInwArkuszePom with or without aip_Opis, and a user table of its own.
    void upgrade_data()
    {
        QTest::addColumn<QStringList>("sheetExtra");
        QTest::addColumn<bool>("withOpis");
        QTest::newRow("first version") << QStringList() << false;
        QTest::newRow("after the first step")
            << QStringList({"ian_RodzajInwentaryzacji", "ian_SposobPrzeprowadzenia"}) << false;
        QTest::newRow("count sheets only")
            << QStringList({"ian_RodzajInwentaryzacji", "ian_SposobPrzeprowadzenia", "ian_OsobaOdpowiedzialna",
                            "ian_MiejsceUzytkowania"})
            << false;
        QTest::newRow("sheets only") << QStringList({"ian_RodzajInwentaryzacji", "ian_SposobPrzeprowadzenia"}) << true;
    }

    void upgrade()
    {
        QFETCH(QStringList, sheetExtra);
        QFETCH(bool, withOpis);
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));

        QString sheetDdl = QStringLiteral(
            "create table cdn.KEVInwArkusze (ian_ianId INTEGER PRIMARY KEY AUTOINCREMENT, ian_Typ INTEGER NOT NULL,"
            " ian_Rok INTEGER NOT NULL, ian_numerNr INTEGER NOT NULL, ian_NumerPelny VARCHAR(50) NOT NULL,"
            " ian_Status SMALLINT NOT NULL, ian_DataWyst DATETIME NOT NULL");
        for (const QString &c : sheetExtra)
            sheetDdl += QStringLiteral(", %1 VARCHAR(100) NOT NULL DEFAULT ''").arg(c);
        db.exec(sheetDdl + QLatin1Char(')'));
        db.exec(QStringLiteral("create table cdn.KEVInwArkuszePom (aip_aipid INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " aip_ianId INTEGER NULL, aip_userId INTEGER NULL, aip_numer INTEGER NULL%1)")
                    .arg(withOpis ? QStringLiteral(", aip_Opis VARCHAR(1000) NOT NULL DEFAULT ''") : QString()));
        db.exec(QStringLiteral("create table cdn.KEVInwUsers (user_id INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " user_kod VARCHAR(10), user_Nazwisko VARCHAR(50), user_pass VARCHAR(50), user_dostep INTEGER)"));
        db.exec(QStringLiteral("insert into cdn.KEVInwUsers(user_kod, user_dostep) values ('JAN', 2)"));
        db.exec(QStringLiteral("insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny,"
                               " ian_Status, ian_DataWyst) values (1, 2023, 1, 'AI/1/2023', 0, '2023-12-31')"));
        for (const QString &c : sheetExtra)
            db.exec(QStringLiteral("update cdn.KEVInwArkusze set %1 = 'old %1'").arg(c));
        db.exec(QStringLiteral("insert into cdn.KEVInwArkuszePom(aip_ianId, aip_userId, aip_numer) values (1, 1, 1)"));
        if (withOpis)
            db.exec(QStringLiteral("update cdn.KEVInwArkuszePom set aip_Opis = 'old aip_Opis'"));

        SchemaInstaller installer(db.dm());
        QCOMPARE(installer.InstallSchema(), QStringList());
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkusze")), sheetColumns);
        QCOMPARE(columnsOf(db, QStringLiteral("KEVInwArkuszePom")), countSheetColumns);

        for (const QString &c : sheetColumns.mid(7)) {
            const QString expected = sheetExtra.contains(c) ? QStringLiteral("old ") + c : QString();
            QCOMPARE(db.scalar(QStringLiteral("select %1 from cdn.KEVInwArkusze").arg(c)).toString(), expected);
        }
        QCOMPARE(db.scalar(QStringLiteral("select aip_Opis from cdn.KEVInwArkuszePom")).toString(),
                 withOpis ? QStringLiteral("old aip_Opis") : QString());
        // The user table was there: it is left alone, and the trigger comes only with new tables.
        QCOMPARE(rows(db, QStringLiteral("select user_kod from cdn.KEVInwUsers")), QList<QStringList>({{"JAN"}}));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.sqlite_master where type = 'trigger'")).toInt(), 0);

        const auto upgraded = catalog(db);
        QCOMPARE(installer.InstallSchema(), QStringList());
        QCOMPARE(catalog(db), upgraded);
    }

    void triggerFailureLetsTheStartGoOn()
    {
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        // A trigger of that name already exists (on another table), so the creation fails.
        db.exec(QStringLiteral("create table cdn.Inna (x INTEGER)"));
        db.exec(QStringLiteral("create trigger cdn.KEVInwArkuszePomElem_Update_Trigger after insert on Inna"
                               " begin delete from Inna; end"));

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
        db.exec(QStringLiteral("create view cdn.KEVInwUsers as select 1 as user_id"));

        SchemaInstaller installer(db.dm());
        QVERIFY_THROWS_EXCEPTION(DbError, installer.InstallSchema());
        QCOMPARE(installer.handledFailures().size(), 1);
        QVERIFY(!installer.handledFailures().first().isEmpty());
        // The sheet tables and the trigger were created before the user table was reached.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.sqlite_master where type = 'trigger'")).toInt(), 3);
    }

    void partialTablesStopTheStart()
    {
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        db.exec(QStringLiteral("create table cdn.KEVInwArkuszeElem (aie_aieId INTEGER PRIMARY KEY)"));

        SchemaInstaller installer(db.dm());
        QVERIFY_THROWS_EXCEPTION(DbError, installer.InstallSchema());
        QCOMPARE(installer.handledFailures(), QStringList());
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.sqlite_master where name = 'KEVInwUsers'")).toInt(), 0);
    }

    void trigger_data() { Test::CountTriggerCases::addData(); }

    void trigger()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, sheet5asset17);
        QFETCH(QString, sheet5asset18);
        QFETCH(QString, sheet6asset17);
        if (!mDb) {
            mDb = std::make_unique<Test::TestDatabase>(20, true);
            QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
        }
        fillSheets(*mDb);
        for (const QString &statement : statements)
            mDb->exec(statement);
        QCOMPARE(element(*mDb, 5, 17), sheet5asset17);
        QCOMPARE(element(*mDb, 5, 18), sheet5asset18);
        QCOMPARE(element(*mDb, 6, 17), sheet6asset17);
        QCOMPARE(mDb->scalar(QStringLiteral("select count(*) from cdn.KEVInwArkuszeElem")).toInt(), 3);
    }

    void cleanupTestCase() { mDb.reset(); }

private:
    std::unique_ptr<Test::TestDatabase> mDb;
};

QTEST_GUILESS_MAIN(TestSchemaInstaller)
#include "tst_schemainstaller.moc"
