#pragma once
#include "reportdocument.h"
#include "reportlayout.h"
#include "reporterror.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QPrinter;

namespace Spisarka {

class DbConnection;
class PreparedReport;
class ReportEngine;
struct ReportEngineState;

// A subreport of an open report, reached by its name. A handle: it stays valid while the engine
// that returned it keeps the same template open.
class ReportSubreport
{
public:
    QString name() const { return mName; }
    // Drops rows kept from an earlier run of the subreport's data sources.
    void discardSavedData();

private:
    friend class ReportEngine;
    ReportSubreport(ReportEngineState *state, QString name) : mState(state), mName(std::move(name)) {}
    ReportEngineState *mState;
    QString mName;
};

// The report engine as the print and preview commands use it: open a template (".rpt", our own
// XML format), give it parameter values and formula texts, and render it to a printer, a PDF file
// or prepared pages for the screen. Data sources run on the program's current connection (the
// data module's, unless another is set) with the parameters bound, never spliced into the SQL.
// Every failure throws ReportError with a Polish text naming what went wrong; nothing here opens a
// window.
class ReportEngine
{
public:
    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine &) = delete;
    ReportEngine &operator=(const ReportEngine &) = delete;

    // Reads the template at `path`. A missing or unreadable file, or a file that is not one of our
    // templates (e.g. a template of another report program), throws ReportError naming the file.
    // `openMethod` is accepted for the callers' sake and changes nothing.
    void openReport(const QString &path, int openMethod = 0);
    bool isOpen() const;
    QString templatePath() const;

    // Drops rows kept from an earlier render, so the next render reads the database again.
    void discardSavedData();
    // The subreport of that name; ReportError when the template has none.
    ReportSubreport openSubreport(const QString &name);

    // Parameters, by name or by 1-based declaration position. Values: QString, int, bool (converted
    // to the declared type). An unknown name or a position beyond the declared ones throws.
    void setParameter(const QString &name, const QVariant &value);
    void setParameter(int position, const QVariant &value);
    int parameterCount() const;
    QStringList parameterNames() const; // in declaration order
    QVariant parameterValue(const QString &name) const;

    // Replaces the text of a formula field; ReportError when the template has no such formula.
    void setFormulaText(const QString &name, const QString &text);

    // The connection the data sources run on; null (the default) means the data module's.
    void setConnection(DbConnection *connection);

    // Renders to prepared pages kept in memory (the preview paints them page by page).
    std::shared_ptr<PreparedReport> preparePages();
    // The rows read (on this thread, which owns the connection) with all else a layout needs: a
    // layout of it touches neither the database nor the engine, so it may run on another thread.
    ReportRenderInput renderInput();
    // Renders every page into a PDF file (fonts embedded); pages are painted as they are laid
    // out, so a large document is not held in memory. Returns the number of pages written.
    // Progress and stopping as ReportOutput has them (-1: stopped).
    int exportPdf(const QString &fileName, const PageProgress &progress = {});
    // Renders pages firstPage..lastPage (1-based, inclusive; lastPage is capped at the page count)
    // to a printer the caller has set up (printer choice, copies). Returns the pages printed, -1
    // when progress stopped it.
    int printOut(QPrinter &printer, int firstPage = 1, int lastPage = 100, const PageProgress &progress = {});

    // The day number the formula "CDN_DataNaWydruku" expects: whole days since 28 December 1800
    // (20 October 2016 gives 78824).
    static int dayNumber(const QDate &date);
    static QDate dateOfDayNumber(int days);

private:
    std::unique_ptr<ReportEngineState> mState;
};

} // namespace Spisarka
