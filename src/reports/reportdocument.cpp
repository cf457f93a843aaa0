#include "reportdocument.h"

#include "pdffile.h"
#include "reporterror.h"
#include "common/dberror.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace Spisarka {

void ReportDocument::layoutAll(const PageProgress &progress)
{
    while (!isComplete()) {
        layoutMore();
        if (progress && !progress(pageCount(), 0))
            return;
    }
}

bool ReportDocument::paintAll(QPagedPaintDevice &device, QPainter &painter, const PageProgress &progress)
{
    // Pages come in points; the device counts in its own dots.
    const qreal scale = device.logicalDpiX() / 72.0;
    for (int i = 0;; ++i) {
        while (i >= pageCount() && !isComplete())
            layoutMore();
        if (i >= pageCount())
            return true;
        if (progress && !progress(i + 1, isComplete() ? pageCount() : 0))
            return false;
        if (i > 0)
            device.newPage();
        painter.save();
        paintPage(i, painter, scale);
        painter.restore();
    }
}

void ReportDocument::layoutFirstPage()
{
    // The paper is known once the first page stands.
    while (pageCount() == 0 && !isComplete())
        layoutMore();
}

bool ReportDocument::exportPdf(const QString &path, const PageProgress &progress)
{
    layoutFirstPage();
    PdfFile pdf(path, pageLayout(), QString(), 0);
    QPainter painter;
    if (!painter.begin(&pdf.writer()))
        throw ReportError(PdfFile::failure(path, QString()));
    const bool finished = paintAll(pdf.writer(), painter, progress);
    painter.end();
    if (finished)
        pdf.commit(); // a stopped export leaves a file of that name as it was
    return finished;
}

void ReportDocument::requirePrinter(const QPrinter &printer)
{
    // Without any printer Qt would quietly write nowhere: that must not pass for a printout.
    if (printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName().isEmpty()
                                                         : printer.outputFileName().isEmpty())
        throw DbError(QStringLiteral("Nie znaleziono drukarki, na której można wydrukować dokument."));
}

bool ReportDocument::print(QPrinter &printer, const PageProgress &progress)
{
    requirePrinter(printer);
    layoutFirstPage();
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout());
    printer.setPrintRange(QPrinter::AllPages);
    QPainter painter;
    if (!painter.begin(&printer))
        throw DbError(QStringLiteral("Nie można rozpocząć wydruku na drukarce ") + printer.printerName());
    const bool finished = paintAll(printer, painter, progress);
    if (!finished)
        printer.abort();
    painter.end();
    return finished;
}

} // namespace Spisarka
