/*
 * Drives the collector import button (AdvGlowButton7) of the count-sheet editor against a
 * generated test database, with every message box and dialog answered through the scripted
 * MessageService. Each test picks a collector type on a ConfigPage: index 0 runs a fake reader
 * program, index 1 takes codes typed into a window, and index 2 copies from a simulated device.
 * Tests write reading files or queue answers, click, and then check rows, log lines, messages and
 * files; AdvGlowButton4 saves and AdvGlowButton1 closes. init builds a fresh database, settings
 * page and sheet for every test, and cleanup kills leftover reader processes and clears the
 * environment the fakes read.
 */
#include "app/ui/configpage.h"
#include "app/userrights.h"
#include "common/appoptions.h"
#include "counts/countsheetstore.h"
#include "counts/readerprogramtransfer.h"
#include "counts/readingsclaim.h"
#include "counts/readingsimport.h"
#include "counts/ui/arkpomelem.h"
#include "counts/ui/collectorimportcommand.h"
#include "counts/ui/countrowsmodel.h"
#include "counts/ui/repeatedscansdialog.h"
#include "db/datamodule.h"
#include "sheets/sheetgenerator.h"
#include "sheets/sheetlist.h"
#include "sheets/ui/dodajzeznakowego.h"
#include "support/scriptedwindows.h"
#include "support/testdatabase.h"
#include "widgets/dbgrid.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

using Shown = MessageService::Shown;

// Gathers each recorded message's text, so "no messages" compares equal to an empty QStringList.
QStringList textsOf(const QList<Shown> &shown)
{
    QStringList out;
    for (const Shown &s : shown)
        out.append(s.text);
    return out;
}

void write(const QString &path, const QByteArray &bytes)
{
    // QVERIFY fails the running test when the file cannot be opened or not every byte is written.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The code-list window answered by a scanner typing `text` and "Zapisz".
std::function<int(QDialog *)> typeAndSave(const QString &text)
{
    // Any other dialog is refused with Rejected, so a handler queued for the wrong window shows up
    // as a cancel. The returned value is the form's own result after the click.
    return [text](QDialog *dialog) {
        auto *form = qobject_cast<TForm4 *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->Memo1->setPlainText(text);
        form->AdvGlowButton4->click();
        return form->result();
    };
}

// The repeated-readings dialog answered by `how`: "enter" (its default button), "each" ("Licz każdy
// odczyt") or "close"; its rows ("code|name|times") go to *listed.
std::function<int(QDialog *)> answerRepeated(const QString &how, QStringList *listed)
{
    return [how, listed](QDialog *dialog) {
        auto *asked = qobject_cast<RepeatedScansDialog *>(dialog);
        if (!asked)
            return int(QDialog::Rejected);
        // The title goes first into *listed, then one entry per table row; the tests compare
        // against exactly this layout.
        listed->append(asked->windowTitle());
        const QAbstractItemModel *table = asked->tblOdczyty->model();
        const auto cell = [table](int r, int c) { return table->index(r, c).data().toString(); };
        for (int r = 0; r < table->rowCount(); ++r)
            listed->append(cell(r, 0) + u'|' + cell(r, 1) + u'|' + cell(r, 2));
        if (how == u"enter"_s) {
            // The dialog is shown first so that the Return key press reaches its default button.
            asked->show();
            QTest::keyClick(asked, Qt::Key_Return);
        } else if (how == u"each"_s) {
            asked->btnLiczKazdy->click();
        } else {
            asked->reject();
        }
        return asked->result();
    };
}

// The object names of the dialogs the scripted service ran since the last call.
QStringList dialogsRun()
{
    QStringList out;
    // takeShown empties the record, so each call sees only what ran since the previous call.
    // Message boxes are left out and only dialogs are kept.
    for (const Shown &s : MessageService::instance().takeShown())
        if (s.kind == MessageService::Kind::Dialog)
            out.append(s.text);
    return out;
}

// "code@Lp×quantity" per row of the working copy, and "code: tooltip" for each marked row.
QString rowsOf(const TfrmArkPomElem &editor)
{
    QStringList out;
    // For example, "X@1×1 Y@2×4": the code, then Lp, then quantity, one entry per row in grid
    // order.
    for (const CountRow &r : editor.rows())
        out.append(u"%1@%2×%3"_s.arg(r.code).arg(r.lp).arg(r.quantity));
    return out.join(u' ');
}

QStringList marksOf(const TfrmArkPomElem &editor)
{
    QStringList out;
    const DatasetModel *model = editor.cxGrid1->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, TfrmArkPomElem::colNazwa1);
        // A row counts as marked only when its name cell's background equals the repeated-readings
        // colour. Only the first line of that cell's tooltip is kept.
        if (model->data(index, Qt::BackgroundRole) != QVariant(CountRowsModel::repeatedColor()))
            continue;
        out.append(model->data(model->index(row, TfrmArkPomElem::colNrInwent1)).toString() + u": "_s +
                   model->data(index, Qt::ToolTipRole).toString().section(u'\n', 0, 0));
    }
    return out;
}

// Labels of the progress windows seen while fn runs.
QStringList progressLabels(const std::function<void()> &fn)
{
    QStringList labels;
    QTimer watch;
    // The zero-interval timer fires whenever fn lets the event loop run, for example while a
    // progress dialog processes events. Each time it records every distinct label of a visible
    // QProgressDialog. If fn never runs the loop, nothing is recorded.
    QObject::connect(&watch, &QTimer::timeout, [&labels] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible() && !labels.contains(p->labelText()))
                labels.append(p->labelText());
    });
    watch.start(0);
    fn();
    return labels;
}

} // namespace

class TestCollectorButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void wedgeImportEndToEnd();
    void readerProgramWritesReadings();
    void readerProgramThatNeverEnds();
    void windowsCollector_data();
    void windowsCollector();
    void badFileShowsMessage();
    void unsavedReadingsComeBack();
    void largeImportShowsProgress();
    void closeAsksAfterImport();
    void prefixRule();
    void repeatedReadings_data();
    void repeatedReadings();
    void repeatedReadingOfAnEarlierRow();
    void equipmentCountsEveryReading();
    void badLinesReported();

private:
    std::unique_ptr<TfrmArkPomElem> openEditor(int sheetId, bool editable = true);
    // Must match the folder name init puts into the settings, because the tests write and inspect
    // files here directly.
    QString readingsDir() const { return mDb->dir() + u"/odczyty/"_s; }
    QStringList codes(int kind, int n) const;
    QString copyReader(const QString &name);

    // Recreated in init and destroyed in cleanup after mSettings.
    std::unique_ptr<Test::TestDatabase> mDb;
    std::unique_ptr<ConfigPage> mSettings;
    UserRights mRights;
    // The sheet init generates; the tests use it with kind-1 codes.
    int mSheet = 0;
};

void TestCollectorButton::initTestCase()
{
#ifdef SPISARKA_RAPI_SIMULATOR
    // Read once, when the binding of the run is first used.
    qputenv("SPISARKA_RAPI_LIBRARY", SPISARKA_RAPI_SIMULATOR);
#endif
}

void TestCollectorButton::init()
{
    mDb = std::make_unique<Test::TestDatabase>(300);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    // Drops any answers still queued from the previous test so they cannot answer this test's
    // windows.
    MessageService::instance().resetScript();
    // The main window's settings page, as the button reads it.
    mSettings = std::make_unique<ConfigPage>();
    // A name relative to the database folder; it must stay equal to the folder readingsDir builds.
    mSettings->cxTextEdit1->setText(u"odczyty"_s);
    QVERIFY(QDir().mkpath(readingsDir()));
    mSheet = mDb->generateSheet(1);
    // The files a test writes are complete when it clicks.
    ReadingsImport::settleWaitMs = 0;
}

void TestCollectorButton::cleanup()
{
    // A reader still running, as readerProgramThatNeverEnds leaves one, is killed and waited on
    // before the database folder holding its copy is removed.
    for (QProcess *p : ReaderProgramTransfer::stillRunning()) {
        p->kill();
        p->waitForFinished(5000);
    }
    for (const char *name : {"SPISARKA_FAKE_READER_FILE", "SPISARKA_FAKE_READER_TEXT", "SPISARKA_FAKE_READER_MODE",
                             "SPISARKA_RAPI_SIM_MODE", "SPISARKA_RAPI_SIM_DEVICE"})
        qunsetenv(name);
    // Restores the timeout that readerProgramThatNeverEnds shortens.
    CollectorImportCommand::readerFinishTimeoutMs = ReaderProgramTransfer::DefaultFinishTimeoutMs;
    MessageService::instance().resetScript();
    // The settings page is released before the database it was used with.
    mSettings.reset();
    mDb.reset();
}


QStringList TestCollectorButton::codes(int kind, int n) const
{
    // Kind 2 reads equipment numbers. Kind 1 reads fixed assets of srt_Typ 11, and any other kind
    // reads those of type 12. Ordering by id makes the same codes come back each time, and mid
    // returns fewer than n when the table is shorter.
    const QString sql = kind == 2 ? u"select wyp_NrInwent from cdn.Wyposazenie order by wyp_wypId"_s
                                  : u"select srt_NrInwent from cdn.Trwale where srt_Typ = %1 order by srt_srtId"_s.arg(
                                        kind == 1 ? 11 : 12);
    return mDb->texts(sql).mid(0, n);
}

std::unique_ptr<TfrmArkPomElem> TestCollectorButton::openEditor(int sheetId, bool editable)
{
    // The sheet list must be loaded before locate searches ADQArkusze. A sheet that is not found,
    // or that PrepareCountSheet refuses, gives nullptr, which the callers' QVERIFY(editor)
    // catches.
    SheetList::load(mDb->dm(), 0);
    if (!dm().ADQArkusze->locate(u"ian_ianId"_s, sheetId))
        return nullptr;
    CountSheetStore::load(mDb->dm(), sheetId);
    auto editor = std::make_unique<TfrmArkPomElem>();
    editor->EditMode = false;
    editor->Editable = editable;
    editor->Rights = &mRights;
    if (!editor->PrepareCountSheet(sheetId))
        return nullptr;
    return editor;
}

QString TestCollectorButton::copyReader(const QString &name)
{
    const QString folder = mDb->dir() + u'/' + name;
    QDir().mkpath(folder);
    // Copies the fake reader in under the name Data_Read.exe with owner execute permission. The
    // returned folder name is what the settings field takes.
    QFile::copy(QStringLiteral(SPISARKA_FAKE_READER), folder + u"/Data_Read.exe"_s);
    QFile::setPermissions(folder + u"/Data_Read.exe"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return name;
}

void TestCollectorButton::wedgeImportEndToEnd()
{
    // Twenty codes from a keyboard-wedge scanner: two unknown, one read twice.
    mSettings->setRgTypKolektoraIndex(1);
    // Seventeen known codes, two unknown ones inserted at 5 and 11, and typed[2] again at the end
    // make 20 readings. Both inserts come after index 2, so typed[2] stays the third known code.
    QStringList typed = codes(1, 17);
    typed.insert(5, u"NIEZNANY/1"_s);
    typed.insert(11, u"NIEZNANY/2"_s);
    typed.append(typed[2]);
    QCOMPARE(typed.size(), 20);
    auto editor = openEditor(mSheet);
    QVERIFY(editor);
    MessageService::instance().pushDialogHandler(typeAndSave(typed.join(u'\n')));
    editor->AdvGlowButton7->click();

    QCOMPARE(textsOf(Test::messageBoxes(true)), QStringList());
    // 17 known readings plus the repeat give 18 rows, while the two unknown codes only add error
    // lines.
    QCOMPARE(editor->rowCount(), 18);
    const QStringList log = editor->logLines();
    QCOMPARE(log.filter(u"INFO: Dodano środek trwały o numerze inwentarzowym "_s).size(), 18);
    QCOMPARE(log.filter(u"BŁĄD: "_s),
             (QStringList{ReadingsImport::missingLine(1, u"NIEZNANY/1"_s), ReadingsImport::missingLine(1, u"NIEZNANY/2"_s)}));
    QCOMPARE(log.filter(u"odczytano wielokrotnie"_s), QStringList{ReadingsImport::repeatedLine(1, typed[2], 2)});
    QCOMPARE(log.first(), u"INFO: Dodano środek trwały o numerze inwentarzowym %1, ilość: 1"_s.arg(typed[0]));
    // The file is out of the readings, but reaches the archive only with the save.
    QCOMPARE(QDir(readingsDir()).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(readingsDir() + u"archiwum"_s).entryList(QDir::Files), QStringList());

    // Saved, the counted quantities reach the sheet and the file the archive, with a second ".txt".
    editor->AdvGlowButton4->click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    const QStringList archived = QDir(readingsDir() + u"archiwum"_s).entryList(QDir::Files);
    QCOMPARE(archived.size(), 1);
    QVERIFY2(QRegularExpression(u"^\\d{14}\\.txt\\.txt$"_s).match(archived.first()).hasMatch(),
             qPrintable(archived.first()));
    // The saved quantities total 18, and the code read twice holds 2.
    QCOMPARE(mDb->scalar(u"select sum(aie_IloscWgSpisu) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(mSheet))
                 .toInt(),
             18);
    QCOMPARE(mDb->scalar(u"select aie_IloscWgSpisu from cdn.KEVInwArkuszeElem join cdn.Trwale on srt_srtId = aie_itemId"
                         " where aie_ainId = %1 and srt_NrInwent = '%2'"_s.arg(mSheet).arg(typed[2]))
                 .toInt(),
             2);
}

void TestCollectorButton::readerProgramWritesReadings()
{
    mSettings->setRgTypKolektoraIndex(0);
    mSettings->cxTextEdit2->setText(copyReader(u"czytnik"_s));
    const QStringList found = codes(1, 2);
    // The fake reader writes this text to this file. The second reading is padded to 20 characters
    // and followed by " 4", which comes through as a quantity of 4 on the second row.
    qputenv("SPISARKA_FAKE_READER_FILE", (readingsDir() + u"czytnik.txt"_s).toUtf8());
    qputenv("SPISARKA_FAKE_READER_TEXT", (found[0] + u"\r\n"_s + found[1].leftJustified(20) + u" 4\r\n"_s).toUtf8());
    auto editor = openEditor(mSheet);
    QVERIFY(editor);
    const QStringList labels = progressLabels([&] { editor->AdvGlowButton7->click(); });
    QCOMPARE(textsOf(Test::messageBoxes(true)), QStringList());
    QCOMPARE(editor->rowCount(), 2);
    QCOMPARE(editor->rows()[1].quantity, 4);
    // The reading file is consumed by the import.
    QVERIFY(!QFile::exists(readingsDir() + u"czytnik.txt"_s));
    QVERIFY2(labels.contains(CollectorImportCommand::readingCaption()), qPrintable(labels.join(u", "_s)));

    // Without the program the files already waiting are read, silently.
    mSettings->cxTextEdit2->setText(u"brak"_s);
    // The waiting file adds a third row, with no message shown even though the program folder does
    // not exist.
    write(readingsDir() + u"czeka.txt"_s, found[0].toUtf8());
    editor->AdvGlowButton7->click();
    QCOMPARE(textsOf(Test::messageBoxes(true)), QStringList());
    QCOMPARE(editor->rowCount(), 3);
}

void TestCollectorButton::readerProgramThatNeverEnds()
{
    mSettings->setRgTypKolektoraIndex(0);
    mSettings->cxTextEdit2->setText(copyReader(u"czytnik"_s));
    // The fake reader never exits, and the wait for it is cut to 300 ms so the click returns
    // quickly.
    qputenv("SPISARKA_FAKE_READER_MODE", "hang");
    CollectorImportCommand::readerFinishTimeoutMs = 300;
    write(readingsDir() + u"czeka.txt"_s, codes(1, 1).first().toUtf8());
    auto editor = openEditor(mSheet);
    QVERIFY(editor);
    editor->AdvGlowButton7->click();
    // The wait ended, the reader is left running, the waiting file was read.
    QCOMPARE(ReaderProgramTransfer::stillRunning().size(), 1);
    QCOMPARE(editor->rowCount(), 1);
}

void TestCollectorButton::windowsCollector_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<bool>("deviceFile");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    // Each row gives the simulator mode, whether the device holds the readings file, the caption
    // and text of the single expected message (none when empty), and the rows imported. Three rows
    // are the two device readings plus the waiting file.
    QTest::newRow("readings copied") << QByteArray() << true << QString() << QString() << 3;
    QTest::newRow("not in its cradle") << QByteArray("refuse") << true << u"ERROR"_s << u"Nie podłączono kolektora"_s
                                       << 0;
    QTest::newRow("no readings on the device")
        << QByteArray() << false << QCoreApplication::applicationName()
        << u"Na Kolektorze nie ma nowych danych lub błąd kopiowania z kolektora: Unable to open the remote file"_s << 0;
}

void TestCollectorButton::windowsCollector()
{
#ifndef SPISARKA_RAPI_SIMULATOR
    QSKIP("The device simulator is built on Unix only");
#else
    QFETCH(QByteArray, mode);
    QFETCH(bool, deviceFile);
    QFETCH(QString, caption);
    QFETCH(QString, message);
    QFETCH(int, rows);
    const QString device = mDb->dir() + u"/urzadzenie"_s;
    QVERIFY(QDir().mkpath(device));
    qputenv("SPISARKA_RAPI_SIM_DEVICE", device.toUtf8());
    qputenv("SPISARKA_RAPI_SIM_MODE", mode);
    mSettings->setRgTypKolektoraIndex(2);
    // This device path names the file that is written below as device + "/odczyty.txt".
    mSettings->edtSciezkaKolektorWindows->setText(u"\\odczyty.txt"_s);
    const QStringList found = codes(1, 3);
    if (deviceFile)
        write(device + u"/odczyty.txt"_s, (found.mid(0, 2).join(u"\r\n"_s)).toUtf8());
    // A file already waiting is read only when the transfer succeeds.
    write(readingsDir() + u"czeka.txt"_s, found[2].toUtf8());

    auto editor = openEditor(mSheet);
    QVERIFY(editor);
    editor->AdvGlowButton7->click();
    const QList<Shown> shown = Test::messageBoxes(true);
    if (message.isEmpty()) {
        QCOMPARE(textsOf(shown), QStringList());
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, message);
        QCOMPARE(shown[0].caption, caption);
        QCOMPARE(shown[0].icon, caption == u"ERROR"_s ? MessageService::Icon::Error : MessageService::Icon::None);
    }
    QCOMPARE(editor->rowCount(), rows);
    // After a failed transfer the waiting file stays in the readings folder. The device file is
    // removed only when the copy succeeded.
    QCOMPARE(QFile::exists(readingsDir() + u"czeka.txt"_s), rows == 0);
    QCOMPARE(QFile::exists(device + u"/odczyty.txt"_s), deviceFile && rows == 0);
#endif
}

void TestCollectorButton::badFileShowsMessage()
{
    mSettings->setRgTypKolektoraIndex(1);
    const QStringList found = codes(1, 1);
    write(readingsDir() + u"a.txt"_s, found[0].toUtf8());
    // The file contains a NUL byte, which the import must reject.
    write(readingsDir() + u"b.txt"_s, QByteArray("A\0B", 3));
    auto editor = openEditor(mSheet);
    QVERIFY(editor);
    editor->AdvGlowButton7->click(); // the code-list window cancelled: the waiting files are read
    const QList<Shown> shown = Test::messageBoxes(true);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.contains(u"b.txt"_s) && shown[0].text.contains(u"bajty zerowe"_s), qPrintable(shown[0].text));
    QCOMPARE(shown[0].icon, MessageService::Icon::Warning);
    // The bad file goes aside and holds nothing back; the good one is read.
    QVERIFY(!QFile::exists(readingsDir() + u"b.txt"_s));
    QVERIFY(QFile::exists(readingsDir() + u"odrzucone/b.txt"_s));
    // Only a.txt's single reading is imported.
    QCOMPARE(editor->rowCount(), 1);
}

void TestCollectorButton::unsavedReadingsComeBack()
{
    mSettings->setRgTypKolektoraIndex(1);
    const QStringList found = codes(1, 3);
    write(readingsDir() + u"a.txt"_s, (found[0] + u"\r\n"_s + found[1]).toUtf8());
    {
        // Closed without saving: the readings go back to the readings folder.
        auto editor = openEditor(mSheet);
        QVERIFY(editor);
        editor->AdvGlowButton7->click();
        QCOMPARE(editor->rowCount(), 2);
        QVERIFY(!QFile::exists(readingsDir() + u"a.txt"_s));
    }
    QVERIFY(QFile::exists(readingsDir() + u"a.txt"_s));

    // A program that ended without a word left its readings taken: the next import offers them.
    {
        // dead takes a.txt, holds it and calls keep before going out of scope, so the next import
        // finds these readings still taken and asks about them.
        ReadingsClaim dead(readingsDir());
        QString taken, error;
        QCOMPARE(dead.take(readingsDir() + u"a.txt"_s, &taken, &error), ReadingsClaim::Take::Claimed);
        dead.hold({dead.id(), u"a.txt"_s, 1, QString(64, u'0'), 2}, taken);
        dead.keep();
    }
    write(readingsDir() + u"b.txt"_s, found[2].toUtf8());
    auto editor = openEditor(mSheet);
    QVERIFY(editor);
    // The No answer is queued before the click that asks the question.
    MessageService::instance().pushButton(QMessageBox::No);
    editor->AdvGlowButton7->click();
    QList<Shown> shown = Test::messageBoxes(true);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.startsWith(u"Znaleziono odczyty, które nie zostały zapisane"_s) && shown[0].text.contains(u"a.txt"_s),
             qPrintable(shown[0].text));
    QCOMPARE(editor->rowCount(), 1); // declined: only b.txt
    MessageService::instance().pushButton(QMessageBox::Yes);
    editor->AdvGlowButton7->click();
    shown = Test::messageBoxes(true);
    QCOMPARE(shown.size(), 1);
    // The one row from b.txt plus the two readings of a.txt make 3 rows.
    QCOMPARE(editor->rowCount(), 3);
    editor->AdvGlowButton4->click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    // Both files reach the archive with a second ".txt", and no unclaimed readings are left for
    // adoptOrphans to find.
    QCOMPARE(QDir(readingsDir() + u"archiwum"_s).entryList(QDir::Files), (QStringList{u"a.txt.txt"_s, u"b.txt.txt"_s}));
    QVERIFY(ReadingsClaim::adoptOrphans(readingsDir()).empty());
}

void TestCollectorButton::largeImportShowsProgress()
{
    mSettings->setRgTypKolektoraIndex(1);
    const QStringList found = codes(1, 100);
    QByteArray bytes;
    // 2500 lines cycling through the 100 codes.
    for (int i = 0; i < 2500; ++i)
        bytes += found[i % found.size()].toUtf8() + "\r\n";
    write(readingsDir() + u"duzy.txt"_s, bytes);
    write(readingsDir() + u"maly.txt"_s, found[0].toUtf8());
    auto editor = openEditor(mSheet);
    QVERIFY(editor);
    const QStringList labels = progressLabels([&] { editor->AdvGlowButton7->click(); });
    // The 2500 lines of the big file plus the one reading of the small file give 2501 rows.
    QCOMPARE(editor->rowCount(), 2501);
    // Only the big file gets a progress window, and its first label shows 0 of 2500. The one-line
    // file gets none.
    QVERIFY2(labels.contains(u"Wczytywanie pliku duzy.txt: 0 z 2500 wierszy"_s), qPrintable(labels.join(u", "_s)));
    QVERIFY(labels.filter(u"maly.txt"_s).isEmpty());
}

void TestCollectorButton::closeAsksAfterImport()
{
    mSettings->setRgTypKolektoraIndex(1);
    auto editor = openEditor(mSheet);
    QVERIFY(editor);
    editor->show();
    // Nothing imported: closes without a question.
    editor->AdvGlowButton1->click();
    QCOMPARE(textsOf(Test::messageBoxes(true)), QStringList());
    QVERIFY(!editor->isVisible());

    // Reassigning the pointer destroys the previous editor before the next one is used.
    editor = openEditor(mSheet);
    editor->show();
    MessageService &ms = MessageService::instance();
    ms.pushDialogHandler(typeAndSave(codes(1, 1).first()));
    editor->AdvGlowButton7->click();
    QCOMPARE(editor->rowCount(), 1);
    // Cancel at the save question keeps the editor open.
    ms.pushButton(QMessageBox::Cancel);
    editor->AdvGlowButton1->click();
    QList<Shown> shown = Test::messageBoxes(true);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"Zapisać zmiany?"_s);
    QVERIFY(editor->isVisible());
    // No closes the editor without saving, so the result is Rejected, and exactly one question is
    // shown for that close.
    ms.pushButton(QMessageBox::No);
    editor->close();
    QCOMPARE(Test::messageBoxes(true).size(), 1);
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Rejected));

    // Saved: no question.
    editor = openEditor(mSheet);
    editor->show();
    ms.pushDialogHandler(typeAndSave(codes(1, 1).first()));
    editor->AdvGlowButton7->click();
    editor->AdvGlowButton4->click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QCOMPARE(textsOf(Test::messageBoxes(true)), QStringList());
}

void TestCollectorButton::prefixRule()
{
    mSettings->setRgTypKolektoraIndex(1);
    // The assertions show that the prefix's length is cut from each reading whatever its
    // characters: "XY-" goes the same way as "ST-", and both rows end up with the bare code.
    mSettings->chbDopisuj->setChecked(true);
    mSettings->edtST->setText(u"ST-"_s);
    mSettings->edtWYP->setText(u"W"_s);
    const QString code = codes(1, 1).first();
    auto editor = openEditor(mSheet);
    QVERIFY(editor);
    MessageService::instance().pushDialogHandler(typeAndSave(u"ST-"_s + code + u"\nXY-"_s + code));
    editor->AdvGlowButton7->click();
    QCOMPARE(editor->rowCount(), 2);
    QCOMPARE(editor->rows()[0].code, code);
    QCOMPARE(editor->rows()[1].code, code);

    // Equipment takes its own prefix.
    const QString equipment = codes(2, 1).first();
    auto other = openEditor(mDb->generateSheet(2));
    QVERIFY(other);
    MessageService::instance().pushDialogHandler(typeAndSave(u"W"_s + equipment + u"\n"_s + code));
    other->AdvGlowButton7->click();
    QCOMPARE(other->rowCount(), 1);
    QCOMPARE(other->rows()[0].code, equipment);
    // A fixed-asset code read on an equipment sheet loses one character, the length of "W", and is
    // then reported missing.
    QVERIFY(other->logLines().contains(ReadingsImport::missingLine(2, code.mid(1))));
}

void TestCollectorButton::repeatedReadings_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("once");
    // Each row gives the kind used for codes and sheet, how the repeated-readings dialog is
    // answered, and whether repeats end up counted once. Closing the dialog keeps every reading,
    // as "each" does.
    QTest::newRow("fixed assets, default button: once") << 1 << u"enter"_s << true;
    QTest::newRow("fixed assets, every reading") << 1 << u"each"_s << false;
    QTest::newRow("fixed assets, closed: as read") << 1 << u"close"_s << false;
    QTest::newRow("intangibles, default button: once") << 3 << u"enter"_s << true;
}

void TestCollectorButton::repeatedReadings()
{
    QFETCH(int, kind);
    QFETCH(QString, how);
    QFETCH(bool, once);
    mSettings->setRgTypKolektoraIndex(1);
    const QStringList c = codes(kind, 3);
    const auto nameOf = [&](const QString &code) {
        return mDb->scalar(u"select srt_Nazwa from cdn.Trwale where srt_NrInwent = '%1'"_s.arg(code)).toString();
    };
    auto editor = openEditor(mDb->generateSheet(kind));
    QVERIFY(editor);
    MessageService &ms = MessageService::instance();
    QStringList listed;
    // The readings put c0 in three times and c1 twice. Handlers answer windows in the order they
    // were queued: the code list first, then the repeated-readings dialog.
    ms.pushDialogHandler(typeAndSave(QStringList{c[0], c[1], c[0], c[2], c[0], c[1]}.join(u'\n')));
    ms.pushDialogHandler(answerRepeated(how, &listed));
    editor->AdvGlowButton7->click();

    QCOMPARE(dialogsRun(), (QStringList{u"Form4"_s, u"RepeatedScansDialog"_s}));
    QCOMPARE(listed, (QStringList{u"Powtórzone odczyty"_s, c[0] + u'|' + nameOf(c[0]) + u"|3"_s,
                                  c[1] + u'|' + nameOf(c[1]) + u"|2"_s}));
    const QString hint = once ? u"policzono raz"_s : u"policzono każdy odczyt"_s;
    if (once) {
        // Counted once, each code keeps a single row with Lp 1 to 3. c0 loses 2 rows and c1 loses
        // 1.
        QCOMPARE(rowsOf(*editor), u"%1@1×1 %2@2×1 %3@3×1"_s.arg(c[0], c[1], c[2]));
        QCOMPARE(
            editor->logLines().filter(u"policzono"_s),
            (QStringList{
                u"INFO: Numer inwentarzowy %1 odczytano 3 razy i policzono raz (usunięte wiersze: 2)."_s.arg(c[0]),
                u"INFO: Numer inwentarzowy %1 odczytano 2 razy i policzono raz (usunięte wiersze: 1)."_s.arg(c[1])}));
        QCOMPARE(marksOf(*editor),
                 (QStringList{c[0] + u": Odczytano 3 razy, "_s + hint, c[1] + u": Odczytano 2 razy, "_s + hint}));
    } else {
        // Every reading keeps a row in read order. The five marked rows are c0's three and c1's
        // two.
        QCOMPARE(rowsOf(*editor), u"%1@1×1 %2@2×1 %1@3×1 %3@4×1 %1@5×1 %2@6×1"_s.arg(c[0], c[1], c[2]));
        QCOMPARE(editor->logLines().filter(u"policzono"_s).size(), 2);
        QCOMPARE(marksOf(*editor).size(), 5);
        QCOMPARE(marksOf(*editor).first(), c[0] + u": Odczytano 3 razy, "_s + hint);
    }
    // The repeated-scan warnings of the log stay as they were.
    QCOMPARE(editor->logLines().filter(u"odczytano wielokrotnie"_s).size(), 2);

    // What the grid showed is what is saved, numbered without gaps.
    editor->AdvGlowButton4->click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    const QString lps = u"select aipe_Lp from cdn.KEVInwArkuszePomElem where aipe_aipId = %1 order by aipe_Lp"_s;
    // The saved Lp values run 1 to n with no gaps, matching what the grid showed.
    QCOMPARE(mDb->texts(lps.arg(editor->CountSheetId)),
             once ? (QStringList{u"1"_s, u"2"_s, u"3"_s})
                  : (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
}

void TestCollectorButton::repeatedReadingOfAnEarlierRow()
{
    mSettings->setRgTypKolektoraIndex(1);
    const QStringList c = codes(1, 3);
    auto editor = openEditor(mSheet);
    QVERIFY(editor);
    MessageService &ms = MessageService::instance();
    QStringList listed;
    // The first import reads each card once: no question.
    ms.pushDialogHandler(typeAndSave(c[0] + u'\n' + c[1]));
    editor->AdvGlowButton7->click();
    // The first import shows only the code-list window.
    QCOMPARE(dialogsRun(), QStringList{u"Form4"_s});
    // The second reads one of them again: counted once, no new row for it.
    ms.pushDialogHandler(typeAndSave(c[2] + u'\n' + c[0]));
    ms.pushDialogHandler(answerRepeated(u"enter"_s, &listed));
    editor->AdvGlowButton7->click();
    QCOMPARE(dialogsRun(), (QStringList{u"Form4"_s, u"RepeatedScansDialog"_s}));
    QCOMPARE(listed.size(), 2);
    // listed[0] is the title; listed[1] is c0, read twice across both imports.
    QVERIFY2(listed[1].startsWith(c[0] + u'|') && listed[1].endsWith(u"|2"_s), qPrintable(listed[1]));
    // c0 keeps its original row 1, and c2 is added as row 3.
    QCOMPARE(rowsOf(*editor), u"%1@1×1 %2@2×1 %3@3×1"_s.arg(c[0], c[1], c[2]));
    QCOMPARE(marksOf(*editor), QStringList{c[0] + u": Odczytano 2 razy, policzono raz"_s});
    QVERIFY(editor->logLines().contains(
        u"INFO: Numer inwentarzowy %1 odczytano 2 razy i policzono raz (usunięte wiersze: 1)."_s.arg(c[0])));
}

void TestCollectorButton::equipmentCountsEveryReading()
{
    mSettings->setRgTypKolektoraIndex(1);
    const QStringList e = codes(2, 1);
    auto editor = openEditor(mDb->generateSheet(2));
    QVERIFY(editor);
    QStringList listed;
    MessageService::instance().pushDialogHandler(typeAndSave(e[0] + u'\n' + e[0] + u'\n' + e[0]));
    MessageService::instance().pushDialogHandler(answerRepeated(u"enter"_s, &listed));
    editor->AdvGlowButton7->click();
    // Equipment sheets never show the repeated-readings dialog, so its queued handler stays unused
    // (resetScript in cleanup drops it) and listed stays empty.
    QCOMPARE(dialogsRun(), QStringList{u"Form4"_s});
    QVERIFY(listed.isEmpty());
    // All three readings stay as separate rows, and none of them is marked.
    QCOMPARE(editor->rowCount(), 3);
    QCOMPARE(marksOf(*editor), QStringList());
}

void TestCollectorButton::badLinesReported()
{
    // A TAB between two labels in the first file: that line is reported, the rest is read.
    mSettings->setRgTypKolektoraIndex(1);
    const QStringList c = codes(1, 4);
    // a.txt holds c0, then c1 TAB c2, then c3, so only its second line is rejected.
    write(readingsDir() + u"a.txt"_s, (c[0] + u"\r\n"_s + c[1] + u'\t' + c[2] + u"\r\n"_s + c[3]).toUtf8());
    write(readingsDir() + u"b.txt"_s, c[2].toUtf8());
    auto editor = openEditor(mSheet);
    QVERIFY(editor);
    editor->AdvGlowButton7->click(); // the code-list window cancelled: the waiting files are read
    QCOMPARE(textsOf(Test::messageBoxes(true)), QStringList());
    // c0 and c3 come from a.txt and c2 from b.txt, making 3 rows.
    QCOMPARE(editor->rowCount(), 3);
    QCOMPARE(editor->logLines().filter(u"BŁĄD"_s),
             QStringList{u"BŁĄD: Plik a.txt, wiersz 2: tabulator wewnątrz odczytu; wiersz pominięto."_s});
    // Both files leave the readings folder even though one of them had a rejected line.
    QCOMPARE(QDir(readingsDir()).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TestCollectorButton)
#include "tst_collectorbutton.moc"
