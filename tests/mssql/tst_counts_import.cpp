/*
 * Runs the collector readings import against SQL Server cards that initTestCase inserts and
 * cleanupTestCase deletes, and checks what the import reports through a recording sink. runImport
 * writes each case's bytes to odczyt.txt in a directory of its own, runs ReadingsImport over that
 * directory under a ReadingsClaim, and returns what the sink received, in order. The lookup cases
 * cover letter case, duplicate numbers, long codes, bad lines and three kinds. batchesTheLookups
 * counts statements, and the last test checks that a saved readings file is recorded.
 */
#include "common/dberror.h"
#include "counts/countsheetstore.h"
#include "counts/readingsclaim.h"
#include "counts/readingsimport.h"
#include "db/datamodule.h"
#include "support/mssqldatabase.h"
#include "support/testguard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// The collector import's batched lookups against a real SQL Server (opt-in, see
// tests/support/mssqldatabase.h): the server's collation decides the match. The test's ERP cards
// carry ids from 990001 on and are removed at the end.
namespace {

// Turns each callback into one string, so a test can compare the whole output, with rows and log
// lines interleaved, against one QStringList. Rows read "ROW id|code|unit|quantity|name".
struct Recorder : ImportSink {
    QStringList entries;
    void addCountRow(int itemId, const QString &code, const QString &unit, int quantity, const QString &name) override
    {
        // The two-string arg fills %2 and %3 in one pass, so a '%' sequence inside a code cannot
        // be taken for a later placeholder.
        entries.append(u"ROW %1|%2|%3|%4|%5"_s.arg(itemId).arg(code, unit).arg(quantity).arg(name));
    }
    void addLogLine(const QString &line) override { entries.append(line); }
};

} // namespace

class TestMssqlCountsImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void lookups_data();
    void lookups();
    void batchesTheLookups();
    void savedReadingsFilesAreRecorded();

private:
    Recorder runImport(int kind, const QByteArray &file, ReadingsImport::Result *result);

    Test::MssqlDatabase mDb;
    QTemporaryDir mTemp;
};

void TestMssqlCountsImport::initTestCase()
try {
    SPISARKA_MSSQL_OPEN(mDb, Test::MssqlDatabase::ProgramTables | Test::MssqlDatabase::ErpTables);
    try {
        // Leftover cards in the test id range would clash with the fixed ids inserted next, so the
        // range is cleared first.
        mDb.exec(u"delete from cdn.Trwale where srt_srtId between 990001 and 990099"_s);
        mDb.exec(u"delete from cdn.Wyposazenie where wyp_wypId between 990001 and 990099"_s);
        // 990003 and 990004 share TST/DWA, and the higher id is inserted first. 990006 has exactly
        // twenty characters, 990007 has more, and 990008 holds 990007's number cut to twenty
        // characters, which the long-code case must not match. The cases expect type 11 cards to
        // serve kind 1 and the type 12 card to serve kind 3.
        mDb.exec(u"insert into cdn.Trwale (srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
                 " (990001, 11, 'TST/ST/1', N'Biurko', 'Meble', 0), (990002, 11, N'TST/ŁÓDŹ/2', N'Szafa żółta', 'Meble', 0),"
                 " (990004, 11, 'TST/DWA', N'Drugi', 'Meble', 0), (990003, 11, 'TST/DWA', N'Pierwszy', 'Meble', 0),"
                 " (990005, 12, 'TST/WNP/1', N'Licencja', 'Oprogramowanie', 0),"
                 " (990006, 11, '12345678901234567890', N'Długi numer', 'Meble', 0),"
                 " (990007, 11, 'TST/ST/2019/PRACOWNIA-3/0017', N'Bardzo długi numer', 'Meble', 0),"
                 " (990008, 11, 'TST/ST/2019/PRACOWNI', N'Ucięty numer', 'Meble', 0)"_s);
        // Farba has a NULL unit, which the equipment case expects as an empty unit field.
        mDb.exec(u"insert into cdn.Wyposazenie (wyp_wypId, wyp_NrInwent, wyp_Nazwa, wyp_JednostkaMiary, wyp_Ilosc, wyp_Stan)"
                 " values (990001, 'TST/WYP/1', N'Kabel', 'mb', 2.5, 0), (990002, 'TST/WYP/2', N'Farba', NULL, 1, 0)"_s);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
}
SPISARKA_TEST_CATCH

void TestMssqlCountsImport::cleanupTestCase()
try {
    // If initTestCase could not open the server, there is nothing to remove.
    if (!mDb.isOpen())
        return;
    try {
        mDb.exec(u"delete from cdn.Trwale where srt_srtId between 990001 and 990099"_s);
        mDb.exec(u"delete from cdn.Wyposazenie where wyp_wypId between 990001 and 990099"_s);
    } catch (const DbError &) {
    }
    mDb.close();
}
SPISARKA_TEST_CATCH

Recorder TestMssqlCountsImport::runImport(int kind, const QByteArray &file, ReadingsImport::Result *result)
{
    // Each data tag and kind gets its own directory, with spaces turned into underscores, so cases
    // do not read each other's files. A test without data falls back to a directory named after
    // the kind alone.
    const QString dir = mTemp.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')
                                       + QString::number(kind) + u'/');
    QDir().mkpath(dir);
    QFile f(dir + u"odczyt.txt"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write(file);
    f.close();
    Recorder recorder;
    ReadingsImport::settleWaitMs = 0;
    ReadingsImport import(mDb.dm(), kind, QString());
    ReadingsClaim claim(QDir::toNativeSeparators(dir));
    *result = import.run(QDir::toNativeSeparators(dir), recorder, claim);
    claim.commit();
    return recorder;
}

void TestMssqlCountsImport::lookups_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("file"); // UTF-8
    QTest::addColumn<QStringList>("expected");
    // The expected log lines come from ReadingsImport's own formatting functions rather than being
    // spelled out here.
    const QString missingSt = ReadingsImport::missingLine(1, u"TST/WNP/1"_s);
    // Lines use fixed columns. The code fills columns 1 to 20, column 21 must be a space, and the
    // quantity follows; "TST/ST/1" padded to 21 characters is followed by 3. A line without a
    // quantity counts as 1. The repeated TST/ST/1 gets its own row and is also reported by
    // repeatedLine after the other entries.
    QTest::newRow("found and missing in order")
        << 1 << QByteArray("TST/ST/1             3\r\nTST/WNP/1\r\nTST/ST/1\r\n")
        << QStringList{u"ROW 990001|TST/ST/1|szt|3|Biurko"_s, missingSt, u"ROW 990001|TST/ST/1|szt|1|Biurko"_s,
                       ReadingsImport::repeatedLine(1, u"TST/ST/1"_s, 2)};
    // The lower-case codes find the upper-case cards only through the server collation's
    // comparison, and each row keeps the code as the file wrote it.
    QTest::newRow("letter case as the collation compares")
        << 1 << QByteArray("tst/st/1\r\ntst/łódź/2\r\n")
        << QStringList{u"ROW 990001|tst/st/1|szt|1|Biurko"_s, u"ROW 990002|tst/łódź/2|szt|1|Szafa żółta"_s};
    // Of the two cards numbered TST/DWA, the lower id 990003 is expected, even though it was
    // inserted second.
    QTest::newRow("lowest key of several") << 1 << QByteArray("TST/DWA\r\n")
                                           << QStringList{u"ROW 990003|TST/DWA|szt|1|Pierwszy"_s};
    QTest::newRow("twenty characters") << 1 << QByteArray("12345678901234567890 2\r\n")
                                       << QStringList{u"ROW 990006|12345678901234567890|szt|2|Długi numer"_s};
    // With no quantity after it, the whole 28-character line is taken as the code, and it matches
    // 990007 rather than the cut-off 990008.
    QTest::newRow("a code longer than twenty characters, looked up whole")
        << 1 << QByteArray("TST/ST/2019/PRACOWNIA-3/0017\r\n")
        << QStringList{u"ROW 990007|TST/ST/2019/PRACOWNIA-3/0017|szt|1|Bardzo długi numer"_s};
    QTest::newRow("a bad line in between")
        << 1 << QByteArray("TST/ST/1\r\nTST/ST/1\tTST/DWA\r\nTST/ST/2019/PRACOWNIA-3 0017 2\r\nTST/DWA\r\n")
        << QStringList{u"ROW 990001|TST/ST/1|szt|1|Biurko"_s,
                       u"BŁĄD: Plik odczyt.txt, wiersz 2: tabulator wewnątrz odczytu; wiersz pominięto."_s,
                       u"BŁĄD: Plik odczyt.txt, wiersz 3: w kolumnie 21 zamiast odstępu między kodem a ilością stoi "
                       u"„A”, więc nie wiadomo, gdzie kończy się kod: „TST/ST/2019/PRACOWNIA-3 0017 2”; wiersz pominięto."_s,
                       u"ROW 990003|TST/DWA|szt|1|Pierwszy"_s};
    QTest::newRow("intangibles") << 3 << QByteArray("TST/WNP/1\r\nTST/ST/1\r\n")
                                 << QStringList{u"ROW 990005|TST/WNP/1|szt|1|Licencja"_s,
                                                ReadingsImport::missingLine(3, u"TST/ST/1"_s)};
    // Kind 2 reads equipment with its card's unit, mb for Kabel. Farba's NULL unit gives an empty
    // field, and a fixed-asset number is reported missing for this kind.
    QTest::newRow("equipment units") << 2 << QByteArray("TST/WYP/1            4\r\nTST/WYP/2\r\nTST/ST/1\r\n")
                                     << QStringList{u"ROW 990001|TST/WYP/1|mb|4|Kabel"_s, u"ROW 990002|TST/WYP/2||1|Farba"_s,
                                                    ReadingsImport::missingLine(2, u"TST/ST/1"_s)};
}

void TestMssqlCountsImport::lookups()
try {
    QFETCH(int, kind);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    ReadingsImport::Result result;
    const Recorder got = runImport(kind, file, &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(got.entries, expected);
}
SPISARKA_TEST_CATCH

void TestMssqlCountsImport::batchesTheLookups()
try {
    // 5,000 lines of 2,500 distinct codes, the register's among them: three statements.
    QByteArray file;
    for (int i = 0; i < 5000; ++i) {
        const int n = i % 2500;
        file += (n == 7 ? QByteArray("TST/ST/1") : n == 2499 ? QByteArray("TST/DWA") : "BRAK/" + QByteArray::number(n))
                + "\r\n";
    }
    // The counter is read before and after the run, so only this import's statements are counted.
    const quint64 before = mDb.dm().ADConnection1.statementCount();
    ReadingsImport::Result result;
    const Recorder got = runImport(1, file, &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(mDb.dm().ADConnection1.statementCount() - before, quint64(3));
    QCOMPARE(result.rows, 4);
    QCOMPARE(got.entries.size(), 5000 + 2);
    // Entries 7 and 2499 match their lines in the file, and entry 8 reports BRAK/8 missing.
    // Batched answers still come out in file order.
    QCOMPARE(got.entries[7], u"ROW 990001|TST/ST/1|szt|1|Biurko"_s);
    QCOMPARE(got.entries[2499], u"ROW 990003|TST/DWA|szt|1|Pierwszy"_s);
    QCOMPARE(got.entries[8], ReadingsImport::missingLine(1, u"BRAK/8"_s));
}
SPISARKA_TEST_CATCH

void TestMssqlCountsImport::savedReadingsFilesAreRecorded()
try {
    // The save writes the record of its readings files in its own transaction; a later import
    // asks for it by claim, name, size and checksum.
    mDb.exec(u"insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst)"
             " values (1, 2026, 990, 'AI/990/2026', 1, '20261213')"_s);
    // The sheet just inserted is taken to be the one with the highest id.
    const int sheet = mDb.scalar(u"select max(ian_ianId) from cdn.KEVInwArkusze"_s).toInt();
    const NewCountSheet created = CountSheetStore::create(mDb.dm(), sheet);
    QCOMPARE(created.check, CountSheetCheck::Ok);
    std::vector<CountRow> rows(1);
    rows[0].itemId = 990001;
    rows[0].lp = 1;
    rows[0].quantity = 2;
    ReadingsFileRecord record;
    record.claim = u"20261213101010123-abc"_s;
    record.name = u"odczyty łódź.txt"_s;
    // A size above 2^32 shows the stored size is not cut to 32 bits; 5000000000 must come back
    // whole in the select below.
    record.size = 5000000000LL;
    record.checksum = QString(64, u'f');
    record.readings = 2;
    CountSheetSave save;
    save.sheetId = sheet;
    save.countSheetId = created.id;
    save.number = created.number;
    save.rows = &rows;
    save.readingsFiles = {record};
    QCOMPARE(CountSheetStore::save(mDb.dm(), save).check, CountSheetCheck::Ok);
    QVERIFY(CountSheetStore::isReadingsFileSaved(mDb.dm(), record));
    // A record with the same claim, name and size but a different checksum must not count as
    // saved.
    ReadingsFileRecord other = record;
    other.checksum = QString(64, u'e');
    QVERIFY(!CountSheetStore::isReadingsFileSaved(mDb.dm(), other));
    QCOMPARE(mDb.texts(u"select aipp_aipId, aipp_Nazwa, aipp_Rozmiar, aipp_Odczytow from cdn.KEVInwArkuszePomPliki"_s),
             QStringList{u"%1|odczyty łódź.txt|5000000000|2"_s.arg(created.id)});
    mDb.exec(u"delete from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(sheet));
}
SPISARKA_TEST_CATCH

QTEST_GUILESS_MAIN(TestMssqlCountsImport)
#include "tst_counts_import.moc"
