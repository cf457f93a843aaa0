/*
 * Checks SettingsStore, which reads and writes an INI file in Windows-1250 with CRLF line ends.
 * Before each test, init gives a fresh temporary folder. A test either builds the file byte by
 * byte with writeAll and opens a store on it, or writes through a store, calls updateFile and
 * inspects the result with readAll or a second store. Values change in memory and reach the disk
 * only through updateFile, which returns false and leaves the file as it was when the store is
 * read-only or the file can't be written. Lookups ignore letter case, unknown entries survive a
 * write and booleans are stored as TRUE and FALSE.
 */
#include "common/settingsstore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

// Returns an empty array when the file can't be opened, so a missing file and an empty one compare
// alike.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written; callers wrap it in QVERIFY so a
// failed setup stops the test.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Section name shared by most tests for the form's values.
const QString Form = u"TMSForm2"_s;

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void roundTrip();
    void yesNoWords_data();
    void yesNoWords();
    void missingKeysGiveDefaults();
    void integerThatIsNoNumberGivesDefault();
    void lookupIgnoresLetterCase();
    void keyBeforeAnySectionBelongsToSql();

    void readsWindows1250WithCrlf();
    void writesWindows1250WithCrlf();
    void unknownEntriesSurviveWrite();
    void blanksAroundTheValueAreDropped_data();
    void blanksAroundTheValueAreDropped();
    void lineBreaksNeverStartALine();
    void ninetyThousandKeys();

    void readOnlyIgnoresWritesAndKeepsFile();
    void unwritableFileFailsSilently();
    void writeProtectedFileStaysAsItIs();

private:
    // Every test uses the same file name; only the folder differs, because init replaces mDir
    // before each test.
    QString path() const { return mDir->filePath(u"settings.ini"_s); }
    // Replacing it destroys the previous QTemporaryDir, which by default removes that folder and
    // whatever the last test left in it.
    std::unique_ptr<QTemporaryDir> mDir;
};

void TestSettingsStore::init()
{
    // QtTest calls init before every test function and before each data row, so no file carries
    // over between cases.
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
}

void TestSettingsStore::roundTrip()
{
    {
        SettingsStore store(path());
        // A store may be opened on a file that does not exist yet; updateFile creates it.
        QVERIFY(!store.fileExists());
        // Backslashes and an '=' inside a value must come back exactly as written.
        store.writeString(u"sql"_s, u"serwer"_s, u"SRV\\OPTIMA"_s);
        store.writeString(Form, u"cxTextEdit1_Text"_s, u"C:\\Odczyty z kolektora = nowe"_s);
        // The two leading blanks must survive, although a hand-written value loses its surrounding
        // blanks on reading, so the writer has to store them in a form the reader keeps.
        store.writeString(Form, u"edtST_Text"_s, u"  ŚT-"_s);
        store.writeBool(Form, u"chbDopisuj_Checked"_s, true);
        store.writeBool(Form, u"chbExportPDF_Checked"_s, false);
        store.writeInteger(Form, u"AdvSpinEdit1_Value"_s, 3);
        // Negative integers round-trip too.
        store.writeInteger(Form, u"rgTypKolektora_ItemIndex"_s, -1);
        QVERIFY(store.updateFile());
    }
    SettingsStore store(path());
    QVERIFY(store.fileExists());
    QCOMPARE(store.readString(u"sql"_s, u"serwer"_s), u"SRV\\OPTIMA"_s);
    QCOMPARE(store.readString(Form, u"cxTextEdit1_Text"_s), u"C:\\Odczyty z kolektora = nowe"_s);
    QCOMPARE(store.readString(Form, u"edtST_Text"_s), u"  ŚT-"_s);
    QCOMPARE(store.readBool(Form, u"chbDopisuj_Checked"_s, false), true);
    QCOMPARE(store.readBool(Form, u"chbExportPDF_Checked"_s, true), false);
    QCOMPARE(store.readInteger(Form, u"AdvSpinEdit1_Value"_s, 0), 3);
    QCOMPARE(store.readInteger(Form, u"rgTypKolektora_ItemIndex"_s, 0), -1);
    // Booleans are written as the words TRUE and FALSE and read back as such through readString.
    QCOMPARE(store.readString(Form, u"chbDopisuj_Checked"_s), u"TRUE"_s);
    QCOMPARE(store.readString(Form, u"chbExportPDF_Checked"_s), u"FALSE"_s);
}

void TestSettingsStore::yesNoWords_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");
    // The accepted words are true, yes and y, and false, no and n, in any letter case; each is
    // tried against the opposite default so the default can't pass by chance.
    const QStringList yes{u"TRUE"_s, u"true"_s, u"True"_s, u"YES"_s, u"yes"_s, u"yEs"_s, u"Y"_s, u"y"_s};
    const QStringList no{u"FALSE"_s, u"false"_s, u"fAlSe"_s, u"NO"_s, u"no"_s, u"No"_s, u"N"_s, u"n"_s};
    for (const QString &w : yes)
        QTest::addRow("%s", qPrintable(w)) << w << false << true;
    for (const QString &w : no)
        QTest::addRow("%s", qPrintable(w)) << w << true << false;
    // Every other value leaves the default, including 1 and 0, the Polish tak and nie, a single T
    // or F, a word with an extra letter and an empty value. Each is tried with both defaults.
    for (const QString &w : {u"1"_s, u"0"_s, u"tak"_s, u"nie"_s, u"T"_s, u"F"_s, u"yess"_s, QString()}) {
        QTest::addRow("'%s' keeps default true", qPrintable(w)) << w << true << true;
        QTest::addRow("'%s' keeps default false", qPrintable(w)) << w << false << false;
    }
}

void TestSettingsStore::yesNoWords()
{
    QFETCH(QString, stored);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    // toLatin1 is enough, as every stored word here is ASCII.
    QVERIFY(writeAll(path(), "[TMSForm2]\r\nchbEdycjaIlosciArkusza_Checked=" + stored.toLatin1() + "\r\n"));
    SettingsStore store(path());
    QCOMPARE(store.readBool(Form, u"chbEdycjaIlosciArkusza_Checked"_s, def), expected);
}

void TestSettingsStore::missingKeysGiveDefaults()
{
    QVERIFY(writeAll(path(), "[TMSForm2]\r\ncxTextEdit1_Text=odczyty\r\n"));
    SettingsStore store(path());
    QVERIFY(!store.valueExists(Form, u"cxTextEdit2_Text"_s));
    QVERIFY(!store.valueExists(u"sql"_s, u"serwer"_s));
    // A section counts as missing when no line names it, even though the file itself exists.
    QVERIFY(!store.sectionExists(u"sql"_s));
    QCOMPARE(store.readString(Form, u"edtSciezkaKolektorWindows_Text"_s, u"\\odczyty.txt"_s), u"\\odczyty.txt"_s);
    QCOMPARE(store.readBool(u"sql"_s, u"autoryzacjaWin"_s, true), true);
    QCOMPARE(store.readInteger(Form, u"AdvSpinEdit1_Value"_s, 0), 0);

    // On a file that does not exist, every read returns its default.
    SettingsStore none(mDir->filePath(u"nie-ma.ini"_s));
    QVERIFY(!none.fileExists());
    QCOMPARE(none.readString(u"sql"_s, u"serwer"_s, u"x"_s), u"x"_s);
}

void TestSettingsStore::integerThatIsNoNumberGivesDefault()
{
    QVERIFY(writeAll(path(), "[TMSForm2]\r\nAdvSpinEdit1_Value=dwa\r\nrgTypKolektora_ItemIndex= 2 \r\n"));
    SettingsStore store(path());
    // fits starts out true, so the check below shows that readInteger itself sets it to false.
    bool fits = true;
    QCOMPARE(store.readInteger(Form, u"AdvSpinEdit1_Value"_s, 7, &fits), 7);
    QVERIFY(!fits);
    // " 2 " parses because blanks around a value are dropped before conversion, and fits is set
    // back to true.
    QCOMPARE(store.readInteger(Form, u"rgTypKolektora_ItemIndex"_s, 0, &fits), 2);
    QVERIFY(fits);
}

void TestSettingsStore::lookupIgnoresLetterCase()
{
    QVERIFY(writeAll(path(), "[SQL]\r\nSerwer=SRV\r\n[tmsform2]\r\nCHBDOPISUJ_CHECKED=Yes\r\n"));
    SettingsStore store(path());
    QCOMPARE(store.readString(u"sql"_s, u"serwer"_s), u"SRV"_s);
    QVERIFY(store.valueExists(u"Sql"_s, u"SERWER"_s));
    QCOMPARE(store.readBool(Form, u"chbDopisuj_Checked"_s, false), true);

    // A write under another spelling replaces the value instead of adding a second key.
    store.writeString(u"sql"_s, u"serwer"_s, u"NOWY"_s);
    QVERIFY(store.updateFile());
    const QByteArray bytes = readAll(path());
    // "erwer=" is counted without its first letter, so both Serwer and serwer are found; exactly
    // one such line must remain.
    QCOMPARE(bytes.count("erwer="), 1);
    QVERIFY(bytes.contains("NOWY"));
}

void TestSettingsStore::keyBeforeAnySectionBelongsToSql()
{
    // The "serwer" line comes before any section line, yet it is found under sql.
    QVERIFY(writeAll(path(), "serwer=SRV\r\n[TMSForm2]\r\nedtST_Text=ST/\r\n"));
    SettingsStore store(path());
    QCOMPARE(store.readString(u"sql"_s, u"serwer"_s), u"SRV"_s);
    QCOMPARE(store.readString(Form, u"edtST_Text"_s), u"ST/"_s);
}

void TestSettingsStore::readsWindows1250WithCrlf()
{
    // "zażółć gęślą jaźń" in Windows-1250, as a file saved on Windows holds it.
    const QByteArray polish = QByteArray::fromHex("7a61bff3b3e62067ea9c6cb9206a619ff1");
    // The Polish bytes end one value and sit in the middle of another, so decoding must hold in
    // both places.
    QVERIFY(writeAll(path(), "[sql]\r\nbaza=" + polish + "\r\nserwer=SRV\r\n[TMSForm2]\r\ncxTextEdit1_Text=" + polish
                                 + "\\odczyty\r\n"));
    SettingsStore store(path());
    QCOMPARE(store.readString(u"sql"_s, u"baza"_s), u"zażółć gęślą jaźń"_s);
    QCOMPARE(store.readString(u"sql"_s, u"serwer"_s), u"SRV"_s);
    QCOMPARE(store.readString(Form, u"cxTextEdit1_Text"_s), u"zażółć gęślą jaźń\\odczyty"_s);
}

void TestSettingsStore::writesWindows1250WithCrlf()
{
    SettingsStore store(path());
    store.writeString(u"sql"_s, u"baza"_s, u"zażółć gęślą jaźń"_s);
    store.writeBool(u"sql"_s, u"autoryzacjaWin"_s, true);
    QVERIFY(store.updateFile());
    const QByteArray bytes = readAll(path());
    // The exact bytes: the section line, the keys in the order written, CRLF after every line
    // including the last, and nothing before the first bracket.
    QCOMPARE(bytes, "[sql]\r\nbaza=" + QByteArray::fromHex("7a61bff3b3e62067ea9c6cb9206a619ff1")
                        + "\r\nautoryzacjaWin=TRUE\r\n");
}

void TestSettingsStore::unknownEntriesSurviveWrite()
{
    // "klucz=a=b=c" splits at the first '=' only. Sections and keys the program never reads, and a
    // comma list, must come back untouched after a write.
    QVERIFY(writeAll(path(), "[Inne]\r\nklucz=a=b=c\r\n[sql]\r\nserwer=SRV\r\nstary=1\r\n"
                             "[TMSForm2]\r\nNormPos=10,20,30,40\r\n"));
    {
        SettingsStore store(path());
        store.writeString(u"sql"_s, u"serwer"_s, u"NOWY"_s);
        // Writing to a section the file lacks adds that section.
        store.writeString(u"Nowa"_s, u"k"_s, u"v"_s);
        QVERIFY(store.updateFile());
    }
    SettingsStore store(path());
    QCOMPARE(store.readString(u"Inne"_s, u"klucz"_s), u"a=b=c"_s);
    QCOMPARE(store.readString(u"sql"_s, u"serwer"_s), u"NOWY"_s);
    QCOMPARE(store.readString(u"sql"_s, u"stary"_s), u"1"_s);
    QCOMPARE(store.readString(Form, u"NormPos"_s), u"10,20,30,40"_s);
    QCOMPARE(store.readString(u"Nowa"_s, u"k"_s), u"v"_s);
}

void TestSettingsStore::blanksAroundTheValueAreDropped_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("value");
    QTest::newRow("blanks around =") << QByteArray("serwer = SRV01") << u"SRV01"_s;
    QTest::newRow("tabs and trailing blanks") << QByteArray("\tserwer\t=\tSRV01  \t") << u"SRV01"_s;
    QTest::newRow("blanks inside stay") << QByteArray("serwer =  SRV 01 ") << u"SRV 01"_s;
    QTest::newRow("no blanks") << QByteArray("serwer=SRV01") << u"SRV01"_s;
    // Windows-1250 A0 is the no-break space: a character of the value, not a blank.
    QTest::newRow("no-break space kept") << QByteArray("serwer= SRV\xA0") << u"SRV\u00A0"_s;
    QTest::newRow("only blanks") << QByteArray("serwer =   ") << QString();
    // A matching pair of quotes is removed, and the blanks inside it are kept.
    QTest::newRow("quotes keep blanks") << QByteArray("serwer = \"  SRV 01 \" ") << u"  SRV 01 "_s;
    QTest::newRow("single quotes") << QByteArray("serwer='SRV01'") << u"SRV01"_s;
    // A lone opening quote is not a pair and stays part of the value.
    QTest::newRow("one quote stays") << QByteArray("serwer=\"SRV01") << u"\"SRV01"_s;
}

// A hand-edited file, read as the Windows INI reader reads it.
void TestSettingsStore::blanksAroundTheValueAreDropped()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, value);
    // The second section line has blanks around it and inside its brackets, yet it must still open
    // the TMSForm2 section.
    QVERIFY(writeAll(path(), "[sql]\r\n" + line + "\r\n [ TMSForm2 ] \r\nedtST_Text = ST/\r\n"));
    SettingsStore store(path());
    QVERIFY(store.valueExists(u"sql"_s, u"serwer"_s));
    QCOMPARE(store.readString(u"sql"_s, u"serwer"_s), value);
    QCOMPARE(store.readString(Form, u"edtST_Text"_s), u"ST/"_s);
}

// A pasted folder with a line break must not split its line: the rest of it would become a line,
// and a section, of its own.
void TestSettingsStore::lineBreaksNeverStartALine()
{
    {
        SettingsStore store(path());
        store.writeString(u"sql"_s, u"serwer"_s, u"SRV01"_s);
        store.writeString(Form, u"cxTextEdit1_Text"_s, u"C:\\odczyty\r\n[sql]\r\nserwer=OBCY\n"_s);
        store.writeString(Form, u"edtST_Text"_s, u"ST\r/"_s);
        QVERIFY(store.updateFile());
    }
    const QByteArray bytes = readAll(path());
    // The three counts agree, so every \r and \n in the file belongs to a CRLF the store wrote
    // itself, and none comes from a value.
    QCOMPARE(bytes.count("\r\n"), 6);
    QCOMPARE(bytes.count('\n'), 6);
    QCOMPARE(bytes.count('\r'), 6);
    SettingsStore store(path());
    QCOMPARE(store.readString(u"sql"_s, u"serwer"_s), u"SRV01"_s);
    // Line breaks are removed, not replaced. The pasted text stays inside one value, the injected
    // [sql] line never becomes a section, and serwer keeps SRV01.
    QCOMPARE(store.readString(Form, u"cxTextEdit1_Text"_s), u"C:\\odczyty[sql]serwer=OBCY"_s);
    // A lone \r is dropped as well.
    QCOMPARE(store.readString(Form, u"edtST_Text"_s), u"ST/"_s);
}

// A file of 2 MB with 90,000 keys loads whole (its speed is a figure of spisarka-bench).
void TestSettingsStore::ninetyThousandKeys()
{
    QByteArray file = "[sql]\r\nserwer=SRV01\r\n[TMSForm2]\r\n";
    for (int i = 0; i < 90000; ++i)
        file += "klucz_" + QByteArray::number(i) + "=wartosc_" + QByteArray::number(i) + "_abcdef\r\n";
    // A key met again takes the later value and keeps its place.
    file += "KLUCZ_5=nowa\r\n";
    // Keeps the built file above 2 MB, so the test really exercises a file of that size.
    QVERIFY(file.size() > 2000000);
    QVERIFY(writeAll(path(), file));
    SettingsStore store(path());
    QCOMPARE(store.readString(u"sql"_s, u"serwer"_s), u"SRV01"_s);
    QCOMPARE(store.readString(Form, u"klucz_0"_s), u"wartosc_0_abcdef"_s);
    QCOMPARE(store.readString(Form, u"klucz_89999"_s), u"wartosc_89999_abcdef"_s);
    // KLUCZ_5 matches klucz_5 despite the case, and the later line's value wins.
    QCOMPARE(store.readString(Form, u"klucz_5"_s), u"nowa"_s);
    store.writeString(Form, u"klucz_7"_s, u"x"_s);
    store.deleteKey(Form, u"klucz_6"_s);
    QVERIFY(!store.valueExists(Form, u"klucz_6"_s));
    QCOMPARE(store.readString(Form, u"klucz_7"_s), u"x"_s);
    QCOMPARE(store.readString(Form, u"klucz_8"_s), u"wartosc_8_abcdef"_s);
    // toBytes gives the content that updateFile would write, without touching the disk. The check
    // shows klucz_5 in its early place with the later value, klucz_6 gone without a trace, and
    // klucz_7 in place with its new value.
    const QByteArray written = store.toBytes();
    QVERIFY(written.contains("\r\nklucz_5=nowa\r\nklucz_7=x\r\nklucz_8="));
}

void TestSettingsStore::readOnlyIgnoresWritesAndKeepsFile()
{
    const QByteArray original = "[TMSForm2]\r\nAdvSpinEdit1_Value=1\r\n";
    QVERIFY(writeAll(path(), original));
    SettingsStore store(path());
    // While read-only, writes and deletes are ignored in memory too, not just kept off the disk:
    // the old value still reads back and no new key appears.
    store.setReadOnly(true);
    store.writeInteger(Form, u"AdvSpinEdit1_Value"_s, 5);
    store.writeBool(Form, u"chbExportPDF_Checked"_s, true);
    store.deleteKey(Form, u"AdvSpinEdit1_Value"_s);
    QCOMPARE(store.readInteger(Form, u"AdvSpinEdit1_Value"_s, 0), 1);
    QVERIFY(!store.valueExists(Form, u"chbExportPDF_Checked"_s));
    // updateFile reports false and the file's bytes stay identical.
    QVERIFY(!store.updateFile());
    QCOMPARE(readAll(path()), original);

    // Made writable again, the next change reaches the file.
    store.setReadOnly(false);
    store.writeInteger(Form, u"AdvSpinEdit1_Value"_s, 5);
    QVERIFY(store.updateFile());
    QCOMPARE(SettingsStore(path()).readInteger(Form, u"AdvSpinEdit1_Value"_s, 0), 5);

    // A read-only store with no file creates none.
    SettingsStore fresh(mDir->filePath(u"nowy.ini"_s));
    fresh.setReadOnly(true);
    // With nothing to write to, updateFile still reports false.
    QVERIFY(!fresh.updateFile());
    QVERIFY(!QFile::exists(fresh.fileName()));
}

void TestSettingsStore::unwritableFileFailsSilently()
{
    // Tests run as root, which writes through any permission bits; a parent that is a plain file
    // makes the write impossible for anyone.
    const QString blocker = mDir->filePath(u"program"_s);
    const QByteArray original = "nie folder\r\n";
    QVERIFY(writeAll(blocker, original));
    SettingsStore store(blocker + u"/settings.ini"_s);
    store.writeString(u"sql"_s, u"serwer"_s, u"SRV"_s);
    // Any warning printed while updating fails the test, so the failure must show only in the
    // return value.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    QVERIFY(!store.updateFile());
    QCOMPARE(readAll(blocker), original);
    QCOMPARE(store.readString(u"sql"_s, u"serwer"_s), u"SRV"_s); // the values stay in memory
}

void TestSettingsStore::writeProtectedFileStaysAsItIs()
{
    const QByteArray original = "[sql]\r\nserwer=SRV\r\n";
    QVERIFY(writeAll(path(), original));
    // Only read permissions are set. The last check confirms that updateFile does not add write
    // permission to push its change through.
    QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther));
    SettingsStore store(path());
    store.writeString(u"sql"_s, u"serwer"_s, u"NOWY"_s);
    QVERIFY(!store.updateFile());
    QCOMPARE(readAll(path()), original);
    QCOMPARE(QFile::permissions(path()) & QFile::WriteOwner, QFile::Permissions());
}

// Runs with a QCoreApplication only; the store needs no widgets.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
