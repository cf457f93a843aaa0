/*
 * Checks the three ways readings reach the readings folder: a reader program launched from a
 * folder, text typed by a keyboard wedge scanner, and a copy from the collector through
 * RapiBinding loaded from the library named by SPISARKA_RAPI_SIMULATOR. Every outcome is judged by
 * its readFiles, show, text and file fields and by what ends up on disk. init gives each test
 * function and data row its own readings and device folders under one shared QTemporaryDir. It
 * also points the simulator's environment at them. cleanup kills reader processes still left
 * running and clears the fake reader's environment, so nothing carries over into the next test.
 */
#include "counts/cetransfer.h"
#include "counts/rapibinding.h"
#include "counts/readerprogramtransfer.h"
#include "counts/wedgetransfer.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

using Show = CollectorTransfer::Outcome::Show;

// Returns void because QVERIFY and QCOMPARE return from the enclosing function on failure. A
// failed write only ends this helper, and the calling test carries on.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// An unreadable file yields the "<missing>" marker rather than an empty array, so an absent file
// never passes for the expected empty content of the "empty file" row.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every entry of a folder, hidden ones too.
QStringList entries(const QString &dir)
{
    // Hidden and system entries count too, so a leftover dot file from a transfer would break the
    // single-file checks. Entries are sorted by name.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A name of fourteen digits, the yyyyMMddHHmmss stamp used in wedgeSavesInTheSameSecond, with an
// optional "-N" suffix and a .txt extension.
const QRegularExpression readingsName(u"^\\d{14}(-\\d+)?\\.txt$"_s);

} // namespace

class TestCollectorTransfer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void readerProgramWritesAndEnds();
    void readerProgramNeverEnds();
    void readerProgramMissing();

    void wedgeSavesTextUnchanged_data();
    void wedgeSavesTextUnchanged();
    void wedgeSavesInTheSameSecond();
    void wedgeMakesMissingFolder();
    void wedgeWithNothingTyped();

    void deviceCopy_data();
    void deviceCopy();
    void noLibraryMeansNotLinked();
    void missingEntryPointsFail();
    void devicePathIsCut();
    void deviceKeepingItsFileIsNotReadTwice();

private:
    // Lives as long as the test object, so every folder made for every test is removed only at the
    // end of the run.
    QTemporaryDir mTemp;
    // Ends in a separator, so tests append file names to it directly.
    QString mDir;    // the readings folder, with a separator at the end
    QString mDevice; // the folder standing for the device
};

void TestCollectorTransfer::init()
{
    // Function name plus data tag, so each data row gets fresh folders; mTemp is shared and is not
    // emptied between rows.
    const QString name =
        QString::fromLatin1(QTest::currentTestFunction()) + QString::fromLatin1(QTest::currentDataTag());
    mDir = mTemp.filePath(name + u"/odczyty/"_s);
    mDevice = mTemp.filePath(name + u"/urzadzenie"_s);
    QVERIFY(QDir().mkpath(mDir));
    QVERIFY(QDir().mkpath(mDevice));
    // The simulator reads its device folder and call log from these variables. The mode is unset
    // so a mode set by an earlier row does not carry over.
    qputenv("SPISARKA_RAPI_SIM_DEVICE", mDevice.toUtf8());
    qputenv("SPISARKA_RAPI_SIM_LOG", (mDevice + u".log"_s).toUtf8());
    qunsetenv("SPISARKA_RAPI_SIM_MODE");
}

void TestCollectorTransfer::cleanup()
{
    // Reaches processes that readerProgramNeverEnds deliberately leaves running, and waits up to
    // five seconds for each to end.
    for (QProcess *p : ReaderProgramTransfer::stillRunning()) {
        p->kill();
        p->waitForFinished(5000);
    }
    qunsetenv("SPISARKA_FAKE_READER_FILE");
    qunsetenv("SPISARKA_FAKE_READER_TEXT");
    qunsetenv("SPISARKA_FAKE_READER_MODE");
}

void TestCollectorTransfer::readerProgramWritesAndEnds()
{
    const QString folder = mTemp.filePath(u"czytnik"_s);
    QVERIFY(QDir().mkpath(folder));
    // The helper built at SPISARKA_FAKE_READER is copied under the name Data_Read.exe into the
    // folder handed to ReaderProgramTransfer, then made executable for the owner.
    QVERIFY(QFile::copy(QStringLiteral(SPISARKA_FAKE_READER), folder + u"/Data_Read.exe"_s));
    QVERIFY(
        QFile::setPermissions(folder + u"/Data_Read.exe"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Tells the fake reader which file to write and what text to put there; the test then expects
    // exactly those bytes in the readings folder.
    qputenv("SPISARKA_FAKE_READER_FILE", (mDir + u"odczyt.txt"_s).toUtf8());
    qputenv("SPISARKA_FAKE_READER_TEXT", "ST/000001\r\n");

    ReaderProgramTransfer transfer(folder);
    const auto outcome = transfer.bringReadings(mDir);
    QVERIFY(outcome.readFiles);
    QCOMPARE(outcome.show, Show::Nothing);
    QCOMPARE(contentOf(mDir + u"odczyt.txt"_s), QByteArray("ST/000001\r\n"));
    // Once the program has ended on its own, nothing is kept in the running list.
    QVERIFY(ReaderProgramTransfer::stillRunning().isEmpty());
}

void TestCollectorTransfer::readerProgramNeverEnds()
{
    const QString folder = mTemp.filePath(u"czytnik2"_s);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QStringLiteral(SPISARKA_FAKE_READER), folder + u"/Data_Read.exe"_s));
    QVERIFY(
        QFile::setPermissions(folder + u"/Data_Read.exe"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // In "hang" mode the fake reader never ends by itself.
    qputenv("SPISARKA_FAKE_READER_MODE", "hang");

    ReaderProgramTransfer transfer(folder);
    // The elapsed bound of 5000 ms leaves room above the 1000 and 300 ms passed here.
    transfer.setWaitTimeouts(1000, 300);
    QElapsedTimer clock;
    clock.start();
    const auto outcome = transfer.bringReadings(mDir);
    // Even with the program still running, the transfer reports that the readings folder should be
    // read.
    QVERIFY(outcome.readFiles);
    QVERIFY(clock.elapsed() < 5000);
    // Left running, not killed: the program goes on without it.
    QCOMPARE(ReaderProgramTransfer::stillRunning().size(), 1);
    QCOMPARE(ReaderProgramTransfer::stillRunning().first()->state(), QProcess::Running);
}

void TestCollectorTransfer::readerProgramMissing()
{
    // The folder does not exist, so there is no program to start. The outcome still asks for the
    // folder to be read, shows nothing, and leaves no process behind.
    ReaderProgramTransfer transfer(mTemp.filePath(u"nieistniejacy"_s));
    const auto outcome = transfer.bringReadings(mDir);
    QVERIFY(outcome.readFiles);
    QCOMPARE(outcome.show, Show::Nothing);
    QVERIFY(ReaderProgramTransfer::stillRunning().isEmpty());
}

void TestCollectorTransfer::wedgeSavesTextUnchanged_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    // Each "\n" becomes CR LF. A last line without a break gets one, and spaces inside and around
    // a code are kept.
    QTest::newRow("codes, CR LF") << u"ST/1\nST/2\n"_s << QByteArray("ST/1\r\nST/2\r\n");
    QTest::newRow("last line without a break") << u"ST/1\n  ST/2 "_s << QByteArray("ST/1\r\n  ST/2 \r\n");
    // Text that fits Windows-1250 is saved as single bytes of that code page; the next row gives
    // the bytes expected once a character falls outside it.
    QTest::newRow("Windows-1250") << u"Łódź/1\n"_s << QByteArray("\xA3\xF3\x64\x9F/1\r\n");
    QTest::newRow("beyond Windows-1250") << u"Ω/1\n"_s << QByteArray("\xEF\xBB\xBF\xCE\xA9/1\r\n");
    // A scanner set to end each code with TAB: one code per line all the same.
    QTest::newRow("codes ended by TAB") << u"ST/1\tST/2\t"_s << QByteArray("ST/1\r\nST/2\r\n");
}

// Exactly one new file must appear. Its name must match readingsName, its full path must be
// returned in outcome.file, and its bytes must equal the expected ones.
void TestCollectorTransfer::wedgeSavesTextUnchanged()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    WedgeTransfer transfer(typed);
    const auto outcome = transfer.bringReadings(mDir);
    QVERIFY(outcome.readFiles);
    const QStringList files = entries(mDir);
    QCOMPARE(files.size(), 1);
    QVERIFY2(readingsName.match(files.first()).hasMatch(), qPrintable(files.first()));
    QCOMPARE(outcome.file, mDir + files.first());
    QCOMPARE(contentOf(outcome.file), bytes);
}

// The loop takes three consecutive seconds, starting at now. Say the first save runs at second T:
// T.txt is taken, so it writes T-2.txt. The second save, still at T, sees T-2 taken and writes
// T-3.txt. If the clock has moved to T+1, it writes that second's -2 file instead. Either way the
// folder ends with 3 older files plus 2 suffixed ones.
void TestCollectorTransfer::wedgeSavesInTheSameSecond()
{
    // The names of this second and the next are taken: the save must not replace either.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 3; ++s)
        write(mDir + now.addSecs(s).toString(u"yyyyMMddHHmmss"_s) + u".txt"_s, "older");
    WedgeTransfer first(u"A1\n"_s), second(u"A2\n"_s);
    const QString a = first.bringReadings(mDir).file;
    const QString b = second.bringReadings(mDir).file;
    QVERIFY(a.endsWith(u"-2.txt"_s));
    QVERIFY(b.endsWith(u"-2.txt"_s) || b.endsWith(u"-3.txt"_s));
    QVERIFY(a != b);
    QCOMPARE(contentOf(a), QByteArray("A1\r\n"));
    QCOMPARE(contentOf(b), QByteArray("A2\r\n"));
    QCOMPARE(entries(mDir).filter(u"-"_s).size(), 2);
    QCOMPARE(entries(mDir).size(), 5);
}

void TestCollectorTransfer::wedgeMakesMissingFolder()
{
    const QString dir = mDir + u"nowy/"_s;
    // The "nowy" subfolder does not exist yet, so the save has to create it. Input without a
    // trailing break still ends in CR LF.
    const auto outcome = WedgeTransfer(u"A1"_s).bringReadings(dir);
    QVERIFY(outcome.readFiles);
    QCOMPARE(contentOf(outcome.file), QByteArray("A1\r\n"));
}

void TestCollectorTransfer::wedgeWithNothingTyped()
{
    // Only whitespace lines: no file is written and outcome.file stays empty, yet readFiles is
    // still true.
    const auto outcome = WedgeTransfer(u"\n \n"_s).bringReadings(mDir);
    QVERIFY(outcome.readFiles);
    QVERIFY(outcome.file.isEmpty());
    QVERIFY(entries(mDir).isEmpty());
}

void TestCollectorTransfer::deviceCopy_data()
{
    // The mode string is passed to the simulator through SPISARKA_RAPI_SIM_MODE. An empty message
    // marks a row that must succeed.
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("devicePath");
    QTest::addColumn<int>("deviceBytes"); // -1: no file on the device
    QTest::addColumn<bool>("readingsFolder");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("calls"); // the simulator's log
    // The log shows device paths with forward slashes.
    const QString opened = u"CeCreateFile /odczyty.txt"_s;
    // On success the device file is closed before it is deleted, and the link is always
    // uninitialised last.
    QTest::newRow("file present") << QByteArray() << u"\\odczyty.txt"_s << 10000 << true << QString()
                                  << u"CeRapiInitEx |%1|CeCloseHandle|CeDeleteFile /odczyty.txt|CeRapiUninit"_s.arg(
                                         opened);
    QTest::newRow("empty file") << QByteArray() << u"\\odczyty.txt"_s << 0 << true << QString()
                                << u"CeRapiInitEx |%1|CeCloseHandle|CeDeleteFile /odczyty.txt|CeRapiUninit"_s.arg(
                                       opened);
    QTest::newRow("Polish device path") << QByteArray() << u"\\Dane Łódź\\odczyty.txt"_s << 50 << true << QString()
                                        << u"CeRapiInitEx |CeCreateFile /Dane Łódź/odczyty.txt|CeCloseHandle|"
                                           "CeDeleteFile /Dane Łódź/odczyty.txt|CeRapiUninit"_s;
    // When opening the remote file fails, there is no close and no delete, but the link is still
    // uninitialised.
    QTest::newRow("file missing") << QByteArray() << u"\\odczyty.txt"_s << -1 << true
                                  << CeTransfer::transferErrorText(u"Unable to open the remote file"_s)
                                  << u"CeRapiInitEx |%1|CeRapiUninit"_s.arg(opened);
    // A failing read still closes the handle, and the device file is not deleted.
    QTest::newRow("read failing halfway")
        << QByteArray("readfail") << u"\\odczyty.txt"_s << 10000 << true
        << CeTransfer::transferErrorText(u"Unable to read data"_s)
        << u"CeRapiInitEx readfail|%1|CeReadFile failed|CeCloseHandle|CeRapiUninit"_s.arg(opened);
    // The remote file is opened before the local one is created. A missing readings folder
    // therefore shows as open then close, with no delete.
    QTest::newRow("readings folder missing") << QByteArray() << u"\\odczyty.txt"_s << 100 << false
                                             << CeTransfer::transferErrorText(u"Unable to create the local file"_s)
                                             << u"CeRapiInitEx |%1|CeCloseHandle|CeRapiUninit"_s.arg(opened);
    QTest::newRow("link refused") << QByteArray("refuse") << u"\\odczyty.txt"_s << 100 << true
                                  << CeTransfer::notLinkedText() << u"CeRapiInitEx refuse|CeRapiUninit"_s;
    // A timed-out link logs CeRapiUninit twice, and the row expects exactly that sequence.
    QTest::newRow("link timing out") << QByteArray("timeout") << u"\\odczyty.txt"_s << 100 << true
                                     << CeTransfer::notLinkedText()
                                     << u"CeRapiInitEx timeout|CeRapiUninit|CeRapiUninit"_s;
}

void TestCollectorTransfer::deviceCopy()
{
#ifndef SPISARKA_RAPI_SIMULATOR
    QSKIP("The device simulator is built on Unix only");
#else
    QFETCH(QByteArray, mode);
    QFETCH(QString, devicePath);
    QFETCH(int, deviceBytes);
    QFETCH(bool, readingsFolder);
    QFETCH(QString, message);
    QFETCH(QString, calls);

    qputenv("SPISARKA_RAPI_SIM_MODE", mode);
    // Maps the device path to a file under mDevice: "\Dane Łódź\odczyty.txt" becomes mDevice +
    // "/Dane Łódź/odczyty.txt". Its parent folders are made first.
    QString deviceFile = mDevice + QString(devicePath).replace(u'\\', u'/');
    QVERIFY(QDir().mkpath(QFileInfo(deviceFile).path()));
    QByteArray content;
    // Digits cycle 0 to 9, with a newline at each i where i % 42 == 41 (i = 41, 83, …), so 10000
    // bytes span many lines. A count of 0 writes an empty file, and -1 writes nothing.
    for (int i = 0; i < deviceBytes; ++i)
        content.append(i % 42 == 41 ? '\n' : char('0' + i % 10));
    if (deviceBytes >= 0)
        write(deviceFile, content);
    if (!readingsFolder)
        QVERIFY(QDir(mDir).removeRecursively());

    RapiBinding rapi(QStringLiteral(SPISARKA_RAPI_SIMULATOR));
    CeTransfer transfer(rapi, devicePath);
    // Keeps the "link timing out" row down to about 200 ms.
    transfer.setConnectTimeout(200);
    const auto outcome = transfer.bringReadings(mDir);

    // The simulator writes one call per line; the lines are joined with "|" to compare with the
    // row's calls column.
    const QStringList log = QString::fromUtf8(contentOf(mDevice + u".log"_s)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(log.join(u'|'), calls);
    // Success: one readings file whose content equals what the device held, and the device file is
    // gone.
    if (message.isEmpty()) {
        QVERIFY(outcome.readFiles);
        QCOMPARE(outcome.show, Show::Nothing);
        const QStringList files = entries(mDir);
        QCOMPARE(files.size(), 1);
        QVERIFY2(readingsName.match(files.first()).hasMatch(), qPrintable(files.first()));
        QCOMPARE(contentOf(mDir + files.first()), content);
        QVERIFY(!QFile::exists(deviceFile));
        return;
    }
    // Only the not-linked text maps to Show::CollectorNotLinked; every other failure is a plain
    // message.
    QVERIFY(!outcome.readFiles);
    QCOMPARE(outcome.text, message);
    QCOMPARE(outcome.show, message == CeTransfer::notLinkedText() ? Show::CollectorNotLinked : Show::PlainMessage);
    // Nothing partial is left to be read, and the device keeps its file.
    if (readingsFolder)
        QCOMPARE(entries(mDir), QStringList());
    if (deviceBytes >= 0)
        QCOMPARE(contentOf(deviceFile), content);
#endif
}

void TestCollectorTransfer::deviceKeepingItsFileIsNotReadTwice()
{
#ifndef SPISARKA_RAPI_SIMULATOR
    QSKIP("The device simulator is built on Unix only");
#else
    const QString deviceFile = mDevice + u"/odczyty.txt"_s;
    RapiBinding rapi(QStringLiteral(SPISARKA_RAPI_SIMULATOR));
    CeTransfer transfer(rapi, u"\\odczyty.txt"_s);
    transfer.setConnectTimeout(200);
    // Moves what a transfer brought out of the readings folder, as an import does; its content.
    const auto takeReadings = [this] {
        const QStringList files = entries(mDir).filter(readingsName);
        QByteArray all;
        for (const QString &f : files) {
            all += contentOf(mDir + f);
            QFile::remove(mDir + f);
        }
        return all;
    };

    // The delete fails: the readings are brought in once, and the user is told.
    qputenv("SPISARKA_RAPI_SIM_MODE", "keep");
    write(deviceFile, "AAA/1\r\nAAA/2\r\n");
    auto outcome = transfer.bringReadings(mDir);
    QVERIFY(outcome.readFiles);
    QCOMPARE(outcome.show, Show::PlainMessage);
    QVERIFY2(outcome.text.contains(u"Nie udało się usunąć pliku odczytów \\odczyty.txt z kolektora"_s), qPrintable(outcome.text));
    QCOMPARE(takeReadings(), QByteArray("AAA/1\r\nAAA/2\r\n"));

    // The same content again is refused.
    outcome = transfer.bringReadings(mDir);
    QVERIFY(outcome.readFiles);
    QVERIFY2(outcome.text.contains(u"te same odczyty"_s), qPrintable(outcome.text));
    QCOMPARE(takeReadings(), QByteArray());

    // The collector went on writing into the file it kept: only the new readings come in.
    write(deviceFile, "AAA/1\r\nAAA/2\r\nBBB/3\r\n");
    outcome = transfer.bringReadings(mDir);
    QVERIFY2(outcome.text.contains(u"dopisane"_s), qPrintable(outcome.text));
    QCOMPARE(takeReadings(), QByteArray("BBB/3\r\n"));

    // Once the device can delete, the old file goes without being read again.
    qputenv("SPISARKA_RAPI_SIM_MODE", "ok");
    outcome = transfer.bringReadings(mDir);
    QVERIFY2(outcome.text.contains(u"usunięty z kolektora"_s), qPrintable(outcome.text));
    QCOMPARE(takeReadings(), QByteArray());
    QVERIFY(!QFile::exists(deviceFile));
    QVERIFY(!QFile::exists(CeTransfer::recordFile(mDir)));
#endif
}

void TestCollectorTransfer::noLibraryMeansNotLinked()
{
    // An empty library path cannot load. Every entry point then returns
    // RapiBinding::MissingResult, and the transfer reports "Nie podłączono kolektora" as not
    // linked.
    RapiBinding none{QString()};
    QVERIFY(!none.LoadRapi());
    QCOMPARE(none.CeRapiInitEx(nullptr), RapiBinding::MissingResult);
    const auto outcome = CeTransfer(none, u"\\odczyty.txt"_s).bringReadings(mDir);
    QVERIFY(!outcome.readFiles);
    QCOMPARE(outcome.show, Show::CollectorNotLinked);
    QCOMPARE(outcome.text, u"Nie podłączono kolektora"_s);

    // A path to a library that does not exist fails both loading and connecting.
    RapiBinding missing(mTemp.filePath(u"brak-biblioteki.so"_s));
    QVERIFY(!missing.LoadRapi());
    QVERIFY(!missing.ConnectCollector(100));
}

void TestCollectorTransfer::missingEntryPointsFail()
{
#ifndef Q_OS_LINUX
    QSKIP("Needs a library without the entry points");
#else
    // A library that loads but has none of the six entry points.
    RapiBinding other(u"libc.so.6"_s);
    QVERIFY(other.LoadRapi());
    RapiBinding::RAPIINIT init{sizeof(RapiBinding::RAPIINIT), nullptr, 0};
    QCOMPARE(other.CeRapiInitEx(&init), RapiBinding::MissingResult);
    QCOMPARE(other.CeRapiUninit(), RapiBinding::MissingResult);
    QCOMPARE(other.CeCreateFile(u"\\a"_s, 0, 0, nullptr, 0, 0, nullptr), RapiBinding::InvalidHandle);
    RapiBinding::DWORD read = 7;
    QCOMPARE(other.CeReadFile(nullptr, nullptr, 0, &read, nullptr), 0);
    QCOMPARE(other.CeCloseHandle(nullptr), 0);
    QCOMPARE(other.CeDeleteFile(u"\\a"_s), 0);
    QVERIFY(!other.ConnectCollector(100));
#endif
}

void TestCollectorTransfer::devicePathIsCut()
{
    // The input is a backslash plus 600 'ż', 601 UTF-16 units in all. The result is cut to
    // MaxDevicePath units and keeps its start, so the backslash and the first 'ż' remain.
    const std::u16string path = RapiBinding::devicePathOf(u"\\"_s + QString(600, u'ż'));
    QCOMPARE(path.size(), size_t(RapiBinding::MaxDevicePath));
    QCOMPARE(path[0], u'\\');
    QCOMPARE(path[1], u'ż');
    // Each 'ż' is one UTF-16 unit, so the size check counts characters only while the string uses
    // 2-byte units.
    static_assert(sizeof(std::u16string::value_type) == 2);
}

// No GUI application is needed, since nothing here shows a widget.
QTEST_GUILESS_MAIN(TestCollectorTransfer)
#include "tst_collectortransfer.moc"
