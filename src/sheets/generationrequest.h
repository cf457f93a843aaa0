#pragma once
#include <QDate>
#include <QString>

namespace Spisarka {

// What the generation dialog chose: the asset kind and the filters of a new inventory sheet.
struct GenerationRequest
{
    int kind = 0;                 // 1 fixed assets, 2 equipment, 3 intangible assets
    QString group;                // empty: all groups (kinds 1 and 3 only)
    QString place;                // empty: all places (assignment in force today)
    QString person;               // empty: all persons (assignment in force today)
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
