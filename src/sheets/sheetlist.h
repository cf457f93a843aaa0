#pragma once
#include <QString>

namespace Spisarka {

class Tdm;

// The list of inventory sheets in the data module's ADQArkusze and the removal of a sheet.
class SheetList
{
public:
    // The list statement for a kind filter (0 all kinds, 1 to 3 as ian_Typ). Its texts "Status"
    // and "Typ" are bound values: run it through load().
    static QString listSql(int kind);
    // Loads ADQArkusze for the kind filter. Throws DbError.
    static void load(Tdm &data, int kind);
    // Deletes a sheet with its elements, count-sheet elements and count sheets, in that order and
    // in one transaction, but only while the sheet is still in the buffer: the list may show a
    // status another user has changed since. Returns false, with nothing deleted, when the sheet
    // is no longer in the buffer or no longer exists. Throws DbError.
    static bool deleteSheet(Tdm &data, int sheetId);
    // What became of a new sheet whose editor closed without a save.
    enum class Abandoned {
        Deleted,        // it and its elements are gone
        Gone,           // it no longer existed
        Confirmed,      // another user confirmed it meanwhile: everything stays
        HasCountSheets, // another user made count sheets on it meanwhile: everything stays
    };
    // Deletes a new sheet that was never saved, with its elements, in one transaction, but only
    // while it is still in the buffer and has no count sheet: the register lists it to every
    // other user from its generation on, and their counts must not go with it.
    static Abandoned abandonNew(Tdm &data, int sheetId);
    // Why a new sheet was kept (abandonNew() giving Confirmed or HasCountSheets).
    static QString keptText(Abandoned abandoned);
    // Whether the sheet still exists and is in the buffer. Inside a write transaction the row
    // stays locked until its end, so that nobody confirms or deletes the sheet meanwhile.
    static bool lockInBuffer(Tdm &data, int sheetId);

    // What the user is told when a sheet changed under a write that relied on its state.
    static QString changedElsewhereText();
};

} // namespace Spisarka
