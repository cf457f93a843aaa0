/*
 * Checks the demo register generator. DemoRegister::create writes a SQLite file, and each test
 * attaches that file as schema cdn to an in-memory connection through AttachedRegister and queries
 * it there. initTestCase builds one register of 2000 assets with the default seed, which most
 * tests read; the other tests build their own files. The tests cover repeatable content per seed,
 * the share of each asset kind, the columns and company rows, data shapes that must or must not
 * occur, and how create behaves with a missing folder, a crashed database with journal files, and
 * a target it cannot replace.
 */
#include "db/demoregister.h"
#include "support/crashedsqlite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Spisarka;

namespace {

// Tables hashed by contentHash, in this order; each table's name is hashed before its rows.
const QStringList erpTables = {
    QStringLiteral("Grupy"),
    QStringLiteral("Trwale"),
    QStringLiteral("Wyposazenie"),
    QStringLiteral("TrwaleOsobyOdpowiedzialne"),
    QStringLiteral("TrwaleMiejscaUzytkowania"),
    QStringLiteral("WyposazenieOsobyOdpowiedzialne"),
    QStringLiteral("WyposazenieMiejscaUzytkowania"),
    QStringLiteral("Firma"),
};

// Opens an in-memory database with the register attached as cdn, the way the program sees it.
class AttachedRegister
{
public:
    // Adds a named connection, opens an empty in-memory database and attaches the file as cdn with
    // its path bound as a parameter; attached() reports whether the ATTACH ran. Each live instance
    // needs its own connection name.
    AttachedRegister(const QString &fileName, const QString &connection) : mConnection(connection)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("ATTACH DATABASE :path AS cdn"));
        q.bindValue(QStringLiteral(":path"), fileName);
        mAttached = q.exec();
    }
    ~AttachedRegister()
    {
        // database() returns a temporary handle, so none is held here when removeDatabase runs.
        database().close();
        QSqlDatabase::removeDatabase(mConnection);
    }
    bool attached() const { return mAttached; }
    // false looks the connection up without opening it.
    QSqlDatabase database() const { return QSqlDatabase::database(mConnection, false); }

    // Returns the first column of the first row; when the statement fails or returns nothing it
    // logs a warning with the SQL and returns whatever value(0) then gives.
    QVariant value(const QString &sql) const
    {
        QSqlQuery q(database());
        if (!q.exec(sql) || !q.next())
            qWarning() << sql << q.lastError().text();
        return q.value(0);
    }

    // SHA-256 over every row of each listed table, ordered by its first column, with values as
    // text, nulls as <null>, a 0x1f byte after each value and a newline after each row; the
    // separator keeps "ab","c" apart from "a","bc". Equal hashes mean equal content, whatever the
    // file layout.
    QByteArray contentHash() const
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString &table : erpTables) {
            QSqlQuery q(database());
            q.exec(QStringLiteral("select * from cdn.%1 order by 1").arg(table));
            hash.addData(table.toUtf8());
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    hash.addData((q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString()).toUtf8() + '\x1f');
                hash.addData("\n");
            }
        }
        return hash.result();
    }

private:
    QString mConnection;
    bool mAttached = false;
};

} // namespace

class TestDemoRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameSeedGivesSameContent();
    void kindsFollowProportions_data();
    void kindsFollowProportions();
    void columnsAreQueryable_data();
    void columnsAreQueryable();
    void companyRows();
    void present_data();
    void present();
    void absent_data();
    void absent();
    void missingFolderFailsWithoutFile();
    void replacesCrashedDatabase_data();
    void replacesCrashedDatabase();
    void failedReplacementKeepsOldFile();

private:
    // Files of all tests go in one temporary folder, deleted along with mDir.
    QString path(const QString &name) const { return mDir.filePath(name); }

    QTemporaryDir mDir;
    // The default-seed register from initTestCase, which other tests compare against.
    std::unique_ptr<AttachedRegister> mRegister;
};

void TestDemoRegister::initTestCase()
{
    QVERIFY(mDir.isValid());
    QString error;
    QVERIFY2(DemoRegister::create(path(QStringLiteral("demo.db")), 2000, DemoRegister::DefaultSeed, &error),
             qPrintable(error));
    mRegister = std::make_unique<AttachedRegister>(path(QStringLiteral("demo.db")), QStringLiteral("demo"));
    QVERIFY(mRegister->attached());
}

// Closes the attached connection before mDir deletes the file.
void TestDemoRegister::cleanupTestCase() { mRegister.reset(); }

void TestDemoRegister::sameSeedGivesSameContent()
{
    const QString again = path(QStringLiteral("again.db"));
    {
        // An existing file is replaced, not appended to.
        QFile junk(again);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // A file that is not a database already sits at the target path.
        junk.write("not a database");
    }
    QVERIFY(DemoRegister::create(again, 2000));
    // No file with ".tmp" appended is left beside the target after success.
    QVERIFY(!QFile::exists(again + QStringLiteral(".tmp")));
    // Seed 7 differs from the default, so its content must differ too.
    QVERIFY(DemoRegister::create(path(QStringLiteral("other.db")), 2000, 7));

    AttachedRegister same(again, QStringLiteral("same"));
    AttachedRegister other(path(QStringLiteral("other.db")), QStringLiteral("other"));
    QVERIFY(same.attached() && other.attached());
    // Same size and seed as initTestCase's register, so the hashes match even though this file
    // replaced junk.
    QCOMPARE(same.contentHash(), mRegister->contentHash());
    QVERIFY(other.contentHash() != mRegister->contentHash());
}

void TestDemoRegister::kindsFollowProportions_data()
{
    QTest::addColumn<int>("assets");
    QTest::newRow("10") << 10;
    QTest::newRow("2000") << 2000;
}

void TestDemoRegister::kindsFollowProportions()
{
    QFETCH(int, assets);
    const QString file = path(QStringLiteral("kinds%1.db").arg(assets));
    QVERIFY(DemoRegister::create(file, assets));
    AttachedRegister reg(file, QStringLiteral("kinds"));
    // Trwale rows are counted separately for srt_Typ 11 and 12; Wyposazenie is counted whole.
    const int fixed = reg.value(QStringLiteral("select count(*) from cdn.Trwale where srt_Typ = 11")).toInt();
    const int intangible = reg.value(QStringLiteral("select count(*) from cdn.Trwale where srt_Typ = 12")).toInt();
    const int equipment = reg.value(QStringLiteral("select count(*) from cdn.Wyposazenie")).toInt();
    QVERIFY(fixed >= 1 && intangible >= 1 && equipment >= 1);
    QVERIFY(qAbs(fixed + intangible + equipment - assets) <= 2);
    // Each kind must stay near 80, 5 and 15 percent; the +1 leaves room with few assets: with 10
    // assets, fixed may be 7, 8 or 9.
    QVERIFY(qAbs(fixed - assets * 0.80) <= assets * 0.05 + 1);
    QVERIFY(qAbs(intangible - assets * 0.05) <= assets * 0.02 + 1);
    QVERIFY(qAbs(equipment - assets * 0.15) <= assets * 0.03 + 1);
}

void TestDemoRegister::columnsAreQueryable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    // Mixed-case names such as SrT_Stan and WyOO_PrcImieNazwisko still match, since SQLite
    // compares column names without regard to case.
    QTest::newRow("Trwale") << "Trwale" << "srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan";
    QTest::newRow("Wyposazenie") << "Wyposazenie"
                                 << "wyp_wypId, wyp_NrInwent, wyp_Nazwa, wyp_JednostkaMiary, wyp_Ilosc, wyp_Stan";
    QTest::newRow("Grupy") << "Grupy" << "gru_Typ, gru_Nazwa";
    QTest::newRow("TrwaleOsobyOdpowiedzialne")
        << "TrwaleOsobyOdpowiedzialne" << "srOO_srtId, srOO_PrcImieNazwisko, srOO_DataOd, srOO_DataDo";
    QTest::newRow("TrwaleMiejscaUzytkowania")
        << "TrwaleMiejscaUzytkowania" << "srMU_srtId, srMU_Nazwa, srMU_DataOd, srMU_DataDo";
    QTest::newRow("WyposazenieOsobyOdpowiedzialne")
        << "WyposazenieOsobyOdpowiedzialne" << "wyOO_wypId, WyOO_PrcImieNazwisko, wyOO_DataOd, wyOO_DataDo";
    QTest::newRow("WyposazenieMiejscaUzytkowania")
        << "WyposazenieMiejscaUzytkowania" << "wyMU_wypId, wyMU_Nazwa, wyMU_DataOd, wyMU_DataDo";
    QTest::newRow("Firma") << "Firma" << "fir_Numer, fir_Wartosc";
}

void TestDemoRegister::columnsAreQueryable()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    QSqlQuery q(mRegister->database());
    // A missing column makes exec fail with SQLite's text; next() then needs at least one row in
    // the table.
    QVERIFY2(q.exec(QStringLiteral("select %1 from cdn.%2").arg(columns, table)), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
}

void TestDemoRegister::companyRows()
{
    QSqlQuery q(mRegister->database());
    // Every number from 1149 to 1157 must exist with a non-empty value and without gaps.
    QVERIFY(q.exec(QStringLiteral("select fir_Numer, fir_Wartosc from cdn.Firma where fir_Numer between 1149 and 1157 "
                                  "and fir_Wartosc <> '' order by fir_Numer")));
    QList<int> numbers;
    while (q.next())
        numbers << q.value(0).toInt();
    QCOMPARE(numbers, (QList<int>{1149, 1150, 1151, 1152, 1153, 1154, 1155, 1156, 1157}));
    QCOMPARE(mRegister->value(QStringLiteral("select fir_Wartosc from cdn.Firma where fir_Numer = 1152")).toString(),
             QStringLiteral("Poznań"));
}

// Each statement counts rows a sheet generation or a count must be able to meet in the demo data.
void TestDemoRegister::present_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("liquidated card") << "select count(*) from cdn.Trwale where SrT_Stan = 1";
    QTest::newRow("sold card") << "select count(*) from cdn.Trwale where SrT_Stan = 2";
    QTest::newRow("liquidated equipment") << "select count(*) from cdn.Wyposazenie where wyp_Stan = 1";
    QTest::newRow("sold equipment") << "select count(*) from cdn.Wyposazenie where wyp_Stan = 2";
    QTest::newRow("zero quantity") << "select count(*) from cdn.Wyposazenie where wyp_Ilosc = 0";
    // A quantity that differs from its integer cast is fractional.
    QTest::newRow("fractional quantity")
        << "select count(*) from cdn.Wyposazenie where wyp_Ilosc <> cast(wyp_Ilosc as integer)";
    // glob is case-sensitive, so both small and capital Polish letters are listed.
    QTest::newRow("Polish letters in names")
        << "select count(*) from cdn.Trwale where srt_Nazwa glob '*[ąćęłńóśźżĄĆĘŁŃÓŚŹŻ]*'";
    QTest::newRow("card without assignments")
        << "select count(*) from cdn.Trwale where not exists (select 1 from cdn.TrwaleOsobyOdpowiedzialne "
           "where srOO_srtId = srt_srtId) and not exists (select 1 from cdn.TrwaleMiejscaUzytkowania "
           "where srMU_srtId = srt_srtId)";
    QTest::newRow("equipment without assignments")
        << "select count(*) from cdn.Wyposazenie where not exists (select 1 from cdn.WyposazenieOsobyOdpowiedzialne "
           "where wyOO_wypId = wyp_wypId) and not exists (select 1 from cdn.WyposazenieMiejscaUzytkowania "
           "where wyMU_wypId = wyp_wypId)";
    // A place that ended before a later one that is still open, for the same asset.
    QTest::newRow("ended then open place")
        << "select count(*) from cdn.TrwaleMiejscaUzytkowania a join cdn.TrwaleMiejscaUzytkowania b "
           "on b.srMU_srtId = a.srMU_srtId where a.srMU_DataDo < b.srMU_DataOd and b.srMU_DataDo is null";
    QTest::newRow("ended then open person")
        << "select count(*) from cdn.WyposazenieOsobyOdpowiedzialne a join cdn.WyposazenieOsobyOdpowiedzialne b "
           "on b.wyOO_wypId = a.wyOO_wypId where a.wyOO_DataDo < b.wyOO_DataOd and b.wyOO_DataDo is null";
    QTest::newRow("missing start") << "select count(*) from cdn.TrwaleOsobyOdpowiedzialne where srOO_DataOd is null";
    QTest::newRow("end still to come")
        << "select count(*) from cdn.WyposazenieMiejscaUzytkowania where wyMU_DataDo > '2026-12-30'";
    // The left join keeps assets with no place in force on that day, and coalesce gives them an
    // empty name; missing start or end dates count as open.
    QTest::newRow("place filter today")
        << "select count(*) from cdn.Trwale left outer join cdn.TrwaleMiejscaUzytkowania on srMU_srtId = srt_srtId "
           "and '2026-06-15' between coalesce(srMU_DataOd,'1900-01-01') and coalesce(srMU_DataDo,'2999-12-31') "
           "where srt_Typ = 11 and coalesce(srMU_Nazwa,'') = 'Magazyn główny'";
    QTest::newRow("person filter today")
        << "select count(*) from cdn.Wyposazenie left outer join cdn.WyposazenieOsobyOdpowiedzialne "
           "on wyOO_wypId = wyp_wypId and '2026-06-15' between coalesce(wyOO_DataOd,'1900-01-01') "
           "and coalesce(wyOO_DataDo,'2999-12-31') where coalesce(WyOO_PrcImieNazwisko,'') = 'Jan Kowalski'";
}

void TestDemoRegister::present()
{
    QFETCH(QString, sql);
    // Passes when the count is above zero.
    QVERIFY(mRegister->value(sql).toInt() > 0);
}

void TestDemoRegister::absent_data()
{
    QTest::addColumn<QString>("sql");
    // A card whose type and group name have no matching row in Grupy.
    QTest::newRow("card group not in Grupy")
        << "select count(*) from cdn.Trwale left outer join cdn.Grupy on gru_Typ = srt_Typ and gru_Nazwa = srt_Grupa "
           "where gru_Nazwa is null";
    // Total minus distinct count is the number of repeated inventory numbers.
    QTest::newRow("duplicate card number")
        << "select count(*) - count(distinct srt_NrInwent) from cdn.Trwale";
    QTest::newRow("duplicate equipment number")
        << "select count(*) - count(distinct wyp_NrInwent) from cdn.Wyposazenie";
    // Dates stored as text must have the YYYY-MM-DD shape, which sorts as text in date order; a
    // null date makes the condition null and is not counted.
    QTest::newRow("date not YYYY-MM-DD")
        << "select count(*) from cdn.TrwaleMiejscaUzytkowania where srMU_DataOd not glob "
           "'[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]' or srMU_DataDo not glob '[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]'";
    // The sheet query joins the assignment in force on a day; two at once would list an asset twice.
    const QStringList days = {QStringLiteral("2012-03-01"), QStringLiteral("2025-12-31"), QStringLiteral("2026-06-15"),
                              QStringLiteral("2028-01-01")};
    const QList<std::pair<QString, QString>> tables = {
        {QStringLiteral("TrwaleOsobyOdpowiedzialne"), QStringLiteral("srOO")},
        {QStringLiteral("TrwaleMiejscaUzytkowania"), QStringLiteral("srMU")},
        {QStringLiteral("WyposazenieOsobyOdpowiedzialne"), QStringLiteral("wyOO")},
        {QStringLiteral("WyposazenieMiejscaUzytkowania"), QStringLiteral("wyMU")},
    };
    for (const auto &[table, prefix] : tables) {
        // The id column is the prefix plus _srtId for the sr tables and _wypId for the wy ones:
        // srMU gives srMU_srtId.
        const QString id = prefix.startsWith(QLatin1String("sr")) ? prefix + QStringLiteral("_srtId")
                                                                  : prefix + QStringLiteral("_wypId");
        for (const QString &day : days) {
            // For each table and day, an asset with more than one row in force on that day is a
            // failure; null bounds are treated as open ends.
            QTest::addRow("two in force: %s %s", qPrintable(table), qPrintable(day))
                << QStringLiteral("select count(*) from (select %1 from cdn.%2 where '%3' between "
                                  "coalesce(%4_DataOd,'1900-01-01') and coalesce(%4_DataDo,'2999-12-31') "
                                  "group by %1 having count(*) > 1)")
                       .arg(id, table, day, prefix);
        }
    }
}

void TestDemoRegister::absent()
{
    QFETCH(QString, sql);
    // Zero rows must match.
    QCOMPARE(mRegister->value(sql).toInt(), 0);
}

void TestDemoRegister::missingFolderFailsWithoutFile()
{
    // The brak folder does not exist; create must fail with a message and leave neither the file
    // nor its .tmp file.
    const QString file = path(QStringLiteral("brak/demo.db"));
    QString error;
    QVERIFY(!DemoRegister::create(file, 10, DemoRegister::DefaultSeed, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(file));
    QVERIFY(!QFile::exists(file + QStringLiteral(".tmp")));
}

void TestDemoRegister::replacesCrashedDatabase_data()
{
    QTest::addColumn<int>("journal");
    QTest::newRow("rollback journal") << int(Test::CrashedSqlite::Journal::Rollback);
    QTest::newRow("write-ahead log") << int(Test::CrashedSqlite::Journal::WriteAhead);
}

// The old file's journal files go with it: the new register is whole and the same as any other
// of its seed, and no file of the old one or of the work is left beside it.
void TestDemoRegister::replacesCrashedDatabase()
{
    QFETCH(int, journal);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rejestr.sqlite"));
    // An empty result means the crashed database was left in place; the folder then holds exactly
    // the files filesOf lists for that journal kind.
    const QString left = Test::CrashedSqlite::leave(file, Test::CrashedSqlite::Journal(journal));
    QVERIFY2(left.isEmpty(), qPrintable(left));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
             Test::CrashedSqlite::filesOf(file, Test::CrashedSqlite::Journal(journal)).size());

    QString error;
    QVERIFY2(DemoRegister::create(file, 2000, DemoRegister::DefaultSeed, &error), qPrintable(error));
    {
        AttachedRegister replaced(file, QStringLiteral("replaced"));
        QVERIFY(replaced.attached());
        // integrity_check on the attached cdn schema returns the single row ok for a sound file.
        QCOMPARE(replaced.value(QStringLiteral("pragma cdn.integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(replaced.contentHash(), mRegister->contentHash());
    }
    // Only the register itself remains, with no journal, write-ahead or temporary file, hidden
    // ones included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("rejestr.sqlite")});
}

// When the new register cannot take the old one's place, the old file and its journal stay as
// they were, and nothing of the attempt is left behind.
void TestDemoRegister::failedReplacementKeepsOldFile()
{
    QTemporaryDir dir;
    // A folder of that name cannot be replaced by a file.
    const QString file = dir.filePath(QStringLiteral("rejestr.sqlite"));
    // mkpath makes rejestr.sqlite a folder that is not empty, so no file can take its name.
    QVERIFY(QDir().mkpath(file + QStringLiteral("/zawartosc")));
    const QByteArray journalBytes = "dziennik, ktorego nie wolno stracic";
    {
        QFile journal(file + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(journalBytes);
    }
    // Listing before create, hidden entries included, to compare with afterwards.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QString error;
    QVERIFY(!DemoRegister::create(file, 10, DemoRegister::DefaultSeed, &error));
    // The error names the target in the platform's own path separators.
    QVERIFY2(error.contains(QDir::toNativeSeparators(file)), qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QVERIFY(QFileInfo(file + QStringLiteral("/zawartosc")).isDir());
    QFile journal(file + QStringLiteral("-journal"));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    // The old journal's bytes are unchanged.
    QCOMPARE(journal.readAll(), journalBytes);
}

QTEST_GUILESS_MAIN(TestDemoRegister)
#include "tst_demoregister.moc"
