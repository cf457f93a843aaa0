#pragma once
#include "app/companyheader.h"
#include "reportrequest.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

class QPrinter;

namespace Spisarka {

class ReportSource;

// The five print commands and the four preview commands of the program.
enum class PrintCommand { Underlay, Underlay2, Differences, Differences2, CountSheet };
enum class PreviewCommand { Underlay, Underlay2, Differences, Differences2 };

// Texts every report receives: the main window's caption, the operator's code, the company.
struct ReportTexts
{
    QString caption;
    QString operatorCode;
    CompanyHeader company;
};

// The selected record: a sheet (id, full number, kind and manner of stocktaking) or a count
// sheet (id and number). With nothing selected the id is 0 and the texts are empty.
struct PrintRecord
{
    int id = 0;
    QString number;
    QString kind;
    QString manner;
};

// The print settings of the page "KonfWydruki" as they stand at the moment they are read.
struct PrintSettings
{
    QString templatePath;
    QString copies;            // "Ilość kopii:" as typed
    bool choosePrinter = false;
    bool exportPdf = false;
    QString programDir;        // where the folder "PDF" lives
};

struct PrintProgress
{
    enum class Stage { Layout, Pdf, Printer };
    int pass = 0;      // 0-based
    int passes = 1;
    Stage stage = Stage::Layout;
    int page = 0;      // 1-based
    int pages = 0;     // 0 while not known yet
};

// What a print command needs from the window it runs in. The window reads its controls and the
// selected record; dialogs go through the message service there.
class PrintEnvironment
{
public:
    virtual ~PrintEnvironment() = default;
    virtual PrintSettings settings(PrintCommand command) = 0;
    virtual PrintRecord record(PrintCommand command) = 0;
    virtual ReportTexts texts() = 0;
    // The question of the differences sheets: true to print all elements ("Nie"), false for the
    // elements with a difference only ("Tak"), nothing when the dialog was not left with OK.
    virtual std::optional<bool> askShowAll() = 0;
    // The printer dialog; false when it was cancelled.
    virtual bool choosePrinter(QPrinter &printer) = 0;
    virtual void processEvents() = 0;
    virtual QDateTime now() = 0;
    // false: the user asked to stop.
    virtual bool progress(const PrintProgress &progress) = 0;
};

// The passes of one print command: the template check, the question, passes 0..N from the number
// of copies, each pass a complete job of its own (report, PDF file, printer). Failures of the
// engine, of the PDF folder and of the printer throw DbError; passes finished before stay.
class PrintJob
{
public:
    struct Result
    {
        int passes = 0;        // passes run to their end
        int printed = 0;       // of them, sent to a printer (a cancelled printer dialog sends none)
        bool stopped = false;  // the user stopped the job
    };

    PrintJob(PrintCommand command, PrintEnvironment &environment, ReportSource &source);
    Result run();

    // "Ilość kopii:": the copies beyond the first; nothing below 0; a text that is not a whole
    // number (an empty one too) counts as 0.
    static std::optional<int> extraCopies(const QString &text);
    // The name in the folder "PDF" for pass i of a record with this number.
    static QString pdfFileName(PrintCommand command, const QString &number, int pass, const QDateTime &stamp);
    // The path in `dir` for a PDF named `name` that writes over nothing: the name itself, or, when
    // a file of that name is there (two prints within one second), the name with "_2", "_3", …
    // before ".pdf".
    static QString unusedPdfPath(const QString &dir, const QString &name);
    // programDir + separator + "PDF", as the user reads it.
    static QString pdfDirText(const QString &programDir);
    // Whole days since 28 December 1800, the date value of the count sheet's formula.
    static int daysSince1800(const QDate &date);
    static const QString &questionText();

    static ReportRequest printRequest(PrintCommand command, const QString &templatePath, const ReportTexts &texts,
                                      const PrintRecord &record, bool showAll, const QDate &today);
    static ReportRequest previewRequest(PreviewCommand command, const QString &templatePath, const ReportTexts &texts,
                                        const PrintRecord &record, bool showAll);
    static bool asksQuestion(PrintCommand command);
    static bool asksQuestion(PreviewCommand command);
    static int openMethod(PrintCommand command);

private:
    // One pass; false when the user stopped it.
    bool runPass(int pass, int passes, bool showAll, Result &result);

    PrintCommand mCommand;
    PrintEnvironment &mEnv;
    ReportSource &mSource;
};

} // namespace Spisarka
