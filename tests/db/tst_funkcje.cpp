/*
 * Unit tests for the database helper functions: quoting SQL text with a length limit, picking one
 * of two texts, reversible scrambling of text over the windows-1250 code page, listing files by
 * mask in one folder, and building driver parameters from the sql section of a settings store.
 * Each data-driven slot has a _data slot that adds named rows, and the slot itself fetches one row
 * and compares. The scramble tests go through Cp1250 encode and decode, so expected values are
 * compared as bytes. The file tests build a fresh temporary folder tree for each run.
 */
#include "common/settingsstore.h"
#include "common/cp1250.h"
#include "db/dbconnection.h"
#include "db/funkcje.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

// Add and Subtract must be exact inverses: the round-trip rows require that unscrambling a
// scrambled text gives the same bytes back, one by one.
QString scramble(const QString &text) { return ScrambleText(text, ScrambleDirection::Add); }
QString unscramble(const QString &text) { return ScrambleText(text, ScrambleDirection::Subtract); }

// Returns the 256 byte values from 0x00 to 0xFF in order, so a single row covers every value the
// code page can hold.
QByteArray allBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

// If the open fails, QVERIFY records a test failure but returns only from this helper, so the
// calling test keeps running.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("1234\r\n");
}

} // namespace

// QTest runs each private slot as one test, and runs a slot that has a matching _data slot once
// for every row added there.
class TestFunkcje : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quoteSqlText_data();
    void quoteSqlText();
    void ifThenText();

    void scrambleVectors_data();
    void scrambleVectors();
    void ninthBytesStayUnchanged();
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void codePageMatchesSystemConverter();

    void listFiles_data();
    void listFiles();
    void listFilesKeepsEntries();

    void connectionParams_data();
    void connectionParams();
};

// Truncation happens before quotes are doubled. "O'Brien" cut to 3 gives "O'B", and doubling its
// one quote gives "O''B", so n limits the source text, not the result. "Łódź's" is 6 QChars, so n
// = 6 keeps it whole.
void TestFunkcje::quoteSqlText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cut, then quote doubled") << u"O'Brien"_s << 3 << u"O''B"_s;
    QTest::newRow("no quotes") << u"Kowalski"_s << 4 << u"Kowa"_s;
    QTest::newRow("n = 0") << u"O'Brien"_s << 0 << QString();
    QTest::newRow("n beyond the text") << u"'a'b'"_s << 1000 << u"''a''b''"_s;
    QTest::newRow("Polish letters count as one") << u"Łódź's"_s << 6 << u"Łódź''s"_s;
}

// QFETCH reads the current row's columns by name and type, and these must match the addColumn
// calls of the _data slot.
void TestFunkcje::quoteSqlText()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(QuoteSqlText(text, n), expected);
}

// Distinct texts in the two branches make a swapped condition fail.
void TestFunkcje::ifThenText()
{
    QCOMPARE(IfThenText(true, u"1"_s, u"0"_s), u"1"_s);
    QCOMPARE(IfThenText(false, u"1"_s, u"0"_s), u"0"_s);
}

// The rows cover the empty text, a short text, exactly nine characters, ten characters where the
// key starts over, a wrap past 255, and mixed Polish letters.
void TestFunkcje::scrambleVectors_data()
{
    // Expected bytes worked out from the key "kwitnacej" (k = 6B 77 69 74 6E 61 63 65, then 0).
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QByteArray>("scrambled");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("abc") << u"abc"_s << QByteArray::fromHex("ccd9cc");
    QTest::newRow("nine digits") << u"123456789"_s << QByteArray::fromHex("9ca99ca8a3979a9d39");
    QTest::newRow("key starts again at ten") << u"aaaaaaaaaa"_s << QByteArray::fromHex("ccd8cad5cfc2c4c661cc");
    QTest::newRow("wraps past 255") << u"ż"_s << QByteArray::fromHex("2a");
    QTest::newRow("Polish letters") << u"Zażółć1234"_s << QByteArray::fromHex("c5d8286721479497339f");
}

// Both directions are checked on the same row, so an error in scrambling, in unscrambling or in
// the code-page table shows up.
void TestFunkcje::scrambleVectors()
{
    QFETCH(QString, plain);
    QFETCH(QByteArray, scrambled);
    QCOMPARE(Cp1250::encode(scramble(plain)), scrambled);
    QCOMPARE(unscramble(Cp1250::decode(scrambled)), plain);
}

// Equality must hold exactly at positions that are multiples of nine, here 9 ('i') and 18 ('r') of
// the 20 letters, and every other character must change. The QVERIFY2 message gives the 1-based
// position.
void TestFunkcje::ninthBytesStayUnchanged()
{
    const QByteArray plain = "abcdefghijklmnopqrst";
    const QByteArray out = Cp1250::encode(scramble(QString::fromLatin1(plain)));
    QCOMPARE(out.size(), plain.size());
    for (int i = 0; i < plain.size(); ++i) {
        const bool ninth = (i + 1) % 9 == 0;
        QVERIFY2((out[i] == plain[i]) == ninth, qPrintable(QString::number(i + 1)));
    }
    // Unscrambling the key itself leaves eight zero bytes and the key's unused ninth letter.
    QCOMPARE(Cp1250::encode(unscramble(u"kwitnacej"_s)), QByteArray(8, '\0') + 'j');
}

// Rows are raw bytes that are decoded first, so bytes no typed literal would hold are covered. The
// long row is 7 × 256 − 3 = 1789 bytes starting at byte 3. Because 256 is not a multiple of nine,
// the key cycle does not line up with the byte pattern.
void TestFunkcje::scrambleRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Polish letters") << Cp1250::encode(u"Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ"_s);
    QTest::newRow("every byte value") << allBytes();
    QByteArray reversed = allBytes();
    std::reverse(reversed.begin(), reversed.end());
    QTest::newRow("every byte value, reversed") << reversed;
    QTest::newRow("punctuation and quotes") << QByteArray("p@ss;w=rd'\"[]{}\\ \t");
    QTest::newRow("long") << allBytes().repeated(7).mid(3);
}

// The first compare proves the bytes survive decode and encode unchanged, so a later failure lies
// in the scrambling, not the code page. The size check requires one byte per character.
void TestFunkcje::scrambleRoundTrip()
{
    QFETCH(QByteArray, bytes);
    const QString text = Cp1250::decode(bytes);
    QCOMPARE(Cp1250::encode(text), bytes);
    const QString scrambled = scramble(text);
    QCOMPARE(Cp1250::encode(scrambled).size(), bytes.size());
    QCOMPARE(Cp1250::encode(unscramble(scrambled)), bytes);
    // The scrambled text is itself text of the code page (it goes into a file and back).
    QCOMPARE(Cp1250::decode(Cp1250::encode(scrambled)), scrambled);
}

// Checks the Cp1250 table against Qt's own windows-1250 decoder for each byte from 0x80 up. Bytes
// the system decoder leaves undefined are skipped.
void TestFunkcje::codePageMatchesSystemConverter()
{
    QStringDecoder probe("windows-1250");
    if (!probe.isValid())
        QSKIP("this Qt has no windows-1250 converter to compare with");
    QCOMPARE(Cp1250::encode(u"zażółć gęślą jaźń"_s), QByteArray::fromHex("7a61bff3b3e62067ea9c6cb9206a619ff1"));
    for (int b = 0x80; b < 0x100; ++b) {
        // A new decoder for each byte keeps an error from one byte from marking the next one.
        QStringDecoder decoder("windows-1250");
        const char byte = char(b);
        const QString s = decoder.decode(QByteArrayView(&byte, 1));
        if (decoder.hasError() || s.size() != 1 || s.at(0) == QChar::ReplacementCharacter)
            continue; // undefined in the code page
        QCOMPARE(Cp1250::decode(QByteArray(1, byte)), s);
    }
}

// Three spellings of one folder must give identical paths: a trailing backslash or slash adds no
// extra separator to the results.
void TestFunkcje::listFiles_data()
{
    QTest::addColumn<QString>("folderSuffix");
    QTest::newRow("plain folder") << u"odczyty"_s;
    QTest::newRow("trailing backslash") << u"odczyty\\"_s;
    QTest::newRow("trailing slash") << u"odczyty/"_s;
}

// Only files directly in the folder that match the mask are expected. The hidden file is included,
// while the folder named b.txt, the .csv file and sub/d.txt are not. The list is sorted because
// its order is not part of the check.
void TestFunkcje::listFiles()
{
    QFETCH(QString, folderSuffix);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dir = tmp.filePath(u"odczyty"_s);
    QVERIFY(QDir().mkpath(dir + u"/b.txt"_s));       // a folder that matches the mask
    QVERIFY(QDir().mkpath(dir + u"/sub"_s));
    touch(dir + u"/a.txt"_s);
    touch(dir + u"/.ukryty.txt"_s);                    // hidden
    touch(dir + u"/c.csv"_s);
    touch(dir + u"/sub/d.txt"_s);                      // not searched: subfolders are not entered

    QStringList list;
    ListFiles(list, tmp.path() + QLatin1Char('/') + folderSuffix, u"*.txt"_s);
    list.sort();
    QCOMPARE(list, QStringList({dir + u"/.ukryty.txt"_s, dir + u"/a.txt"_s}));
}

// ListFiles must append to the list instead of clearing it. A relative folder gives paths that
// keep the folder text exactly as passed.
void TestFunkcje::listFilesKeepsEntries()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(QDir(tmp.path()).mkpath(u"odczyty/b.txt"_s));
    touch(tmp.filePath(u"odczyty/a.txt"_s));
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tmp.path()));
    // The folder as the settings give it: relative to the program's folder.
    QStringList list{u"wcześniejszy.txt"_s};
    ListFiles(list, u"odczyty"_s, u"*.txt"_s);
    // The old current folder is restored before the compare, so a failing compare does not leave
    // later tests inside the temporary folder.
    QDir::setCurrent(oldCurrent);
    QCOMPARE(list, QStringList({u"wcześniejszy.txt"_s, u"odczyty/a.txt"_s}));
}

// The expected order is fixed as Database, User_Name, Password, Server, OSAuthent, DriverID, with
// ODBCDriver only when sterownikODBC is set. haslo appears unscrambled as Password. A missing
// silnik gives DriverID=MSSQL.
void TestFunkcje::connectionParams_data()
{
    QTest::addColumn<QStringList>("keys"); // key=value lines of section sql
    QTest::addColumn<QStringList>("expected");
    // "ĚŮĚ" is "abc" scrambled.
    QTest::newRow("SQL Server login")
        << QStringList{u"serwer=SRV\\OPTIMA"_s, u"baza=CDN_Firma"_s, u"uzytkownik=sa"_s, u"haslo=ĚŮĚ"_s,
                       u"autoryzacjaWin=FALSE"_s}
        << QStringList{u"Database=CDN_Firma"_s, u"User_Name=sa"_s, u"Password=abc"_s, u"Server=SRV\\OPTIMA"_s,
                       u"OSAuthent=No"_s, u"DriverID=MSSQL"_s};
    QTest::newRow("Windows authentication")
        << QStringList{u"serwer=SRV"_s, u"baza=CDN_Firma"_s, u"uzytkownik=sa"_s, u"haslo=ĚŮĚ"_s,
                       u"autoryzacjaWin=TRUE"_s}
        << QStringList{u"Database=CDN_Firma"_s, u"User_Name=sa"_s, u"Password=abc"_s, u"Server=SRV"_s,
                       u"OSAuthent=Yes"_s, u"DriverID=MSSQL"_s};
    QTest::newRow("authentication key missing means Windows")
        << QStringList{u"serwer=SRV"_s, u"baza=B"_s}
        << QStringList{u"Database=B"_s, u"User_Name="_s, u"Password="_s, u"Server=SRV"_s,
                       u"OSAuthent=Yes"_s, u"DriverID=MSSQL"_s};
    QTest::newRow("embedded engine")
        << QStringList{u"serwer=lokalnie"_s, u"baza=/srv/spisarka/demo.sqlite"_s, u"silnik=SQLite"_s,
                       u"autoryzacjaWin=no"_s}
        << QStringList{u"Database=/srv/spisarka/demo.sqlite"_s, u"User_Name="_s, u"Password="_s,
                       u"Server=lokalnie"_s, u"OSAuthent=No"_s, u"DriverID=SQLite"_s};
    QTest::newRow("ODBC driver named")
        << QStringList{u"serwer=SRV"_s, u"baza=B"_s, u"sterownikODBC=ODBC Driver 18 for SQL Server"_s}
        << QStringList{u"Database=B"_s, u"User_Name="_s, u"Password="_s, u"Server=SRV"_s, u"OSAuthent=Yes"_s,
                       u"DriverID=MSSQL"_s, u"ODBCDriver=ODBC Driver 18 for SQL Server"_s};
}

// Each line is split at its first '=', so a value may itself contain '='.
void TestFunkcje::connectionParams()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expected);
    SettingsStore store;
    for (const QString &line : keys) {
        const int eq = line.indexOf(QLatin1Char('='));
        store.writeString(u"sql"_s, line.left(eq), line.mid(eq + 1));
    }
    DbConnection connection;
    // The connection starts with other parameters, so the exact compare proves
    // BuildConnectionParams replaces the list rather than appending to it.
    connection.params() = QStringList{u"Database=stara"_s, u"Server=stary"_s};
    QVERIFY(BuildConnectionParams(connection, store));
    QCOMPARE(connection.params(), expected);
}

// QTEST_GUILESS_MAIN runs the tests under a core application, which is enough because no widget is
// created. The moc include supplies the meta-object code for the class declared in this file.
QTEST_GUILESS_MAIN(TestFunkcje)
#include "tst_funkcje.moc"
