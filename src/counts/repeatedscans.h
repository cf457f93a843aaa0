#pragma once
#include "countrow.h"

#include <QList>
#include <QString>
#include <vector>

namespace Spisarka {

// An asset that one import read more than once, counting the rows it already had in the working
// copy before the import.
struct RepeatedScan
{
    int itemId = 0;
    QString code; // as the import first read it
    QString name;
    int times = 0;   // its rows: those it had before the import and those the import added
    int earlier = 0; // of them, the rows it had before the import
};

// Repeated readings of cards whose book quantity is one (fixed assets and intangibles). A second
// reading of such a card is nearly always its label scanned again, and would print as a surplus;
// equipment cards carry quantities, so every reading of them counts. The working copy is the
// editor's rows in grid order; an import appends its rows from position firstImported on.
class RepeatedScans
{
public:
    // Whether the cards of a sheet kind count one piece each.
    static bool appliesTo(int kind) { return kind == 1 || kind == 3; }

    // The assets of the imported rows that stand in more than one row of the working copy, in the
    // order the import first read them.
    static QList<RepeatedScan> find(const std::vector<CountRow> &rows, int firstImported);

    // Counting each repeated asset once: the positions (ascending) of the imported rows to drop.
    // The asset's first imported row stays unless the asset already had a row before the import;
    // rows from before the import are never dropped (they may be stored rows).
    static std::vector<int> rowsToDrop(const std::vector<CountRow> &rows, int firstImported,
                                       const QList<RepeatedScan> &repeated);

    // Removes the rows at the positions (ascending) and closes the gaps they leave in Lp, as
    // removing them one by one would: rows after a removed one move up.
    static void removeRows(std::vector<CountRow> *rows, const std::vector<int> &positions);

    // The log lines of the choice, and the mark of the asset's rows in the grid.
    static QString countedOnceLine(const RepeatedScan &scan, int dropped);
    static QString countedAsReadLine(const RepeatedScan &scan);
    static QString markHint(const RepeatedScan &scan, bool countedOnce);
};

} // namespace Spisarka
