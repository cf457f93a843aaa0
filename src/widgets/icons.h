#pragma once
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace Spisarka {

// The program's pictures, for the ribbon and for the buttons of every window, painted in code so
// the program ships no image files and every picture stays sharp at any size and device pixel
// ratio. The icons are drawn on a 32-unit grid and rendered at 16, 24, 32 and 48 pixels. Windows
// take the standard style's icons where the style has a fitting one.
class Icons
{
public:
    // Ribbon commands.
    static QIcon login();
    static QIcon logout();
    static QIcon sheets();
    static QIcon print();
    static QIcon printPattern2();
    static QIcon settings();
    static QIcon printers();
    static QIcon preview();
    static QIcon previewPattern2();

    // Row commands of lists and editors.
    static QIcon plus();        // add a row
    static QIcon minus();       // take a row off
    static QIcon magnifier();   // edit the current row
    static QIcon wasteBin();    // delete the current row
    static QIcon spreadsheet(); // export a list to a spreadsheet file

    // The program's logo for the right edge of the ribbon: a clipboard with a check mark beside
    // the word "Spisarka", on a transparent background.
    static QPixmap logo(const QSize &size = QSize(161, 96), qreal devicePixelRatio = 1.0);
};

} // namespace Spisarka
