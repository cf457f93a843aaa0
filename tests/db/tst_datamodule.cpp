/*
 * Runs the data module's query conventions against the embedded SQLite engine with Qt Test.
 * initTestCase builds one shared TestDatabase with hand-made tables. Before every test, init
 * refills the people table and resets the message service, so each case starts from the same three
 * people. Many slots pass the database, a query or a Tdm, and the table name, to shared cases in
 * Test::DataModuleCases. Other slots drive SqlQuery and DbConnection directly, the in-memory
 * Dataset's filtering, sorting and reset signals, and pure text helpers: statement splitting,
 * placeholder lists, ODBC connection strings and the SQL Server insert shape.
 */
#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/mssqldialect.h"
#include "support/datamodulecases.h"
#include "support/testdatabase.h"
#include "widgets/messageservice.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// Table name with the cdn prefix the program's queries use; the second connection in
// cdnNamesLiveInTheDatabaseFile reads the same table by its bare name.
static const QString People = u"cdn.TstOsoby"_s;

// The data module on the embedded engine: the query conventions every window relies on.
class TestDataModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void missingColumnThrows();
    void failingStatementShowsServerText();
    void openingReconnects();
    void refreshKeepsCurrentRow();
    void boundValuesStoredAsTyped_data();
    void boundValuesStoredAsTyped();
    void batchIsAllOrNothing();
    void cdnNamesLiveInTheDatabaseFile();
    void foreignKeysEnforced();
    void beforePostStoresDifference_data();
    void beforePostStoresDifference();
    void cancelRestoresRow();
    void isoDateColumnsComeBackAsDates();
    void switchingEnginesUsesTheOtherDriver();
    void lockWaitIsBounded();
    void notADatabaseExplained();
    void missingOrEmptyFileIsNotCreated_data();
    void missingOrEmptyFileIsNotCreated();
    void reloadKeepsTheFilter();
    void postedRowThatVanishedIsRefused();
    void brokenBeforeReadIsNotNoticed();
    void brokenBeforeTransactionIsNotNoticed();
    void brokenInsideTransactionSavesNothing_data();
    void brokenInsideTransactionSavesNothing();

    void datasetFilter_data();
    void datasetFilter();
    void datasetSort();
    void datasetAnnouncesEachResetOnce();

    void splitStatements_data();
    void splitStatements();
    void placeholders_data();
    void placeholders();
    void odbcConnectionString_data();
    void odbcConnectionString();
    void sqlServerInsertReturnsIdThroughOutput_data();
    void sqlServerInsertReturnsIdThroughOutput();

private:
    // The Tdm of the shared test database, so these tests work on the connection and queries
    // prepared by initTestCase and init.
    Tdm &dm() { return mDb->dm(); }
    // Counts People rows matching a where text through the shared helper; tests use it to see what
    // really reached the table after a refused or failed write.
    int count(const QString &where) const { return Test::DataModuleCases::count(*mDb, People, where); }

    // Built once in initTestCase and kept for the whole run; tests that need a second connection
    // build their own Tdm from its params().
    std::unique_ptr<Test::TestDatabase> mDb;
};

void TestDataModule::initTestCase()
{
    // With installSchema false the program's schema is not installed, so the tables these tests
    // touch are created here by hand.
    mDb = std::make_unique<Test::TestDatabase>(200, /*installSchema=*/false);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    mDb->exec(u"create table cdn.TstOsoby (id integer primary key, nazwa varchar(200) not null)"_s);
    // The reference from TstDzieci to TstOsoby gives foreignKeysEnforced both a missing parent to
    // insert against and a used parent to try deleting.
    mDb->exec(u"create table cdn.TstDzieci (id integer primary key, "
              "osoba_id integer not null references TstOsoby(id))"_s);
    // Used by beforePostStoresDifference; all three value columns are not null, so a post that
    // leaves any of them empty fails.
    mDb->exec(u"create table cdn.KEVInwArkuszeElem (aie_aieId integer primary key, aie_IloscWgSpisu int not null, "
              "aie_IloscBiezaca int not null, aie_Roznica int not null)"_s);
}

void TestDataModule::init()
{
    // Children are deleted first, so no row still references a person when the people table is
    // refilled.
    mDb->exec(u"delete from cdn.TstDzieci"_s);
    Test::DataModuleCases::fillPeople(*mDb, People);
    // Resets the message service's script between tests, so nothing one test set up answers in the
    // next.
    MessageService::instance().resetScript();
}

void TestDataModule::missingColumnThrows() { Test::DataModuleCases::missingColumnThrows(dm(), People); }

void TestDataModule::failingStatementShowsServerText()
{
    SqlQuery &q = *dm().ADQtmp;
    // Id 10 is already among the people after init (foreignKeysEnforced relies on it too), so this
    // insert breaks the primary key and SQLite's own text must reach the error.
    q.setSql(u"insert into cdn.TstOsoby (id, nazwa) values (10, 'duplikat')"_s);
    Test::DataModuleCases::failingStatementShowsServerText(q, u"UNIQUE constraint failed"_s);
}

void TestDataModule::openingReconnects() { Test::DataModuleCases::openingReconnects(dm(), People); }

// ADQArkusze keeps its row by ian_ianId by itself.
void TestDataModule::refreshKeepsCurrentRow()
{
    Test::DataModuleCases::refreshKeepsCurrentRow(*mDb, *dm().ADQArkusze, People, u"ian_ianId"_s);
}

void TestDataModule::boundValuesStoredAsTyped_data() { Test::DataModuleCases::boundValuesStoredAsTyped_data(); }

void TestDataModule::boundValuesStoredAsTyped() { Test::DataModuleCases::boundValuesStoredAsTyped(*mDb, People); }

void TestDataModule::batchIsAllOrNothing() { Test::DataModuleCases::batchIsAllOrNothing(*mDb, People); }

void TestDataModule::cdnNamesLiveInTheDatabaseFile()
{
    SqlQuery &q = *dm().ADQtmp;
    q.setSql(u"insert into cdn.TstOsoby values (40, 'Wiśniewski')"_s);
    // Written through the program's query, which names the table as cdn.TstOsoby.
    q.execSql();
    // Another connection to the file itself sees the row in a table of that name.
    {
        // A plain Qt SQLite connection on the same file, with nothing attached, must find the row
        // under the bare table name.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"tst_file"_s);
        other.setDatabaseName(mDb->file());
        QVERIFY(other.open());
        QSqlQuery check(other);
        QVERIFY(check.exec(u"select nazwa from TstOsoby where id = 40"_s));
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toString(), u"Wiśniewski"_s);
    }
    // The inner block ends first so no QSqlDatabase or QSqlQuery still uses the connection when it
    // is removed; Qt warns about a connection removed while in use.
    QSqlDatabase::removeDatabase(u"tst_file"_s);
}

void TestDataModule::foreignKeysEnforced()
{
    SqlQuery &q = *dm().ADQtmp;
    // 999 is no person's id, so the reference fails; the DbError shows the program's connection
    // enforces foreign keys.
    q.setSql(u"insert into cdn.TstDzieci values (1, 999)"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, q.execSql());
    // Child id 1 can be used again because the refused insert stored nothing.
    q.setSql(u"insert into cdn.TstDzieci values (1, 10)"_s);
    q.execSql();
    // Person 10 is now referenced by child 1, so the delete is refused and the count shows the row
    // is still there.
    q.setSql(u"delete from cdn.TstOsoby where id = 10"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, q.execSql());
    QCOMPARE(count(u"id = 10"_s), 1);
}

void TestDataModule::beforePostStoresDifference_data()
{
    Test::DataModuleCases::beforePostStoresDifference_data();
}

void TestDataModule::beforePostStoresDifference()
{
    Test::DataModuleCases::beforePostStoresDifference(*mDb, u"cdn.KEVInwArkuszeElem"_s);
}

void TestDataModule::cancelRestoresRow()
{
    SqlQuery &q = *dm().ADQtmp;
    q.setSql(u"select id, nazwa from cdn.TstOsoby order by id"_s);
    // The update table makes the opened query editable; it is cleared again below, so the shared
    // ADQtmp does not stay editable for later tests.
    q.setUpdateTable(u"cdn.TstOsoby"_s);
    q.open();
    q.setFieldValue(u"nazwa"_s, u"Inny"_s);
    // cancel drops the pending change and brings back the loaded value of the first row by id,
    // Kowalski.
    q.cancel();
    QCOMPARE(q.asString(u"nazwa"_s), u"Kowalski"_s);
    q.post(); // nothing in progress: nothing written
    QCOMPARE(count(u"nazwa = 'Kowalski'"_s), 1);
    q.setUpdateTable(QString());

    // A condition that matches no row leaves the query at eof; changing a field then throws
    // instead of creating a row.
    q.setSql(u"select id from cdn.TstOsoby where id < 0"_s);
    q.open();
    QVERIFY(q.eof());
    QVERIFY_THROWS_EXCEPTION(DbError, q.setFieldValue(u"id"_s, 1)); // no row to change
}

void TestDataModule::isoDateColumnsComeBackAsDates()
{
    SqlQuery &q = *dm().ADQtmp;
    // Literal columns: a date, a date with time, text that merely contains a date, and a null.
    q.setSql(u"select '2024-03-15' as dzien, '2024-03-16 10:20:30' as chwila, 'Nowak 2024-03-15' as tekst, "
             "null as pusty"_s);
    q.open();
    QCOMPARE(q.asDateTime(u"dzien"_s), QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
    QCOMPARE(q.asDateTime(u"chwila"_s), QDateTime(QDate(2024, 3, 16), QTime(10, 20, 30)));
    // The ISO text is converted to a QDateTime value, not just readable as one through asDateTime.
    QCOMPARE(q.value(u"dzien"_s).typeId(), QMetaType::QDateTime);
    // As a Polish user reads it.
    QCOMPARE(q.asString(u"dzien"_s), u"15.03.2024"_s);
    // Text with a date inside stays a string; the test shows conversion only for values that are a
    // whole date.
    QCOMPARE(q.value(u"tekst"_s).typeId(), QMetaType::QString);
    QVERIFY(q.isNull(u"pusty"_s));
}

void TestDataModule::switchingEnginesUsesTheOtherDriver()
{
    // A Tdm of its own, so the shared one keeps its SQLite connection while this one switches
    // engines.
    Tdm other;
    other.connectWith(mDb->params());
    QVERIFY(other.ADConnection1.isConnected());
    // An ODBC string must reach the ODBC driver, not become the name of an SQLite file.
    QVERIFY_THROWS_EXCEPTION(DbError, other.connectWith({u"DriverID=MSSQL"_s,
                                                         u"ConnectionString=DRIVER={SpisarkaBrakSterownika};SERVER=127.0.0.1;"_s}));
    // The failed ODBC attempt leaves this Tdm disconnected rather than still on its earlier SQLite
    // file.
    QVERIFY(!other.ADConnection1.isConnected());
    // After the failure the same SQLite params connect again, and the three people from init are
    // counted.
    other.connectWith(mDb->params());
    other.ADQtmp->setSql(u"select count(*) as n from cdn.TstOsoby"_s);
    other.ADQtmp->open();
    QCOMPARE(other.ADQtmp->asInteger(u"n"_s), 3);

    // A folder that does not exist makes the SQLite connection fail with DbError as well.
    QVERIFY_THROWS_EXCEPTION(DbError, other.connectWith({u"Database=/nie/ma/takiego/folderu/x.sqlite"_s,
                                                         u"DriverID=SQLite"_s}));
}

void TestDataModule::missingOrEmptyFileIsNotCreated_data()
{
    QTest::addColumn<bool>("emptyFile");
    QTest::newRow("no such file") << false;
    QTest::newRow("empty file") << true;
}

// A database file named in the settings must be there: connecting neither creates it nor fills
// an empty one with the program's tables.
void TestDataModule::missingOrEmptyFileIsNotCreated()
{
    QFETCH(bool, emptyFile);
    // The file sits in the test database's directory and is removed at the end, so each data row
    // starts without it.
    const QString file = mDb->dir() + u"/brak.sqlite"_s;
    if (emptyFile) {
        QFile f(file);
        // Opening for writing and closing at the end of the block leaves a zero-byte file for the
        // empty-file row.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    DbConnection connection;
    connection.params() = {u"Database="_s + file, u"DriverID=SQLite"_s};
    try {
        connection.connect();
        QFAIL("connected");
    } catch (const DbError &e) {
        // Both rows get the same message, which ends with the file's path.
        QCOMPARE(e.message(), u"Nie znaleziono pliku bazy danych: "_s + file);
    }
    QVERIFY(!connection.isConnected());
    // A missing file is still missing afterwards; an empty one still exists and still has zero
    // bytes.
    QCOMPARE(QFileInfo::exists(file), emptyFile);
    if (emptyFile)
        QCOMPARE(QFileInfo(file).size(), 0);
    QFile::remove(file);
}

// A reload (a close and an open) keeps the filter of the rows: the grid's filter row still
// shows it, and the list must match.
void TestDataModule::reloadKeepsTheFilter()
{
    SqlQuery &q = *dm().ADQtemp2;
    q.setSql(u"select id, nazwa from cdn.TstOsoby order by id"_s);
    q.open();
    const int all = q.recordCount();
    // Column 1 is nazwa; a filter on "a" must hide at least one of the people.
    q.setColumnFilter(1, u"a"_s);
    const int filtered = q.recordCount();
    QVERIFY(filtered < all);
    // The filter must survive refresh and also close followed by open, and columnFilters still
    // reports it for the grid's filter row.
    q.refresh();
    QCOMPARE(q.recordCount(), filtered);
    q.close();
    q.open();
    QCOMPARE(q.recordCount(), filtered);
    QCOMPARE(q.columnFilters().value(1), u"a"_s);
    // The filter is cleared by hand because close alone keeps it, and the full count comes back.
    q.clearFilter();
    QCOMPARE(q.recordCount(), all);
    q.close();
}

// Another user deleted the row meanwhile: the edit is refused, not reported as stored.
void TestDataModule::postedRowThatVanishedIsRefused()
{
    // mDb's own exec acts as the other user, inserting and then deleting the row while ADQtemp2
    // holds its loaded copy.
    mDb->exec(u"insert into cdn.TstOsoby (id, nazwa) values (900, 'Znikający')"_s);
    SqlQuery &q = *dm().ADQtemp2;
    q.setSql(u"select id, nazwa from cdn.TstOsoby where id = 900"_s);
    q.open();
    q.setUpdateTable(People);
    mDb->exec(u"delete from cdn.TstOsoby where id = 900"_s);
    q.setFieldValue(u"nazwa"_s, u"Nowy"_s);
    // The update finds no row with id 900, so post throws instead of reporting the edit as stored.
    QVERIFY_THROWS_EXCEPTION(DbError, q.post());
    // cancel drops the refused edit so the query can take the next one.
    q.cancel();
    // A condition that still holds lets the edit through; one that no longer holds refuses it.
    mDb->exec(u"insert into cdn.TstOsoby (id, nazwa) values (900, 'Znikający')"_s);
    q.refresh();
    // The condition is added to the write; the second text is the message DbError carries when the
    // condition no longer holds.
    q.setPostCondition(u"nazwa like 'Z%'"_s, u"Zmieniony przez innego użytkownika."_s);
    q.setFieldValue(u"nazwa"_s, u"Zofia"_s);
    // The stored name 'Znikający' still matches 'Z%', so the change to Zofia is written.
    q.post();
    QCOMPARE(mDb->scalar(u"select nazwa from cdn.TstOsoby where id = 900"_s).toString(), u"Zofia"_s);
    // The other user renames the row to Inna, which fails 'Z%', so the next post is refused with
    // the given message and Inna stays stored.
    mDb->exec(u"update cdn.TstOsoby set nazwa = 'Inna' where id = 900"_s);
    q.setFieldValue(u"nazwa"_s, u"Zenon"_s);
    try {
        q.post();
        QFAIL("posted");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), u"Zmieniony przez innego użytkownika."_s);
    }
    q.cancel();
    QCOMPARE(mDb->scalar(u"select nazwa from cdn.TstOsoby where id = 900"_s).toString(), u"Inna"_s);
    // Condition and update table are cleared, so the shared ADQtemp2 carries neither into other
    // tests.
    q.setPostCondition(QString(), QString());
    q.setUpdateTable(QString());
    q.close();
    mDb->exec(u"delete from cdn.TstOsoby where id = 900"_s);
}

void TestDataModule::datasetFilter_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Matching ignores case for Polish letters too: ŁÓD finds both Łódź and łódka.
    QTest::newRow("Polish capitals match small letters") << 0 << u"ŁÓD"_s << QStringList{u"Łódź"_s, u"łódka"_s};
    QTest::newRow("small letters match capitals") << 0 << u"żół"_s << QStringList{u"ŻÓŁW"_s};
    QTest::newRow("anywhere in the value") << 0 << u"pan"_s << QStringList{u"Zakopane"_s};
    QTest::newRow("no filter") << 0 << QString() << QStringList{u"Łódź"_s, u"łódka"_s, u"Zakopane"_s, u"ŻÓŁW"_s};
    // Column 1 holds numbers compared as text: "2" is in 12 and 2, but not in 1 or 3.
    QTest::newRow("numbers as text") << 1 << u"2"_s << QStringList{u"łódka"_s, u"ŻÓŁW"_s};
    // "lodz" does not find Łódź, so letters with diacritics are not folded to plain ones.
    QTest::newRow("nothing matches") << 0 << u"lodz"_s << QStringList{};
}

void TestDataModule::datasetFilter()
{
    QFETCH(int, column);
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    // Matches keep their given order; recordCount counts only the visible rows while
    // sourceRowCount stays at all four.
    Dataset ds;
    ds.setData({u"nazwa"_s, u"ilosc"_s}, {{u"Łódź"_s, 1}, {u"łódka"_s, 12}, {u"Zakopane"_s, 3}, {u"ŻÓŁW"_s, 2}});
    ds.setColumnFilter(column, filter);
    QStringList seen;
    for (ds.first(); !ds.eof(); ds.next())
        seen.append(ds.asString(u"nazwa"_s));
    QCOMPARE(seen, expected);
    QCOMPARE(ds.recordCount(), expected.size());
    QCOMPARE(ds.sourceRowCount(), 4);
}

void TestDataModule::datasetAnnouncesEachResetOnce()
{
    // A grid model pairs every announcement with one reset (begin/end of a model reset).
    Dataset ds;
    int announced = 0;
    int done = 0;
    // Each aboutToReset must arrive when announced equals done, that is after the previous reset
    // has finished, so announcements never nest.
    connect(&ds, &Dataset::aboutToReset, this, [&] { QCOMPARE(announced, done); ++announced; });
    connect(&ds, &Dataset::reset, this, [&] { ++done; });
    ds.setData({u"a"_s}, {{1}, {2}});
    ds.setColumnFilter(0, u"1"_s);
    ds.sortBy(0, Qt::DescendingOrder);
    ds.clear();
    // setData, setColumnFilter, sortBy and clear each give exactly one announcement and one reset:
    // four of each.
    QCOMPARE(announced, 4);
    QCOMPARE(done, 4);
}

void TestDataModule::datasetSort()
{
    Dataset ds;
    ds.setData({u"nazwa"_s, u"ilosc"_s},
               {{u"Zebra"_s, 3}, {u"łąka"_s, QVariant()}, {u"Lis"_s, 10}, {u"Żaba"_s, 2}, {u"ćma"_s, 1}, {u"Cyrk"_s, 20}});
    auto column = [&ds](int c) {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out.append(ds.displayText(r, c));
        return out;
    };
    // Names sort in Polish alphabet order, ignoring case: ć after C and before L, ł after L, Ż
    // after Z.
    ds.sortBy(0, Qt::AscendingOrder);
    QCOMPARE(column(0), QStringList({u"Cyrk"_s, u"ćma"_s, u"Lis"_s, u"łąka"_s, u"Zebra"_s, u"Żaba"_s}));
    ds.sortBy(0, Qt::DescendingOrder);
    QCOMPARE(column(0), QStringList({u"Żaba"_s, u"Zebra"_s, u"łąka"_s, u"Lis"_s, u"ćma"_s, u"Cyrk"_s}));
    ds.sortBy(1, Qt::AscendingOrder); // numbers by value, the empty one first
    // Ordered by value, 10 and 20 follow 3; ordered as text, 10 would come before 2.
    QCOMPARE(column(1), QStringList({QString(), u"1"_s, u"2"_s, u"3"_s, u"10"_s, u"20"_s}));

    // The current row follows its record through sorting and filtering.
    QVERIFY(ds.locate(u"nazwa"_s, u"Lis"_s));
    // Column -1 is passed after locating Lis; the current row must still be Lis, and again after a
    // filter on "i" that keeps Lis visible.
    ds.sortBy(-1, Qt::AscendingOrder);
    QCOMPARE(ds.asString(u"nazwa"_s), u"Lis"_s);
    ds.setColumnFilter(0, u"i"_s);
    QCOMPARE(ds.asString(u"nazwa"_s), u"Lis"_s);
}

void TestDataModule::splitStatements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Statements split on semicolons, with whitespace and newlines around them trimmed.
    QTest::newRow("plain") << u"a;\nb;"_s << QStringList{u"a"_s, u"b"_s};
    // A semicolon inside a quoted string, even one with a doubled quote, does not split.
    QTest::newRow("semicolon in text") << u"insert x values ('a;''b');c"_s
                                       << QStringList{u"insert x values ('a;''b')"_s, u"c"_s};
    // A bracketed name is read whole, so its semicolon does not split either.
    QTest::newRow("semicolon in brackets") << u"select [a;b] from t; d"_s << QStringList{u"select [a;b] from t"_s, u"d"_s};
    // A line comment is dropped up to the end of its line, together with any semicolon in it.
    QTest::newRow("line comment") << u"a -- to; nie\n;b"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("block comment") << u"a /* ; */ x; b"_s << QStringList{u"a   x"_s, u"b"_s};
    // Blank and empty statements are dropped.
    QTest::newRow("empty statements") << u" ; ;a;;"_s << QStringList{u"a"_s};
}

void TestDataModule::splitStatements()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(SqlQuery::splitStatements(text), expected);
}

void TestDataModule::placeholders_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("expected");
    // Names may hold letters, digits and underscores; each is listed with its colon, in order of
    // first appearance.
    QTest::newRow("named") << u"where a = :a and b = :b_2"_s << QStringList{u":a"_s, u":b_2"_s};
    // A placeholder used twice is listed once.
    QTest::newRow("repeated") << u":x + :x"_s << QStringList{u":x"_s};
    QTest::newRow("inside text") << u"where a = ':nie' and b = :tak"_s << QStringList{u":tak"_s};
    // A colon inside a string, or in a :: cast, is no placeholder.
    QTest::newRow("time literal and cast") << u"select '10:20', x::int"_s << QStringList{};
}

void TestDataModule::placeholders()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, expected);
    QCOMPARE(SqlQuery::placeholders(statement), expected);
}

void TestDataModule::odbcConnectionString_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("expected");
    // Keys appended to each string built for FreeTDS; the row naming another driver has none.
    const QString tail = u"TDS_Version=7.4;ClientCharset=UTF-8;"_s;
    // "host,port" is split into SERVER and PORT; "srv:1444" below is split the same way.
    QTest::newRow("login, host and port")
        << QStringList{u"Database=CDN_Firma"_s, u"User_Name=sa"_s, u"Password=abc"_s, u"Server=db.firma.pl,1433"_s,
                       u"OSAuthent=No"_s, u"DriverID=MSSQL"_s}
        << u"DRIVER={FreeTDS};SERVER=db.firma.pl;PORT=1433;DATABASE=CDN_Firma;UID=sa;PWD=abc;"_s + tail;
    // A value holding ";" or "}" is wrapped in braces with each "}" doubled: a;b}c becomes
    // {a;b}}c}.
    QTest::newRow("values with ; and braces are braced")
        << QStringList{u"Database=Baza;1"_s, u"User_Name=sa"_s, u"Password=a;b}c"_s, u"Server=srv"_s,
                       u"OSAuthent=No"_s}
        << u"DRIVER={FreeTDS};SERVER=srv;DATABASE={Baza;1};UID=sa;PWD={a;b}}c};"_s + tail;
    // With OSAuthent Yes, UID and PWD are left out and Trusted_Connection=Yes takes their place.
    QTest::newRow("Windows authentication")
        << QStringList{u"Database=CDN"_s, u"User_Name=sa"_s, u"Password=x"_s, u"Server=srv:1444"_s,
                       u"OSAuthent=Yes"_s}
        << u"DRIVER={FreeTDS};SERVER=srv;PORT=1444;DATABASE=CDN;Trusted_Connection=Yes;"_s + tail;
    // A backslash instance name stays whole in SERVER with no PORT; ODBCDriver replaces FreeTDS,
    // and the FreeTDS keys are not added.
    QTest::newRow("named instance, other driver")
        << QStringList{u"Database=CDN"_s, u"User_Name=sa"_s, u"Password=x"_s, u"Server=srv\\OPTIMA"_s,
                       u"OSAuthent=No"_s, u"ODBCDriver=ODBC Driver 18 for SQL Server"_s}
        << u"DRIVER={ODBC Driver 18 for SQL Server};SERVER=srv\\OPTIMA;DATABASE=CDN;UID=sa;PWD=x;"_s;
    // A ConnectionString parameter is returned as it is; the other keys, Server included, are
    // ignored.
    QTest::newRow("complete string passed through")
        << QStringList{u"ConnectionString=DRIVER={FreeTDS};SERVER=h;PORT=1433;UID=u;PWD=p;"_s, u"Server=inny"_s,
                       u"DriverID=MSSQL"_s}
        << u"DRIVER={FreeTDS};SERVER=h;PORT=1433;UID=u;PWD=p;"_s;
}

void TestDataModule::odbcConnectionString()
{
#ifdef Q_OS_WIN
    QSKIP("the FreeTDS keys are written on other systems only");
#endif
    QFETCH(QStringList, params);
    QFETCH(QString, expected);
    QCOMPARE(DbConnection::odbcConnectionString(params), expected);
}

// The SQL Server text cannot run here; its shape is what the server needs: OUTPUT between the
// column list and the rows, so that the new row is the statement's only result.
void TestDataModule::sqlServerInsertReturnsIdThroughOutput_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("expected");
    // OUTPUT goes straight after the column list's closing parenthesis, before VALUES.
    QTest::newRow("values") << u"insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok) values (1, :rok)"_s
                            << u"insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok) OUTPUT INSERTED.ian_ianId AS ID "
                               "values (1, :rok)"_s;
    // Capital keywords and a SELECT source get the same treatment.
    QTest::newRow("select, capitals") << u"INSERT INTO cdn.KEVInwArkusze (ian_Typ) SELECT 2"_s
                                      << u"INSERT INTO cdn.KEVInwArkusze (ian_Typ) OUTPUT INSERTED.ian_ianId AS ID "
                                         "SELECT 2"_s;
    // values_x inside the column list is not taken for the VALUES keyword; the insertion point is
    // still after the list.
    QTest::newRow("column named like a keyword")
        << u"insert into cdn.KEVInwArkusze(values_x) values(3)"_s
        << u"insert into cdn.KEVInwArkusze(values_x) OUTPUT INSERTED.ian_ianId AS ID values(3)"_s;
}

void TestDataModule::sqlServerInsertReturnsIdThroughOutput()
{
    QFETCH(QString, insert);
    QFETCH(QString, expected);
    // The second argument names the column written after INSERTED.
    QCOMPARE(MssqlDialect().insertReturningId(insert, u"ian_ianId"_s), expected);
}

// A write waiting for another user's lock gives up after the lock timeout with the Polish busy
// message and leaves nothing of its transaction behind.
// The embedded engine's connection is "broken" when it was closed behind the program's back.
void TestDataModule::brokenBeforeReadIsNotNoticed()
{
    // A Tdm of its own, so closing its database leaves the shared one open; the shared case calls
    // the lambda when it wants the connection broken.
    Tdm program;
    program.connectWith(mDb->params());
    Test::DataModuleCases::brokenBeforeReadIsNotNoticed(*mDb, program, People,
                                                        [&program] { program.ADConnection1.database().close(); });
}

void TestDataModule::brokenBeforeTransactionIsNotNoticed()
{
    Tdm program;
    program.connectWith(mDb->params());
    Test::DataModuleCases::brokenBeforeTransactionIsNotNoticed(
        *mDb, program, People, [&program] { program.ADConnection1.database().close(); });
}

void TestDataModule::brokenInsideTransactionSavesNothing_data()
{
    QTest::addColumn<bool>("direct");
    // The data column chooses whether the break inside the transaction is met through the
    // program's shared query or on the connection itself.
    QTest::newRow("through the shared query") << false;
    QTest::newRow("on the connection itself") << true;
}

void TestDataModule::brokenInsideTransactionSavesNothing()
{
    QFETCH(bool, direct);
    Tdm program;
    program.connectWith(mDb->params());
    Test::DataModuleCases::brokenInsideTransactionSavesNothing(
        *mDb, program, People, direct, [&program] { program.ADConnection1.database().close(); });
}

void TestDataModule::lockWaitIsBounded()
{
    // The 300 ms timeout is in force only while this Tdm connects; the later check that the wait
    // stayed under 10000 ms shows the connection keeps that value after 15000 is set back.
    DbConnection::setLockTimeoutMs(300);
    Tdm other;
    other.connectWith(mDb->params());
    DbConnection::setLockTimeoutMs(15000);

    QSqlDatabase holder = dm().ADConnection1.database();
    QSqlQuery lock(holder);
    // BEGIN IMMEDIATE on the shared connection takes the write lock, and the update keeps it, so
    // the other connection's insert has to wait.
    QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s));
    QVERIFY(lock.exec(u"update cdn.TstOsoby set nazwa = 'Trzyma' where id = 10"_s));

    SqlQuery &q = *other.ADQtmp;
    q.setSql(u"insert into cdn.TstOsoby values (40, 'Czeka')"_s);
    QElapsedTimer timer;
    timer.start();
    QString text;
    try {
        q.execSql();
    } catch (const DbError &e) {
        text = e.message();
    }
    const qint64 waited = timer.elapsed();
    // The lock is released before any check, so a failing check, which returns early, cannot leave
    // it held for later tests.
    QVERIFY(lock.exec(u"ROLLBACK"_s));
    QVERIFY2(text.startsWith(u"Baza danych jest zajęta przez innego użytkownika. Spróbuj ponownie za chwilę.\n"_s),
             qPrintable(text));
    QVERIFY2(text.contains(u"database is locked"_s), qPrintable(text));
    QVERIFY2(waited < 10000, qPrintable(QString::number(waited)));
    // The timed-out insert left no row; once the lock is gone the same statement stores it.
    QCOMPARE(count(u"id = 40"_s), 0);
    q.execSql();
    QCOMPARE(count(u"id = 40"_s), 1);
}

// A file that is no database: the Polish sentence first, SQLite's own text after it.
void TestDataModule::notADatabaseExplained()
{
    const QString path = mDb->dir() + u"/tekst.db"_s;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x': a file that exists and is not empty but has no SQLite header.
    file.write(QByteArray(4096, 'x'));
    file.close();
    Tdm other;
    QString text;
    // The error may come on connecting or at the first query; either way its message is caught and
    // checked.
    try {
        other.connectWith({u"DriverID=SQLite"_s, u"Database="_s + path});
        other.ADQtmp->setSql(u"select count(*) from cdn.sqlite_master"_s);
        other.ADQtmp->open();
    } catch (const DbError &e) {
        text = e.message();
    }
    QVERIFY2(text.startsWith(u"Plik nie jest bazą danych programu albo jest uszkodzony."_s), qPrintable(text));
    QVERIFY2(text.contains(u"file is not a database"_s), qPrintable(text));
}

QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
