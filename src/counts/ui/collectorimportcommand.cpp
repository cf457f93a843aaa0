/*
 * Runs the collector import for the count sheet editor. It reads the collector settings from the
 * configuration page and brings readings in through one of three transfers, chosen by the
 * collector type. It shows the transfer's outcome and, when there are files to read, first offers
 * readings left by an earlier import that was cut short. It then reads every waiting file into the
 * editor through EditorSink, which brackets the import with beginBulkAdd and endBulkAdd.
 * Afterwards refused files and errors are reported, and for kinds that RepeatedScans applies to,
 * the user decides how repeated readings count.
 */
#include "collectorimportcommand.h"

#include "app/ui/configpage.h"
#include "counts/cetransfer.h"
#include "counts/countsheetstore.h"
#include "counts/rapibinding.h"
#include "counts/readingsclaim.h"
#include "counts/readerprogramtransfer.h"
#include "counts/readingsimport.h"
#include "counts/repeatedscans.h"
#include "counts/ui/arkpomelem.h"
#include "counts/ui/repeatedscansdialog.h"
#include "counts/wedgetransfer.h"
#include "db/datamodule.h"
#include "sheets/ui/dodajzeznakowego.h"
#include "widgets/controlfinder.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QToolButton>
#include <memory>

namespace Spisarka {

// These start as the transfers' own defaults; transfer() passes them to each ReaderProgramTransfer
// or CeTransfer it builds, so a change takes effect at the next click.
int CollectorImportCommand::readerStartTimeoutMs = ReaderProgramTransfer::DefaultStartTimeoutMs;
int CollectorImportCommand::readerFinishTimeoutMs = ReaderProgramTransfer::DefaultFinishTimeoutMs;
int CollectorImportCommand::deviceConnectTimeoutMs = CeTransfer::DefaultConnectTimeoutMs;

namespace {

// The collector settings of the page "Konfiguracja" as they stand.
struct CollectorSettings {
    // Type 1 selects the wedge transfer and 2 the CeTransfer device; any other value, 0 included,
    // runs the reader program (see transfer()).
    int type = 0;
    QString readingsFolder = QStringLiteral("odczyty");
    QString readerFolder;
    QString devicePath = QStringLiteral("\\odczyty.txt");
    bool prefixed = false;
    QString prefix[3]; // fixed assets, equipment, intangibles

    // Returns the defaults above when no ConfigPage named TabSheet3 is found, so an import still
    // runs with them.
    static CollectorSettings read()
    {
        CollectorSettings s;
        const ConfigPage *page = findControl<ConfigPage>(QStringLiteral("TabSheet3"));
        if (!page)
            return s;
        s.type = page->rgTypKolektoraIndex();
        s.readingsFolder = page->cxTextEdit1->text();
        s.readerFolder = page->cxTextEdit2->text();
        s.devicePath = page->edtSciezkaKolektorWindows->text();
        s.prefixed = page->chbDopisuj->isChecked();
        s.prefix[0] = page->edtST->text();
        s.prefix[1] = page->edtWYP->text();
        s.prefix[2] = page->edtWNP->text();
        return s;
    }
    // kind 1 takes prefix[0], 2 takes prefix[1] and 3 takes prefix[2], e.g. kind 2 with prefixed
    // true gives the edtWYP text; with prefixing off, or any other kind, the prefix is empty.
    QString prefixOf(int kind) const { return prefixed && kind >= 1 && kind <= 3 ? prefix[kind - 1] : QString(); }
};

// The editor as the import's destination; its log and grid follow once at the end.
class EditorSink : public ImportSink
{
public:
    // Construction starts bulk mode and destruction ends it, so the editor's grid, log and marks
    // follow once, when the sink's scope in run() closes.
    explicit EditorSink(TfrmArkPomElem &editor) : mEditor(editor) { mEditor.beginBulkAdd(); }
    ~EditorSink() override { mEditor.endBulkAdd(); }
    void addCountRow(int itemId, const QString &code, const QString &unit, int quantity, const QString &name) override
    {
        mEditor.AddCountRow(itemId, code, unit, quantity, name);
    }
    void addLogLine(const QString &line) override { mEditor.addLogLine(line); }

private:
    TfrmArkPomElem &mEditor;
};

// A window-modal progress window that keeps the editor painted while the work runs.
std::unique_ptr<QProgressDialog> progressWindow(QWidget *parent, const QString &label, bool cancellable)
{
    // A range of 0 to 0 shows a busy indicator until a caller sets a maximum. With auto close and
    // auto reset off, reaching one file's maximum neither hides nor resets the window; only
    // destroying the returned pointer closes it.
    auto dialog = std::make_unique<QProgressDialog>(label, QStringLiteral("Nie czekaj"), 0, 0, parent);
    dialog->setObjectName(QStringLiteral("CollectorProgress"));
    dialog->setWindowTitle(QStringLiteral("Kolektor"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    if (!cancellable)
        dialog->setCancelButton(nullptr);
    // It is shown at once and events are processed so that it paints before the blocking work
    // starts.
    dialog->show();
    QApplication::processEvents();
    return dialog;
}

CollectorTransfer::Outcome transfer(TfrmArkPomElem &editor, const CollectorSettings &settings, const QString &dir)
{
    switch (settings.type) {
    case 1: {
        // Only the accepted form's text goes to WedgeTransfer; a cancelled form returns a
        // default-constructed Outcome.
        TForm4 form(&editor);
        if (messages().execDialog(&form) != QDialog::Accepted)
            return {};
        return WedgeTransfer(form.Memo1->toPlainText()).bringReadings(dir);
    }
    case 2: {
        CeTransfer ce(RapiBinding::shared(), settings.devicePath);
        ce.setConnectTimeout(CollectorImportCommand::deviceConnectTimeoutMs);
        // busy lives until the case returns, so the window without a cancel button stays up for
        // the whole device transfer.
        const auto busy = progressWindow(&editor, CollectorImportCommand::readingCaption(), false);
        return ce.bringReadings(dir);
    }
    default: {
        ReaderProgramTransfer reader(settings.readerFolder);
        reader.setWaitTimeouts(CollectorImportCommand::readerStartTimeoutMs, CollectorImportCommand::readerFinishTimeoutMs);
        const auto busy = progressWindow(&editor, CollectorImportCommand::readingCaption(), true);
        // Cancelling only stops the wait for the reader program. busy is declared after reader and
        // so is destroyed first, so the connected lambda never outlives reader.
        QObject::connect(busy.get(), &QProgressDialog::canceled, busy.get(), [&reader] { reader.stopWaiting(); });
        return reader.bringReadings(dir);
    }
    }
}

// Maps each Show kind to its message form; Nothing shows nothing.
void showOutcome(const CollectorTransfer::Outcome &outcome, QWidget *parent)
{
    using Show = CollectorTransfer::Outcome::Show;
    switch (outcome.show) {
    case Show::Nothing:
        break;
    case Show::StandardError:
        messages().error(outcome.text, parent);
        break;
    case Show::PlainMessage:
        messages().showMessage(outcome.text, parent);
        break;
    case Show::CollectorNotLinked:
        messages().message(outcome.text, QStringLiteral("ERROR"), MessageService::Icon::Error, QMessageBox::Ok, parent);
        break;
    }
}

// Readings taken by an import whose program ended before its count sheet was saved or closed.
// Files a save had already committed go to the archive; the others are offered again: taken back
// into the readings folder, they are read by this import. Declined, they wait for the next one.
void recoverUnsavedReadings(TfrmArkPomElem &editor, const QString &dir)
{
    // Returns at once when no orphaned claim is found in dir.
    auto orphans = ReadingsClaim::adoptOrphans(dir);
    if (orphans.empty())
        return;
    QStringList names;
    QDateTime since;
    for (const auto &orphan : orphans) {
        // Records a save already stored in the database are committed here and logged; what
        // remains in records() is still unsaved and is listed in the question.
        const QStringList lines = orphan->commitWhere(
            [](const ReadingsFileRecord &record) { return CountSheetStore::isReadingsFileSaved(dm(), record); });
        for (const QString &line : lines)
            editor.addLogLine(line);
        for (const ReadingsFileRecord &record : orphan->records())
            names.append(record.name);
        // since ends as the earliest start among non-empty orphans, e.g. orphans from 10:00 and
        // 09:30 give 09:30.
        if (!orphan->isEmpty() && (!since.isValid() || orphan->since() < since))
            since = orphan->since();
    }
    // No question when every orphaned file was already saved.
    if (names.isEmpty())
        return;
    const QString question =
        QStringLiteral("Znaleziono odczyty, które nie zostały zapisane w żadnym arkuszu pomocniczym (import przerwany %1; "
                       "pliki: %2).\n\nCzy wczytać je teraz do tego arkusza pomocniczego?\n"
                       "Nie: pozostaną odłożone i zostaną zaproponowane przy następnym imporcie.")
            .arg(since.toString(QStringLiteral("dd.MM.yyyy HH:mm")), names.join(QStringLiteral(", ")));
    // Yes is the default button. Yes releases each orphan's files back into the readings folder
    // and collects any problems; No keeps them set aside.
    const bool take = messages().askYesNo(question, QStringLiteral("Niezapisane odczyty"),
                                          MessageService::Icon::Question, &editor, QMessageBox::Yes);
    QStringList problems;
    for (const auto &orphan : orphans) {
        if (take)
            problems += orphan->release();
        else
            orphan->keep();
    }
    if (!problems.isEmpty())
        messages().showMessage(problems.join(QLatin1Char('\n')), &editor);
}

} // namespace

void CollectorImportCommand::run(TfrmArkPomElem &editor)
{
    // The button and F9 both reach here; a disabled button stops the import, so the key cannot do
    // what the button could not.
    if (!editor.AdvGlowButton7->isEnabled())
        return;
    // The settings are read at the moment of the click, not cached.
    const CollectorSettings settings = CollectorSettings::read();
    const int kind = editor.SheetKind.toInt();
    const QString dir = ReadingsImport::readingsDir(settings.readingsFolder);

    const CollectorTransfer::Outcome outcome = transfer(editor, settings, dir);
    showOutcome(outcome, &editor);
    // Only an outcome with readFiles goes on to read the folder.
    if (!outcome.readFiles)
        return;

    // When guarded returns false, the import stops before any file is read.
    if (!messages().guarded([&] { recoverUnsavedReadings(editor, dir); }, &editor))
        return;

    ReadingsImport import(dm(), kind, settings.prefixOf(kind));
    import.setWriterRunningSince(ReaderProgramTransfer::runningSince());
    // The file the transfer named is declared complete to the import.
    if (!outcome.file.isEmpty())
        import.setCompleteFiles({outcome.file});
    // Counts the rows per item already in the working copy, e.g. two rows of item 7 give
    // existing[7] == 2, so repeats between old and new rows can be seen.
    QHash<int, int> existing;
    for (const CountRow &row : editor.rows())
        ++existing[row.itemId];
    import.setExistingItems(std::move(existing));
    std::unique_ptr<QProgressDialog> progress;
    import.setProgress([&](const QString &file, int done, int total) {
        if (total <= ProgressThreshold)
            return;
        const QString label = QStringLiteral("Wczytywanie pliku %1: %2 z %3 wierszy")
                                  .arg(QFileInfo(file).fileName())
                                  .arg(done)
                                  .arg(total);
        if (!progress)
            progress = progressWindow(&editor, label, false);
        progress->setLabelText(label);
        progress->setMaximum(total);
        progress->setValue(done);
        QApplication::processEvents();
    });

    // The rows appended by this import start at this position.
    const int firstImported = editor.rowCount();
    ReadingsImport::Result result;
    {
        // The sink is destroyed at the end of this block, so endBulkAdd brings the grid and log up
        // to date before any message or question below.
        EditorSink sink(editor);
        result = import.run(dir, sink, editor.readingsClaim(dir));
    }
    // Closes the progress window before any message box.
    progress.reset();
    if (!result.refused.isEmpty())
        messages().message(QStringLiteral("Nie wczytano plików, które nie są plikami odczytów:\n")
                               + result.refused.join(QLatin1Char('\n')),
                           QStringLiteral("Odrzucone pliki odczytów"), MessageService::Icon::Warning,
                           QMessageBox::Ok, &editor);
    if (!result.ok)
        messages().error(result.error, &editor);

    // A card of a fixed asset or an intangible is one piece: the user decides, once for all of
    // this import's repeated readings, whether they count.
    if (RepeatedScans::appliesTo(kind)) {
        // find is given every row with firstImported as the boundary, so rows the sheet already
        // held count toward repeats too.
        const QList<RepeatedScan> repeated = RepeatedScans::find(editor.rows(), firstImported);
        if (!repeated.isEmpty())
            editor.settleRepeatedScans(repeated, firstImported,
                                       RepeatedScansDialog::askCountOnce(repeated, kind, &editor));
    }
}

} // namespace Spisarka
