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
    // in one transaction. Throws DbError.
    static void deleteSheet(Tdm &data, int sheetId);
    // Deletes the header of a sheet that was never saved; its elements go with it by cascade.
    static void deleteHeader(Tdm &data, int sheetId);
};

} // namespace Spisarka
