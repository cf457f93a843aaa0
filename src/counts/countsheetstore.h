#pragma once
#include "countrow.h"
#include "readingsclaim.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

namespace Spisarka {

class Tdm;

// What a write of the count sheet register or editor found when it re-checked, in its own
// transaction, what the window had read earlier. Anything but Ok means nothing was written.
enum class CountSheetCheck {
    Ok,
    SheetNotInBuffer, // the inventory sheet was confirmed (or deleted) meanwhile
    CountSheetGone,   // the count sheet was deleted meanwhile
    DuplicateNumber,  // another count sheet of the same inventory sheet has the number
};

// A new count sheet as created: its key and its number.
struct NewCountSheet
{
    CountSheetCheck check = CountSheetCheck::Ok;
    int id = 0;
    int number = 0;
};

// Everything the count sheet editor writes on save: the header and the whole working copy.
// stored holds, for every row read when the editor opened, its Lp and quantity as read: rows
// missing from the working copy are deleted, changed ones updated, rows with id 0 inserted.
struct CountSheetSave
{
    int sheetId = 0;
    int countSheetId = 0;
    int number = 0;
    QString description;
    const std::vector<CountRow> *rows = nullptr;
    QHash<int, std::pair<int, int>> stored; // aipe_aipeId -> (Lp, quantity) as read
    // The readings files whose rows are in the working copy: recorded in the same transaction, so
    // that a file whose save committed is never offered again.
    QList<ReadingsFileRecord> readingsFiles;
};

// Every statement of the count sheet register and editor. The sheet kind is the text "1", "2"
// or "3". Writes run in one transaction each, re-check that the inventory sheet is still in the
// buffer (and the count sheet still exists) and write nothing when it is not. Database failures
// throw DbError with the server's text.
class CountSheetStore
{
public:
    // The register's list of the count sheets of a sheet, loaded into ADQPomocnicze.
    static QString listSql(int sheetId);
    static void load(Tdm &data, int sheetId);

    // A new count sheet of the sheet with the next number (highest + 1, or 1), drawn under the
    // write lock; the operator is always 1, the main administrator.
    static NewCountSheet create(Tdm &data, int sheetId);
    // Deletes a count sheet, its rows first (so that the trigger recomputes the sheet's counted
    // quantities), and moves the higher numbers of its sheet down by one. With requireBuffer the
    // inventory sheet must still be in the buffer.
    static CountSheetCheck remove(Tdm &data, int countSheetId, bool requireBuffer = true);

    // The stored rows of a count sheet joined with the register of the kind, ordered by Lp.
    static std::vector<CountRow> loadRows(Tdm &data, const QString &kind, int sheetId, int countSheetId);
    // Writes the header and the rows in one transaction.
    static CountSheetCheck save(Tdm &data, const CountSheetSave &save);

    // Whether a save committed the rows of a readings file taken into a claim.
    static bool isReadingsFileSaved(Tdm &data, const ReadingsFileRecord &record);

    // Whether an asset stands on the inventory sheet; the set of all assets on it.
    static bool isOnSheet(Tdm &data, int sheetId, int itemId);
    static QSet<int> itemsOnSheet(Tdm &data, int sheetId);

    // The asset picker's list of every asset of the kind, loaded into ADQItems (ID, NrInwent,
    // Nazwa, jm) in the order of the inventory numbers, and its caption.
    static QString pickerSql(const QString &kind);
    static void openPicker(Tdm &data, const QString &kind);
    static QString pickerCaption(const QString &kind);

    // The Polish sentence for a check that failed.
    static QString checkMessage(CountSheetCheck check);

    static constexpr int DescriptionLength = 1000;
    // Rows per multi-row statement: four bound values each stay under SQL Server's 2,100.
    static constexpr int RowsPerStatement = 250;
};

} // namespace Spisarka
