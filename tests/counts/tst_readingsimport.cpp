/*
 * Runs ReadingsImport over a folder of reading files against a test database and checks what
 * reaches an ImportSink, where files end up and what the Result reports. init() gives each test,
 * and each data row, a folder of its own. runImport builds an import and a ReadingsClaim on that
 * folder, runs it, and by default commits the claim so the archive step runs as after a save.
 * During a run, files are taken into the claim. Commit archives them, while destroying the claim
 * unsaved or calling release gives them back, and adoptOrphans picks up claims left by a process
 * that ended. expectedLine yields what a separate query per line would give, the reference the
 * import's lookups must match.
 */
#include "common/dberror.h"
#include "counts/readingsclaim.h"
#include "counts/readingsimport.h"
#include "db/datamodule.h"
#include "support/folderfiles.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Spisarka;
using namespace Spisarka::Test;
using namespace Qt::StringLiterals;
using Spisarka::Test::filesUnder;

namespace {

// What an import delivered, in order: "ROW itemId|code|unit|quantity|name" and log lines.
struct Recorder : ImportSink
{
    // Rows and log lines share one list, so their relative order can be compared.
    QStringList entries;
    void addCountRow(int itemId, const QString &code, const QString &unit, int quantity, const QString &name) override
    {
        entries.append(u"ROW %1|%2|%3|%4|%5"_s.arg(itemId).arg(code, unit).arg(quantity).arg(name));
    }
    void addLogLine(const QString &line) override { entries.append(line); }
    // Only the rows, without log lines, for tests that count codes found.
    QStringList rows() const { return entries.filter(QRegularExpression(u"^ROW "_s)); }
};

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The whole content must be written, or later byte comparisons of files would mislead.
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray fileOf(const QStringList &lines)
{
    // Joins with CR LF and ends the last line too, so contentOf can compare an archived file byte
    // for byte with fileOf of the same lines.
    return lines.join(u"\r\n"_s).toUtf8() + "\r\n";
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    // A missing file yields a marker that no written content equals, so a comparison fails visibly
    // instead of matching an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}


} // namespace

class TestReadingsImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void matchesLineByLineLookup_data();
    void matchesLineByLineLookup();
    void lowestKeyWhenSeveralMatch();
    void batchesTheLookups();
    void filesInListingOrderOnlyTxt();
    void badLinesDoNotStopTheFile();
    void longCodeLookedUpWhole();
    void refusedFileMovedAside_data();
    void refusedFileMovedAside();
    void databaseErrorDeliversNothing();
    void archiveFolderCannotBeMade();
    void archiveNameTaken();
    void cannotMoveRenamesInPlace();
    void cannotMoveNorRename();
    void neverTwice();
    void repeatedScans();
    void claimedUntilSavedOrGivenBack();
    void fileWrittenAgainAfterTheClaimIsNew();
    void growingFileLeftForTheNextImport();
    void onlyRegularFilesAreRead();
    void orphanedClaimsAreAdopted();

private:
    QString expectedLine(int kind, const QString &line);
    // One import into a claim of its own; unless told otherwise the claim is then committed as a
    // save does, its lines (archive problems) added after the import's.
    Recorder runImport(int kind, const QString &prefix = {}, ReadingsImport::Result *result = nullptr,
                       QHash<int, int> existing = {}, bool commit = true);

    std::unique_ptr<TestDatabase> mDb;
    QString mDir;
    // Inventory numbers in key order: type 11, equipment and type 12 cards, read once in
    // initTestCase and indexed by the tests (up to mFixed[49]).
    QStringList mFixed, mEquipment, mIntangible;
};

void TestReadingsImport::initTestCase()
{
    mDb = std::make_unique<TestDatabase>(300);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    mFixed = mDb->texts(u"select srt_NrInwent from cdn.Trwale where srt_Typ = 11 order by srt_srtId"_s);
    mIntangible = mDb->texts(u"select srt_NrInwent from cdn.Trwale where srt_Typ = 12 order by srt_srtId"_s);
    mEquipment = mDb->texts(u"select wyp_NrInwent from cdn.Wyposazenie order by wyp_wypId"_s);
    // Tests index into these lists, so each kind needs enough cards.
    QVERIFY(mFixed.size() > 100 && mEquipment.size() > 10 && mIntangible.size() > 5);
}

void TestReadingsImport::init()
{
    // Data tag and function name, with blanks replaced, make the folder name, so leftovers of one
    // test or row never feed another.
    mDir = ReadingsImport::readingsDir(u"odczyty%1"_s.arg(QTest::currentDataTag()).replace(u' ', u'_') +
                                       QTest::currentTestFunction());
    QVERIFY(QDir().mkpath(mDir));
    // Files written by a test are complete: no wait for them to settle.
    ReadingsImport::settleWaitMs = 0;
}

Recorder TestReadingsImport::runImport(int kind, const QString &prefix, ReadingsImport::Result *result,
                                       QHash<int, int> existing, bool commit)
{
    Recorder recorder;
    // Kind 1 is fixed assets (type 11), 2 equipment, 3 intangibles (type 12), as expectedLine's
    // queries show.
    ReadingsImport import(mDb->dm(), kind, prefix);
    import.setExistingItems(std::move(existing));
    ReadingsClaim claim(mDir);
    const ReadingsImport::Result r = import.run(mDir, recorder, claim);
    if (commit)
        recorder.entries += claim.commit();
    if (result)
        *result = r;
    return recorder;
}

// The lookup of one line as a statement per line gives it: the row of the lowest key or the error line.
QString TestReadingsImport::expectedLine(int kind, const QString &code)
{
    // Equipment carries its own unit. Fixed assets and intangibles share one table told apart by
    // srt_Typ, with szt as the unit.
    const QString sql =
        kind == 2 ? u"select wyp_wypId, wyp_JednostkaMiary, wyp_Nazwa from cdn.Wyposazenie where wyp_nrInwent = ?"_s
                  : u"select srt_srtId, 'szt', srt_Nazwa from cdn.Trwale where srt_Typ = %1 and srt_nrInwent = ?"_s.arg(
                        kind == 1 ? 11 : 12);
    QSqlQuery q(mDb->dm().ADConnection1.database());
    // Ordering on the key makes next() return the lowest key, the row the import must pick when an
    // inventory number repeats.
    q.prepare(sql + u" order by 1"_s);
    q.addBindValue(code);
    // A failed query and a code with no row both give the missing-code line.
    if (!q.exec() || !q.next())
        return ReadingsImport::missingLine(kind, code);
    // Quantity 1, because lines written by fileOf carry only a code.
    return u"ROW %1|%2|%3|%4|%5"_s.arg(q.value(0).toInt())
        .arg(code, q.value(1).toString())
        .arg(1)
        .arg(q.value(2).toString());
}

void TestReadingsImport::matchesLineByLineLookup_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("prefix");

    QTest::newRow("fixed assets") << 1 << QString();
    QTest::newRow("equipment") << 2 << QString();
    QTest::newRow("intangibles") << 3 << QString();
    QTest::newRow("fixed-asset prefix") << 1 << u"ST-"_s;
}

void TestReadingsImport::matchesLineByLineLookup()
{
    QFETCH(int, kind);
    QFETCH(QString, prefix);
    const QStringList &own = kind == 1 ? mFixed : kind == 2 ? mEquipment : mIntangible;
    // A list of another kind, so its code must come out missing for this kind.
    const QStringList &other = kind == 2 ? mFixed : mEquipment;
    // Found codes, unknown ones, codes of another kind, repeats, in a mixed order.
    QStringList codes{own[3], u"NIEMA/1"_s, own[0], other[0], own[3], own[7], u"NIEMA/1"_s, own[1]};
    QStringList lines;
    for (const QString &c : codes)
        lines.append(prefix + c);
    write(mDir + u"a.txt"_s, fileOf(lines));

    ReadingsImport::Result result;
    const Recorder got = runImport(kind, prefix, &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    QStringList expected;
    for (const QString &c : codes)
        expected.append(expectedLine(kind, c));
    // Repeated scans of one card are warned about (fixed assets and intangibles).
    if (kind != 2)
        expected.append(ReadingsImport::repeatedLine(kind, own[3], 2));
    QCOMPARE(got.entries, expected);
    // own[3] twice plus own[0], own[7] and own[1] give five rows; NIEMA/1 twice and other[0] give
    // error lines.
    QCOMPARE(result.rows, 5);
    QCOMPARE(result.files, 1);
}

void TestReadingsImport::lowestKeyWhenSeveralMatch()
{
    // Registers without a unique inventory number happen; the lowest key wins whatever the order.
    mDb->exec(u"drop index cdn.Trwale_NrInwent"_s);
    mDb->exec(
        u"insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa) values (900001, 11, '%1', 'Wyższy')"_s
            .arg(mFixed[5]));
    mDb->exec(
        u"insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa) values (-7, 11, '%1', 'Niższy')"_s.arg(
            mFixed[5]));
    write(mDir + u"a.txt"_s, fileOf({mFixed[5]}));
    const Recorder got = runImport(1);
    // Cleanup comes before QCOMPARE so a failed comparison does not leave duplicates and a missing
    // index for later tests.
    mDb->exec(u"delete from cdn.Trwale where srt_srtId in (900001, -7)"_s);
    mDb->exec(u"create unique index cdn.Trwale_NrInwent on Trwale(srt_NrInwent)"_s);
    // Three rows now share mFixed[5], and the test expects the one with key -7.
    QCOMPARE(got.entries, QStringList{u"ROW -7|%1|szt|1|Niższy"_s.arg(mFixed[5])});
}

void TestReadingsImport::batchesTheLookups()
{
    // 5,000 lines, 2,500 distinct codes (the register's and unknown ones): three statements.
    QStringList lines;
    for (int i = 0; i < 5000; ++i) {
        const int n = i % 2500;
        // Each of 2,500 codes appears twice; numbers past the register's size become BRAK/n, which
        // are not found.
        lines.append(n < mFixed.size() ? mFixed[n] : u"BRAK/%1"_s.arg(n));
    }
    write(mDir + u"duzy.txt"_s, fileOf(lines));
    const quint64 before = mDb->dm().ADConnection1.statementCount();
    ReadingsImport::Result result;
    // Fixed-asset numbers looked up as equipment: each line still yields one entry, a row or an
    // error line.
    const Recorder got = runImport(2, {}, &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    // Three statements for 2,500 distinct codes show the lookups go in groups, not one statement
    // per code.
    QCOMPARE(mDb->dm().ADConnection1.statementCount() - before, quint64(3));
    QCOMPARE(got.entries.size(), 5000);

    // The same outcome as a fixed-asset sheet that finds some of them, line for line.
    write(mDir + u"duzy.txt"_s, fileOf(lines));
    const Recorder fixed = runImport(1, {}, &result);
    // Each register code appears twice among the 5,000 lines, so twice as many rows.
    QCOMPARE(fixed.rows().size(), 2 * int(mFixed.size()));
    QCOMPARE(fixed.entries.first(), expectedLine(1, lines[0]));
    QCOMPARE(fixed.entries[4999], expectedLine(1, lines[4999]));
}

void TestReadingsImport::filesInListingOrderOnlyTxt()
{
    write(mDir + u"1.txt"_s, fileOf({mFixed[0]}));
    write(mDir + u"2.TXT"_s, fileOf({mFixed[1]}));
    write(mDir + u"3.csv"_s, fileOf({mFixed[2]}));
    QVERIFY(QDir(mDir).mkdir(u"4.txt"_s));
    // Only .txt files directly in the folder are read, in either letter case; 3.csv and the folder
    // named 4.txt with its content stay where they are.
    write(mDir + u"4.txt/5.txt"_s, fileOf({mFixed[3]}));
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    QCOMPARE(result.files, 2);
    QCOMPARE(got.rows().size(), 2);
    QStringList codes;
    for (const QString &row : got.rows())
        codes.append(row.section(u'|', 1, 1));
    // Sorted because the files are read in the folder's listing order.
    codes.sort();
    QCOMPARE(codes, (QStringList{mFixed[0], mFixed[1]}));
    // The archived copy gets .txt added to its whole name, so 2.TXT becomes 2.TXT.txt.
    QVERIFY(QFile::exists(mDir + u"archiwum/1.txt.txt"_s));
    QVERIFY(QFile::exists(mDir + u"archiwum/2.TXT.txt"_s));
    QVERIFY(QFile::exists(mDir + u"3.csv"_s));
    QVERIFY(QFile::exists(mDir + u"4.txt/5.txt"_s));
}

void TestReadingsImport::badLinesDoNotStopTheFile()
{
    // A TAB between two labels, a stray byte and a label cut by column 21 in the first file.
    const QByteArray first = mFixed[0].toUtf8() + "\r\n" + mFixed[1].toUtf8() + "\t" + mFixed[2].toUtf8() + "\r\n" +
                             mFixed[3].toUtf8() + "\r\nX\x1BY\r\n" + u"ŚRODEK TRWAŁY NR 00012345"_s.toUtf8() + "\r\n" +
                             mFixed[4].toUtf8() + "\r\n";
    write(mDir + u"a.txt"_s, first);
    write(mDir + u"b.txt"_s, fileOf({mFixed[5]}));
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.files, 2);
    // mFixed[1] and mFixed[2] share the refused TAB line, so four rows come from six codes, with
    // three error lines between them.
    QCOMPARE(result.rows, 4);
    QCOMPARE(got.entries.size(), 7);
    QCOMPARE(got.entries[0], expectedLine(1, mFixed[0]));
    // Line numbers count every line of the file from 1, including refused ones.
    QVERIFY2(got.entries[1].startsWith(u"BŁĄD: Plik a.txt, wiersz 2: tabulator"_s), qPrintable(got.entries[1]));
    QCOMPARE(got.entries[2], expectedLine(1, mFixed[3]));
    QCOMPARE(got.entries[3],
             u"BŁĄD: Plik a.txt, wiersz 4: znak sterujący o kodzie 0x1B wewnątrz odczytu; wiersz pominięto."_s);
    QVERIFY2(got.entries[4].startsWith(u"BŁĄD: Plik a.txt, wiersz 5: w kolumnie 21"_s), qPrintable(got.entries[4]));
    QCOMPARE(got.entries[5], expectedLine(1, mFixed[4]));
    QCOMPARE(got.entries[6], expectedLine(1, mFixed[5]));
    // Both files were read, so both went to the archive.
    QCOMPARE(contentOf(mDir + u"archiwum/a.txt.txt"_s), first);
    QVERIFY(QFile::exists(mDir + u"archiwum/b.txt.txt"_s));
    // Both files have left the folder itself.
    QCOMPARE(QDir(mDir).entryList(QDir::Files), QStringList());
}

void TestReadingsImport::longCodeLookedUpWhole()
{
    // Inventory numbers longer than the 20 columns of the reader's format exist: a wedge scan of
    // one finds that card, never the card of its first 20 characters.
    const QString longCode = u"ST/2019/KOMPUTERY/PRACOWNIA-3/17"_s;
    // The 20-character cut gets a card of its own, so a lookup of the cut code would show up as
    // the wrong name.
    const QString cut = longCode.left(20);
    mDb->exec(
        u"insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa) values (900011, 11, '%1', 'Długi')"_s.arg(
            longCode));
    mDb->exec(
        u"insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa) values (900012, 11, '%1', 'Ucięty')"_s
            .arg(cut));
    write(mDir + u"a.txt"_s, fileOf({longCode, u"ST-"_s + longCode}));
    // With no prefix set, ST- plus the long code is looked up as it stands and is not found.
    const Recorder plain = runImport(1);
    write(mDir + u"b.txt"_s, fileOf({u"ST-"_s + longCode}));
    const Recorder prefixed = runImport(1, u"ST-"_s);
    mDb->exec(u"delete from cdn.Trwale where srt_srtId in (900011, 900012)"_s);
    QCOMPARE(plain.entries, (QStringList{u"ROW 900011|%1|szt|1|Długi"_s.arg(longCode),
                                         ReadingsImport::missingLine(1, u"ST-"_s + longCode)}));
    QCOMPARE(prefixed.entries, QStringList{u"ROW 900011|%1|szt|1|Długi"_s.arg(longCode)});
}

void TestReadingsImport::refusedFileMovedAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("NUL byte") << QByteArray("A\0B\r\n", 5) << u"bajty zerowe"_s;
    QTest::newRow("line of 1 MB") << QByteArray(1 << 20, 'A') << u"ma ponad"_s;
    QTest::newRow("invalid UTF-8 after the mark") << QByteArray("\xEF\xBB\xBF\xC0\xC1\r\n") << u"UTF-8"_s;
}

void TestReadingsImport::refusedFileMovedAside()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Listed first, the file that is no readings file must not hold back the one after it.
    write(mDir + u"1zly.txt"_s, bytes);
    write(mDir + u"2dobry.txt"_s, fileOf({mFixed[0]}));
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.refused.size(), 1);
    QVERIFY2(result.refused.first().contains(u"1zly.txt"_s) && result.refused.first().contains(reason)
                 && result.refused.first().contains(u"odrzucone"_s),
             qPrintable(result.refused.first()));
    QCOMPARE(got.rows().size(), 1);
    // Besides its entry in result.refused, the refused file adds one error line to the sink.
    QCOMPARE(got.entries.filter(u"BŁĄD: "_s).size(), 1);
    // Moved byte for byte into odrzucone under its own name, with no .txt added, unlike the
    // archive.
    QCOMPARE(contentOf(mDir + u"odrzucone/1zly.txt"_s), bytes);
    QCOMPARE(filesUnder(mDir), (QStringList{u"archiwum/2dobry.txt.txt"_s, u"odrzucone/1zly.txt"_s}));
    // Never offered again.
    QVERIFY(runImport(1).entries.isEmpty());
}

void TestReadingsImport::databaseErrorDeliversNothing()
{
    write(mDir + u"a.txt"_s, fileOf({mFixed[0], mFixed[1]}));
    // Renaming the table makes the lookup fail during the import.
    mDb->exec(u"alter table cdn.Trwale rename to TrwaleX"_s);
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    mDb->exec(u"alter table cdn.TrwaleX rename to Trwale"_s);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(u"Trwale"_s), qPrintable(result.error));
    // On a database error nothing reaches the sink and the file stays in place, untaken.
    QVERIFY(got.entries.isEmpty());
    QCOMPARE(filesUnder(mDir), QStringList{u"a.txt"_s});

    // Read again, exactly once, by the next import.
    const Recorder again = runImport(1, {}, &result);
    QVERIFY(result.ok);
    QCOMPARE(again.rows().size(), 2);
}

void TestReadingsImport::archiveFolderCannotBeMade()
{
    // A plain file where the archive folder should go makes creating the folder fail.
    write(mDir + u"archiwum"_s, "a file, not a folder");
    write(mDir + u"a.txt"_s, fileOf({mFixed[0]}));
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(got.rows().size(), 1);
    // The archive problem is the last line, added by the commit.
    QCOMPARE(got.entries.last(), u"UWAGA: Nie można utworzyć "_s + mDir + u"archiwum"_s);
    // Its rows were saved: the file stays out of the readings, in the claim folder.
    QVERIFY(!QFile::exists(mDir + u"a.txt"_s));
    // The claim folder is wczytywane, and the file stays there under a name containing a.txt.
    const QStringList left = filesUnder(mDir + u"wczytywane"_s).filter(u"a.txt"_s);
    QCOMPARE(left.size(), 1);
}

void TestReadingsImport::archiveNameTaken()
{
    QVERIFY(QDir(mDir).mkdir(u"archiwum"_s));
    // With a.txt.txt and a.txt (2).txt taken, the new copy becomes (3), and neither older copy is
    // overwritten.
    write(mDir + u"archiwum/a.txt.txt"_s, "older");
    write(mDir + u"archiwum/a.txt (2).txt"_s, "older 2");
    write(mDir + u"a.txt"_s, fileOf({mFixed[0]}));
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(got.rows().size(), 1);
    QCOMPARE(contentOf(mDir + u"archiwum/a.txt.txt"_s), QByteArray("older"));
    QCOMPARE(contentOf(mDir + u"archiwum/a.txt (2).txt"_s), QByteArray("older 2"));
    QCOMPARE(contentOf(mDir + u"archiwum/a.txt (3).txt"_s), fileOf({mFixed[0]}));
    QVERIFY(!QFile::exists(mDir + u"a.txt"_s));
}

void TestReadingsImport::cannotMoveRenamesInPlace()
{
    // An archive where nobody, not even the administrator, can create a file.
    QVERIFY(QFile::link(u"/proc/self"_s, mDir + u"archiwum"_s));
    write(mDir + u"a.txt"_s, fileOf({mFixed[0]}));
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(got.entries.size(), 2);
    QVERIFY(got.entries[0].startsWith(u"ROW "_s));
    QVERIFY2(got.entries[1].startsWith(u"UWAGA: Nie można przenieść pliku "_s) &&
                 got.entries[1].endsWith(u"zmieniono jego nazwę na a.txt.wczytany."_s),
             qPrintable(got.entries[1]));
    // The renamed file stays in the claim folder with .wczytany added, out of the readings folder.
    const QStringList renamed = filesUnder(mDir + u"wczytywane"_s).filter(u"a.txt.wczytany"_s);
    QCOMPARE(renamed.size(), 1);
    QCOMPARE(contentOf(mDir + u"wczytywane/"_s + renamed.first()), fileOf({mFixed[0]}));
    QVERIFY(!QFile::exists(mDir + u"a.txt"_s));
    // Once committed, it is picked up neither by a new import nor by orphan adoption.
    QVERIFY(runImport(1).entries.isEmpty());
    QVERIFY(ReadingsClaim::adoptOrphans(mDir).empty());
}

void TestReadingsImport::cannotMoveNorRename()
{
    QVERIFY(QFile::link(u"/proc/self"_s, mDir + u"archiwum"_s));
    // A name so long that no longer name fits the file system either.
    const QString name = QString(246, u'a') + u".txt"_s;
    write(mDir + name, fileOf({mFixed[0]}));
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY2(got.entries.last().contains(u"ani zmienić jego nazwy"_s), qPrintable(got.entries.last()));
    // Saved, so never read again, but kept where it was taken to.
    QVERIFY(!QFile::exists(mDir + name));
    QCOMPARE(filesUnder(mDir + u"wczytywane"_s).filter(name).size(), 1);
}

void TestReadingsImport::neverTwice()
{
    write(mDir + u"a.txt"_s, fileOf({mFixed[0], u"NIEMA"_s}));
    write(mDir + u"b.txt"_s, fileOf({mFixed[1]}));
    ReadingsImport::Result result;
    // Two rows and the missing-code line for NIEMA.
    QCOMPARE(runImport(1, {}, &result).entries.size(), 3);
    QCOMPARE(result.files, 2);
    // A second run finds nothing: files read once are gone from the folder.
    QCOMPARE(runImport(1, {}, &result).entries, QStringList());
    QCOMPARE(result.files, 0);
    // The same name read again later is a new file: archived beside the first one.
    write(mDir + u"a.txt"_s, fileOf({mFixed[2]}));
    QCOMPARE(runImport(1, {}, &result).rows().size(), 1);
    QCOMPARE(contentOf(mDir + u"archiwum/a.txt.txt"_s), fileOf({mFixed[0], u"NIEMA"_s}));
    QCOMPARE(contentOf(mDir + u"archiwum/a.txt (2).txt"_s), fileOf({mFixed[2]}));
}

void TestReadingsImport::repeatedScans()
{
    const int id0 = mDb->scalar(u"select srt_srtId from cdn.Trwale where srt_NrInwent = '%1'"_s.arg(mFixed[0])).toInt();
    const int id4 = mDb->scalar(u"select srt_srtId from cdn.Trwale where srt_NrInwent = '%1'"_s.arg(mFixed[4])).toInt();
    write(mDir + u"a.txt"_s, fileOf({mFixed[1], mFixed[0], mFixed[1], mFixed[4], u"NIEMA"_s, u"NIEMA"_s}));
    write(mDir + u"b.txt"_s, fileOf({mFixed[1]}));
    // mFixed[1] is read three times across a.txt and b.txt, giving 3. mFixed[0] is read once, and
    // with its existing 1 that gives 2. mFixed[4], with 0, stays at one reading and gets no
    // warning.
    const Recorder got = runImport(1, {}, nullptr, {{id0, 1}, {id4, 0}});
    // Every reading still gives its row; the warning comes once per card, at the end.
    QCOMPARE(got.rows().size(), 5);
    QCOMPARE(got.entries.filter(u"UWAGA"_s), (QStringList{ReadingsImport::repeatedLine(1, mFixed[1], 3),
                                                          ReadingsImport::repeatedLine(1, mFixed[0], 2)}));
    QCOMPARE(got.entries.filter(u"BŁĄD"_s).size(), 2);
    QCOMPARE(ReadingsImport::repeatedLine(1, u"ST/1"_s, 3),
             u"UWAGA: środek trwały o numerze inwentarzowym ST/1 odczytano wielokrotnie (3 razy)."_s);

    // Equipment cards carry quantities: no warning.
    write(mDir + u"c.txt"_s, fileOf({mEquipment[0], mEquipment[0]}));
    QVERIFY(runImport(2).entries.filter(u"UWAGA"_s).isEmpty());
}

void TestReadingsImport::claimedUntilSavedOrGivenBack()
{
    write(mDir + u"a.txt"_s, fileOf({mFixed[0], mFixed[1]}));
    ReadingsImport::settleWaitMs = 0;
    auto claim = std::make_unique<ReadingsClaim>(mDir);
    Recorder first;
    // Run directly rather than through runImport, so the claim can be inspected before any commit.
    QVERIFY(ReadingsImport(mDb->dm(), 1, {}).run(mDir, first, *claim).ok);
    QCOMPARE(first.rows().size(), 2);
    // Taken, not archived: no other import reads it meanwhile, and its record says what it was.
    QVERIFY(!QFile::exists(mDir + u"a.txt"_s));
    QVERIFY(!QDir(mDir + u"archiwum"_s).exists());
    // A second, uncommitted import meanwhile sees nothing, because the first claim holds the file.
    QVERIFY(runImport(1, {}, nullptr, {}, false).entries.isEmpty());
    QCOMPARE(claim->records().size(), 1);
    const ReadingsFileRecord record = claim->records().first();
    QCOMPARE(record.name, u"a.txt"_s);
    QCOMPARE(record.readings, 2);
    // The record's size is the byte count of the file as written.
    QCOMPARE(record.size, fileOf({mFixed[0], mFixed[1]}).size());
    QCOMPARE(record.claim, claim->id());
    QCOMPARE(record.checksum.size(), 64);

    // Closed without saving: back in the readings, whole, and read again by the next import.
    claim.reset();
    QCOMPARE(filesUnder(mDir), QStringList{u"a.txt"_s});
    QCOMPARE(contentOf(mDir + u"a.txt"_s), fileOf({mFixed[0], mFixed[1]}));
    QCOMPARE(runImport(1).rows(), first.rows());
    QCOMPARE(filesUnder(mDir), QStringList{u"archiwum/a.txt.txt"_s});
}

void TestReadingsImport::fileWrittenAgainAfterTheClaimIsNew()
{
    // A collector program that always writes the same name: the file read is the file archived,
    // and the one written after it waits, unread, for the next import.
    ReadingsImport::settleWaitMs = 0;
    write(mDir + u"odczyty.txt"_s, fileOf({mFixed[0]}));
    ReadingsClaim claim(mDir);
    Recorder got;
    QVERIFY(ReadingsImport(mDb->dm(), 1, {}).run(mDir, got, claim).ok);
    write(mDir + u"odczyty.txt"_s, fileOf({mFixed[1]}));
    // Commit archives the file that was read and leaves the newly written one of the same name in
    // place; no log lines means no problem.
    QVERIFY(claim.commit().isEmpty());
    QCOMPARE(contentOf(mDir + u"archiwum/odczyty.txt.txt"_s), fileOf({mFixed[0]}));
    QCOMPARE(contentOf(mDir + u"odczyty.txt"_s), fileOf({mFixed[1]}));
    const Recorder next = runImport(1);
    QCOMPARE(next.rows().size(), 1);
    QCOMPARE(next.rows().first().section(u'|', 1, 1), mFixed[1]);
}

void TestReadingsImport::growingFileLeftForTheNextImport()
{
    const QString path = mDir + u"rosnie.txt"_s;
    write(path, fileOf({mFixed[0]}));
    // The writer appends every 20 ms, well inside the 300 ms wait, so the file never stays still
    // long enough and is postponed.
    ReadingsImport::settleWaitMs = 300;
    // Another program is still appending to it while the import looks.
    std::atomic<bool> stop = false;
    QThread *writer = QThread::create([&] {
        int i = 1;
        while (!stop) {
            QFile f(path);
            if (f.open(QIODevice::Append))
                f.write(fileOf({mFixed[i++ % 50]}));
            f.close();
            QThread::msleep(20);
        }
    });
    writer->start();
    ReadingsImport::Result result;
    const Recorder during = runImport(1, {}, &result);
    stop = true;
    writer->wait();
    delete writer;
    QCOMPARE(during.rows().size(), 0);
    QCOMPARE(result.postponed, 1);
    QVERIFY2(during.entries.value(0).contains(u"jest jeszcze zapisywany"_s), qPrintable(during.entries.value(0)));
    // A postponed file stays in the readings folder, untaken.
    QCOMPARE(filesUnder(mDir), QStringList{u"rosnie.txt"_s});

    // While the reader program still runs, what it may be writing waits as well.
    Recorder reader;
    ReadingsImport import(mDb->dm(), 1, {});
    import.setWriterRunningSince(QDateTime::currentDateTime().addSecs(-30));
    ReadingsClaim claim(mDir);
    QVERIFY(import.run(mDir, reader, claim).ok);
    QCOMPARE(reader.rows().size(), 0);
    QVERIFY2(reader.entries.value(0).contains(u"program czytający"_s), qPrintable(reader.entries.value(0)));

    // Once it is complete, all of it is read.
    const int lines = int(contentOf(path).count('\n'));
    const Recorder after = runImport(1);
    QCOMPARE(after.rows().size(), lines);
    // Reset here as well as in init, so nothing after this test waits.
    ReadingsImport::settleWaitMs = 0;
}

void TestReadingsImport::onlyRegularFilesAreRead()
{
#ifdef Q_OS_UNIX
    // Nobody ever writes into this pipe: opening it for reading would wait for ever.
    QCOMPARE(::mkfifo(QFile::encodeName(mDir + u"potok.txt"_s).constData(), 0600), 0);
    // A target outside the folder, reached through a symbolic link inside it.
    write(mDir + u"/../cel-poza.txt"_s, fileOf({mFixed[1]}));
    QVERIFY(QFile::link(mDir + u"/../cel-poza.txt"_s, mDir + u"dowiazanie.txt"_s));
    write(mDir + u"zwykly.txt"_s, fileOf({mFixed[0]}));
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    QCOMPARE(got.rows().size(), 1);
    // The pipe and the link are both postponed with a not-a-regular-file line and left where they
    // are.
    QCOMPARE(result.postponed, 2);
    QCOMPARE(got.entries.filter(u"nie jest zwykłym plikiem"_s).size(), 2);
    QVERIFY(QFileInfo(mDir + u"potok.txt"_s).exists());
    QVERIFY(QFileInfo(mDir + u"dowiazanie.txt"_s).isSymLink());
#else
    QSKIP("named pipes of this kind exist only on Unix");
#endif
}

void TestReadingsImport::orphanedClaimsAreAdopted()
{
    ReadingsImport::settleWaitMs = 0;
    write(mDir + u"a.txt"_s, fileOf({mFixed[0]}));
    write(mDir + u"b.txt"_s, fileOf({mFixed[1], mFixed[2]}));
    QList<ReadingsFileRecord> records;
    {
        // A program that took the files and ended without a word: its lock is gone, the files stay.
        ReadingsClaim dead(mDir);
        Recorder got;
        QVERIFY(ReadingsImport(mDb->dm(), 1, {}).run(mDir, got, dead).ok);
        records = dead.records();
        // keep() ends the claim without archiving or giving the files back, as if the process had
        // died.
        dead.keep();
    }
    // A live claim is nobody else's to adopt.
    write(mDir + u"c.txt"_s, fileOf({mFixed[3]}));
    // live stays open through adoptOrphans, so its c.txt must not belong to the single orphan.
    ReadingsClaim live(mDir);
    Recorder liveRows;
    QVERIFY(ReadingsImport(mDb->dm(), 1, {}).run(mDir, liveRows, live).ok);

    auto orphans = ReadingsClaim::adoptOrphans(mDir);
    QCOMPARE(orphans.size(), size_t(1));
    QCOMPARE(orphans.front()->records().size(), 2);
    // Each adopted record must match a record of the dead claim in name, claim id, size and
    // checksum.
    for (const ReadingsFileRecord &r : orphans.front()->records()) {
        const auto same = std::find_if(records.cbegin(), records.cend(), [&](const ReadingsFileRecord &o) {
            return o.name == r.name && o.claim == r.claim && o.size == r.size && o.checksum == r.checksum;
        });
        QVERIFY2(same != records.cend(), qPrintable(r.name));
    }
    // The save of a.txt had committed: archived. b.txt was not: given back to the readings.
    QVERIFY(orphans.front()->commitWhere([](const ReadingsFileRecord &r) { return r.name == u"a.txt"_s; }).isEmpty());
    QVERIFY(orphans.front()->release().isEmpty());
    orphans.clear();
    // c.txt is absent because live still holds it.
    QCOMPARE(filesUnder(mDir).filter(QRegularExpression(u"^(archiwum|[abc])"_s)),
             (QStringList{u"archiwum/a.txt.txt"_s, u"b.txt"_s}));
    // With the orphan committed and released, nothing is left to adopt; live is not adopted.
    QVERIFY(ReadingsClaim::adoptOrphans(mDir).empty());
}

QTEST_MAIN(TestReadingsImport)
#include "tst_readingsimport.moc"
