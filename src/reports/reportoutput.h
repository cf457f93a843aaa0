#pragma once
#include "preparedreport.h"
#include "reportdocument.h"

#include <QString>
#include <vector>

class QPainter;
class QPrinter;

namespace Spisarka {

class ReportLayout;

// The one painter path of every output: a prepared page is painted the same way on the screen, a
// printer and a PDF file. Large documents are streamed: the first pass only counts pages, the
// second paints each page as soon as it is laid out and forgets it.
class ReportOutput
{
public:
    // Paints `page` with the paper's top-left corner at the painter's origin, `scale` device units
    // per point.
    static void paintPage(QPainter &painter, const PreparedPage &page, const std::vector<QFont> &fonts, qreal scale);

    // Progress is told of every page of both passes (pages 0 while the first pass counts them);
    // when it answers false the output stops: the PDF file is removed, the print job aborted, and
    // -1 is returned. Otherwise the number of pages written or printed.

    // Writes every page to a PDF file; throws ReportError when the file cannot be written.
    static int writePdf(const ReportLayout &layout, const QString &fileName, const QString &title,
                        const PageProgress &progress = {});
    // Prints pages firstPage..lastPage (1-based, inclusive) on a printer the caller has set up.
    static int print(const ReportLayout &layout, QPrinter &printer, int firstPage, int lastPage,
                     const PageProgress &progress = {});
};

} // namespace Spisarka
