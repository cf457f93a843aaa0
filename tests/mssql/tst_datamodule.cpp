#include "common/dberror.h"
#include "db/datamodule.h"
#include "support/datamodulecases.h"
#include "support/mssqldatabase.h"
#include "support/testguard.h"
#include "widgets/messageservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    void textsRoundTrip_data();
    void textsRoundTrip();
    void lockWaitIsBounded();
    void lostConnectionReconnects();
    void lostConnectionInTransactionIsReported();
    void brokenBeforeReadIsNotNoticed();
    void brokenBeforeTransactionIsNotNoticed();
    void brokenInsideTransactionSavesNothing_data();
    void brokenInsideTransactionSavesNothing();

private:
    Test::MssqlDatabase mDb;
    QString mPeople;        // cdn.<scratch> (id, nazwa)
    QString mElements;      // cdn.<scratch> shaped like the sheet elements
    QString mTexts;         // cdn.<scratch> with text columns of the program's kinds and lengths
    QStringList mCreated;   // scratch tables to drop, in creation order
};

void TestMssqlDataModule::initTestCase()
try {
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
        mTexts = u"cdn.SpisarkaTstTeksty"_s + suffix;
        mDb.exec(u"create table "_s + mTexts
                 + u" (id int not null primary key, v50 varchar(50) collate Polish_CI_AS null,"
                   " n50 nvarchar(50) null, v255 varchar(255) collate Polish_CI_AS null,"
                   " v1000 varchar(1000) collate Polish_CI_AS null, n1000 nvarchar(1000) null,"
                   " vmax varchar(max) collate Polish_CI_AS null, nmax nvarchar(max) null)"_s);
        mCreated.append(mTexts);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
    // The hook is the data module's own; only the table it writes to is the scratch one.
    mDb.dm().ADQElem->setUpdateTable(mElements);
}
SPISARKA_TEST_CATCH

void TestMssqlDataModule::cleanupTestCase()
try {
    // Dependents first; then the fixture drops the schema if it made it.
    std::reverse(mCreated.begin(), mCreated.end());
    for (const QString &table : std::as_const(mCreated))
        MessageService::instance().guarded([&] { mDb.exec(u"drop table "_s + table); });
    mDb.close();
}
SPISARKA_TEST_CATCH

void TestMssqlDataModule::init()
try {
    Test::DataModuleCases::fillPeople(mDb, mPeople);
    MessageService::instance().resetScript();
}
SPISARKA_TEST_CATCH

void TestMssqlDataModule::missingColumnThrows()
try {
    Test::DataModuleCases::missingColumnThrows(mDb.dm(), mPeople);
}
SPISARKA_TEST_CATCH

void TestMssqlDataModule::failingStatementShowsServerText()
try {
    SqlQuery &q = *mDb.dm().ADQtmp;
    q.setSql(u"insert into cdn.SpisarkaNieMaTakiejTabeli (id) values (1)"_s);
    SPISARKA_EXPECT_FAIL_ON_TEST_SERVER(mDb, "a missing table's name comes back in lower case in the error text", Continue);
    Test::DataModuleCases::failingStatementShowsServerText(q, u"SpisarkaNieMaTakiejTabeli"_s);
}
SPISARKA_TEST_CATCH

void TestMssqlDataModule::openingReconnects()
try {
    Test::DataModuleCases::openingReconnects(mDb.dm(), mPeople);
}
SPISARKA_TEST_CATCH

void TestMssqlDataModule::refreshKeepsCurrentRow()
try {
    SqlQuery &q = *mDb.dm().ADQtmp;
    q.setKeyField(u"id"_s);
    Test::DataModuleCases::refreshKeepsCurrentRow(mDb, q, mPeople, u"id"_s);
    q.setKeyField(QString());
}
SPISARKA_TEST_CATCH

void TestMssqlDataModule::boundValuesStoredAsTyped_data()
{
    Test::DataModuleCases::boundValuesStoredAsTyped_data();
}

void TestMssqlDataModule::boundValuesStoredAsTyped()
try {
    Test::DataModuleCases::boundValuesStoredAsTyped(mDb, mPeople);
}
SPISARKA_TEST_CATCH

void TestMssqlDataModule::batchIsAllOrNothing()
try {
    Test::DataModuleCases::batchIsAllOrNothing(mDb, mPeople);
}
SPISARKA_TEST_CATCH

// SQL Server takes a text of several statements as one batch and reports the failure of a later
// one only with that statement's result: executing the text must still fail.
void TestMssqlDataModule::laterStatementOfATextFails()
try {
    SqlQuery &q = *mDb.dm().ADQtemp2;
    q.setSql(u"update "_s + mPeople + u" set nazwa = N'Pierwszy' where id = 10;\n"
             "insert into "_s + mPeople + u" values (10, N'Duplikat')"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, q.execSql());
}
SPISARKA_TEST_CATCH

void TestMssqlDataModule::beforePostStoresDifference_data()
{
    Test::DataModuleCases::beforePostStoresDifference_data();
}

void TestMssqlDataModule::beforePostStoresDifference()
try {
    Test::DataModuleCases::beforePostStoresDifference(mDb, mElements);
}
SPISARKA_TEST_CATCH

// The column types of the program's tables as the data module reads them: datetime as a date and
// time, the small integer types as numbers.
void TestMssqlDataModule::serverTypesReadBack()
try {
    SqlQuery &q = *mDb.dm().ADQtmp;
    q.setSql(u"select cast('20240316 10:20:30' as datetime) as chwila, cast('20240315' as datetime) as dzien,"
             " cast(1 as tinyint) as prawo, cast(-3 as smallint) as status, cast(null as datetime) as pusty"_s);
    q.open();
    QCOMPARE(q.value(u"chwila"_s).typeId(), QMetaType::QDateTime);
    QCOMPARE(q.asDateTime(u"chwila"_s), QDateTime(QDate(2024, 3, 16), QTime(10, 20, 30)));
    QCOMPARE(q.asString(u"dzien"_s), u"15.03.2024"_s);
    QCOMPARE(q.asInteger(u"prawo"_s), 1);
    QCOMPARE(q.asInteger(u"status"_s), -3);
    QVERIFY(q.isNull(u"pusty"_s));
}
SPISARKA_TEST_CATCH

// Every text must come back whole, whatever its length and letters: a text column is fetched in
// pieces until the driver has no more, whatever the column's declared length.
void TestMssqlDataModule::textsRoundTrip_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    const QString polish = u"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"_s;
    const QString mixed = u"Zażółć gęślą jaźń – Łódź, ul. Świętokrzyska 12/3"_s;
    const auto repeat = [](const QString &piece, int length) {
        QString out;
        while (out.size() < length)
            out += piece;
        return out.left(length);
    };
    for (const QString &column : {u"v50"_s, u"n50"_s}) {
        const QByteArray c = column.toLatin1();
        for (int length : {1, 25, 26, 49, 50}) {
            QTest::addRow("%s: %d x ż", c.constData(), length) << column << QString(length, u'ż');
            QTest::addRow("%s: %d x a", c.constData(), length) << column << QString(length, u'a');
            QTest::addRow("%s: %d mixed", c.constData(), length) << column << repeat(mixed, length);
        }
        QTest::addRow("%s: 30 x ż", c.constData()) << column << QString(30, u'ż');
        QTest::addRow("%s: 49 x a + ż", c.constData()) << column << QString(49, u'a') + u'ż';
        QTest::addRow("%s: ż + 49 x a", c.constData()) << column << u'ż' + QString(49, u'a');
        QTest::addRow("%s: all Polish letters", c.constData()) << column << polish;
        QTest::addRow("%s: empty", c.constData()) << column << QString();
    }
    QTest::newRow("v255: 255 mixed") << u"v255"_s << repeat(mixed, 255);
    QTest::newRow("v255: 255 x Ł") << u"v255"_s << QString(255, u'Ł');
    for (const QString &column : {u"v1000"_s, u"n1000"_s, u"vmax"_s, u"nmax"_s}) {
        const QByteArray c = column.toLatin1();
        QTest::addRow("%s: 1000 x ś", c.constData()) << column << QString(1000, u'ś');
        QTest::addRow("%s: 1000 mixed", c.constData()) << column << repeat(mixed, 1000);
        QTest::addRow("%s: 999 x a + ź", c.constData()) << column << QString(999, u'a') + u'ź';
        QTest::addRow("%s: all Polish letters", c.constData()) << column << polish;
    }
    QTest::newRow("vmax: 20000 mixed") << u"vmax"_s << repeat(mixed + polish, 20000);
    QTest::newRow("nmax: 20000 mixed") << u"nmax"_s << repeat(mixed + polish, 20000);
}

void TestMssqlDataModule::textsRoundTrip()
try {
    QFETCH(QString, column);
    QFETCH(QString, text);
    mDb.exec(u"delete from "_s + mTexts);
    SqlQuery &q = *mDb.dm().ADQtmp;
    q.setSql(u"insert into "_s + mTexts + u" (id, "_s + column + u") values (1, :tekst)"_s);
    q.bindValue(u":tekst"_s, text);
    q.execSql();
    // Stored whole: the server counts the letters it holds.
    QCOMPARE(mDb.scalar(u"select len("_s + column + u" + 'x') - 1 from "_s + mTexts).toInt(), int(text.size()));
    // Read back whole, by the data module and by a plain statement, also beside other columns.
    q.setSql(u"select id, "_s + column + u" as tekst, v50 as pusty, id + 1 as nastepny from "_s + mTexts);
    q.open();
    QCOMPARE(q.asString(u"tekst"_s), text);
    QVERIFY(q.isNull(u"pusty"_s) || column == u"v50"_s);
    QCOMPARE(q.asInteger(u"nastepny"_s), 2);
    const QList<QVariantList> rows = mDb.rows(u"select "_s + column + u" from "_s + mTexts);
    QCOMPARE(rows.value(0).value(0).toString(), text);
    q.close();
}
SPISARKA_TEST_CATCH

// A statement waiting for another user's lock gives up after the lock timeout, rolls its own
// transaction back and says so in Polish; the other user's work is untouched.
void TestMssqlDataModule::lockWaitIsBounded()
try {
    DbConnection::setLockTimeoutMs(1000);
    Tdm other;
    other.connectWith(Test::MssqlDatabase::params());
    DbConnection::setLockTimeoutMs(15000);

    QSqlDatabase holder = mDb.database();
    QVERIFY(holder.transaction());
    mDb.exec(u"update "_s + mPeople + u" set nazwa = N'Trzyma' where id = 10"_s);

    QSqlDatabase waiter = other.ADConnection1.database();
    QVERIFY(waiter.transaction());
    SqlQuery &q = *other.ADQtmp;
    q.setSql(u"insert into "_s + mPeople + u" values (40, N'Wstawiony')"_s);
    q.execSql();
    q.setSql(u"update "_s + mPeople + u" set nazwa = N'Czeka' where id = 10"_s);
    QElapsedTimer timer;
    timer.start();
    QString text;
    try {
        q.execSql();
    } catch (const DbError &e) {
        text = e.message();
    }
    const qint64 waited = timer.elapsed();
    holder.rollback();

    QVERIFY2(text.startsWith(u"Baza danych jest zajęta przez innego użytkownika. Spróbuj ponownie za chwilę.\n"_s),
             qPrintable(text));
    QVERIFY2(waited < 10000, qPrintable(QString::number(waited)));
    QVERIFY(!other.ADConnection1.inTransaction());
    // The waiter's own insert went with its transaction; the holder's update with its rollback.
    QCOMPARE(mDb.texts(u"select id, nazwa from "_s + mPeople + u" order by id"_s),
             QStringList({"10|Kowalski", "20|Nowak", "30|Zieliński"}));
    // And the waiter's connection goes on working.
    q.setSql(u"update "_s + mPeople + u" set nazwa = N'Później' where id = 10"_s);
    q.execSql();
    QCOMPARE(mDb.scalar(u"select nazwa from "_s + mPeople + u" where id = 10"_s).toString(), u"Później"_s);
}
SPISARKA_TEST_CATCH

namespace {

// Ends the connection of `victim` on the server, as a server restart would.
void killSession(Test::MssqlDatabase &db, Tdm &victim)
{
    SqlQuery &q = *victim.ADQtemp2;
    q.setSql(u"select @@SPID as spid"_s);
    q.open();
    const int spid = q.asInteger(u"spid"_s);
    q.close();
    db.exec(u"KILL "_s + QString::number(spid));
}

const QString lostLead = u"Połączenie z serwerem bazy danych zostało przerwane"_s;

} // namespace

// The server drops the connection while the program waits: the next read goes again over a new
// connection without a word, and later statements work.
void TestMssqlDataModule::lostConnectionReconnects()
try {
    Tdm other;
    other.connectWith(Test::MssqlDatabase::params());
    killSession(mDb, other);

    SqlQuery &q = *other.ADQtmp;
    q.setSql(u"select nazwa from "_s + mPeople + u" where id = 20"_s);
    QVERIFY_THROWS_NO_EXCEPTION(q.open());
    QCOMPARE(q.asString(u"nazwa"_s), u"Nowak"_s);
    q.setSql(u"update "_s + mPeople + u" set nazwa = N'Nowakowski' where id = 20"_s);
    q.execSql();
    QCOMPARE(mDb.scalar(u"select nazwa from "_s + mPeople + u" where id = 20"_s).toString(), u"Nowakowski"_s);
}
SPISARKA_TEST_CATCH

// Lost inside a transaction: nothing of it is kept, the statements after the loss are not run on
// a new connection as if nothing happened, and once the caller has given up the transaction the
// next statement works again.
void TestMssqlDataModule::lostConnectionInTransactionIsReported()
try {
    Tdm other;
    other.connectWith(Test::MssqlDatabase::params());
    QSqlDatabase db = other.ADConnection1.database();
    QVERIFY(db.transaction());
    SqlQuery &q = *other.ADQtmp;
    q.setSql(u"insert into "_s + mPeople + u" values (50, N'Pierwszy')"_s);
    q.execSql();
    killSession(mDb, other);

    q.setSql(u"insert into "_s + mPeople + u" values (60, N'Drugi')"_s);
    QString text;
    try {
        q.execSql();
    } catch (const DbError &e) {
        text = e.message();
    }
    QVERIFY2(text.startsWith(lostLead), qPrintable(text));
    db.rollback();
    QCOMPARE(mDb.scalar(u"select count(*) from "_s + mPeople + u" where id in (50, 60)"_s).toInt(), 0);

    q.setSql(u"insert into "_s + mPeople + u" values (70, N'Trzeci')"_s);
    q.execSql();
    QCOMPARE(mDb.scalar(u"select count(*) from "_s + mPeople + u" where id in (50, 60, 70)"_s).toInt(), 1);
}
SPISARKA_TEST_CATCH

// The same as a server restart in the middle of the test does it (SPISARKA_TEST_MSSQL_RESTART), or
// else as a session ended on the server.
void TestMssqlDataModule::brokenBeforeReadIsNotNoticed()
try {
    Tdm program;
    program.connectWith(Test::MssqlDatabase::params());
    Test::DataModuleCases::brokenBeforeReadIsNotNoticed(mDb, program, mPeople, [&] { mDb.breakConnection(program); });
}
SPISARKA_TEST_CATCH

void TestMssqlDataModule::brokenBeforeTransactionIsNotNoticed()
try {
    Tdm program;
    program.connectWith(Test::MssqlDatabase::params());
    Test::DataModuleCases::brokenBeforeTransactionIsNotNoticed(mDb, program, mPeople,
                                                               [&] { mDb.breakConnection(program); });
}
SPISARKA_TEST_CATCH

void TestMssqlDataModule::brokenInsideTransactionSavesNothing_data()
{
    QTest::addColumn<bool>("direct");
    QTest::newRow("through the shared query") << false;
    QTest::newRow("on the connection itself") << true;
}

void TestMssqlDataModule::brokenInsideTransactionSavesNothing()
try {
    QFETCH(bool, direct);
    Tdm program;
    program.connectWith(Test::MssqlDatabase::params());
    Test::DataModuleCases::brokenInsideTransactionSavesNothing(mDb, program, mPeople, direct,
                                                               [&] { mDb.breakConnection(program); });
}
SPISARKA_TEST_CATCH

QTEST_GUILESS_MAIN(TestMssqlDataModule)
#include "tst_datamodule.moc"
