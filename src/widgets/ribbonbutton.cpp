/*
 * A QToolButton that measures and paints its own wrapped caption. linesFor splits the text at
 * spaces and tries one, two, then three lines, taking bestWrapping's narrowest split for each
 * count and stopping at the first that fits. sizeHint and paintEvent both take their lines from
 * it, so the lines measured are the lines drawn. Hover enter and leave events trigger repaints, so
 * the highlight follows the mouse.
 */
#include "ribbonbutton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <functional>
#include <limits>

namespace Spisarka {

namespace {

constexpr int sidePadding = 4;
constexpr int topPadding = 3;
constexpr int iconGap = 3;
constexpr int bottomPadding = 3;
// With more words than this, the extra words all land on the last line.
constexpr int maximumLines = 3;

const QColor textColour(0x1e, 0x1e, 0x1e);
const QColor disabledTextColour(0x8d, 0x8d, 0x8d);

struct Wrapping {
    QStringList lines;
    int width = 0; // of the widest line
};

// Best way to put the words on exactly `lineCount` lines: the one whose widest line is narrowest.
Wrapping bestWrapping(const QStringList &words, int lineCount, const QFontMetrics &fm)
{
    Wrapping best;
    best.width = std::numeric_limits<int>::max();
    QStringList current;
    // Tries every split recursively. Each level fixes one line, and the last line takes all the
    // remaining words. current holds the lines placed so far and is restored after each try; four
    // words on two lines try splits after words 1, 2 and 3.
    std::function<void(int, int)> place = [&](int first, int linesLeft) {
        if (linesLeft == 1) {
            current.append(words.mid(first).join(QLatin1Char(' ')));
            int widest = 0;
            for (const QString &line : std::as_const(current))
                widest = qMax(widest, fm.horizontalAdvance(line));
            // The strict comparison keeps the first split found among equally wide ones.
            if (widest < best.width)
                best = {current, widest};
            current.removeLast();
            return;
        }
        // The upper bound leaves at least one word for each line still to be placed.
        for (int last = first; last <= words.size() - linesLeft; ++last) {
            current.append(words.mid(first, last - first + 1).join(QLatin1Char(' ')));
            place(last + 1, linesLeft - 1);
            current.removeLast();
        }
    };
    place(0, lineCount);
    return best;
}

} // namespace

RibbonButton::RibbonButton(QWidget *parent) : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    setAutoRaise(true);
    setAttribute(Qt::WA_Hover);
    // Like the ribbon buttons users know, these act on a click and never take the focus away
    // from the grid or editor below.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

RibbonButton::RibbonButton(const QString &text, const QIcon &icon, QWidget *parent) : RibbonButton(parent)
{
    setText(text);
    setIcon(icon);
}

QStringList RibbonButton::captionLines() const
{
    return linesFor(MaximumWidth - 2 * sidePadding);
}

QStringList RibbonButton::linesFor(int available) const
{
    const QStringList words = text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const QFontMetrics fm(font());
    // There are never more lines than words, since each line needs at least one word.
    const int most = qMin<int>(maximumLines, words.size());
    Wrapping wrapping;
    for (int lines = 1; lines <= most; ++lines) {
        wrapping = bestWrapping(words, lines, fm);
        // If even the last count tried does not fit, its wrapping is kept anyway, and paintEvent
        // elides lines that are too wide.
        if (wrapping.width <= available)
            break;
    }
    return wrapping.lines;
}

QSize RibbonButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const QStringList lines = captionLines();
    // The button is never narrower than its icon.
    int widest = iconSize().width();
    for (const QString &line : lines)
        widest = qMax(widest, fm.horizontalAdvance(line));
    // A widest line of 50 pixels gives 58, raised to 67; one of 90 gives 98, held to 77.
    const int width = qBound(MinimumWidth, widest + 2 * sidePadding, MaximumWidth);
    const int height = topPadding + iconSize().height() + iconGap
                       + qMax<int>(2, lines.size()) * fm.lineSpacing() + bottomPadding;
    return {width, height};
}

QSize RibbonButton::minimumSizeHint() const
{
    // The button asks not to be made smaller than its preferred size.
    return sizeHint();
}

bool RibbonButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        // The highlight depends on underMouse(), so entering or leaving needs a repaint.
        update();
        break;
    default:
        break;
    }
    return QToolButton::event(event);
}

void RibbonButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // A checked button is painted like a pressed one.
    const bool pressed = isDown() || isChecked();
    const bool hovered = isEnabled() && underMouse();
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (pressed || hovered) {
        QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
        if (pressed) {
            fill.setColorAt(0, QColor(0xfc, 0xd9, 0x9a));
            fill.setColorAt(0.45, QColor(0xfb, 0xc8, 0x6d));
            fill.setColorAt(1, QColor(0xfd, 0xe4, 0x9f));
            p.setPen(QColor(0xc2, 0x8a, 0x30));
        } else {
            fill.setColorAt(0, QColor(0xff, 0xfb, 0xe8));
            fill.setColorAt(0.45, QColor(0xff, 0xed, 0xb0));
            fill.setColorAt(1, QColor(0xff, 0xf6, 0xd0));
            p.setPen(QColor(0xe3, 0xbd, 0x5a));
        }
        p.setBrush(fill);
        p.drawRoundedRect(frame, 3, 3);
        // A white inner edge, fainter while pressed.
        p.setPen(QColor(255, 255, 255, pressed ? 60 : 160));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 2, 2);
    }

    // Pressed content moves one pixel right and down.
    const int shift = pressed ? 1 : 0;
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : hovered ? QIcon::Active : QIcon::Normal;
    // The pixmap is asked for at the screen's pixel ratio; its device-independent size is used for
    // centring, so a smaller icon sits in the middle of the 32-pixel box.
    const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatioF(), mode, isChecked() ? QIcon::On : QIcon::Off);
    const QSize shown = pixmap.deviceIndependentSize().toSize();
    p.drawPixmap(QPoint((width() - shown.width()) / 2 + shift, topPadding + shift
                        + (iconSize().height() - shown.height()) / 2), pixmap);

    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(isEnabled() ? textColour : disabledTextColour);
    int y = topPadding + iconSize().height() + iconGap + shift;
    // A group held narrower than its buttons need squeezes them; wrap for the width we got.
    const QStringList lines = width() < sizeHint().width() ? linesFor(width() - 2 * sidePadding) : captionLines();
    // The padding is kept free when wrapping, so a line that fits by the integer measure is
    // never elided over a fraction of a pixel here.
    const int textWidth = width() - 2;
    // Each line is elided to the width minus 2 and drawn from x 1, shifted along with the icon
    // when pressed.
    for (const QString &line : lines) {
        const QString shownLine = fm.elidedText(line, Qt::ElideRight, textWidth);
        p.drawText(QRect(1 + shift, y, textWidth, fm.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop, shownLine);
        y += fm.lineSpacing();
    }
}

} // namespace Spisarka
