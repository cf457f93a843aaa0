/*
 * Runs the data module against a real SQL Server, only when SPISARKA_TEST_MSSQL holds a connection
 * string. initTestCase connects one Tdm, creates the cdn schema if it is missing, and creates
 * scratch tables named with the process id. init refills the people table before each test, and
 * cleanupTestCase drops the tables in reverse order, then the schema if this run made it. The
 * helpers exec, scalarInt and count all run on ADQtemp2, so a test can check the database while
 * its own ADQtmp or ADQElem result stays open.
 */
#include "common/dberror.h"
#include "db/datamodule.h"
#include "widgets/messageservice.h"

#include <QCoreApplication>
#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// The data module against a real SQL Server, opt-in: SPISARKA_TEST_MSSQL holds an ODBC connection
// string (e.g. DRIVER={FreeTDS};SERVER=host;PORT=1433;DATABASE=db;UID=u;PWD=p;TDS_Version=7.4;).
// The tests work on scratch tables in the schema cdn, created and dropped here.
class TestMssqlDataModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void missingColumnThrows();
    void failingStatementShowsServerText();
    void refreshKeepsCurrentRow();
    void boundValuesStoredAsTyped_data();
    void boundValuesStoredAsTyped();
    void batchIsAllOrNothing();
    void beforePostStoresDifference_data();
    void beforePostStoresDifference();

private:
    void exec(const QString &sql);
    int scalarInt(const QString &sql);
    // The where fragment is pasted into the SQL text as it stands, so it must be valid SQL on its
    // own, such as "id in (101, 102)".
    int count(const QString &where) { return scalarInt(u"select count(*) as n from "_s + mPeople + u" where "_s + where); }

    std::unique_ptr<Tdm> mDm;
    QString mPeople;    // cdn.<scratch> (id, nazwa)
    QString mElements;  // cdn.<scratch> shaped like the sheet elements
    QStringList mCreated;   // scratch tables to drop, in creation order
    // True only when cdn did not exist before the test, so cleanup never drops a schema that other
    // tables may live in.
    bool mCreatedSchema = false;
};

// Replaces whatever statement ADQtemp2 held, so no caller may rely on that query keeping its
// earlier SQL or result.
void TestMssqlDataModule::exec(const QString &sql)
{
    SqlQuery &q = *mDm->ADQtemp2;
    q.setSql(sql);
    q.execSql();
}

int TestMssqlDataModule::scalarInt(const QString &sql)
{
    SqlQuery &q = *mDm->ADQtemp2;
    q.setSql(sql);
    q.open();
    // Reads the first column by its position in fieldNames, so the caller's column alias does not
    // matter; the query is left open on that row.
    return q.asInteger(q.fieldNames().value(0));
}

void TestMssqlDataModule::initTestCase()
{
    const QString connectionString = qEnvironmentVariable("SPISARKA_TEST_MSSQL");
    if (connectionString.isEmpty())
        QSKIP("SPISARKA_TEST_MSSQL is not set: SQL Server tests skipped");
    MessageService::instance().setScripted(true);
    mDm = std::make_unique<Tdm>();
    try {
        mDm->connectWith({u"ConnectionString="_s + connectionString, u"DriverID=MSSQL"_s});
    } catch (const DbError &e) {
        // Dropping the module leaves mDm null, so cleanupTestCase returns at once and runs no
        // drops on a connection that never opened.
        mDm.reset();
        QFAIL(qPrintable(u"cannot connect: "_s + e.message()));
    }
    // The process id keeps the table names of two test runs sharing one server apart.
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    mPeople = u"cdn.SpisarkaTstOsoby"_s + suffix;
    mElements = u"cdn.SpisarkaTstElem"_s + suffix;
    try {
        mCreatedSchema = scalarInt(u"select count(*) as n from sys.schemas where name = 'cdn'"_s) == 0;
        if (mCreatedSchema)
            exec(u"create schema cdn"_s);
        exec(u"create table "_s + mPeople + u" (id int not null primary key, nazwa nvarchar(200) not null)"_s);
        // Each name is recorded only after its create succeeds, so cleanup drops only tables that
        // exist.
        mCreated.append(mPeople);
        exec(u"create table "_s + mElements
             + u" (aie_aieId int not null primary key, aie_IloscWgSpisu int not null, "
               "aie_IloscBiezaca int not null, aie_Roznica int not null)"_s);
        mCreated.append(mElements);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
    // The hook is the data module's own; only the table it writes to is the scratch one.
    mDm->ADQElem->setUpdateTable(mElements);
}

void TestMssqlDataModule::cleanupTestCase()
{
    if (!mDm)
        return;
    // Dependents first, then the schema if the test made it.
    std::reverse(mCreated.begin(), mCreated.end());
    for (const QString &table : std::as_const(mCreated))
        MessageService::instance().guarded([&] { exec(u"drop table "_s + table); });
    if (mCreatedSchema)
        MessageService::instance().guarded([this] { exec(u"drop schema cdn"_s); });
    mDm.reset();
}

void TestMssqlDataModule::init()
{
    exec(u"delete from "_s + mPeople);
    // Every test starts from the same three rows: 10 Kowalski, 20 Nowak, 30 Zieliński.
    exec(u"insert into "_s + mPeople + u" values (10, N'Kowalski'), (20, N'Nowak'), (30, N'Zieliński')"_s);
    MessageService::instance().resetScript();
}

void TestMssqlDataModule::missingColumnThrows()
{
    SqlQuery &q = *mDm->ADQtmp;
    q.clearSql();
    q.addSql(u"select id, nazwa"_s);
    q.addSql(u"from "_s + mPeople + u" order by id"_s);
    q.open();
    // Field lookup ignores case, since NAZWA finds nazwa; an unknown name throws instead of giving
    // an empty value.
    QCOMPARE(q.asString(u"NAZWA"_s), u"Kowalski"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, q.asString(u"nazwisko"_s));
}

void TestMssqlDataModule::failingStatementShowsServerText()
{
    SqlQuery &q = *mDm->ADQtmp;
    q.setSql(u"insert into cdn.SpisarkaNieMaTakiejTabeli (id) values (1)"_s);
    QString text;
    try {
        q.execSql();
        QFAIL("a missing table must fail");
    } catch (const DbError &e) {
        text = e.message();
    }
    QVERIFY2(text.contains(u"SpisarkaNieMaTakiejTabeli"_s), qPrintable(text));

    MessageService &ms = MessageService::instance();
    // Through guarded the same failure is not thrown: guarded returns false and shows exactly one
    // error message carrying the exception's text.
    QVERIFY(!ms.guarded([&] { q.execSql(); }));
    QCOMPARE(ms.shown().size(), 1);
    QCOMPARE(ms.shown().constFirst().icon, MessageService::Icon::Error);
    QCOMPARE(ms.shown().constFirst().text, text);
}

void TestMssqlDataModule::refreshKeepsCurrentRow()
{
    SqlQuery &q = *mDm->ADQtmp;
    q.setKeyField(u"id"_s);
    // Ordered by name, the rows are Kowalski, Nowak, Zieliński, so id 20 sits at row 1; once
    // Adamski (id 5) is inserted and the query refreshed, the key field finds id 20 again at row
    // 2.
    q.setSql(u"select nazwa, id from "_s + mPeople + u" order by nazwa"_s);
    q.open();
    QVERIFY(q.locate(u"id"_s, 20));
    QCOMPARE(q.currentRow(), 1);
    exec(u"insert into "_s + mPeople + u" values (5, N'Adamski')"_s);
    q.refresh();
    QCOMPARE(q.recordCount(), 4);
    QCOMPARE(q.asString(u"nazwa"_s), u"Nowak"_s);
    QCOMPARE(q.currentRow(), 2);
    // ADQtmp is shared by the tests, so the key field is cleared before the next test uses it.
    q.setKeyField(QString());
}

void TestMssqlDataModule::boundValuesStoredAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << u"O'Brien"_s;
    // If the text were spliced into the SQL, this statement would run; bound as a value, it is
    // stored as plain text.
    QTest::newRow("statement inside") << u"x'); delete from cdn.X; --"_s;
    // A colon inside a bound value must not be taken for another parameter.
    QTest::newRow("colon word") << u"Ala ma :kota"_s;
    QTest::newRow("Polish and double quotes") << u"„Żółć” \"gęślą\" jaźń"_s;
}

void TestMssqlDataModule::boundValuesStoredAsTyped()
{
    QFETCH(QString, text);
    SqlQuery &q = *mDm->ADQtmp;
    q.clearSql();
    q.addSql(u"insert into "_s + mPeople + u" (id, nazwa)"_s);
    q.addSql(u"values (:id, :nazwa)"_s);
    q.bindValue(u":id"_s, 100);
    q.bindValue(u":nazwa"_s, text);
    q.execSql();

    q.clearSql();
    q.addSql(u"select nazwa from "_s + mPeople + u" where id = :id and nazwa = :nazwa"_s);
    q.bindValue(u":id"_s, 100);
    q.bindValue(u":nazwa"_s, text);
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.asString(u"nazwa"_s), text);
    // The three seeded rows plus the one insert give 4, so no text ran as a statement.
    QCOMPARE(count(u"1 = 1"_s), 4);
}

void TestMssqlDataModule::batchIsAllOrNothing()
{
    SqlQuery &q = *mDm->ADQtemp2;
    q.clearSql();
    q.addSql(u"insert into "_s + mPeople + u" values (101, N'a;b');"_s);
    q.addSql(u"update "_s + mPeople + u" set nazwa = :nowa where id = 10;"_s);
    // The semicolon inside 'a;b' must not split a statement, and this last insert breaks the
    // not-null rule.
    q.addSql(u"insert into "_s + mPeople + u" values (102, null)"_s); // not null: fails
    q.bindValue(u":nowa"_s, u"Zmieniony"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, q.execBatch());
    // Nothing of the failed batch is kept: neither insert exists, and the update before the
    // failure is gone too.
    QCOMPARE(count(u"id in (101, 102)"_s), 0);
    QCOMPARE(count(u"nazwa = N'Kowalski'"_s), 1);

    q.clearSql();
    q.addSql(u"insert into "_s + mPeople + u" values (101, N'a;b');"_s);
    q.addSql(u"delete from "_s + mPeople + u" where id = 10"_s);
    q.execBatch();
    QCOMPARE(count(u"id = 101"_s), 1);
    QCOMPARE(count(u"id = 10"_s), 0);
}

void TestMssqlDataModule::beforePostStoresDifference_data()
{
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("book");
    QTest::newRow("short by two") << 5 << 7;
    QTest::newRow("surplus") << 10 << 2;
}

void TestMssqlDataModule::beforePostStoresDifference()
{
    QFETCH(int, counted);
    QFETCH(int, book);
    exec(u"delete from "_s + mElements);
    // Row 1 holds book as the current quantity and -book as the difference; for example, with
    // counted 5 and book 7, posting must store 5 and a difference of -2.
    exec(u"insert into "_s + mElements + u" values (1, 0, %1, -%1), (2, 0, 4, -4)"_s.arg(book));

    SqlQuery &q = *mDm->ADQElem;
    q.clearSql();
    q.addSql(u"select aie_aieId, 'SZT' as jm, aie_IloscWgSpisu, aie_IloscBiezaca, aie_Roznica"_s);
    q.addSql(u"from "_s + mElements + u" order by aie_aieId"_s);
    q.open();
    q.setFieldValue(u"aie_IloscWgSpisu"_s, counted);
    q.post();
    QCOMPARE(scalarInt(u"select aie_Roznica from "_s + mElements + u" where aie_aieId = 1"_s), counted - book);
    QCOMPARE(scalarInt(u"select aie_IloscWgSpisu from "_s + mElements + u" where aie_aieId = 1"_s), counted);
    // Row 2 keeps its -4, so the post wrote only the current row.
    QCOMPARE(scalarInt(u"select aie_Roznica from "_s + mElements + u" where aie_aieId = 2"_s), -4);
}

QTEST_GUILESS_MAIN(TestMssqlDataModule)
#include "tst_mssql_datamodule.moc"
