#pragma once
#include <QString>
#include <QtGlobal>
#include <vector>

namespace Spisarka {

class Dataset;
class Tdm;

// How far the counting of a sheet has come, over the elements its element list holds (those whose
// card is in the register), whatever its filter row shows. An element counts as counted when its
// counted quantity is above 0 or its asset stands on any count sheet of the sheet, so that a count
// of 0 written on a count sheet counts too; a difference is any element whose counted quantity
// differs from the book.
struct SheetProgress
{
    int counted = 0;
    int total = 0;
    int differences = 0;

    // "Policzono X z Y pozycji, różnice: K"
    QString text() const;

    // The elements of the sheet whose asset stands on one of its count sheets (aie_aieId,
    // ascending). Read from the count sheets' side: nothing to read for a sheet without them.
    // Throws DbError.
    static std::vector<qint64> elementsOnCountSheets(Tdm &data, int sheetId);
    // The figures of an element list (aie_aieId, aie_IloscWgSpisu, aie_Roznica), counted in
    // memory: a typed count changes them without a statement.
    static SheetProgress of(const Dataset &elements, const std::vector<qint64> &onCountSheets);
};

} // namespace Spisarka
