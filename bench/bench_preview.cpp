/*
 * Measures the underlay report of a 10,000-element sheet. A 2,000-asset demo register gets the
 * schema and a long sheet, then one preview request is opened twice through the engine source. The
 * first timing lays out only until a page exists or the layout is complete. The second opens a new
 * document and exports every page to PDF. A database error during setup or either timing ends the
 * run with a message on stderr.
 */
#include "benchregistry.h"

#include "../tests/support/longsheet.h"
#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "db/schemainstaller.h"
#include "reports/enginereportsource.h"
#include "reports/printjob.h"
#include "reports/shippedtemplates.h"

#include <QDir>
#include <cstdio>

using namespace Spisarka;

// The underlay of a sheet of 10,000 elements through the print and preview path: the time until
// the preview can show the first page, and the time of the whole PDF file of one print pass.
BENCH_FIGURES(preview_long_sheet)
{
    const QString file = QDir(ctx.scratchDir).filePath(QStringLiteral("preview.sqlite"));
    QString error;
    if (!DemoRegister::create(file, 2000, DemoRegister::DefaultSeed, &error)) {
        std::fprintf(stderr, "preview_long_sheet: %s\n", qPrintable(error));
        return;
    }
    Tdm data;
    int sheetId = 0;
    try {
        data.connectWith({QStringLiteral("Database=") + file, QStringLiteral("DriverID=SQLite")});
        SchemaInstaller(data).InstallSchema();
        sheetId = Test::createLongSheet(data, 10000, &error);
    } catch (const DbError &e) {
        error = e.message();
    }
    // A thrown DbError also leaves sheetId at 0, so one check covers both ways the setup can fail.
    if (sheetId == 0) {
        std::fprintf(stderr, "preview_long_sheet: %s\n", qPrintable(error));
        return;
    }
    const PrintRecord record{sheetId, QStringLiteral("AI/7/2016"), QStringLiteral("okresowa"), QString()};
    const ReportTexts texts{QStringLiteral("Spisarka"), QStringLiteral("ADMIN"), {}};
    const ReportRequest request =
        PrintJob::previewRequest(PreviewCommand::Underlay, ShippedTemplates::underlay(), texts, record, false);
    EngineReportSource source;
    int pages = 0;
    try {
        const double firstPage = Bench::timeIt([&] {
            std::unique_ptr<ReportDocument> document = source.open(request);
            // The loop also stops when the layout completes, so a report with no pages ends with
            // pages at 0 instead of looping forever.
            while (document->pageCount() == 0 && !document->isComplete())
                document->layoutMore();
            pages = document->pageCount();
        });
        const QString pdf = QDir(ctx.scratchDir).filePath(QStringLiteral("podkladka.pdf"));
        // The document is opened again here, so the PDF time includes a second open as well as the
        // full layout.
        const double wholePdf = Bench::timeIt([&] { source.open(request)->exportPdf(pdf); });
        ctx.report(QStringLiteral("preview_first_page_10k"), firstPage, QStringLiteral("s"));
        ctx.report(QStringLiteral("pdf_pass_10k"), wholePdf, QStringLiteral("s"));
        // Counts the pages laid out by the time the first one existed, which is more than 1 when
        // one layoutMore step produces several.
        ctx.report(QStringLiteral("pages_laid_out_for_first_page_10k"), pages, QStringLiteral("pages"));
    } catch (const DbError &e) {
        std::fprintf(stderr, "preview_long_sheet: %s\n", qPrintable(e.message()));
    }
}
