/*
 * Drives ReadingsFile::parse and ReadingsFile::read through data-driven Qt tests. Each lines row
 * passes raw bytes and a prefix length to parse(). parsed() turns the result into compact strings,
 * and matches() compares them with the expected list, where a refused line may be given by its
 * number and only part of its reason. badFiles rows expect parse to refuse the whole file, fill
 * the reason and empty the readings list it was given. readNamesTheFile checks that read puts the
 * file's native path into its error, both for a file over the size limit and for one that does not
 * exist.
 */
#include "counts/readingsfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

// "code|quantity" per reading; a refused line as "!line: reason".
QStringList parsed(const QByteArray &bytes, int prefixLength, QString *reason)
{
    // parse fills this list; a false return refuses the whole file and is reported as one marker
    // that no expected list in lines_data contains.
    QList<Reading> readings;
    if (!ReadingsFile::parse(bytes, prefixLength, &readings, reason))
        return {u"<error>"_s};
    QStringList out;
    for (const Reading &r : readings)
        out.append(r.isValid() ? r.code + u'|' + QString::number(r.quantity) : u"!%1: %2"_s.arg(r.line).arg(r.error));
    return out;
}

// An expected "!line: words" matches a refused line of that number whose reason holds the words.
bool matches(const QStringList &got, const QStringList &expected)
{
    // Different lengths fail at once, so an extra or missing reading cannot hide behind the
    // per-item checks.
    if (got.size() != expected.size())
        return false;
    for (int i = 0; i < got.size(); ++i) {
        if (!expected[i].startsWith(u'!')) {
            if (got[i] != expected[i])
                return false;
            continue;
        }
        const QString head = expected[i].section(u' ', 0, 0);
        if (!got[i].startsWith(head + u' ') || !got[i].contains(expected[i].section(u' ', 1)))
            return false;
    }
    return true;
}

// A byte order mark comes first: FF FE then the low byte first for little-endian, FE FF then the
// high byte first otherwise. Each QChar is one 16-bit unit, so Ł (0x0141) becomes 41 01 in
// little-endian.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar ch : text) {
        const char lo = char(ch.unicode() & 0xFF), hi = char(ch.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

} // namespace

class TestReadingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void badFiles_data();
    void badFiles();
    void readNamesTheFile();
};

void TestReadingsFile::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("prefix");
    QTest::addColumn<QStringList>("expected");

    // AB123 plus fifteen blanks fills columns 1 to 20, so the byte appended next lands in column
    // 21, the separator, and the quantity starts at column 22.
    const QByteArray padded = "AB123               ";
    QTest::newRow("code only") << QByteArray("AB123\r\n") << 0 << QStringList{u"AB123|1"_s};
    QTest::newRow("code and quantity") << padded + " 3\r\n" << 0 << QStringList{u"AB123|3"_s};
    // A quantity that is not an integer gives 1, the same as a missing one.
    QTest::newRow("quantity not a number") << padded + " x\r\n" << 0 << QStringList{u"AB123|1"_s};
    QTest::newRow("zero and negative as they stand")
        << padded + " 0\r\n" + padded + " -4" << 0 << QStringList{u"AB123|0"_s, u"AB123|-4"_s};
    // XYZ lies past column 41, so only the trimmed 17 is taken from the quantity field.
    QTest::newRow("quantity trimmed, beyond column 41 ignored") << padded + "   17                XYZ\n"
                                                                << 0 << QStringList{u"AB123|17"_s};
    QTest::newRow("quantity too large is no integer") << padded + " 99999999999\n" << 0 << QStringList{u"AB123|1"_s};
    QTest::newRow("twenty-character code and quantity")
        << QByteArray("12345678901234567890 2\n") << 0 << QStringList{u"12345678901234567890|2"_s};
    // The leading TAB and blanks and the trailing 0x02 are trimmed at the line's ends instead of
    // refusing it, unlike control bytes inside a reading.
    QTest::newRow("blanks and control characters trimmed")
        << QByteArray("\t  AB1\x02 \n") << 0 << QStringList{u"AB1|1"_s};
    QTest::newRow("empty and blank lines skipped")
        << QByteArray("\r\n   \r\nA1\r\n\t\r\n") << 0 << QStringList{u"A1|1"_s};
    // A lone CR ends a line and CR LF counts as one ending, so "A3\r\r" leaves an empty line,
    // which is skipped.
    QTest::newRow("CR-only lines") << QByteArray("A1\rA2\rA3") << 0 << QStringList{u"A1|1"_s, u"A2|1"_s, u"A3|1"_s};
    QTest::newRow("LF and mixed lines") << QByteArray("A1\nA2\r\nA3\r\rA4") << 0
                                        << QStringList{u"A1|1"_s, u"A2|1"_s, u"A3|1"_s, u"A4|1"_s};
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFŻ-01\r\n") << 0 << QStringList{u"Ż-01|1"_s};
    QTest::newRow("UTF-8 without mark") << QByteArray("Łódź-7\n") << 0 << QStringList{u"Łódź-7|1"_s};
    // Bytes with no mark that are not valid UTF-8 are read as Windows-1250 here.
    QTest::newRow("Windows-1250 letters")
        << QByteArray("\xA3\xF3\x64\x9F-7\r\n\x8C\x9C\n") << 0 << QStringList{u"Łódź-7|1"_s, u"Śś|1"_s};
    QTest::newRow("UTF-16 LE mark") << utf16(u"Źdź1                 5\r\nB2"_s, true) << 0
                                    << QStringList{u"Źdź1|5"_s, u"B2|1"_s};
    QTest::newRow("UTF-16 BE mark") << utf16(u"Ćma\nB2"_s, false) << 0 << QStringList{u"Ćma|1"_s, u"B2|1"_s};
    // The prefix length cuts that many characters whatever they are: 0001 with length 3 loses 000
    // and leaves 1.
    QTest::newRow("prefix dropped") << QByteArray("ST-0001\r\n") << 3 << QStringList{u"0001|1"_s};
    QTest::newRow("prefix dropped whatever it is") << QByteArray("0001\r\n") << 3 << QStringList{u"1|1"_s};
    // Leading blanks are trimmed before the prefix is cut, so ST- is removed rather than two
    // blanks and an S.
    QTest::newRow("prefix after trimming")
        << QByteArray("  ST-0001             2\r\n") << 3 << QStringList{u"0001|2"_s};
    QTest::newRow("no prefix") << QByteArray("ST-0001\r\n") << 0 << QStringList{u"ST-0001|1"_s};
    // An empty file is no error: parse succeeds with no readings.
    QTest::newRow("empty file") << QByteArray() << 0 << QStringList{};

    // One label per line (a keyboard-wedge scanner): a code of any length.
    QTest::newRow("long wedge code whole")
        << QByteArray("123456789012345678901234\n") << 0 << QStringList{u"123456789012345678901234|1"_s};
    QTest::newRow("wedge code of 40 characters")
        << QByteArray("  ST/2019/KOMPUTERY/PRACOWNIA-3/00000017\r\nAB1\r\n") << 0
        << QStringList{u"ST/2019/KOMPUTERY/PRACOWNIA-3/00000017|1"_s, u"AB1|1"_s};
    QTest::newRow("21 characters without a blank")
        << QByteArray("ABCDEFGHIJKLMNOPQRST5\n") << 0 << QStringList{u"ABCDEFGHIJKLMNOPQRST5|1"_s};
    QTest::newRow("long wedge code after the prefix")
        << QByteArray("ST-ABCDEFGHIJKLMNOPQRSTUVW\r\n") << 3 << QStringList{u"ABCDEFGHIJKLMNOPQRSTUVW|1"_s};
    QTest::newRow("wedge code with framing bytes") << QByteArray("\x02"
                                                                 "ABCDEFGHIJKLMNOPQRSTUVW\x03\r\n")
                                                   << 0 << QStringList{u"ABCDEFGHIJKLMNOPQRSTUVW|1"_s};

    // Fixed columns whose column 21 is no separator: refused, not cut.
    QTest::newRow("column 21 not blank") << QByteArray("AB123               7\n") << 0
                                         << QStringList{u"!1: w kolumnie 21 zamiast odstępu"_s};
    // A line of more than 20 characters that holds a blank is refused as a cut label, while the
    // lines around it still parse and keep their numbers.
    QTest::newRow("long label with blanks") << QByteArray("A1\r\nŚRODEK TRWAŁY NR 00012345\r\nA2\r\n") << 0
                                            << QStringList{u"A1|1"_s, u"!2: „ŚRODEK TRWAŁY NR 00012345”"_s, u"A2|1"_s};
    // This line is 22 characters long, so column 21 holds U instead of a blank and the line is
    // refused.
    QTest::newRow("long code then quantity")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUV 3\n") << 0 << QStringList{u"!1: stoi „U”"_s};
    QTest::newRow("no code in columns 1 to 20")
        << QByteArray("                     5\n") << 0 << QStringList{u"!1: brak kodu w kolumnach 1–20"_s};
    // A short line is not split at its blank: AB 123 stays one code with quantity 1.
    QTest::newRow("code with a blank, no quantity") << QByteArray("AB 123\n") << 0 << QStringList{u"AB 123|1"_s};

    // Control characters inside a line refuse that line only; line numbers count every line.
    QTest::newRow("TAB between labels") << QByteArray("A1\r\n\r\nAB123\tAB124\r\nA2\r\n") << 0
                                        << QStringList{u"A1|1"_s, u"!3: tabulator wewnątrz odczytu"_s, u"A2|1"_s};
    QTest::newRow("stray control byte") << QByteArray("A1\nA\x1B"
                                                      "2\nA3")
                                        << 0
                                        << QStringList{u"A1|1"_s, u"!2: znak sterujący o kodzie 0x1B"_s, u"A3|1"_s};
    QTest::newRow("control byte in the quantity") << padded + " 1\x01"
                                                              "2\r\n"
                                                  << 0 << QStringList{u"!1: znak sterujący o kodzie 0x01"_s};
    // 0x81 has no Windows-1250 letter and is refused as a control character, for its own line
    // only.
    QTest::newRow("undefined Windows-1250 byte") << QByteArray("A\x81"
                                                               "B\r\nC\r\n")
                                                 << 0 << QStringList{u"!1: znak sterujący o kodzie 0x81"_s, u"C|1"_s};
    // The padding, " 3" and 19 blanks reach column 41, so the 0x01 sits at column 42, outside the
    // checked columns.
    QTest::newRow("control byte beyond column 41 ignored") << padded + " 3" + QByteArray(19, ' ') + "\x01X\r\n"
                                                           << 0 << QStringList{u"AB123|3"_s};
    // Fifteen lines, each with one BEL inside, give fifteen refused lines. badFiles_data has
    // sixteen such lines, every one with a BEL, and there the whole file is refused.
    QByteArray fewStray;
    for (int i = 0; i < 15; ++i)
        fewStray += "A" + QByteArray::number(i) +
                    "\x07"
                    "B\r\n";
    const QStringList fewStrayLines = [] {
        QStringList out;
        for (int i = 1; i <= 15; ++i)
            out.append(u"!%1: 0x07"_s.arg(i));
        return out;
    }();
    QTest::newRow("fifteen stray bytes are bad lines, not a bad file") << fewStray << 0 << fewStrayLines;
}

void TestReadingsFile::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, prefix);
    QFETCH(QStringList, expected);
    QString reason;
    const QStringList got = parsed(bytes, prefix, &reason);
    QVERIFY2(matches(got, expected), qPrintable(u"got: "_s + got.join(u" ¦ "_s)));
    // Lines refused one by one must not fill the file-level reason.
    QVERIFY(reason.isEmpty());
}

void TestReadingsFile::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // 4096 bytes stepping through byte values by 37, with 0 replaced by 1 so the file is refused
    // for control characters rather than for NUL bytes.
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 37 + 11) % 256 == 0 ? 1 : (i * 37 + 11) % 256));
    QTest::newRow("binary content") << binary << u"znaki sterujące"_s;
    QByteArray manyStray;
    for (int i = 0; i < 16; ++i)
        manyStray += "A\x07"
                     "B\r\n";
    QTest::newRow("control characters on every line") << manyStray << u"znaki sterujące"_s;
    // The length 9 is given explicitly so the embedded \0 is kept instead of ending the literal.
    QTest::newRow("a NUL byte") << QByteArray("A1\r\nA\0002\r\n", 9) << u"bajty zerowe"_s;
    QTest::newRow("a line of 1 MB") << QByteArray("A1\r\n") + QByteArray(1 << 20, 'x') << u"wiersz 2 ma ponad"_s;
    QTest::newRow("invalid UTF-8 after a UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                                                    "A1\r\n\xA3\xF3\r\n")
                                                      << u"UTF-8"_s;
    // After the two-byte mark, three bytes remain, which cannot form whole 16-bit units.
    QTest::newRow("odd UTF-16") << QByteArray("\xFF\xFE"
                                              "A\0"
                                              "B",
                                              5)
                                << u"UTF-16"_s;
    QTest::newRow("a NUL character in UTF-16")
        << utf16(QString(u"A1\r\nA"_s) + QChar(0) + u"2"_s, true) << u"znaki zerowe"_s;
}

void TestReadingsFile::badFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Seeded with a stale reading to check that a refused file leaves the list empty, not holding
    // old content.
    QList<Reading> readings{Reading{1, u"stale"_s, 1, {}}};
    QString why;
    QVERIFY(!ReadingsFile::parse(bytes, 0, &readings, &why));
    QVERIFY2(why.contains(reason), qPrintable(why));
    QVERIFY(readings.isEmpty());
}

void TestReadingsFile::readNamesTheFile()
{
    QTemporaryDir dir;
    const QString big = dir.filePath(u"duzy.txt"_s);
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Its size alone exceeds the 50 MB limit named in the error, so read must refuse it before
        // parsing anything.
        QVERIFY(f.resize(200LL * 1024 * 1024)); // sparse: no 200 MB written
    }
    QList<Reading> readings;
    QString error;
    QVERIFY(!ReadingsFile::read(big, 0, &readings, &error));
    QVERIFY2(error.startsWith(u"Nie można wczytać pliku odczytów "_s + QDir::toNativeSeparators(big)),
             qPrintable(error));
    QVERIFY(error.contains(u"ponad 50 MB"_s));

    // A path that does not exist also fails, and its error names the file.
    QVERIFY(!ReadingsFile::read(dir.filePath(u"brak.txt"_s), 0, &readings, &error));
    QVERIFY(error.contains(u"brak.txt"_s));
}

QTEST_APPLESS_MAIN(TestReadingsFile)
#include "tst_readingsfile.moc"
