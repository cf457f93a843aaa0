/*
 * Turns a laid-out report into a PDF file or a printed job. Both writePdf and print first run a
 * counting pass to learn the page total, then a second pass whose pages are handed one at a time
 * to paintPage. paintPage draws text, lines, rectangles and images given in points, scaled to the
 * device resolution. A progress callback that returns false throws Stopped out of either pass, and
 * the public functions then return -1. Images are loaded once per path into a cache shared by all
 * calls.
 */
#include "reportoutput.h"

#include "pdffile.h"
#include "reporterror.h"
#include "reportfontmetrics.h"
#include "reportlayout.h"
#include "reporttemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace Spisarka {

namespace {

// Each path is loaded only on first use and kept for the life of the process. A path that fails to
// load is stored as a null image, so it is not tried again.
const QImage &cachedImage(const QString &path)
{
    static QHash<QString, QImage> cache;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, QImage(path));
    return it.value();
}

// Both the minimum and the set margins are zeroed, so a full-page printer's coordinates start at
// the paper's edge.
QPageLayout withoutMargins(const QPageLayout &layout)
{
    QPageLayout l(layout);
    l.setMinimumMargins(QMarginsF());
    l.setMargins(QMarginsF());
    return l;
}

// Thrown out of a pass when the progress asks to stop.
struct Stopped {
};

// Counts the pages (the first pass), telling the progress of each.
int countPages(const ReportLayout &layout, const PageProgress &progress)
{
    // The sink ignores page contents and only counts. The progress gets 0 as the total because the
    // total is not known during this pass.
    int counted = 0;
    return layout.run(0, true, [&](PreparedPage &&) {
        if (progress && !progress(++counted, 0))
            throw Stopped();
    });
}

} // namespace

// Fonts are adjusted to the painter's device DPI (72 with no device), while metrics come from the
// template fonts. This keeps every position in points until the painter's scale applies.
void ReportOutput::paintPage(QPainter &painter, const PreparedPage &page, const std::vector<QFont> &fonts, qreal scale)
{
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    std::vector<QFont> deviceFonts;
    std::vector<ReportFontMetrics> metrics;
    deviceFonts.reserve(fonts.size());
    metrics.reserve(fonts.size());
    for (const QFont &font : fonts) {
        deviceFonts.push_back(ReportFontMetrics::fontForDevice(font, dpi));
        metrics.emplace_back(font);
    }
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    int currentFont = -1;
    QPen pen(Qt::black);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    for (const PreparedItem &item : page.items) {
        switch (item.kind) {
        case PreparedItem::Kind::Text: {
            // An out-of-range font index falls back to font 0. With no fonts at all, the text item
            // is skipped.
            const int f = item.fontIndex >= 0 && item.fontIndex < int(fonts.size()) ? item.fontIndex : 0;
            if (fonts.empty())
                break;
            if (f != currentFont) {
                painter.setFont(deviceFonts[size_t(f)]);
                currentFont = f;
            }
            painter.setPen(Qt::black);
            const ReportFontMetrics &fm = metrics[size_t(f)];
            const QStringList lines = item.text.split(QLatin1Char('\n'));
            // Vertical placement uses the whole block of lines. For example, two lines at spacing
            // 12 in a 40-point rect with AlignVCenter start at top + (40 − 24) / 2 = 8.
            const qreal total = lines.size() * fm.lineSpacing();
            qreal y = item.rect.top();
            if (item.alignment & Qt::AlignVCenter)
                y += (item.rect.height() - total) / 2;
            else if (item.alignment & Qt::AlignBottom)
                y += item.rect.height() - total;
            for (const QString &line : lines) {
                qreal x = item.rect.left();
                if (item.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
                    const qreal w = fm.width(line);
                    x += (item.alignment & Qt::AlignRight) ? item.rect.width() - w : (item.rect.width() - w) / 2;
                }
                // drawText takes the baseline, so the ascent is added to the line's top.
                painter.drawText(QPointF(x, y + fm.ascent()), line);
                y += fm.lineSpacing();
            }
            break;
        }
        case PreparedItem::Kind::Line:
            pen.setWidthF(item.penWidth);
            painter.setPen(pen);
            // A line item stores its two end points as the corners of its rect.
            painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            break;
        case PreparedItem::Kind::Rect:
            // The fill is drawn before the outline so the outline stays on top.
            if (item.fill.isValid())
                painter.fillRect(item.rect, item.fill);
            if (item.penWidth > 0) {
                pen.setWidthF(item.penWidth);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(item.rect);
            }
            break;
        case PreparedItem::Kind::Image: {
            const QImage &image = cachedImage(item.text);
            if (!image.isNull()) {
                // Kept in proportion, centred in its frame.
                QSizeF size = image.size();
                // A 200×100 image in a 50×50 frame becomes 50×25, offset 12.5 from the top.
                size.scale(item.rect.size(), Qt::KeepAspectRatio);
                const QRectF target(item.rect.left() + (item.rect.width() - size.width()) / 2,
                                    item.rect.top() + (item.rect.height() - size.height()) / 2, size.width(),
                                    size.height());
                painter.drawImage(target, image);
            }
            break;
        }
        }
    }
    painter.restore();
}

int ReportOutput::writePdf(const ReportLayout &layout, const QString &fileName, const QString &title,
                           const PageProgress &progress)
{
    const ReportTemplate &t = *layout.input().tmpl;
    int pages = 0;
    try {
        // Counting happens before the PdfFile exists, so a stop here returns before the output
        // file is touched.
        pages = countPages(layout, progress);
    } catch (const Stopped &) {
        return -1;
    }
    PdfFile pdf(fileName, t.pageLayout, title, 600);
    QPainter painter;
    if (!painter.begin(&pdf.writer()))
        throw ReportError(PdfFile::failure(fileName, QString()));
    // Layout units are points (1/72 inch), so at 600 dpi the scale is 600 / 72 ≈ 8.33.
    const qreal scale = pdf.writer().resolution() / 72.0;
    int index = 0;
    try {
        layout.run(pages, false, [&](PreparedPage &&page) {
            if (progress && !progress(index + 1, pages))
                throw Stopped();
            // A new page is started between pages, never before the first one.
            if (index++ > 0)
                pdf.writer().newPage();
            paintPage(painter, page, t.fonts, scale);
        });
    } catch (const Stopped &) {
        painter.end();
        return -1; // the file of that name, if any, stays as it was
    }
    painter.end();
    // The file is committed only after every page is painted; the stopped path never reaches this
    // call.
    pdf.commit();
    return pages;
}

int ReportOutput::print(const ReportLayout &layout, QPrinter &printer, int firstPage, int lastPage,
                        const PageProgress &progress)
{
    const ReportTemplate &t = *layout.input().tmpl;
    int pages = 0;
    try {
        pages = countPages(layout, progress);
    } catch (const Stopped &) {
        return -1;
    }
    // The requested range is clamped to the counted pages. For example, 0..99 on a 5-page report
    // prints 1..5, and an empty range returns 0 before the printer is set up.
    firstPage = std::max(1, firstPage);
    lastPage = std::min(lastPage, pages);
    if (firstPage > lastPage)
        return 0;
    printer.setFullPage(true);
    printer.setPageLayout(withoutMargins(t.pageLayout));
    // A document name already set by the caller is kept. Otherwise the template title is used, or
    // the template file's base name when the title is empty.
    if (printer.docName().isEmpty())
        printer.setDocName(t.title.isEmpty() ? QFileInfo(t.path).completeBaseName() : t.title);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("Nie można rozpocząć wydruku na drukarce „%1”.").arg(printer.printerName()));
    const qreal scale = printer.resolution() / 72.0;
    int number = 0;
    int printed = 0;
    try {
        // The whole report is still laid out. Pages outside the range are numbered but not
        // painted.
        layout.run(pages, false, [&](PreparedPage &&page) {
            ++number;
            if (number < firstPage || number > lastPage)
                return;
            if (progress && !progress(number, pages))
                throw Stopped();
            if (printed++ > 0)
                printer.newPage();
            paintPage(painter, page, t.fonts, scale);
        });
    } catch (const Stopped &) {
        // The job is aborted before the painter ends.
        printer.abort();
        painter.end();
        return -1;
    }
    painter.end();
    // Returns the number of pages actually printed, not the report total.
    return printed;
}

} // namespace Spisarka
