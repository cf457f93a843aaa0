#include "common/dberror.h"
#include "db/datamodule.h"
#include "support/datamodulecases.h"
#include "support/mssqldatabase.h"
#include "widgets/messageservice.h"

#include <QCoreApplication>
#include <QTest>
#include <algorithm>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// The data module against a real SQL Server (opt-in, see tests/support/mssqldatabase.h), with the
// cases of the embedded-engine tests. The tests work on scratch tables of their own in the schema
// cdn, created and dropped here.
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
    Test::DataModuleCases::fillPeople(mDb, mPeople);
    MessageService::instance().resetScript();
}

void TestMssqlDataModule::missingColumnThrows() { Test::DataModuleCases::missingColumnThrows(mDb.dm(), mPeople); }

void TestMssqlDataModule::failingStatementShowsServerText()
{
    SqlQuery &q = *mDb.dm().ADQtmp;
    q.setSql(u"insert into cdn.SpisarkaNieMaTakiejTabeli (id) values (1)"_s);
    Test::DataModuleCases::failingStatementShowsServerText(q, u"SpisarkaNieMaTakiejTabeli"_s);
}

void TestMssqlDataModule::openingReconnects() { Test::DataModuleCases::openingReconnects(mDb.dm(), mPeople); }

void TestMssqlDataModule::refreshKeepsCurrentRow()
{
    SqlQuery &q = *mDb.dm().ADQtmp;
    q.setKeyField(u"id"_s);
    Test::DataModuleCases::refreshKeepsCurrentRow(mDb, q, mPeople, u"id"_s);
    q.setKeyField(QString());
}

void TestMssqlDataModule::boundValuesStoredAsTyped_data()
{
    Test::DataModuleCases::boundValuesStoredAsTyped_data();
}

void TestMssqlDataModule::boundValuesStoredAsTyped()
{
    Test::DataModuleCases::boundValuesStoredAsTyped(mDb, mPeople);
}

void TestMssqlDataModule::batchIsAllOrNothing() { Test::DataModuleCases::batchIsAllOrNothing(mDb, mPeople); }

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
    Test::DataModuleCases::beforePostStoresDifference_data();
}

void TestMssqlDataModule::beforePostStoresDifference()
{
    Test::DataModuleCases::beforePostStoresDifference(mDb, mElements);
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
