#pragma once
#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace Spisarka {

// One drawn element of a prepared page. Geometry is in points (1/72 inch) from the top-left
// corner of the paper.
struct PreparedItem
{
    enum class Kind { Text, Line, Rect, Image };
    Kind kind = Kind::Text;
    QRectF rect;                  // Line: from topLeft to bottomRight
    QString text;                 // Text: the text; Image: the file's absolute path
    int fontIndex = 0;            // into PreparedReport::fonts()
    int alignment = 0;            // Qt::Alignment flags
    bool wordWrap = false;
    qreal penWidth = 0.5;         // Line, Rect
    QColor fill;                  // Rect: invalid means no fill
};

// One laid-out page: its items in drawing order.
struct PreparedPage
{
    std::vector<PreparedItem> items;
};

// The pages of a rendered report, laid out once and painted as often as needed: the preview paints
// the page the user looks at, printing and PDF paint them one after another. Pages are numbered
// from 0 here; the page the document calls "Strona 1" has index 0.
class PreparedReport
{
public:
    PreparedReport(QPageLayout layout, std::vector<QFont> fonts);
    ~PreparedReport();

    int pageCount() const;
    const QPageLayout &pageLayout() const { return mLayout; }
    // The full paper size in points.
    QSizeF pageSize() const;
    // The paper size in device units when painted at `scale` device units per point.
    QSize pageSizeAt(qreal scale) const;

    // Paints page `index` with its top-left corner at the painter's origin, `scale` device units
    // per point (1.0: one unit per point; a 96 dpi screen at 100 % uses 96.0 / 72.0). The page
    // background is not filled. Out-of-range indexes paint nothing.
    void paintPage(QPainter &painter, int index, qreal scale = 1.0) const;

    // The texts of a page in drawing order, one per line: for searching and for tests.
    QString pageText(int index) const;
    const PreparedPage &page(int index) const;
    const std::vector<QFont> &fonts() const { return mFonts; }

    void appendPage(PreparedPage page);

private:
    QPageLayout mLayout;
    std::vector<QFont> mFonts;
    std::vector<PreparedPage> mPages;
};

} // namespace Spisarka
