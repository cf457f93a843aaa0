/*
 * Builds the ribbon from widgets and paint. The top 44 pixels (caption strip plus tab row) are
 * left empty by the layout and drawn in paintEvent. Below them the page widget holds a row of
 * groups, then a stretch, then the logo label. addGroup inserts groups before the stretch, and
 * groups() reads them back from that row. The paint code and the three rect helpers share the same
 * height constants.
 */
#include "ribbon.h"

#include "ribbongroup.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Spisarka {

namespace {

// The two bands add up to 44 pixels, where the page begins.
constexpr int captionStripHeight = 22;
constexpr int tabRowHeight = 22;
constexpr int tabLeft = 8;
constexpr int tabPadding = 14;

const QColor lineColour(0xb6, 0xbf, 0xcc);
const QColor captionTextColour(0x3b, 0x3b, 0x3b);
const QColor tabTextColour(0x22, 0x22, 0x22);
const QColor pageTopColour(0xfb, 0xfc, 0xfd);

// The logo takes its full width where the groups leave room for it, and gives the room up (drawn
// smaller, or not at all, rather than cut) on a screen too narrow for both: it never holds the
// window wider than the screen.
class LogoLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // The layout prefers the full logo width, but the minimum of zero lets it take all of that
    // width away on a narrow screen.
    QSize sizeHint() const override { return {Ribbon::LogoWidth, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // At full width the label paints its pixmap as usual, centred by its alignment.
        if (width() >= Ribbon::LogoWidth) {
            QLabel::paintEvent(event);
            return;
        }
        // Narrower: the whole logo, smaller, while it can still be made out.
        const QPixmap logo = pixmap();
        // Below half the logo width (161 / 2 = 80 pixels) nothing is drawn at all.
        if (logo.isNull() || width() < Ribbon::LogoWidth / 2)
            return;
        // The logo keeps its aspect ratio: a 161×60 logo in a 120×100 label shows at 120×44,
        // placed 0 pixels from the left and 28 from the top.
        const QSize shown = logo.deviceIndependentSize().toSize().scaled(size(), Qt::KeepAspectRatio);
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), logo);
    }
};

} // namespace

Ribbon::Ribbon(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(FixedHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    mPage = new QWidget(this);
    mPage->setObjectName(QStringLiteral("AdvPage1"));

    auto *outer = new QVBoxLayout(this);
    // The top margin keeps the caption strip and tab row free of child widgets; they are painted
    // instead.
    outer->setContentsMargins(0, captionStripHeight + tabRowHeight, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(mPage);

    mPageLayout = new QHBoxLayout(mPage);
    mPageLayout->setContentsMargins(4, 4, 2, 4);
    mPageLayout->setSpacing(3);
    // The row starts as the stretch followed by the logo, which keeps the logo at the right edge.
    mPageLayout->addStretch(1);

    mLogo = new LogoLabel(mPage);
    mLogo->setObjectName(QStringLiteral("Image1"));
    mLogo->setMaximumWidth(LogoWidth);
    mLogo->setAlignment(Qt::AlignCenter);
    mLogo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    mPageLayout->addWidget(mLogo);
}

void Ribbon::setCaption(const QString &caption)
{
    mCaption = caption;
    // Only the caption strip is repainted. setPageCaption repaints everything, because the tab's
    // width follows its text.
    update(captionRect());
}

void Ribbon::setPageCaption(const QString &caption)
{
    mPageCaption = caption;
    update();
}

RibbonGroup *Ribbon::addGroup(const QString &objectName, const QString &caption)
{
    auto *group = new RibbonGroup(caption, mPage);
    group->setObjectName(objectName);
    // Groups go before the stretch that pushes the logo to the right edge.
    mPageLayout->insertWidget(mPageLayout->count() - 2, group);
    return group;
}

QList<RibbonGroup *> Ribbon::groups() const
{
    QList<RibbonGroup *> result;
    // The stretch has no widget and the logo is no RibbonGroup, so only the groups remain, left to
    // right.
    for (int i = 0; i < mPageLayout->count(); ++i)
        if (auto *group = qobject_cast<RibbonGroup *>(mPageLayout->itemAt(i)->widget()))
            result.append(group);
    return result;
}

void Ribbon::setLogo(const QPixmap &logo)
{
    mLogo->setPixmap(logo);
}

QRect Ribbon::captionRect() const
{
    return {0, 0, width(), captionStripHeight};
}

QRect Ribbon::tabRect() const
{
    // The tab is the text width plus 28 pixels wide, starts at x 8 and spans y 25 to 43, ending
    // just above the page's top line at y 44.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(mPageCaption);
    return {tabLeft, captionStripHeight + 3, textWidth + 2 * tabPadding, tabRowHeight - 3};
}

QRect Ribbon::pageRect() const
{
    // With the fixed height of 149, the page is 105 pixels high.
    return {0, captionStripHeight + tabRowHeight, width(), height() - captionStripHeight - tabRowHeight};
}

void Ribbon::paintEvent(QPaintEvent *)
{
    QPainter p(this);

    // Caption strip and tab row share one soft gradient, like a window frame.
    const QRect top(0, 0, width(), captionStripHeight + tabRowHeight);
    QLinearGradient frame(top.topLeft(), top.bottomLeft());
    frame.setColorAt(0, QColor(0xf3, 0xf5, 0xf8));
    frame.setColorAt(1, QColor(0xdc, 0xe2, 0xea));
    p.fillRect(top, frame);

    const QRect page = pageRect();
    QLinearGradient pageFill(page.topLeft(), page.bottomLeft());
    pageFill.setColorAt(0, pageTopColour);
    pageFill.setColorAt(0.6, QColor(0xee, 0xf1, 0xf5));
    pageFill.setColorAt(1, QColor(0xe0, 0xe5, 0xec));
    p.fillRect(page, pageFill);
    p.setPen(lineColour);
    p.drawLine(page.left(), page.top(), page.right(), page.top());
    p.drawLine(page.left(), page.bottom(), page.right(), page.bottom());

    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(captionTextColour);
    p.drawText(captionRect().adjusted(8, 0, -8, 0), Qt::AlignCenter,
               fm.elidedText(mCaption, Qt::ElideRight, width() - 16));

    if (mPageCaption.isEmpty())
        return;
    // The selected tab opens into the page: it covers the page's top line under it.
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts one-pixel lines on pixel centres. The bottom is pushed back down
    // so the path reaches the page's top line.
    const QRectF tab = QRectF(tabRect()).adjusted(0.5, 0.5, -0.5, 0.5);
    QPainterPath shape;
    // The path climbs the left side, rounds 3-pixel corners and comes down the right side, with no
    // bottom edge, so the tab stays open toward the page.
    shape.moveTo(tab.bottomLeft());
    shape.lineTo(tab.left(), tab.top() + 3);
    shape.quadTo(tab.topLeft(), QPointF(tab.left() + 3, tab.top()));
    shape.lineTo(tab.right() - 3, tab.top());
    shape.quadTo(tab.topRight(), QPointF(tab.right(), tab.top() + 3));
    shape.lineTo(tab.bottomRight());
    QLinearGradient tabFill(tab.topLeft(), tab.bottomLeft());
    tabFill.setColorAt(0, Qt::white);
    tabFill.setColorAt(1, pageTopColour);
    p.setPen(Qt::NoPen);
    p.setBrush(tabFill);
    // The tab is filled with no pen first, then outlined with no brush, so the outline is not
    // covered by the fill.
    p.drawPath(shape);
    p.setPen(lineColour);
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pageTopColour);
    // With antialiasing off, the page-coloured line covers the page's top border exactly between
    // the tab's two sides.
    p.drawLine(tabRect().left() + 1, page.top(), tabRect().right() - 1, page.top());
    p.setPen(tabTextColour);
    p.drawText(tabRect().adjusted(0, 1, 0, 0), Qt::AlignCenter, mPageCaption);
}

} // namespace Spisarka
