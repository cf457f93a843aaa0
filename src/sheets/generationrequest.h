#pragma once
#include <QDate>
#include <QString>
#include <optional>

namespace Spisarka {

// What the generation dialog chose: the asset kind and the filters of a new inventory sheet.
struct GenerationRequest
{
    int kind = 0;                 // 1 fixed assets, 2 equipment, 3 intangible assets
    // A filter is absent for "<wszystkie>". A chosen empty text is a filter too: it keeps the
    // cards whose value is empty or missing, as a NULL in the register is listed as "".
    std::optional<QString> group;  // kinds 1 and 3 only
    std::optional<QString> place;  // the assignment in force today
    std::optional<QString> person; // likewise
    QString placeText;            // stored in the header as it stands ("<wszystkie>" when none)
    QString personText;           // likewise
    QString rodzajInwentaryzacji; // kind of stocktaking
    QString sposobPrzeprowadzenia;// manner of conducting it
    bool bezStanowZerowych = true;     // equipment: skip cards with quantity 0 or below
    bool bezKartZbytych = true;        // skip sold cards
    bool bezKartZlikwidowanych = true; // skip liquidated cards
    QDate today = QDate::currentDate();
};

} // namespace Spisarka
