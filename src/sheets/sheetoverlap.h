#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace Spisarka {

// The assets of a sheet being generated that already stand on other sheets of the same kind
// still in the buffer: counted there and here, they would be counted twice.
struct SheetOverlap
{
    int assets = 0;      // distinct assets
    QList<int> sheetIds; // the other sheets, in the order of their numbers
    QStringList sheets;  // their full numbers, likewise

    bool isEmpty() const { return assets == 0; }
    // Whether going on with this overlap needs no new consent after `accepted` was agreed to: no
    // more assets, and no sheet that was not named then.
    bool coveredBy(const SheetOverlap &accepted) const;
    // The question put to the user before the sheet is stored.
    QString question() const;
    static QString caption();
};

} // namespace Spisarka
