#pragma once
#include "reports/reportsource.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Spisarka::Test {

// A report engine for the printing tests: it records every request, makes documents of a given
// number of pages (laid out one page per step), writes real PDF files, and either records what
// would go to the printer or really prints. It fails where a test tells it to.
class FakeReportSource : public ReportSource
{
public:
    std::unique_ptr<ReportDocument> open(const ReportRequest &request) override;

    // Settings.
    int pages = 3;
    int failAtOpen = -1;          // 0-based index of the open() call that throws
    int failAtLayoutStep = -1;    // 0-based layout step of every document that throws
    QString failure = QStringLiteral("Nie znaleziono parametru w szablonie.");
    bool realPrinting = false;    // paint on the printer instead of recording
    int pageDelayMs = 0;          // painting a page takes this long, so that progress dialogs appear
    QString printFailure;         // print() throws this at once, as without a printer
    QString exportFailure;        // exportPdf() throws this once every page is written

    // What happened.
    QList<ReportRequest> requests;
    QStringList printedTo;        // printer name per printed document
    QList<int> printedPages;      // pages per printed document
    QStringList pdfFiles;

    // One parameter as "name=value" or "#position=value", the value tagged by type:
    // 's' text, 'i' integer, 'b' flag ("b:true").
    static QString describe(const ReportParameter &parameter);
    static QStringList describe(const QList<ReportParameter> &parameters);
};

} // namespace Spisarka::Test
