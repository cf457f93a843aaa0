#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

namespace Spisarka {

class Tdm;

// One change of an element's counted quantity made on a confirmed sheet, as the sheet editor lists
// it: the element's Lp, number and name (empty when its card is gone from the register), the
// quantity before and after, who made it and when.
struct CountedQuantityChange
{
    int lp = 0;
    QString nrInwent;
    QString nazwa;
    int before = 0;
    int after = 0;
    QString userCode;
    QDateTime at;
};

// A confirmed sheet's counted quantities change only by hand, and every such change leaves its
// trace in cdn.KEVInwArkuszeZmiany, written in the same transaction as the change itself: the count
// sheets no longer agree with the sheet, and whoever reads it must see that, and who did it.
class CountedQuantityChanges
{
public:
    enum class Result {
        Written,      // the quantity and its record
        Unchanged,    // the element already held that quantity: nothing to record
        NotConfirmed, // the element is gone or its sheet is not confirmed: nothing written
    };

    // Sets an element's counted quantity (and its difference, counted - book) on a confirmed sheet
    // and records the change with the quantity the element held under the write lock. Throws
    // DbError, with nothing written, when either statement fails.
    static Result write(Tdm &data, int elementId, int quantity, const QString &userCode);

    // The changes of a sheet in the order they were made; kind "1", "2" or "3" names the register
    // its elements' numbers and names come from.
    static QList<CountedQuantityChange> list(Tdm &data, const QString &kind, int sheetId);
};

} // namespace Spisarka
