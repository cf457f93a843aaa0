/*
 * Finds assets counted more than once after imported rows join a count sheet, and removes extra
 * rows. Rows before firstImported are the sheet's earlier rows: find() counts each imported item
 * together with them, rowsToDrop() picks rows so each such item counts once, and removeRows()
 * deletes them and renumbers lp.
 */
#include "repeatedscans.h"

#include <QHash>
#include <algorithm>

namespace Spisarka {

QList<RepeatedScan> RepeatedScans::find(const std::vector<CountRow> &rows, int firstImported)
{
    // Clamping makes a negative value treat every row as imported, and one past the end treat
    // none.
    const int first = std::clamp(firstImported, 0, int(rows.size()));
    QHash<int, int> earlier;
    for (int i = 0; i < first; ++i)
        ++earlier[rows[i].itemId];
    QHash<int, int> slot; // item id -> its entry in out
    QList<RepeatedScan> out;
    for (int i = first; i < int(rows.size()); ++i) {
        const CountRow &row = rows[i];
        auto it = slot.find(row.itemId);
        if (it == slot.end()) {
            // Entries follow each item's first imported row and start from its count among earlier
            // rows.
            it = slot.insert(row.itemId, int(out.size()));
            const int before = earlier.value(row.itemId);
            out.append({row.itemId, row.code, row.name, before, before});
        }
        ++out[*it].times;
    }
    // An item kept needs earlier plus imported rows of at least 2, e.g. one of each.
    out.removeIf([](const RepeatedScan &scan) { return scan.times < 2; });
    return out;
}

std::vector<int> RepeatedScans::rowsToDrop(const std::vector<CountRow> &rows, int firstImported,
                                           const QList<RepeatedScan> &repeated)
{
    QHash<int, bool> keepFirst; // item id -> whether its first imported row stays
    for (const RepeatedScan &scan : repeated)
        keepFirst.insert(scan.itemId, scan.earlier == 0);
    std::vector<int> drop;
    for (int i = std::max(firstImported, 0); i < int(rows.size()); ++i) {
        const auto it = keepFirst.find(rows[i].itemId);
        if (it == keepFirst.end())
            continue;
        if (*it)
            *it = false;
        else
            drop.push_back(i);
    }
    return drop;
}

void RepeatedScans::removeRows(std::vector<CountRow> *rows, const std::vector<int> &positions)
{
    if (positions.empty())
        return;
    std::vector<int> removedLps;
    removedLps.reserve(positions.size());
    for (const int p : positions)
        removedLps.push_back((*rows)[p].lp);
    std::sort(removedLps.begin(), removedLps.end());
    std::vector<CountRow> kept;
    kept.reserve(rows->size() - positions.size());
    // positions must be ascending and unique, as rowsToDrop() gives them, for this single walk.
    auto next = positions.begin();
    for (int i = 0; i < int(rows->size()); ++i) {
        if (next != positions.end() && *next == i) {
            ++next;
            continue;
        }
        CountRow row = std::move((*rows)[i]);
        // Each kept lp drops by the removed lps below it: removing lps 2 and 4 of 1–5 turns 3 into
        // 2 and 5 into 3.
        row.lp -= int(std::lower_bound(removedLps.begin(), removedLps.end(), row.lp) - removedLps.begin());
        kept.push_back(std::move(row));
    }
    *rows = std::move(kept);
}

QString RepeatedScans::countedOnceLine(const RepeatedScan &scan, int dropped)
{
    return QStringLiteral("INFO: Numer inwentarzowy %1 odczytano %2 razy i policzono raz (usunięte wiersze: %3).")
        .arg(scan.code, QString::number(scan.times), QString::number(dropped));
}

QString RepeatedScans::countedAsReadLine(const RepeatedScan &scan)
{
    return QStringLiteral("INFO: Numer inwentarzowy %1 odczytano %2 razy i policzono każdy odczyt.")
        .arg(scan.code, QString::number(scan.times));
}

QString RepeatedScans::markHint(const RepeatedScan &scan, bool countedOnce)
{
    return (countedOnce ? QStringLiteral("Odczytano %1 razy, policzono raz")
                        : QStringLiteral("Odczytano %1 razy, policzono każdy odczyt"))
        .arg(scan.times);
}

} // namespace Spisarka
