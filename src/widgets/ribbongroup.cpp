/*
 * A rounded box holding a row of buttons, with its caption painted in a band along the bottom. A
 * vertical layout's bottom margin reserves that band, and the row centres the buttons between two
 * stretches. The width is either automatic (from the buttons and the caption, and not squeezed
 * below that) or fixed by setGroupWidth; setAutoWidth switches back. updateMargins runs at
 * construction and on font changes, so the band follows the font height.
 */
#include "ribbongroup.h"

#include "ribbonbutton.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace Spisarka {

namespace {

constexpr int sideMargin = 2;
constexpr int topMargin = 2;
constexpr int captionPadding = 8;

const QColor borderColour(0xc5, 0xcc, 0xd6);
const QColor captionColour(0x5c, 0x5c, 0x5c);

} // namespace

RibbonGroup::RibbonGroup(const QString &caption, QWidget *parent) : QFrame(parent), mCaption(caption)
{
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    mRow = new QHBoxLayout;
    mRow->setSpacing(0);
    mRow->setContentsMargins(0, 0, 0, 0);
    // The stretches centre the buttons when the group is held wider than they need.
    mRow->addStretch(1);
    mRow->addStretch(1);
    column->addLayout(mRow, 1);
    updateMargins();
}

void RibbonGroup::setCaption(const QString &caption)
{
    mCaption = caption;
    updateGeometry();
    update();
}

void RibbonGroup::addButton(RibbonButton *button)
{
    // With two stretches the count is 2, so the first button goes to index 1. The next goes to
    // index 2, after the first button and before the trailing stretch.
    mRow->insertWidget(mRow->count() - 1, button);
}

RibbonButton *RibbonGroup::addButton(const QString &objectName, const QString &text, const QIcon &icon)
{
    auto *button = new RibbonButton(text, icon, this);
    button->setObjectName(objectName);
    addButton(button);
    return button;
}

QList<RibbonButton *> RibbonGroup::buttons() const
{
    QList<RibbonButton *> result;
    for (int i = 0; i < mRow->count(); ++i)
        if (auto *button = qobject_cast<RibbonButton *>(mRow->itemAt(i)->widget()))
            result.append(button);
    return result;
}

void RibbonGroup::setGroupWidth(int width)
{
    mAutoWidth = false;
    // From here minimumSizeHint falls back to QFrame's own.
    setFixedWidth(width);
}

void RibbonGroup::setAutoWidth()
{
    mAutoWidth = true;
    // Lifts the minimum and maximum that setFixedWidth set.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    updateGeometry();
}

QSize RibbonGroup::sizeHint() const
{
    // The layout already leaves hidden buttons out; the caption must fit as well.
    QSize size = QFrame::sizeHint();
    const int captionWidth = QFontMetrics(font()).horizontalAdvance(mCaption) + 2 * captionPadding;
    // Buttons needing 71 pixels under a caption 100 pixels wide give 100 + 16 = 116.
    size.setWidth(qMax(size.width(), captionWidth));
    return size;
}

QSize RibbonGroup::minimumSizeHint() const
{
    // In automatic mode the group asks not to be narrower than its full size hint.
    return mAutoWidth ? sizeHint() : QFrame::minimumSizeHint();
}

int RibbonGroup::captionHeight() const
{
    // The caption band is the font height plus 4 pixels.
    return QFontMetrics(font()).height() + 4;
}

void RibbonGroup::updateMargins()
{
    // Keeps the buttons out of the caption band. layout() is the column created in the
    // constructor, so this must run after it exists.
    layout()->setContentsMargins(sideMargin, topMargin, sideMargin, captionHeight());
}

void RibbonGroup::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateMargins();
    QFrame::changeEvent(event);
}

void RibbonGroup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, QColor(255, 255, 255, 150));
    fill.setColorAt(1, QColor(255, 255, 255, 40));
    p.setPen(borderColour);
    p.setBrush(fill);
    p.drawRoundedRect(frame, 3, 3);
    // A faint inner edge gives the group the raised look of the classic ribbon.
    p.setPen(QColor(255, 255, 255, 170));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 2, 2);

    // The band ends one pixel short of the bottom so the text stays clear of the border.
    const QRect captionRect(0, height() - captionHeight(), width(), captionHeight() - 1);
    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(captionColour);
    // Elided to the width minus the side margins.
    p.drawText(captionRect, Qt::AlignCenter, fm.elidedText(mCaption, Qt::ElideRight, width() - 2 * sideMargin));
}

} // namespace Spisarka
