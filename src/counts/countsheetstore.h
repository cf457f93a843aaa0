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
    RowsChanged,      // rows the save would write were changed or deleted by another user meanwhile
    NotEmpty,         // a new count sheet to abandon holds rows another user saved meanwhile
};

// A new count sheet as created: its key and its number.
struct NewCountSheet
{
    CountSheetCheck check = CountSheetCheck::Ok;
    int id = 0;
    int number = 0;
};

// A stored row of a count sheet as the editor read it; the code names it to the user should
// another user change it meanwhile.
struct StoredCountRow
{
    int lp = 0;
    int quantity = 0;
    QString code;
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
    QHash<int, StoredCountRow> stored; // aipe_aipeId -> the row as read
    // The readings files whose rows are in the working copy: recorded in the same transaction, so
    // that a file whose save committed is never offered again.
    QList<ReadingsFileRecord> readingsFiles;
};

// A row the save would have written although another user changed it after the editor read it.
struct CountRowConflict
{
    enum class Change {
        Deleted,         // the row is no longer stored
        QuantityChanged, // its stored quantity is no longer the one read
    };
    int id = 0;
    int lp = 0; // as the working copy shows it; for a row removed there, as read
    QString code;
    Change change = Change::Deleted;
    bool removedHere = false; // the user removed the row from the working copy
    int readQuantity = 0;
    int storedQuantity = 0; // QuantityChanged: the quantity stored now
};

// What a save found: Ok when everything was written; otherwise nothing was, and with RowsChanged
// the rows concerned, in Lp order.
struct CountSheetSaveResult
{
    CountSheetCheck check = CountSheetCheck::Ok;
    std::vector<CountRowConflict> conflicts;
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
    // quantities), and moves the higher numbers of its sheet down by one; only while the
    // inventory sheet is still in the buffer.
    static CountSheetCheck remove(Tdm &data, int countSheetId);
    // Deletes a new count sheet whose editor closed without a save, with the same renumbering, but
    // only while it is still empty (no row stored, whoever wrote it) and its inventory sheet still
    // in the buffer: otherwise another user has counted on it meanwhile and everything stays.
    // Ok when deleted, CountSheetGone when it no longer exists, NotEmpty or SheetNotInBuffer when
    // it was kept.
    static CountSheetCheck abandon(Tdm &data, int countSheetId);

    // The stored rows of a count sheet joined with the register of the kind, ordered by Lp.
    static std::vector<CountRow> loadRows(Tdm &data, const QString &kind, int sheetId, int countSheetId);
    // Writes the header and the rows in one transaction. Every row it updates or deletes must
    // still be as the editor read it (a row to update still stored, with the quantity read, when
    // the quantity changes; a row to delete, when still stored, with the quantity read): otherwise
    // nothing is written and the result lists the rows (RowsChanged). Only what changed is
    // written, so that an Lp moved here keeps a quantity another user stored. The rows end
    // numbered 1..n in the order of their Lp (stored rows first among equal Lp), whatever other
    // users added or deleted meanwhile.
    static CountSheetSaveResult save(Tdm &data, const CountSheetSave &save);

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
    // What the user is told when a save found rows changed by another user: every row with its
    // Lp, inventory number and what happened to it.
    static QString conflictMessage(const std::vector<CountRowConflict> &conflicts);
    // Why a new count sheet closed without a save was kept (abandon() other than Ok or
    // CountSheetGone).
    static QString keptMessage(CountSheetCheck check);

    static constexpr int DescriptionLength = 1000;
    // Rows per multi-row statement: four bound values each stay under SQL Server's 2,100.
    static constexpr int RowsPerStatement = 250;
};

} // namespace Spisarka
