/*
 * Builds the report requests of the print and preview commands and runs a print command pass by
 * pass. A per-command traits table decides the open method, the question, the kind/manner pair,
 * event processing and the PDF name prefix. run checks the template, asks the question once and
 * reads the number of copies. Each pass then rereads settings, record and texts, opens a document
 * through the ReportSource, optionally writes a PDF under an unused name in the folder "PDF", and
 * prints one copy. A false from export or print ends the remaining passes.
 */
#include "printjob.h"

#include "common/dberror.h"
#include "reportengine.h"
#include "reportsource.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

namespace Spisarka {

namespace {

struct CommandTraits
{
    // Passed to the ReportRequest. processMessages makes runPass call processEvents right after
    // the document is opened.
    int openMethod;
    bool question;
    // Adds RodzajInwentaryzacji and SposobPrzeprowadzenia after the command's own parameters.
    bool layout2;
    bool processMessages;
    const char *pdfPrefix;
};

CommandTraits traits(PrintCommand command)
{
    switch (command) {
    case PrintCommand::Underlay: return {1, false, false, false, "podkladka_"};
    case PrintCommand::Underlay2: return {1, false, true, false, "podkladka_"};
    case PrintCommand::Differences: return {0, true, false, true, ""};
    case PrintCommand::Differences2: return {0, true, true, true, ""};
    case PrintCommand::CountSheet: return {0, false, false, true, ""};
    }
    // Reached only for a value outside the enum.
    return {0, false, false, false, ""};
}

QString pdfDir(const QString &programDir) { return QDir(programDir).filePath(QStringLiteral("PDF")); }

// Set A: the underlay's parameters by name, and the preview's first seven.
void addSetA(ReportRequest &request, const ReportTexts &texts, const PrintRecord &record)
{
    auto &p = request.parameters;
    p << ReportParameter::byName(QStringLiteral("CDNAplikacja"), texts.caption)
      << ReportParameter::byName(QStringLiteral("CDNFUlica2"), texts.company.CDNFUlica2)
      << ReportParameter::byName(QStringLiteral("CDNFMiasto2"), texts.company.CDNFMiasto2)
      << ReportParameter::byName(QStringLiteral("CDNFirma5"), texts.company.CDNFirma5)
      << ReportParameter::byName(QStringLiteral("CDNFirma4"), texts.company.CDNFirma4)
      << ReportParameter::byName(QStringLiteral("KodOper"), texts.operatorCode)
      << ReportParameter::byName(QStringLiteral("id"), record.id);
}

// Used by print commands whose traits set layout2 and by the Underlay2 and Differences2 previews.
void addPairL(ReportRequest &request, const PrintRecord &record)
{
    request.parameters << ReportParameter::byName(QStringLiteral("RodzajInwentaryzacji"), record.kind)
                       << ReportParameter::byName(QStringLiteral("SposobPrzeprowadzenia"), record.manner);
}

} // namespace

PrintJob::PrintJob(PrintCommand command, PrintEnvironment &environment, ReportSource &source)
    : mCommand(command), mEnv(environment), mSource(source)
{
}

const QString &PrintJob::questionText()
{
    // Built once and returned by reference, so callers may keep the reference.
    static const QString text = QStringLiteral(" Drukuj tylko pozycje z różnicą między ilością bieżącą a ilością wg spisu.");
    return text;
}

bool PrintJob::asksQuestion(PrintCommand command) { return traits(command).question; }

bool PrintJob::asksQuestion(PreviewCommand command)
{
    return command == PreviewCommand::Differences || command == PreviewCommand::Differences2;
}

int PrintJob::openMethod(PrintCommand command) { return traits(command).openMethod; }

// Examples: "2" gives 2, so run makes three passes. " 3 " is trimmed to 3. "abc" and "" give 0, so
// there is one pass. "-1" gives nothing, and run then prints nothing.
std::optional<int> PrintJob::extraCopies(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        return 0;
    if (n < 0)
        return std::nullopt;
    return n;
}

QString PrintJob::pdfFileName(PrintCommand command, const QString &number, int pass, const QDateTime &stamp)
{
    QString name;
    // Pass 0 has no copy prefix. Pass 1 of Underlay for number "A/7" gives "kopia1_podkladka_A_7_"
    // followed by the yyyyMMddHHmmss stamp and ".pdf".
    if (pass > 0)
        name = QStringLiteral("kopia%1_").arg(pass);
    name += QLatin1String(traits(command).pdfPrefix);
    name += QString(number).replace(QLatin1Char('/'), QLatin1Char('_'));
    name += QLatin1Char('_') + stamp.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".pdf");
    return name;
}

QString PrintJob::unusedPdfPath(const QString &dir, const QString &name)
{
    const QDir folder(dir);
    QString path = folder.filePath(name);
    const QString base = QFileInfo(name).completeBaseName();
    // If "x.pdf" exists, "x_2.pdf" is tried, then "x_3.pdf", until a free name is found. Existence
    // is checked only at this moment.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1_%2.pdf").arg(base).arg(n));
    return path;
}

QString PrintJob::pdfDirText(const QString &programDir)
{
    QString dir = QDir::toNativeSeparators(programDir);
    // The separator is added only when the folder text does not already end with one.
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir + QStringLiteral("PDF");
}

int PrintJob::daysSince1800(const QDate &date) { return ReportEngine::dayNumber(date); }

ReportRequest PrintJob::printRequest(PrintCommand command, const QString &templatePath, const ReportTexts &texts,
                                     const PrintRecord &record, bool showAll, const QDate &today)
{
    ReportRequest request;
    request.templatePath = templatePath;
    request.openMethod = traits(command).openMethod;
    auto &p = request.parameters;
    const CompanyHeader &c = texts.company;
    switch (command) {
    case PrintCommand::Underlay:
    case PrintCommand::Underlay2:
        addSetA(request, texts, record);
        break;
    case PrintCommand::Differences:
    case PrintCommand::Differences2:
        // The differences templates take their values by position, in this order, with showAll
        // eighth.
        p << ReportParameter::byPosition(1, record.id) << ReportParameter::byPosition(2, texts.operatorCode)
          << ReportParameter::byPosition(3, c.CDNFirma4) << ReportParameter::byPosition(4, c.CDNFirma5)
          << ReportParameter::byPosition(5, c.CDNFMiasto2) << ReportParameter::byPosition(6, c.CDNFUlica2)
          << ReportParameter::byPosition(7, texts.caption) << ReportParameter::byPosition(8, showAll);
        break;
    case PrintCommand::CountSheet:
        p << ReportParameter::byName(QStringLiteral("id"), record.id)
          << ReportParameter::byName(QStringLiteral("KodOper"), texts.operatorCode)
          << ReportParameter::byName(QStringLiteral("CDNFirma4"), c.CDNFirma4)
          << ReportParameter::byName(QStringLiteral("CDNFirma5"), c.CDNFirma5)
          << ReportParameter::byName(QStringLiteral("CDNFMiasto2"), c.CDNFMiasto2)
          << ReportParameter::byName(QStringLiteral("CDNFUlica2"), c.CDNFUlica2)
          << ReportParameter::byName(QStringLiteral("CDNAplikacja"), texts.caption);
        // The formula receives the day number as decimal text.
        request.formulas << ReportFormula{QStringLiteral("CDN_DataNaWydruku"), QString::number(daysSince1800(today))};
        break;
    }
    // The pair comes last, after the command's own parameters.
    if (traits(command).layout2)
        addPairL(request, record);
    return request;
}

ReportRequest PrintJob::previewRequest(PreviewCommand command, const QString &templatePath, const ReportTexts &texts,
                                       const PrintRecord &record, bool showAll)
{
    ReportRequest request;
    request.templatePath = templatePath;
    // Every preview opens with method 0 and gets set A, whatever its command.
    request.openMethod = 0;
    addSetA(request, texts, record);
    if (asksQuestion(command))
        request.parameters << ReportParameter::byName(QStringLiteral("pokazWszystkie"), showAll);
    if (command == PreviewCommand::Underlay2 || command == PreviewCommand::Differences2)
        addPairL(request, record);
    return request;
}

PrintJob::Result PrintJob::run()
{
    Result result;
    const PrintSettings settings = mEnv.settings(mCommand);
    // An empty or missing template ends the command before any dialog, with an empty Result.
    if (settings.templatePath.isEmpty() || !QFileInfo(settings.templatePath).isFile())
        return result;
    bool showAll = false;
    if (traits(mCommand).question) {
        const std::optional<bool> answer = mEnv.askShowAll();
        // A question dialog not left with OK ends the command with no pass run.
        if (!answer)
            return result;
        showAll = *answer;
    }
    const std::optional<int> extra = extraCopies(settings.copies);
    if (!extra)
        return result;
    // Example: two extra copies give passes 0, 1 and 2.
    const int passes = *extra + 1;
    for (int pass = 0; pass < passes; ++pass) {
        // A stopped pass ends the loop, and later passes are skipped.
        if (!runPass(pass, passes, showAll, result)) {
            result.stopped = true;
            break;
        }
    }
    return result;
}

bool PrintJob::runPass(int pass, int passes, bool showAll, Result &result)
{
    // Settings and the selected record are read afresh for every pass.
    const PrintSettings settings = mEnv.settings(mCommand);
    const PrintRecord record = mEnv.record(mCommand);
    const ReportTexts texts = mEnv.texts();
    const ReportRequest request =
        printRequest(mCommand, settings.templatePath, texts, record, showAll, mEnv.now().date());
    // The document is opened anew for each pass, so each copy is a complete job of its own.
    std::unique_ptr<ReportDocument> document = mSource.open(request);

    if (traits(mCommand).processMessages)
        mEnv.processEvents();

    const QString dir = pdfDir(settings.programDir);
    const QString pdfName = pdfFileName(mCommand, record.number, pass, mEnv.now());

    // Each stage gets its own callback carrying the pass numbers. The environment's answer is
    // returned, so false stops the export or the printout.
    auto progressOf = [this, pass, passes](PrintProgress::Stage stage) {
        return [this, pass, passes, stage](int page, int pages) {
            return mEnv.progress({pass, passes, stage, page, pages});
        };
    };

    if (settings.exportPdf) {
        // The isDir check also covers a path that exists but is not a folder.
        if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir())
            throw DbError(QStringLiteral("Nie można utworzyć ") + pdfDirText(settings.programDir));
        // A stopped export ends the pass uncounted and stops the job.
        if (!document->exportPdf(unusedPdfPath(dir, pdfName), progressOf(PrintProgress::Stage::Pdf)))
            return false;
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QFileInfo(pdfName).completeBaseName());
    // One copy per pass; the passes are the copies.
    printer.setCopyCount(1);
    printer.setCollateCopies(false);
    // A cancelled printer dialog counts the pass as run but not printed, and the job goes on with
    // the next pass.
    if (settings.choosePrinter && !mEnv.choosePrinter(printer)) {
        ++result.passes;
        return true;
    }
    if (!document->print(printer, progressOf(PrintProgress::Stage::Printer)))
        return false;
    ++result.printed;
    ++result.passes;
    return true;
}

} // namespace Spisarka
