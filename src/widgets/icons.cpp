/*
 * Paints the program's icons and logo in code. makeIcon runs a drawing function once for each of
 * 16, 24, 32 and 48 pixels, on a painter scaled from the 32-unit grid, and collects the pixmaps in
 * one QIcon; each public icon is such a drawing, mostly built from the shared helpers for pages,
 * printers, gears, badges, arrows and doors. logo instead paints directly at the requested size
 * and device pixel ratio, with a clipboard on the left and the program name fitted beside it.
 */
#include "icons.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QtMath>

#include <functional>

namespace Spisarka {

namespace {

using Drawing = std::function<void(QPainter &)>;

const QColor outline(0x5f, 0x6b, 0x7a);
const QColor paperEdge(0x8a, 0x96, 0xa6);

// Renders a drawing made on the 32-unit grid at the sizes a ribbon or a menu asks for, so
// nothing is scaled from a bitmap.
QIcon makeIcon(const Drawing &draw)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // Filled transparent first, since a new QPixmap's contents are undefined.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Scaling maps the 32-unit grid onto the pixmap: at 16 pixels the factor is 0.5, so a
        // point at (24, 24) lands on (12, 12).
        p.scale(size / 32.0, size / 32.0);
        draw(p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QLinearGradient vertical(const QRectF &r, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

void drawPage(QPainter &p, const QRectF &r)
{
    // The folded corner is 30% of the width: for a page 19 units wide the fold cuts 5.7 units off
    // the top right.
    const qreal fold = r.width() * 0.3;
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    // The page outline is drawn first and the corner triangle after it, so the darker triangle
    // lies over the page's cut corner.
    p.setPen(QPen(paperEdge, 1));
    p.setBrush(vertical(r, Qt::white, QColor(0xe9, 0xee, 0xf4)));
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    corner.closeSubpath();
    p.setBrush(QColor(0xd5, 0xdc, 0xe6));
    p.drawPath(corner);
}

void drawTextLines(QPainter &p, const QRectF &r, int count)
{
    p.setPen(QPen(QColor(0x9d, 0xa9, 0xb8), 1.4, Qt::SolidLine, Qt::FlatCap));
    // Lines are centred in equal bands: four lines in a 12-unit rect give step 3 and y at top +
    // 1.5, 4.5, 7.5 and 10.5.
    const qreal step = r.height() / count;
    for (int i = 0; i < count; ++i) {
        const qreal y = r.top() + step * (i + 0.5);
        // The last line stops at 60% of the width, like the end of a paragraph.
        const qreal right = (i == count - 1) ? r.left() + r.width() * 0.6 : r.right();
        p.drawLine(QPointF(r.left(), y), QPointF(right, y));
    }
}

void drawPrinter(QPainter &p)
{
    // Paper waiting at the back.
    p.setPen(QPen(paperEdge, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8.5, 2.5, 15, 11));
    // Body.
    const QRectF body(2.5, 11.5, 27, 12);
    p.setPen(QPen(outline, 1));
    p.setBrush(vertical(body, QColor(0xe4, 0xe8, 0xee), QColor(0x9e, 0xa8, 0xb5)));
    p.drawRoundedRect(body, 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4c, 0xb0, 0x50));
    p.drawEllipse(QPointF(25.5, 15), 1.3, 1.3);
    // Output slot and the printed page coming out of it.
    p.setBrush(QColor(0x46, 0x50, 0x5c));
    // The dark slot is drawn before the outgoing page, which then covers its lower half.
    p.drawRect(QRectF(6, 19, 20, 2));
    const QRectF out(8.5, 20, 15, 9.5);
    p.setPen(QPen(paperEdge, 1));
    p.setBrush(Qt::white);
    p.drawRect(out);
    // Inset 2.5 units on each side, 2 at the top and 1.5 at the bottom, the 15 by 9.5 page leaves
    // a 10 by 6 area for two lines.
    drawTextLines(p, out.adjusted(2.5, 2, -2.5, -1.5), 2);
}

void drawBadge(QPainter &p, const QPointF &c, const QColor &colour, const QString &text)
{
    p.setPen(QPen(Qt::white, 1.2));
    QRadialGradient g(c - QPointF(2, 2), 9);
    g.setColorAt(0, colour.lighter(140));
    g.setColorAt(1, colour);
    p.setBrush(g);
    p.drawEllipse(c, 7, 7);
    QFont f;
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(c.x() - 7, c.y() - 7, 14, 14), Qt::AlignCenter, text);
}

void drawGear(QPainter &p, const QPointF &c, qreal outer, int teeth)
{
    const qreal inner = outer * 0.74;
    QPainterPath gear;
    // Four points per tooth, so nine teeth give 36 points spaced 10 degrees apart; points 0 and 1
    // of each group of four are on the outer circle, 2 and 3 on the inner one.
    const int steps = teeth * 4;
    for (int i = 0; i < steps; ++i) {
        // Each tooth: two points on the outer circle, two on the inner one.
        const qreal angle = 2 * M_PI * i / steps;
        const qreal r = (i % 4 < 2) ? outer : inner;
        const QPointF pt(c.x() + r * qCos(angle), c.y() + r * qSin(angle));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    // With OddEvenFill the circle at 32% of the radius is cut out as the gear's hole.
    gear.addEllipse(c, outer * 0.32, outer * 0.32);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(QColor(0x4a, 0x55, 0x63), 1));
    QLinearGradient g(c - QPointF(outer, outer), c + QPointF(outer, outer));
    g.setColorAt(0, QColor(0xc9, 0xd1, 0xdb));
    g.setColorAt(1, QColor(0x6d, 0x7b, 0x8d));
    p.setBrush(g);
    p.drawPath(gear);
}

void drawMagnifier(QPainter &p, const QPointF &c, qreal radius)
{
    p.setPen(QPen(QColor(0x6b, 0x4a, 0x2b), 4, Qt::SolidLine, Qt::RoundCap));
    // The handle starts just outside the glass (0.75 radius on each axis is about 1.06 radius from
    // the centre) and runs as far again along the diagonal.
    const QPointF handle = c + QPointF(radius * 0.75, radius * 0.75);
    p.drawLine(handle, handle + QPointF(radius * 0.75, radius * 0.75));
    QRadialGradient glass(c - QPointF(radius / 3, radius / 3), radius * 1.3);
    glass.setColorAt(0, QColor(255, 255, 255, 230));
    glass.setColorAt(1, QColor(0xa8, 0xd0, 0xf0, 200));
    p.setPen(QPen(QColor(0x3d, 0x4c, 0x61), 2));
    p.setBrush(glass);
    p.drawEllipse(c, radius, radius);
}

// A horizontal arrow pointing from x0 to x1.
void drawArrow(QPainter &p, qreal x0, qreal x1, qreal y, const QColor &colour)
{
    // dir turns the head round for arrows pointing left; the head's length stays 8 units either
    // way.
    const qreal dir = x1 > x0 ? 1 : -1;
    const qreal head = 8 * dir;
    QPainterPath arrow;
    arrow.moveTo(x0, y - 3);
    // The shaft is 6 units thick and the head 15 units tall, both centred on y.
    arrow.lineTo(x1 - head, y - 3);
    arrow.lineTo(x1 - head, y - 7.5);
    arrow.lineTo(x1, y);
    arrow.lineTo(x1 - head, y + 7.5);
    arrow.lineTo(x1 - head, y + 3);
    arrow.lineTo(x0, y + 3);
    arrow.closeSubpath();
    p.setPen(QPen(colour.darker(135), 1));
    // Only the rect's vertical span, y - 7.5 to y + 7.5, matters here, since the gradient runs top
    // to bottom.
    p.setBrush(vertical(QRectF(0, y - 7.5, 1, 15), colour.lighter(135), colour));
    p.drawPath(arrow);
}

void drawDoor(QPainter &p, qreal left)
{
    // The frame is 13 by 25 units starting at left: login puts it on the right at 17, logout on
    // the left at 1.
    const QRectF frame(left + 0.5, 3.5, 13, 25);
    p.setPen(QPen(QColor(0x5a, 0x3a, 0x1e), 1));
    p.setBrush(QColor(0x3b, 0x2a, 0x1c));
    p.drawRect(frame);
    // The open leaf, seen at an angle.
    QPainterPath leaf;
    leaf.moveTo(frame.left(), frame.top());
    // The leaf's free edge is 8 units in and reaches 3 units lower at the top and 1.5 lower at the
    // bottom, which gives it the angled look.
    leaf.lineTo(frame.left() + 8, frame.top() + 3);
    leaf.lineTo(frame.left() + 8, frame.bottom() + 1.5);
    leaf.lineTo(frame.left(), frame.bottom());
    leaf.closeSubpath();
    p.setBrush(vertical(frame, QColor(0xd9, 0x9a, 0x5b), QColor(0xa8, 0x6a, 0x32)));
    p.drawPath(leaf);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xd0, 0x6b));
    p.drawEllipse(QPointF(frame.left() + 6, frame.center().y() + 1), 1, 1);
}

void drawSheets(QPainter &p)
{
    // The back sheet, with its folded corner, is partly covered by the plain front sheet drawn
    // after it.
    drawPage(p, QRectF(10.5, 2.5, 18, 23));
    const QRectF front(4.5, 7.5, 18, 23);
    p.setPen(QPen(paperEdge, 1));
    p.setBrush(Qt::white);
    p.drawRect(front);
    // A small table: a coloured header row and a grid.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6f, 0x9f, 0xd8));
    p.drawRect(QRectF(6.5, 9.5, 14, 4));
    p.setPen(QPen(QColor(0xa9, 0xb7, 0xc8), 1));
    for (qreal y : {17.5, 21.5, 25.5})
        p.drawLine(QPointF(6.5, y), QPointF(20.5, y));
    p.drawLine(QPointF(11.5, 13.5), QPointF(11.5, 28.5));
}

// A thick bar with rounded ends and a darker edge: the arms of plus() and minus().
void drawBar(QPainter &p, const QRectF &r, const QColor &edge, const QColor &fill)
{
    p.setPen(QPen(edge, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(r, 2, 2);
}

void drawClipboard(QPainter &p, const QRectF &r)
{
    // Every size scales with the board width on a 24-unit base, so the clipboard keeps its
    // proportions: the default 53-unit wide board gives a unit of about 2.2.
    const qreal unit = r.width() / 24.0;
    p.setPen(QPen(QColor(0x7a, 0x4a, 0x1f), unit));
    p.setBrush(vertical(r, QColor(0xd4, 0x95, 0x55), QColor(0x9c, 0x62, 0x2e)));
    p.drawRoundedRect(r, 2.5 * unit, 2.5 * unit);
    const QRectF paper = r.adjusted(2.5 * unit, 4 * unit, -2.5 * unit, -2.5 * unit);
    p.setPen(QPen(paperEdge, 0.6 * unit));
    p.setBrush(vertical(paper, Qt::white, QColor(0xee, 0xf1, 0xf5)));
    p.drawRect(paper);
    // Ticked rows of a list.
    const qreal rowStep = paper.height() / 4.4;
    for (int i = 0; i < 3; ++i) {
        const qreal y = paper.top() + rowStep * (i + 0.9);
        const QRectF box(paper.left() + 2 * unit, y - 1.5 * unit, 3 * unit, 3 * unit);
        p.setPen(QPen(QColor(0x8a, 0x96, 0xa6), 0.6 * unit));
        p.setBrush(Qt::white);
        p.drawRect(box);
        p.setPen(QPen(QColor(0xa9, 0xb7, 0xc8), 1.1 * unit, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(box.right() + 2 * unit, y), QPointF(paper.right() - 2 * unit, y));
    }
    // The large check mark over the list.
    QPainterPath tick;
    tick.moveTo(paper.left() + paper.width() * 0.22, paper.top() + paper.height() * 0.62);
    tick.lineTo(paper.left() + paper.width() * 0.44, paper.top() + paper.height() * 0.86);
    tick.lineTo(paper.left() + paper.width() * 0.9, paper.top() + paper.height() * 0.36);
    // The tick is stroked twice, a wide white pen under a narrower green one, which leaves a white
    // edge around the green.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 4.2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(QColor(0x2e, 0x9b, 0x3a), 2.6 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    // The clip.
    const QRectF clip(r.center().x() - 5 * unit, r.top() - 1.5 * unit, 10 * unit, 4.5 * unit);
    p.setPen(QPen(QColor(0x55, 0x5f, 0x6b), 0.6 * unit));
    p.setBrush(vertical(clip, QColor(0xe8, 0xec, 0xf0), QColor(0x9a, 0xa4, 0xb0)));
    p.drawRoundedRect(clip, 1.5 * unit, 1.5 * unit);
}

} // namespace

QIcon Icons::login()
{
    return makeIcon([](QPainter &p) {
        drawDoor(p, 17);
        // The arrow runs from the left into the door; logout mirrors this with the door on the
        // left and the arrow leaving to the right.
        drawArrow(p, 1.5, 22, 16, QColor(0x3f, 0xa3, 0x3f));
    });
}

QIcon Icons::logout()
{
    return makeIcon([](QPainter &p) {
        drawDoor(p, 1);
        drawArrow(p, 9, 30.5, 16, QColor(0xd9, 0x44, 0x3a));
    });
}

QIcon Icons::sheets()
{
    return makeIcon(drawSheets);
}

QIcon Icons::print()
{
    return makeIcon(drawPrinter);
}

QIcon Icons::printPattern2()
{
    return makeIcon([](QPainter &p) {
        drawPrinter(p);
        drawBadge(p, QPointF(24, 24), QColor(0x2f, 0x6d, 0xb5), QStringLiteral("2"));
    });
}

QIcon Icons::settings()
{
    return makeIcon([](QPainter &p) {
        drawGear(p, QPointF(12.5, 12.5), 10.5, 9);
        drawGear(p, QPointF(23.5, 23.5), 7, 7);
    });
}

QIcon Icons::printers()
{
    return makeIcon([](QPainter &p) {
        drawPrinter(p);
        drawGear(p, QPointF(24.5, 24.5), 7, 7);
    });
}

QIcon Icons::preview()
{
    return makeIcon([](QPainter &p) {
        drawPage(p, QRectF(3.5, 2.5, 19, 25));
        drawTextLines(p, QRectF(6.5, 10, 12, 12), 4);
        drawMagnifier(p, QPointF(18, 18), 6.5);
    });
}

QIcon Icons::previewPattern2()
{
    return makeIcon([](QPainter &p) {
        drawPage(p, QRectF(3.5, 2.5, 19, 25));
        drawTextLines(p, QRectF(6.5, 10, 12, 12), 4);
        drawMagnifier(p, QPointF(15, 16), 6);
        drawBadge(p, QPointF(24.5, 24.5), QColor(0x2f, 0x6d, 0xb5), QStringLiteral("2"));
    });
}

QIcon Icons::plus()
{
    return makeIcon([](QPainter &p) {
        const QColor edge(0x1e, 0x7a, 0x1e), fill(0x3c, 0xb3, 0x3c);
        drawBar(p, QRectF(12, 4, 8, 24), edge, fill);
        drawBar(p, QRectF(4, 12, 24, 8), edge, fill);
        // Covers the edges where the two arms cross.
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(12.8, 12.8, 6.4, 6.4));
    });
}

QIcon Icons::minus()
{
    return makeIcon(
        [](QPainter &p) { drawBar(p, QRectF(4, 12, 24, 8), QColor(0x96, 0x2d, 0x22), QColor(0xd9, 0x44, 0x3a)); });
}

QIcon Icons::magnifier()
{
    return makeIcon([](QPainter &p) { drawMagnifier(p, QPointF(13, 13), 9); });
}

QIcon Icons::wasteBin()
{
    return makeIcon([](QPainter &p) {
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.5));
        p.setBrush(QColor(0xb0, 0xb8, 0xc0));
        p.drawRoundedRect(QRectF(5, 6, 22, 4), 1, 1);
        p.drawRect(QRectF(13, 3, 6, 3));
        p.drawPolygon(QPolygonF({QPointF(7, 11), QPointF(25, 11), QPointF(23, 29), QPointF(9, 29)}));
        for (qreal x : {12.5, 16.0, 19.5})
            p.drawLine(QPointF(x, 14), QPointF(x, 26));
    });
}

// A sheet with a grid in the green that spreadsheet programs are known by.
QIcon Icons::spreadsheet()
{
    return makeIcon([](QPainter &p) {
        const QColor green(0x1d, 0x6f, 0x42);
        p.setPen(QPen(green, 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 4, 22, 24));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc6, 0xe6, 0xd2));
        p.drawRect(QRectF(6, 5, 20, 5));
        p.setPen(QPen(green, 1.5));
        // Lines at y = 10, 16 and 22 split the sheet into a header and three rows.
        for (int y = 10; y < 28; y += 6)
            p.drawLine(QPointF(5, y), QPointF(27, y));
        p.drawLine(QPointF(13, 4), QPointF(13, 28));
    });
}

QPixmap Icons::logo(const QSize &size, qreal devicePixelRatio)
{
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const qreal h = size.height();
    const qreal boardHeight = h * 0.74;
    // The board is 74% of the height, three quarters as wide as tall, set 3% below centre: for the
    // default 161 by 96 it is about 53 by 71 units at y 15.4.
    const QRectF board(6, (h - boardHeight) / 2 + h * 0.03, boardHeight * 0.75, boardHeight);
    drawClipboard(p, board);

    // The text area begins 7 units right of the board and ends 3 units before the right edge: with
    // the default size, from about 66.3 to 158.
    const QRectF textArea(board.right() + 7, 0, size.width() - board.right() - 10, h);
    QFont font;
    font.setBold(true);
    // The font starts at 26% of the height, 24 pixels for 96, and never below 8.
    font.setPixelSize(qMax(8, int(h * 0.26)));
    const QString name = QStringLiteral("Spisarka");
    // Shrinks one pixel at a time until the name fits the text area or the size reaches 8; at 8 it
    // is drawn even if wider.
    while (font.pixelSize() > 8 && QFontMetricsF(font).horizontalAdvance(name) > textArea.width())
        font.setPixelSize(font.pixelSize() - 1);
    const QFontMetricsF fm(font);
    const qreal baseline = h / 2 + (fm.ascent() - fm.descent()) / 2;
    p.setFont(font);
    p.setPen(QColor(0x1f, 0x4e, 0x79));
    p.drawText(QPointF(textArea.left(), baseline), name);
    // A thin green stroke under the name, echoing the check mark.
    const qreal y = baseline + fm.descent() + 3;
    const qreal width = fm.horizontalAdvance(name);
    QLinearGradient stroke(textArea.left(), 0, textArea.left() + width, 0);
    stroke.setColorAt(0, QColor(0x2e, 0x9b, 0x3a));
    stroke.setColorAt(1, QColor(0x2e, 0x9b, 0x3a, 0));
    p.setPen(QPen(QBrush(stroke), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(textArea.left() + 1, y), QPointF(textArea.left() + width, y));
    p.end();
    return pixmap;
}

} // namespace Spisarka
