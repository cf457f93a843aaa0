/*
 * Paints a report page as a white, shadowed sheet on a dark desk. The sheet is the paper size
 * scaled by the zoom and the screen's dpi. setPage stores the document, the page index and the
 * zoom, and fixes the widget's size so the scroll area can scroll over the whole sheet. paintEvent
 * then hands the translated, clipped painter to the document.
 */
#include "previewpage.h"

#include "reports/reportdocument.h"

#include <QPainter>

namespace Spisarka {

namespace {
constexpr int Desk = 12; // grey margin around the paper, in pixels
}

PreviewPage::PreviewPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("previewPage"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSizeF PreviewPage::paperSize() const
{
    // Without a document, an A4 portrait sheet in points is assumed.
    if (!mDocument)
        return QSizeF(595, 842);
    return mDocument->pageLayout().fullRect(QPageLayout::Point).size();
}

// A point is 1/72 inch: at zoom 1.0 and 96 dpi, one point is about 1.33 pixels.
qreal PreviewPage::pixelsPerPoint() const { return mZoom * logicalDpiX() / 72.0; }

void PreviewPage::setPage(const ReportDocument *document, int index, qreal zoom)
{
    mDocument = document;
    mIndex = index;
    mZoom = zoom;
    const QSizeF paper = paperSize() * pixelsPerPoint();
    // Adds the desk margin on both sides: A4 at 100% and 96 dpi gives ceil(793.3) + 24 = 818
    // pixels wide.
    setFixedSize(qCeil(paper.width()) + 2 * Desk, qCeil(paper.height()) + 2 * Desk);
    update();
}

void PreviewPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    // The desk is painted even when there is no valid page, so an empty viewer still shows its
    // background.
    if (!mDocument || mIndex < 0 || mIndex >= mDocument->pageCount())
        return;
    const QSizeF paper = paperSize() * pixelsPerPoint();
    const QRectF sheet(Desk, Desk, paper.width(), paper.height());
    painter.fillRect(sheet.translated(3, 3), palette().color(QPalette::Shadow));
    painter.fillRect(sheet, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(sheet);
    // The document paints from the sheet's top left corner, and the clip keeps its drawing on the
    // paper.
    painter.translate(sheet.topLeft());
    mDocument->paintPage(mIndex, painter, pixelsPerPoint());
}

} // namespace Spisarka
