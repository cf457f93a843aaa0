/*
 * Writes workbooks with XlsWriter and compound files with CompoundFileWriter into a temporary
 * folder, then runs xls_check.py under a Python interpreter with xlrd over each file and compares
 * the JSON it prints with what went in. writeAndRead passes a list of rows to the writer through a
 * cell callback, then hands the file to check. check turns any failure of the script, or any text
 * in its "log" field, into an empty object, which every test rejects first. initTestCase must run
 * before the rest: it finds the interpreter and the script, and it skips the whole case when xlrd
 * cannot be imported.
 */
#include "common/compoundfilewriter.h"
#include "common/xlswriter.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace Spisarka;
using namespace Qt::Literals::StringLiterals;

// Workbooks are read back with xlrd, a reader that shares nothing with the writer.
class TestXlsWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cellValues_data();
    void cellValues();
    void tableLayout();
    void largeSharedStringTable();
    void rowsContinueOnNextSheet();
    void compoundFileStream_data();
    void compoundFileStream();
    void failureLeavesNoFile_data();
    void failureLeavesNoFile();

private:
    // Runs the script on file with the extra options and returns its JSON reply. An empty object
    // means the run timed out, exited non-zero or logged a complaint, and in each case the reason
    // goes to the warning output.
    QJsonObject check(const QString &file, const QStringList &options = {});
    QJsonObject writeAndRead(const QStringList &captions, const QList<QVariantList> &rows,
                             const QStringList &options = {});

    // Interpreter path, taken from SPISARKA_PYTHON or the default set in initTestCase.
    QString mPython;
    // Full path of xls_check.py; if it stays empty, initTestCase fails before any test runs.
    QString mScript;
    QTemporaryDir mDir;
    // Counts the files writeAndRead creates, so no two calls in one run write to the same name.
    int mFileCount = 0;
};

void TestXlsWriter::initTestCase()
{
    mPython = qEnvironmentVariable("SPISARKA_PYTHON", QStringLiteral("/usr/bin/python3"));
    mScript = QFINDTESTDATA("xls_check.py");
#ifdef QT_TESTCASE_SOURCEDIR
    // A build whose compiler cache made source paths relative leaves QFINDTESTDATA looking in the
    // wrong folder; the test sources' folder is known all the same.
    if (mScript.isEmpty() && QFileInfo::exists(QStringLiteral(QT_TESTCASE_SOURCEDIR "/common/xls_check.py")))
        mScript = QStringLiteral(QT_TESTCASE_SOURCEDIR "/common/xls_check.py");
#endif
    QVERIFY(!mScript.isEmpty());
    QVERIFY(mDir.isValid());
    QProcess probe;
    // The probe only imports xlrd. A missing interpreter, a crash, a non-zero exit or thirty
    // seconds without an answer all skip the test case instead of failing it.
    probe.start(mPython, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("python3 with xlrd is not available");
}

QJsonObject TestXlsWriter::check(const QString &file, const QStringList &options)
{
    QProcess reader;
    reader.start(mPython, QStringList{mScript, file} + options);
    // Two minutes leaves room for the 70000-row workbook and the multi-megabyte streams. Standard
    // error is read before the exit check so it can be shown when the run fails.
    const bool finished = reader.waitForFinished(120000);
    const QByteArray errors = reader.readAllStandardError();
    if (!finished || reader.exitCode() != 0) {
        qWarning().noquote() << QString::fromUtf8(errors);
        return {};
    }
    // A reply that is not a JSON object parses to an empty object, which callers treat as a
    // failure like the cases above.
    const QJsonObject result = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    // Any complaint of the reader about the container or a record counts as a failure.
    if (!result.value(u"log").toString().isEmpty()) {
        qWarning().noquote() << result.value(u"log").toString();
        return {};
    }
    return result;
}

QJsonObject TestXlsWriter::writeAndRead(const QStringList &captions, const QList<QVariantList> &rows,
                                        const QStringList &options)
{
    // The count is incremented before use, so the first file is lista1.xls, the next lista2.xls,
    // and so on.
    const QString file = mDir.filePath(QStringLiteral("lista%1.xls").arg(++mFileCount));
    XlsWriter writer;
    // The callback reads rows by reference, so rows must outlive the write call. QList::value
    // returns an invalid QVariant for a column past the end of a row, and the writer receives that
    // as an empty cell.
    const bool ok = writer.write(file, captions, int(rows.size()),
                                 [&](int row, int column) { return rows.at(row).value(column); });
    if (!ok) {
        qWarning().noquote() << writer.errorString();
        return {};
    }
    return check(file, options);
}

static QJsonArray cellAt(const QJsonObject &book, int sheet, int row, int column)
{
    // The reader gives each cell as an array of type, value and number format, the order
    // cellValues reads. Row 0 is the caption row, so data row r is found at r + 1.
    return book[u"sheets"][sheet][u"rows"][row][column].toArray();
}

void TestXlsWriter::cellValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("format");

    // Each row holds the value written, the type xlrd reports, the value it reads back and the
    // cell's format string. Numbers come back as doubles, so 42 is expected as 42.0.
    QTest::newRow("int") << QVariant(42) << "number" << QVariant(42.0) << "General";
    QTest::newRow("negative int") << QVariant(-17) << "number" << QVariant(-17.0) << "General";
    // 1 << 40 is 1099511627776, which must come back exactly as a number.
    QTest::newRow("int beyond RK") << QVariant(qint64(1) << 40) << "number" << QVariant(1099511627776.0) << "General";
    QTest::newRow("unsigned") << QVariant(4000000000u) << "number" << QVariant(4000000000.0) << "General";
    QTest::newRow("double") << QVariant(2.5) << "number" << QVariant(2.5) << "General";
    QTest::newRow("negative double") << QVariant(-1234.56) << "number" << QVariant(-1234.56) << "General";
    QTest::newRow("double hundredths") << QVariant(19.99) << "number" << QVariant(19.99) << "General";
    QTest::newRow("double full precision") << QVariant(0.1 + 0.2) << "number" << QVariant(0.1 + 0.2) << "General";
    QTest::newRow("date") << QVariant(QDate(2024, 3, 15)) << "date" << QVariant(u"2024-03-15T00:00:00"_s)
                          << "dd.mm.yyyy";
    QTest::newRow("date in 1900") << QVariant(QDate(1900, 3, 1)) << "date" << QVariant(u"1900-03-01T00:00:00"_s)
                                  << "dd.mm.yyyy";
    QTest::newRow("datetime") << QVariant(QDateTime(QDate(2023, 12, 31), QTime(13, 45)))
                              << "date" << QVariant(u"2023-12-31T13:45:00"_s) << "dd.mm.yyyy hh:mm";
    QTest::newRow("datetime at midnight") << QVariant(QDateTime(QDate(2023, 12, 31), QTime(0, 0)))
                                          << "date" << QVariant(u"2023-12-31T00:00:00"_s) << "dd.mm.yyyy";
    // A date before 1900 comes back as text in dd.mm.yyyy form, here 01.05.1899, with the General
    // format instead of a date format.
    QTest::newRow("date before 1900") << QVariant(QDate(1899, 5, 1)) << "text" << QVariant(u"01.05.1899"_s)
                                      << "General";
    // xlrd reads a boolean cell back as the integer 1.
    QTest::newRow("bool") << QVariant(true) << "bool" << QVariant(1) << "General";
    QTest::newRow("polish text") << QVariant(u"zażółć gęślą jaźń ŚĆŻ"_s) << "text"
                                 << QVariant(u"zażółć gęślą jaźń ŚĆŻ"_s) << "General";
    QTest::newRow("latin-1 text") << QVariant(u"Müller café"_s) << "text" << QVariant(u"Müller café"_s)
                                  << "General";
    QTest::newRow("other type as text") << QVariant(QByteArray("AI/7/2024")) << "text"
                                        << QVariant(u"AI/7/2024"_s) << "General";
    // Every null-like value below (a null, a typed null, an invalid date, a null string) must read
    // back as type "empty" with an empty value and an empty format.
    QTest::newRow("null") << QVariant() << "empty" << QVariant(u""_s) << "";
    QTest::newRow("typed null") << QVariant(QMetaType::fromType<int>()) << "empty" << QVariant(u""_s) << "";
    QTest::newRow("invalid date") << QVariant(QDate()) << "empty" << QVariant(u""_s) << "";
    QTest::newRow("empty text") << QVariant(QString()) << "empty" << QVariant(u""_s) << "";
}

void TestXlsWriter::cellValues()
{
    QFETCH(QVariant, value);
    QFETCH(QString, type);
    QFETCH(QVariant, expected);
    QFETCH(QString, format);

    // The value sits between two others so that an empty cell really is empty in a used row.
    const QJsonObject book = writeAndRead({u"Przed"_s, u"Wartość"_s, u"Po"_s}, {{1, value, 3}});
    QVERIFY(!book.isEmpty());
    const QJsonArray cell = cellAt(book, 0, 1, 1);
    QCOMPARE(cell.at(0).toString(), type);
    QCOMPARE(cell.at(1).toVariant(), expected);
    QCOMPARE(cell.at(2).toString(), format);
}

void TestXlsWriter::tableLayout()
{
    const QStringList captions{u"Lp."_s, u"Nazwa"_s, u"Ilość"_s, u"Data przyjęcia"_s};
    const QJsonObject book = writeAndRead(captions, {{1, u"Biurko"_s, 2, QDate(2020, 1, 2)},
                                                     {2, QVariant(), 1.5, QVariant()},
                                                     {3, u"Biurko"_s, QVariant(), QDate(2021, 7, 8)}});
    QVERIFY(!book.isEmpty());
    const QJsonArray sheets = book[u"sheets"].toArray();
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets[0][u"name"].toString(), u"Arkusz1"_s);
    // Four rows are the caption row plus three data rows. Four columns come from the captions even
    // though some cells are empty.
    QCOMPARE(sheets[0][u"nrows"].toInt(), 4);
    QCOMPARE(sheets[0][u"ncols"].toInt(), 4);
    for (int c = 0; c < captions.size(); ++c) {
        QCOMPARE(cellAt(book, 0, 0, c).at(0).toString(), u"text"_s);
        QCOMPARE(cellAt(book, 0, 0, c).at(1).toString(), captions.at(c));
    }
    // Data row 1 (sheet row 2) was given QVariant() in column 1, so that cell must read as empty.
    QCOMPARE(cellAt(book, 0, 2, 1).at(0).toString(), u"empty"_s);
    QCOMPARE(cellAt(book, 0, 2, 2).at(1).toDouble(), 1.5);
    QCOMPARE(cellAt(book, 0, 3, 1).at(1).toString(), u"Biurko"_s);
    QCOMPARE(cellAt(book, 0, 3, 2).at(0).toString(), u"empty"_s);
    // The reader returns dates as ISO text, and a date-only value comes back at midnight.
    QCOMPARE(cellAt(book, 0, 3, 3).at(1).toString(), u"2021-07-08T00:00:00"_s);

    // No data rows: still a workbook with the caption row.
    const QJsonObject empty = writeAndRead(captions, {});
    QVERIFY(!empty.isEmpty());
    // With no data rows the sheet still holds exactly one row, the captions.
    QCOMPARE(empty[u"sheets"][0][u"nrows"].toInt(), 1);
    QCOMPARE(cellAt(empty, 0, 0, 3).at(1).toString(), captions.at(3));
}

void TestXlsWriter::largeSharedStringTable()
{
    // Texts longer than one record, in one-byte and two-byte characters and with surrogate
    // pairs, and enough distinct texts to spread the table over many CONTINUE records.
    QList<QVariantList> rows;
    // 9000 one-byte characters, more than a single record holds.
    rows.append({u"x"_s.repeated(9000)});
    rows.append({u"zażółć gęślą jaźń ŚĆŻ "_s.repeated(700)});
    // Each repetition is one letter plus a surrogate pair, so 6000 repetitions make 18000 UTF-16
    // units.
    rows.append({u"a\U0001F600"_s.repeated(6000)});
    for (int i = 0; i < 5000; ++i)
        rows.append({u"Środek trwały nr %1"_s.arg(i)});
    rows.append({u"x"_s.repeated(9000)});   // repeated texts share one entry

    const QJsonObject book = writeAndRead({u"Opis"_s}, rows);
    QVERIFY(!book.isEmpty());
    // 3 long texts + 5000 numbered texts + 1 repeat = 5004 data rows, or 5005 sheet rows with the
    // captions.
    QCOMPARE(book[u"sheets"][0][u"nrows"].toInt(), rows.size() + 1);
    for (int r = 0; r < rows.size(); ++r)
        QCOMPARE(cellAt(book, 0, r + 1, 0).at(1).toString(), rows.at(r).at(0).toString());
}

void TestXlsWriter::rowsContinueOnNextSheet()
{
    // 70000 data rows are more than one sheet holds, so the writer must start a second sheet.
    const int rowCount = 70000;
    const QString file = mDir.filePath(u"duza.xls"_s);
    XlsWriter writer;
    QVERIFY2(writer.write(file, {u"Lp."_s, u"Nazwa"_s}, rowCount,
                          [](int row, int column) {
                              return column == 0 ? QVariant(row + 1) : QVariant(u"Pozycja %1"_s.arg(row + 1));
                          }),
             qPrintable(writer.errorString()));

    // Only sheet rows 0 and 1 and the "last" entries are read below, so the reader is run with
    // --head 2.
    const QJsonObject book = check(file, {u"--head"_s, u"2"_s});
    QVERIFY(!book.isEmpty());
    const QJsonArray sheets = book[u"sheets"].toArray();
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets[0][u"name"].toString(), u"Arkusz1"_s);
    QCOMPARE(sheets[1][u"name"].toString(), u"Arkusz2"_s);
    // The first sheet holds the caption row plus 65535 data rows, 65536 rows in all; its last Lp
    // is 65535.
    QCOMPARE(sheets[0][u"nrows"].toInt(), 65536);
    // The second sheet repeats the captions and takes the remaining 70000 − 65535 = 4465 data
    // rows, 4466 rows with captions, starting at Lp 65536.
    QCOMPARE(sheets[1][u"nrows"].toInt(), rowCount - 65535 + 1);
    QCOMPARE(sheets[0][u"last"][0][1].toDouble(), 65535.0);
    for (int s = 0; s < 2; ++s)
        QCOMPARE(cellAt(book, s, 0, 1).at(1).toString(), u"Nazwa"_s);
    QCOMPARE(cellAt(book, 1, 1, 0).at(1).toDouble(), 65536.0);
    QCOMPARE(sheets[1][u"last"][0][1].toDouble(), double(rowCount));
    QCOMPARE(sheets[1][u"last"][1][1].toString(), u"Pozycja 70000"_s);
}

void TestXlsWriter::compoundFileStream_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("expectedSize");
    // Each row holds the stream length written and the length the reader must report. 100 bytes
    // come back as 4096, padded with zeros, while 4096 bytes or more come back unchanged.
    QTest::newRow("padded to the mini stream cutoff") << 100 << 4096;
    QTest::newRow("exactly the cutoff") << 4096 << 4096;
    QTest::newRow("partial last sector") << 70001 << 70001;
    // 109 FAT sectors, the header's own, map 13,952 sectors; these straddle that limit.
    QTest::newRow("header FAT slots just enough") << 13900 * 512 << 13900 * 512;
    QTest::newRow("first DIFAT sector") << 13952 * 512 << 13952 * 512;
    QTest::newRow("two DIFAT sectors") << 24 * 1024 * 1024 + 3 << 24 * 1024 * 1024 + 3;
}

void TestXlsWriter::compoundFileStream()
{
    QFETCH(int, size);
    QFETCH(int, expectedSize);

    QByteArray stream(size, '\0');
    // Seeding with the size gives each row the same bytes on every run. fillRange writes size / 4
    // words and leaves the last size % 4 bytes zero; for example, 70001 gives 17500 words and one
    // trailing zero byte.
    QRandomGenerator(quint32(size)).fillRange(reinterpret_cast<quint32 *>(stream.data()), size / 4);
    QByteArray expected = stream;
    // The expected stream is the input followed by the padding zeros, 3996 of them for the
    // 100-byte row and none otherwise.
    expected.append(expectedSize - size, '\0');

    const QString file = mDir.filePath(u"strumien%1.bin"_s.arg(size));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Parts are concatenated; split unevenly to prove it.
    QVERIFY(CompoundFileWriter::write(out, {QByteArrayView(stream).first(size / 3),
                                            QByteArrayView(stream).sliced(size / 3)}));
    out.close();

    // With --stream the reader returns the stream's size and SHA-1 and the file's size instead of
    // sheets.
    const QJsonObject result = check(file, {u"--stream"_s});
    QVERIFY(!result.isEmpty());
    QCOMPARE(result[u"size"].toInt(), expectedSize);
    QCOMPARE(result[u"sha1"].toString(),
             QString::fromLatin1(QCryptographicHash::hash(expected, QCryptographicHash::Sha1).toHex()));
    // The container must be a whole number of 512-byte sectors.
    QCOMPARE(result[u"fileSize"].toInt() % 512, 0);
}

void TestXlsWriter::failureLeavesNoFile_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("lead"); // the Polish sentence in front of the system's text
    QTest::newRow("missing folder") << u"brak/lista.xls"_s << 2
                                    << u"Nie znaleziono pliku lub folderu. Sprawdź ścieżkę.\n"_s;
    // 257 captions are one more than the 256 columns an xls sheet holds. No system error is
    // involved, so no lead sentence is expected.
    QTest::newRow("too many columns") << u"szeroka.xls"_s << 257 << QString();
}

void TestXlsWriter::failureLeavesNoFile()
{
    QFETCH(QString, relativePath);
    QFETCH(int, columns);
    QFETCH(QString, lead);

    QStringList captions;
    for (int c = 0; c < columns; ++c)
        captions.append(u"K%1"_s.arg(c));
    const QString file = mDir.filePath(relativePath);
    XlsWriter writer;
    // The write must fail and leave no file behind, whether it fails on opening the file or on the
    // column count.
    QVERIFY(!writer.write(file, captions, 3, [](int row, int) { return QVariant(row); }));
    // The message starts with the lead, if any, and then the fixed sentence, and it must name the
    // target in native separators.
    QVERIFY2(writer.errorString().startsWith(lead + u"Nie można zapisać pliku "_s), qPrintable(writer.errorString()));
    QVERIFY(writer.errorString().contains(QDir::toNativeSeparators(file)));
    QVERIFY(!QFile::exists(file));
}

QTEST_GUILESS_MAIN(TestXlsWriter)
#include "tst_xlswriter.moc"
