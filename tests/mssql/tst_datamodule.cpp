#include "common/dberror.h"
#include "db/datamodule.h"
#include "support/mssqldatabase.h"
#include "widgets/messageservice.h"

#include <QCoreApplication>
#include <QTest>
#include <algorithm>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// The data module against a real SQL Server (opt-in, see tests/support/mssqldatabase.h). The
// tests work on scratch tables of their own in the schema cdn, created and dropped here.
class TestMssqlDataModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void missingColumnThrows();
    void failingStatementShowsServerText();
    void openingReconnects();
    void refreshKeepsCurrentRow();
    void boundValuesStoredAsTyped_data();
    void boundValuesStoredAsTyped();
    void batchIsAllOrNothing();
    void laterStatementOfATextFails();
    void beforePostStoresDifference_data();
    void beforePostStoresDifference();
    void serverTypesReadBack();

private:
    int count(const QString &where) const
    {
        return mDb.scalar(u"select count(*) from "_s + mPeople + u" where "_s + where).toInt();
    }

    Test::MssqlDatabase mDb;
    QString mPeople;        // cdn.<scratch> (id, nazwa)
    QString mElements;      // cdn.<scratch> shaped like the sheet elements
    QStringList mCreated;   // scratch tables to drop, in creation order
};

void TestMssqlDataModule::initTestCase()
{
    SPISARKA_MSSQL_OPEN(mDb, {});
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    mPeople = u"cdn.SpisarkaTstOsoby"_s + suffix;
    mElements = u"cdn.SpisarkaTstElem"_s + suffix;
    try {
        mDb.exec(u"create table "_s + mPeople + u" (id int not null primary key, nazwa nvarchar(200) not null)"_s);
        mCreated.append(mPeople);
        mDb.exec(u"create table "_s + mElements
                 + u" (aie_aieId int not null primary key, aie_IloscWgSpisu int not null, "
                   "aie_IloscBiezaca int not null, aie_Roznica int not null)"_s);
        mCreated.append(mElements);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
    // The hook is the data module's own; only the table it writes to is the scratch one.
    mDb.dm().ADQElem->setUpdateTable(mElements);
}

void TestMssqlDataModule::cleanupTestCase()
{
    // Dependents first; then the fixture drops the schema if it made it.
    std::reverse(mCreated.begin(), mCreated.end());
    for (const QString &table : std::as_const(mCreated))
        MessageService::instance().guarded([&] { mDb.exec(u"drop table "_s + table); });
    mDb.close();
}

void TestMssqlDataModule::init()
{
    mDb.exec(u"delete from "_s + mPeople);
    mDb.exec(u"insert into "_s + mPeople + u" values (10, N'Kowalski'), (20, N'Nowak'), (30, N'Zieliński')"_s);
    MessageService::instance().resetScript();
}

void TestMssqlDataModule::missingColumnThrows()
{
    SqlQuery &q = *mDb.dm().ADQtmp;
    q.clearSql();
    q.addSql(u"select id, nazwa"_s);
    q.addSql(u"from "_s + mPeople + u" order by id"_s);
    q.open();
    QCOMPARE(q.asString(u"NAZWA"_s), u"Kowalski"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, q.asString(u"nazwisko"_s));
}

void TestMssqlDataModule::failingStatementShowsServerText()
{
    SqlQuery &q = *mDb.dm().ADQtmp;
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
    QVERIFY(!ms.guarded([&] { q.execSql(); }));
    QCOMPARE(ms.shown().size(), 1);
    QCOMPARE(ms.shown().constFirst().icon, MessageService::Icon::Error);
    QCOMPARE(ms.shown().constFirst().text, text);
}

void TestMssqlDataModule::openingReconnects()
{
    Tdm &dm = mDb.dm();
    dm.ADConnection1.disconnect();
    QVERIFY(!dm.ADConnection1.isConnected());
    SqlQuery &q = *dm.ADQtemp2;
    q.setSql(u"select count(*) as n from "_s + mPeople);
    q.open();
    QVERIFY(dm.ADConnection1.isConnected());
    QCOMPARE(q.asInteger(u"n"_s), 3);
}

void TestMssqlDataModule::refreshKeepsCurrentRow()
{
    SqlQuery &q = *mDb.dm().ADQtmp;
    q.setKeyField(u"id"_s);
    q.setSql(u"select nazwa, id from "_s + mPeople + u" order by nazwa"_s);
    q.open();
    QVERIFY(q.locate(u"id"_s, 20));
    QCOMPARE(q.currentRow(), 1);
    mDb.exec(u"insert into "_s + mPeople + u" values (5, N'Adamski')"_s);
    q.refresh();
    QCOMPARE(q.recordCount(), 4);
    QCOMPARE(q.asString(u"nazwa"_s), u"Nowak"_s);
    QCOMPARE(q.currentRow(), 2);
    q.setKeyField(QString());
}

void TestMssqlDataModule::boundValuesStoredAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << u"O'Brien"_s;
    QTest::newRow("statement inside") << u"x'); delete from cdn.X; --"_s;
    QTest::newRow("colon word") << u"Ala ma :kota"_s;
    // Needs the Polish code page: FreeTDS sends the value as varchar.
    QTest::newRow("Polish and double quotes") << u"„Żółć” \"gęślą\" jaźń"_s;
}

void TestMssqlDataModule::boundValuesStoredAsTyped()
{
    QFETCH(QString, text);
    SqlQuery &q = *mDb.dm().ADQtmp;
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
    QCOMPARE(count(u"1 = 1"_s), 4);
}

void TestMssqlDataModule::batchIsAllOrNothing()
{
    SqlQuery &q = *mDb.dm().ADQtemp2;
    q.clearSql();
    q.addSql(u"insert into "_s + mPeople + u" values (101, N'a;b');"_s);
    q.addSql(u"update "_s + mPeople + u" set nazwa = :nowa where id = 10;"_s);
    q.addSql(u"insert into "_s + mPeople + u" values (102, null)"_s); // not null: fails
    q.bindValue(u":nowa"_s, u"Zmieniony"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, q.execBatch());
    QCOMPARE(count(u"id in (101, 102)"_s), 0);
    QCOMPARE(count(u"nazwa = N'Kowalski'"_s), 1);

    q.clearSql();
    q.addSql(u"insert into "_s + mPeople + u" values (101, N'a;b');"_s);
    q.addSql(u"delete from "_s + mPeople + u" where id = 10"_s);
    q.execBatch();
    QCOMPARE(count(u"id = 101"_s), 1);
    QCOMPARE(count(u"id = 10"_s), 0);
}

// SQL Server takes a text of several statements as one batch and reports the failure of a later
// one only with that statement's result: executing the text must still fail.
void TestMssqlDataModule::laterStatementOfATextFails()
{
    SqlQuery &q = *mDb.dm().ADQtemp2;
    q.setSql(u"update "_s + mPeople + u" set nazwa = N'Pierwszy' where id = 10;\n"
             "insert into "_s + mPeople + u" values (10, N'Duplikat')"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, q.execSql());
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
    mDb.exec(u"delete from "_s + mElements);
    mDb.exec(u"insert into "_s + mElements + u" values (1, 0, %1, -%1), (2, 0, 4, -4)"_s.arg(book));

    SqlQuery &q = *mDb.dm().ADQElem;
    q.clearSql();
    q.addSql(u"select aie_aieId, 'SZT' as jm, aie_IloscWgSpisu, aie_IloscBiezaca, aie_Roznica"_s);
    q.addSql(u"from "_s + mElements + u" order by aie_aieId"_s);
    q.open();
    q.setFieldValue(u"aie_IloscWgSpisu"_s, counted);
    q.post();
    const QString row = u" from "_s + mElements + u" where aie_aieId = %1"_s;
    QCOMPARE(mDb.scalar(u"select aie_Roznica"_s + row.arg(1)).toInt(), counted - book);
    QCOMPARE(mDb.scalar(u"select aie_IloscWgSpisu"_s + row.arg(1)).toInt(), counted);
    QCOMPARE(mDb.scalar(u"select aie_Roznica"_s + row.arg(2)).toInt(), -4);
}

// The column types of the program's tables as the data module reads them: datetime as a date and
// time, the small integer types as numbers.
void TestMssqlDataModule::serverTypesReadBack()
{
    SqlQuery &q = *mDb.dm().ADQtmp;
    q.setSql(u"select cast('20240316 10:20:30' as datetime) as chwila, cast('20240315' as datetime) as dzien,"
             " cast(1 as tinyint) as prawo, cast(-3 as smallint) as status, cast(null as datetime) as pusty"_s);
    q.open();
    QCOMPARE(q.value(u"chwila"_s).typeId(), QMetaType::QDateTime);
    QCOMPARE(q.asDateTime(u"chwila"_s), QDateTime(QDate(2024, 3, 16), QTime(10, 20, 30)));
    QCOMPARE(q.asString(u"dzien"_s), u"2024-03-15"_s);
    QCOMPARE(q.asInteger(u"prawo"_s), 1);
    QCOMPARE(q.asInteger(u"status"_s), -3);
    QVERIFY(q.isNull(u"pusty"_s));
}

QTEST_GUILESS_MAIN(TestMssqlDataModule)
#include "tst_datamodule.moc"
