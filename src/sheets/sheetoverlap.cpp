/*
 * Decides whether a new overlap with other open sheets stays within one the user already agreed
 * to, and words the question and caption put to the user about it.
 */
#include "sheetoverlap.h"

namespace Spisarka {

bool SheetOverlap::coveredBy(const SheetOverlap &accepted) const
{
    // Example: accepted 5 assets on sheets 3 and 7; 4 assets on sheet 7 are covered, but 4 assets
    // on sheets 7 and 9 are not, and neither are 6 assets on sheet 3.
    if (assets > accepted.assets)
        return false;
    for (int id : sheetIds)
        if (!accepted.sheetIds.contains(id))
            return false;
    return true;
}

QString SheetOverlap::question() const
{
    return QStringLiteral("Pozycje nowego arkusza, które są już na innych otwartych arkuszach tego typu: %1 (%2).\n"
                          "Mogą zostać policzone dwukrotnie.\n\nCzy mimo to wygenerować arkusz?")
        .arg(assets)
        .arg(sheets.join(QStringLiteral(", ")));
}

QString SheetOverlap::caption()
{
    return QStringLiteral("Pozycje na innych arkuszach");
}

} // namespace Spisarka
