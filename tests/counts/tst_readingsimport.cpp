#include "common/dberror.h"
#include "counts/readingsimport.h"
#include "db/datamodule.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace Spisarka;
using namespace Spisarka::Test;
using namespace Qt::StringLiterals;

namespace {

// What an import delivered, in order: "ROW itemId|code|unit|quantity|name" and log lines.
struct Recorder : ImportSink
{
    QStringList entries;
    void addCountRow(int itemId, const QString &code, const QString &unit, int quantity, const QString &name) override
    {
        entries.append(u"ROW %1|%2|%3|%4|%5"_s.arg(itemId).arg(code, unit).arg(quantity).arg(name));
    }
    void addLogLine(const QString &line) override { entries.append(line); }
    QStringList rows() const { return entries.filter(QRegularExpression(u"^ROW "_s)); }
};

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray fileOf(const QStringList &lines)
{
    return lines.join(u"\r\n"_s).toUtf8() + "\r\n";
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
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
    void badFileDeliversNothing_data();
    void badFileDeliversNothing();
    void databaseErrorDeliversNothing();
    void archiveFolderCannotBeMade();
    void archiveNameTaken();
    void cannotMoveRenamesInPlace();
    void cannotMoveNorRename();
    void neverTwice();
    void repeatedScans();

private:
    QString expectedLine(int kind, const QString &line);
    Recorder runImport(int kind, const QString &prefix = {}, ReadingsImport::Result *result = nullptr,
                       QHash<int, int> existing = {});

    std::unique_ptr<TestDatabase> mDb;
    QString mDir;
    QStringList mFixed, mEquipment, mIntangible;
};

void TestReadingsImport::initTestCase()
{
    mDb = std::make_unique<TestDatabase>(300);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    mFixed = mDb->texts(u"select srt_NrInwent from cdn.Trwale where srt_Typ = 11 order by srt_srtId"_s);
    mIntangible = mDb->texts(u"select srt_NrInwent from cdn.Trwale where srt_Typ = 12 order by srt_srtId"_s);
    mEquipment = mDb->texts(u"select wyp_NrInwent from cdn.Wyposazenie order by wyp_wypId"_s);
    QVERIFY(mFixed.size() > 100 && mEquipment.size() > 10 && mIntangible.size() > 5);
}

void TestReadingsImport::init()
{
    mDir = ReadingsImport::readingsDir(u"odczyty%1"_s.arg(QTest::currentDataTag()).replace(u' ', u'_') +
                                       QTest::currentTestFunction());
    QVERIFY(QDir().mkpath(mDir));
}

Recorder TestReadingsImport::runImport(int kind, const QString &prefix, ReadingsImport::Result *result,
                                       QHash<int, int> existing)
{
    Recorder recorder;
    ReadingsImport import(mDb->dm(), kind, prefix);
    import.setExistingItems(std::move(existing));
    const ReadingsImport::Result r = import.run(mDir, recorder);
    if (result)
        *result = r;
    return recorder;
}

// The lookup of one line as a statement per line gives it: the row of the lowest key or the error line.
QString TestReadingsImport::expectedLine(int kind, const QString &code)
{
    const QString sql =
        kind == 2 ? u"select wyp_wypId, wyp_JednostkaMiary, wyp_Nazwa from cdn.Wyposazenie where wyp_nrInwent = ?"_s
                  : u"select srt_srtId, 'szt', srt_Nazwa from cdn.Trwale where srt_Typ = %1 and srt_nrInwent = ?"_s.arg(
                        kind == 1 ? 11 : 12);
    QSqlQuery q(mDb->dm().ADConnection1.database());
    q.prepare(sql + u" order by 1"_s);
    q.addBindValue(code);
    if (!q.exec() || !q.next())
        return ReadingsImport::missingLine(kind, code);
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
    mDb->exec(u"delete from cdn.Trwale where srt_srtId in (900001, -7)"_s);
    mDb->exec(u"create unique index cdn.Trwale_NrInwent on Trwale(srt_NrInwent)"_s);
    QCOMPARE(got.entries, QStringList{u"ROW -7|%1|szt|1|Niższy"_s.arg(mFixed[5])});
}

void TestReadingsImport::batchesTheLookups()
{
    // 5,000 lines, 2,500 distinct codes (the register's and unknown ones): three statements.
    QStringList lines;
    for (int i = 0; i < 5000; ++i) {
        const int n = i % 2500;
        lines.append(n < mFixed.size() ? mFixed[n] : u"BRAK/%1"_s.arg(n));
    }
    write(mDir + u"duzy.txt"_s, fileOf(lines));
    const quint64 before = mDb->dm().ADConnection1.statementCount();
    ReadingsImport::Result result;
    const Recorder got = runImport(2, {}, &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(mDb->dm().ADConnection1.statementCount() - before, quint64(3));
    QCOMPARE(got.entries.size(), 5000);

    // The same outcome as a fixed-asset sheet that finds some of them, line for line.
    write(mDir + u"duzy.txt"_s, fileOf(lines));
    const Recorder fixed = runImport(1, {}, &result);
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
    write(mDir + u"4.txt/5.txt"_s, fileOf({mFixed[3]}));
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    QCOMPARE(result.files, 2);
    QCOMPARE(got.rows().size(), 2);
    QStringList codes;
    for (const QString &row : got.rows())
        codes.append(row.section(u'|', 1, 1));
    codes.sort();
    QCOMPARE(codes, (QStringList{mFixed[0], mFixed[1]}));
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
    QCOMPARE(result.rows, 4);
    QCOMPARE(got.entries.size(), 7);
    QCOMPARE(got.entries[0], expectedLine(1, mFixed[0]));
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
    QCOMPARE(QDir(mDir).entryList(QDir::Files), QStringList());
}

void TestReadingsImport::longCodeLookedUpWhole()
{
    // Inventory numbers longer than the 20 columns of the reader's format exist: a wedge scan of
    // one finds that card, never the card of its first 20 characters.
    const QString longCode = u"ST/2019/KOMPUTERY/PRACOWNIA-3/17"_s;
    const QString cut = longCode.left(20);
    mDb->exec(
        u"insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa) values (900011, 11, '%1', 'Długi')"_s.arg(
            longCode));
    mDb->exec(
        u"insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa) values (900012, 11, '%1', 'Ucięty')"_s
            .arg(cut));
    write(mDir + u"a.txt"_s, fileOf({longCode, u"ST-"_s + longCode}));
    const Recorder plain = runImport(1);
    write(mDir + u"b.txt"_s, fileOf({u"ST-"_s + longCode}));
    const Recorder prefixed = runImport(1, u"ST-"_s);
    mDb->exec(u"delete from cdn.Trwale where srt_srtId in (900011, 900012)"_s);
    QCOMPARE(plain.entries, (QStringList{u"ROW 900011|%1|szt|1|Długi"_s.arg(longCode),
                                         ReadingsImport::missingLine(1, u"ST-"_s + longCode)}));
    QCOMPARE(prefixed.entries, QStringList{u"ROW 900011|%1|szt|1|Długi"_s.arg(longCode)});
}

void TestReadingsImport::badFileDeliversNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("NUL byte") << QByteArray("A\0B\r\n", 5) << u"bajty zerowe"_s;
    QTest::newRow("line of 1 MB") << QByteArray(1 << 20, 'A') << u"ma ponad"_s;
    QTest::newRow("invalid UTF-8 after the mark") << QByteArray("\xEF\xBB\xBF\xC0\xC1\r\n") << u"UTF-8"_s;
}

void TestReadingsImport::badFileDeliversNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    write(mDir + u"zly.txt"_s, bytes);
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QDir::toNativeSeparators(mDir + u"zly.txt"_s)) && result.error.contains(reason),
             qPrintable(result.error));
    QVERIFY(got.entries.isEmpty());
    QCOMPARE(contentOf(mDir + u"zly.txt"_s), bytes);
    QVERIFY(!QFile::exists(mDir + u"archiwum/zly.txt.txt"_s));
}

void TestReadingsImport::databaseErrorDeliversNothing()
{
    write(mDir + u"a.txt"_s, fileOf({mFixed[0], mFixed[1]}));
    mDb->exec(u"alter table cdn.Trwale rename to TrwaleX"_s);
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    mDb->exec(u"alter table cdn.TrwaleX rename to Trwale"_s);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(u"Trwale"_s), qPrintable(result.error));
    QVERIFY(got.entries.isEmpty());
    QVERIFY(QFile::exists(mDir + u"a.txt"_s));

    // Read again, exactly once, by the next import.
    const Recorder again = runImport(1, {}, &result);
    QVERIFY(result.ok);
    QCOMPARE(again.rows().size(), 2);
}

void TestReadingsImport::archiveFolderCannotBeMade()
{
    write(mDir + u"archiwum"_s, "a file, not a folder");
    write(mDir + u"a.txt"_s, fileOf({mFixed[0]}));
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, u"Nie można utworzyć "_s + mDir + u"archiwum"_s);
    QVERIFY(got.entries.isEmpty());
    QVERIFY(QFile::exists(mDir + u"a.txt"_s));
}

void TestReadingsImport::archiveNameTaken()
{
    QVERIFY(QDir(mDir).mkdir(u"archiwum"_s));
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
    QCOMPARE(contentOf(mDir + u"a.txt.wczytany"_s), fileOf({mFixed[0]}));
    QVERIFY(!QFile::exists(mDir + u"a.txt"_s));
    QVERIFY(runImport(1).entries.isEmpty());
}

void TestReadingsImport::cannotMoveNorRename()
{
    QVERIFY(QFile::link(u"/proc/self"_s, mDir + u"archiwum"_s));
    // A name so long that no longer name fits the file system either.
    const QString name = QString(246, u'a') + u".txt"_s;
    write(mDir + name, fileOf({mFixed[0]}));
    ReadingsImport::Result result;
    const Recorder got = runImport(1, {}, &result);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(u"ani zmienić jego nazwy"_s), qPrintable(result.error));
    QVERIFY(got.entries.isEmpty());
    QVERIFY(QFile::exists(mDir + name));
}

void TestReadingsImport::neverTwice()
{
    write(mDir + u"a.txt"_s, fileOf({mFixed[0], u"NIEMA"_s}));
    write(mDir + u"b.txt"_s, fileOf({mFixed[1]}));
    ReadingsImport::Result result;
    QCOMPARE(runImport(1, {}, &result).entries.size(), 3);
    QCOMPARE(result.files, 2);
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

QTEST_MAIN(TestReadingsImport)
#include "tst_readingsimport.moc"
