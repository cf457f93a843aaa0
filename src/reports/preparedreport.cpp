/*
 * Stores the pages of a laid-out report together with the page layout and font list they share.
 * Items refer to fonts by index, and painting hands one page with that list to ReportOutput.
 */
#include "preparedreport.h"

#include "reportoutput.h"

#include <QPainter>

namespace Spisarka {

PreparedReport::PreparedReport(QPageLayout layout, std::vector<QFont> fonts)
    : mLayout(std::move(layout)), mFonts(std::move(fonts))
{
}

PreparedReport::~PreparedReport() = default;

int PreparedReport::pageCount() const
{
    return int(mPages.size());
}

QSizeF PreparedReport::pageSize() const
{
    return mLayout.fullRect(QPageLayout::Point).size();
}

// Example: A4, about 595.3 × 841.9 pt, at scale 2.0 gives 1191 × 1684 after rounding.
QSize PreparedReport::pageSizeAt(qreal scale) const
{
    const QSizeF size = pageSize() * scale;
    return QSize(qRound(size.width()), qRound(size.height()));
}

void PreparedReport::paintPage(QPainter &painter, int index, qreal scale) const
{
    if (index < 0 || index >= pageCount())
        return;
    ReportOutput::paintPage(painter, mPages[size_t(index)], mFonts, scale);
}

QString PreparedReport::pageText(int index) const
{
    QStringList lines;
    if (index >= 0 && index < pageCount()) {
        for (const PreparedItem &item : mPages[size_t(index)].items)
            if (item.kind == PreparedItem::Kind::Text)
                lines << item.text;
    }
    return lines.join(QLatin1Char('\n'));
}

const PreparedPage &PreparedReport::page(int index) const
{
    // at() throws on an out-of-range index, including a negative one after the cast. paintPage and
    // pageText ignore such an index instead.
    return mPages.at(size_t(index));
}

void PreparedReport::appendPage(PreparedPage page)
{
    mPages.push_back(std::move(page));
}

} // namespace Spisarka
