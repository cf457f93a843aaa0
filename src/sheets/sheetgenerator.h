#pragma once
#include "generationrequest.h"

#include <QStringList>

namespace Spisarka {

class SqlQuery;
class Tdm;

// The filter lists of the generation dialog for one kind and state of its boxes.
struct GenerationLists
{
    QStringList groups, places, persons;
};

// The sheet stored by a generation.
struct GeneratedSheet
{
    int id = 0;     // ian_ianId
    int number = 0; // ian_numerNr
    int year = 0;   // ian_Rok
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
    // lock from the start. On failure nothing is stored and DbError says so.
    static GeneratedSheet generate(Tdm &data, const GenerationRequest &request);

private:
    static void prepareElements(SqlQuery &query, const GenerationRequest &request, int sheetId);
};

} // namespace Spisarka
