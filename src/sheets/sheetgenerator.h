#pragma once
#include "generationrequest.h"
#include "sheetoverlap.h"

#include <QStringList>
#include <optional>

namespace Spisarka {

class SqlQuery;
class Tdm;

// The filter lists of the generation dialog for one kind and state of its boxes.
struct GenerationLists
{
    QStringList groups, places, persons;
};

// The sheet stored by a generation; id 0 when nothing was stored because its assets stand on
// other open sheets beyond what the caller accepted (overlap says which).
struct GeneratedSheet
{
    int id = 0;     // ian_ianId
    int number = 0; // ian_numerNr
    int year = 0;   // ian_Rok
    SheetOverlap overlap;
};

// Generates a new inventory sheet from the ERP asset register: the lists the generation dialog
// offers as filters, and the numbering and storing of the header with one element per asset.
// Every statement goes through the data module's scratch queries; failures throw DbError.
class SheetGenerator
{
public:
    // The ERP code of an asset kind used for srt_Typ and gru_Typ: 11 for 1, 12 for 3 (0 for 2).
    static int erpCode(int kind);
    // "AI/" + number + "/" + year.
    static QString fullNumber(int number, int year);

    // Filter lists for the kind and card-state boxes of `filters` (group, place and person of the
    // request are not used). Values as the register holds them, NULL read as an empty text.
    static QStringList groups(Tdm &data, const GenerationRequest &filters);
    static QStringList places(Tdm &data, const GenerationRequest &filters);
    static QStringList persons(Tdm &data, const GenerationRequest &filters);
    // All three (groups only for fixed assets and intangibles) through one query object.
    static GenerationLists lists(SqlQuery &query, const GenerationRequest &filters);
    // The same on a connection of its own, opened from the parameters of the program's
    // connection and closed again: for reading beside the window, on a worker thread.
    static GenerationLists listsOnOwnConnection(const QStringList &connectionParams, const GenerationRequest &filters);
    // Texts already used on sheets, for the editable combo boxes.
    static QStringList usedKindsOfInventory(Tdm &data);
    static QStringList usedWaysOfConducting(Tdm &data);

    // Numbers the sheet within the year of request.today (over all kinds), stores its header in
    // the buffer and one element per selected asset, all in one transaction that holds the write
    // lock from the start. On failure nothing is stored and DbError says so. With `accepted`, the
    // assets already on other open sheets of the kind are counted first under that lock; when
    // they are not covered by what was accepted, nothing is stored and the result has id 0 and
    // the overlap found (an empty accepted overlap: ask whenever there is one).
    static GeneratedSheet generate(Tdm &data, const GenerationRequest &request,
                                   const std::optional<SheetOverlap> &accepted = std::nullopt);

    // The assets the request selects that stand on sheets of its kind still in the buffer.
    static SheetOverlap overlap(SqlQuery &query, const GenerationRequest &request);

    // The FROM and WHERE (with bound values) of the assets a request selects, added to the
    // query's lines; the selected card's key column is assetKey(kind).
    static void addAssetSelection(SqlQuery &query, const GenerationRequest &request);
    static QString assetKey(int kind);

private:
    static void prepareElements(SqlQuery &query, const GenerationRequest &request, int sheetId);
};

} // namespace Spisarka
