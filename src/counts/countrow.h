#pragma once
#include <QString>

namespace Spisarka {

// One row of a count sheet's working copy: one counted asset with its quantity. id is the stored
// row's aipe_aipeId, 0 for a row not yet stored; onSheet tells whether the asset stands on the
// inventory sheet (only then do its counts reach a sheet element). repeatedNote, when not empty,
// marks a row of an asset that an import read more than once and says how it was counted; the
// mark lives in the working copy only.
struct CountRow
{
    int id = 0;
    int itemId = 0;
    int lp = 0;
    QString code;
    QString name;
    int quantity = 0;
    QString unit;
    bool onSheet = true;
    QString repeatedNote;
};

} // namespace Spisarka
