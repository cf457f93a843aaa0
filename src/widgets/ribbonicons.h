#pragma once
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace Spisarka {

// Pictures for the main window's ribbon, painted in code so the program ships no image files and
// every picture stays sharp at any size and device pixel ratio. The icons are drawn on a 32-unit
// grid and rendered at 16, 24, 32 and 48 pixels.
class RibbonIcons
{
public:
    static QIcon login();
    static QIcon logout();
    static QIcon sheets();
    static QIcon print();
    static QIcon printPattern2();
    static QIcon settings();
    static QIcon printers();
    static QIcon preview();
    static QIcon previewPattern2();

    // The program's logo for the right edge of the ribbon: a clipboard with a check mark beside
    // the word "Spisarka", on a transparent background.
    static QPixmap logo(const QSize &size = QSize(161, 96), qreal devicePixelRatio = 1.0);
};

} // namespace Spisarka
