/*
 * Connects the main window's print and preview buttons to print jobs and to the report viewer.
 * print() builds a PrintJob over a WindowEnvironment, which supplies settings from the print
 * configuration page, the selected row of a query, the window texts, questions, printer choice and
 * progress. preview() opens a document from the engine report source, lays out its first page
 * while the window keeps painting, and only then hands it to the viewer. The latest instance is
 * held in theCommands, so the count-sheet window's default print action can reach it.
 */
#include "printcommands.h"

#include "app/ui/mainwindow.h"
#include "app/ui/printconfigpage.h"
#include "common/appoptions.h"
#include "common/dberror.h"
#include "counts/ui/arkpom.h"
#include "db/datamodule.h"
#include "reports/enginereportsource.h"
#include "reports/ui/outputprogress.h"
#include "reports/ui/previewwidget.h"
#include "widgets/besidewindow.h"
#include "widgets/messageservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSpinBox>

namespace Spisarka {

namespace {

// A QPointer reads null once its object is destroyed, so ofMainWindow then returns null.
QPointer<PrintCommands> theCommands;

// The main window as a print command sees it while it runs.
class WindowEnvironment : public PrintEnvironment
{
public:
    WindowEnvironment(const PrintCommands &commands, QWidget *window)
        : mCommands(commands), mWindow(window), mProgress(window)
    {
    }

    PrintSettings settings(PrintCommand command) override { return mCommands.settings(command); }
    PrintRecord record(PrintCommand command) override { return mCommands.record(command); }
    ReportTexts texts() override { return mCommands.texts(); }
    // Closes the progress first so the window-modal dialog cannot cover the question. Gives
    // nullopt when no answer was chosen, and true only when "Nie" was chosen.
    std::optional<bool> askShowAll() override
    {
        mProgress.close();
        QString chosen;
        if (!messages().item(mWindow, QStringLiteral("Spisarka"), PrintJob::questionText(),
                             {QStringLiteral("Tak"), QStringLiteral("Nie")}, 0, &chosen))
            return std::nullopt;
        return chosen == QLatin1String("Nie");
    }
    bool choosePrinter(QPrinter &printer) override
    {
        mProgress.close();
        return messages().choosePrinter(&printer, mWindow);
    }
    // Lets the window repaint and react while a job is running.
    void processEvents() override { QCoreApplication::processEvents(); }
    QDateTime now() override { return mCommands.now(); }
    bool progress(const PrintProgress &progress) override { return mProgress.update(progress); }
    void closeProgress() { mProgress.close(); }

private:
    const PrintCommands &mCommands;
    QWidget *mWindow;
    OutputProgress mProgress;
};

// Only CountSheet reads the ADQPomocnicze query; every other command reads ADQArkusze.
bool isSheetCommand(PrintCommand command) { return command != PrintCommand::CountSheet; }

} // namespace

PrintCommands::PrintCommands(TTMSForm2 *mainWindow, PreviewWidget *viewer)
    : QObject(mainWindow)
    , mMain(mainWindow)
    , mViewer(viewer)
    , mSource(std::make_shared<EngineReportSource>())
    , mClock([] { return QDateTime::currentDateTime(); })
{
    theCommands = this;
    // The installed print action goes through ofMainWindow, so it does nothing once this object is
    // gone.
    TFrmArkPom::defaultPrint() = [](TFrmArkPom &window) {
        if (PrintCommands *commands = ofMainWindow())
            commands->btnDrukujAkrPomClick(&window);
    };
}

PrintCommands::~PrintCommands() = default;

PrintCommands *PrintCommands::ofMainWindow() { return theCommands.data(); }

PrintSettings PrintCommands::settings(PrintCommand command) const
{
    const PrintConfigPage *page = mMain->printConfigPage();
    PrintSettings s;
    switch (command) {
    case PrintCommand::Underlay: s.templatePath = page->AdvEdit1->text(); break;
    case PrintCommand::Underlay2: s.templatePath = page->AdvEdit4->text(); break;
    case PrintCommand::Differences: s.templatePath = page->AdvEdit3->text(); break;
    case PrintCommand::Differences2: s.templatePath = page->AdvEdit5->text(); break;
    case PrintCommand::CountSheet: s.templatePath = page->AdvEdit2->text(); break;
    }
    // The copy count is passed on as the spin edit's text, not as a number.
    s.copies = page->AdvSpinEdit1->text();
    s.choosePrinter = page->chbWyborDrukarki->isChecked();
    s.exportPdf = page->chbExportPDF->isChecked();
    s.programDir = AppOptions::current().programDir;
    return s;
}

QString PrintCommands::templatePath(PreviewCommand command) const
{
    const PrintConfigPage *page = mMain->printConfigPage();
    switch (command) {
    case PreviewCommand::Underlay: return page->AdvEdit1->text();
    case PreviewCommand::Underlay2: return page->AdvEdit4->text();
    case PreviewCommand::Differences: return page->AdvEdit3->text();
    case PreviewCommand::Differences2: return page->AdvEdit5->text();
    }
    // Reached only for a value outside the listed commands.
    return QString();
}

PrintRecord PrintCommands::record(PrintCommand command) const
{
    // With an empty list nothing is selected: id 0 and empty texts, as the reports expect.
    PrintRecord r;
    const SqlQuery *q = isSheetCommand(command) ? dm().ADQArkusze : dm().ADQPomocnicze;
    // An inactive query, or a current row outside 0..recordCount-1, leaves the empty record.
    if (!q->isActive() || q->currentRow() < 0 || q->currentRow() >= q->recordCount())
        return r;
    // A field the query lacks gives an empty text instead of failing.
    auto text = [q](const char *field) {
        const QString name = QLatin1String(field);
        return q->hasField(name) ? q->asString(name) : QString();
    };
    if (isSheetCommand(command)) {
        r.id = q->hasField(QStringLiteral("ian_ianId")) ? q->asInteger(QStringLiteral("ian_ianId")) : 0;
        r.number = text("ian_NumerPelny");
        r.kind = text("ian_RodzajInwentaryzacji");
        r.manner = text("ian_SposobPrzeprowadzenia");
    } else {
        r.id = q->hasField(QStringLiteral("aip_aipId")) ? q->asInteger(QStringLiteral("aip_aipId")) : 0;
        r.number = text("aip_Numer");
    }
    return r;
}

ReportTexts PrintCommands::texts() const
{
    return {mMain->windowTitle(), mMain->currentUserCode(), mMain->companyHeader()};
}

PrintJob::Result PrintCommands::print(PrintCommand command, QWidget *parent)
{
    PrintJob::Result result;
    // Without a report source, the default, empty result is returned.
    if (!mSource)
        return result;
    if (!parent)
        parent = mMain;
    // The environment holds a reference to this object and lives only for this call, like the job
    // built on it.
    WindowEnvironment environment(*this, parent);
    PrintJob job(command, environment, *mSource);
    messages().guarded(
        [&] {
            // However the job ends, its progress goes before the error box is shown.
            const auto closeProgress = qScopeGuard([&environment] { environment.closeProgress(); });
            result = job.run();
        },
        parent);
    return result;
}

void PrintCommands::AdvGlowButton12Click(QAbstractButton *sender)
{
    // One handler serves two buttons: "btnDodajArkuszPom" selects layout 2, while any other name
    // or a null sender selects Underlay.
    const bool pattern2 = sender && sender->objectName() == QLatin1String("btnDodajArkuszPom");
    print(pattern2 ? PrintCommand::Underlay2 : PrintCommand::Underlay);
}

void PrintCommands::AdvGlowButton13Click(QAbstractButton *sender)
{
    const bool pattern2 = sender && sender->objectName() == QLatin1String("AdvGlowButton18");
    print(pattern2 ? PrintCommand::Differences2 : PrintCommand::Differences);
}

void PrintCommands::btnDrukujAkrPomClick(QWidget *window) { print(PrintCommand::CountSheet, window); }

void PrintCommands::btnPodgladArkusz2Click(QAbstractButton *sender)
{
    const QString name = sender ? sender->objectName() : QString();
    // Unmatched names, and a null sender, fall back to Underlay.
    PreviewCommand command = PreviewCommand::Underlay;
    if (name == QLatin1String("btnPodgladPodkl2"))
        command = PreviewCommand::Underlay2;
    else if (name == QLatin1String("btnPodgladArkusz"))
        command = PreviewCommand::Differences;
    else if (name == QLatin1String("btnPodgladArkusz2"))
        command = PreviewCommand::Differences2;
    preview(command);
}

bool PrintCommands::preview(PreviewCommand command)
{
    const QString path = templatePath(command);
    // An empty path, a missing file or no report source returns false without a message.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !mSource)
        return false;
    bool showAll = false;
    if (PrintJob::asksQuestion(command)) {
        // A temporary environment used only to ask the question; its progress dialog is never
        // shown.
        WindowEnvironment environment(*this, mMain);
        const std::optional<bool> answer = environment.askShowAll();
        if (!answer)
            return false;
        showAll = *answer;
    }
    // Every preview takes its record from the sheet query, the one Underlay uses.
    const PrintCommand recordOf = PrintCommand::Underlay;
    const ReportRequest request = PrintJob::previewRequest(command, path, texts(), record(recordOf), showAll);
    std::shared_ptr<ReportDocument> document;
    // Until its first page stands the new report may still fail; the viewer keeps the old one.
    const bool opened = messages().guarded(
        [&] {
            document = mSource->open(request);
            if (document->pageCount() == 0 && !document->isComplete()) {
                // The rows are read here; the pages of a long report take a while to count, and
                // the window keeps painting under the busy cursor meanwhile.
                document->readData();
                runBesideWindows([&document] {
                    document->layoutMore();
                    return true;
                });
            }
        },
        mMain);
    if (!opened)
        return false;
    // The viewer takes over the document; the preview page is shown only after that.
    mViewer->setDocument(std::move(document));
    mMain->showPreviewPage();
    return true;
}

} // namespace Spisarka
