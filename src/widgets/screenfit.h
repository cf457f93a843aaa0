#pragma once
#include <QRect>

class QWidget;

namespace Spisarka {

// Keeps windows within reach on small screens (1024 × 768 included): a window opens no larger
// than the screen's available area, a remembered placement is pulled back into it, and dialogs
// open centred over the window that opened them.
class ScreenFit
{
public:
    // The available area (without task bars) of the screen the widget is on, or of the primary
    // screen.
    static QRect availableArea(const QWidget *widget);

    // `rect` made to fit into `area`: no larger than it (nor smaller than `minimum` allows),
    // and moved inside it.
    static QRect fitted(const QRect &rect, const QRect &area, const QSize &minimum = QSize());

    // Shrinks the window to the available area and moves it inside, keeping its size otherwise.
    static void fitToScreen(QWidget *window);

    // Fits the dialog and centres it over the nearest shown window among its parents (the window
    // that opened it may itself not be shown yet), or over the available area when there is none.
    static void placeDialog(QWidget *dialog);
};

} // namespace Spisarka
