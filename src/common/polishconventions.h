#pragma once
#include <QCollator>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace Spisarka {

// How the program writes dates and orders texts for its Polish users, in one place: every grid,
// date box, export and list filled from the database goes by these, whatever the system's
// language is and whichever engine (with whatever collation) delivered the rows.
class PolishConventions
{
public:
    // What a user reads and types: 12.12.2026. Storage and SQL keep ISO dates.
    static QString dateFormat() { return QStringLiteral("dd.MM.yyyy"); }
    static QString dateTimeFormat() { return QStringLiteral("dd.MM.yyyy hh:mm:ss"); }
    // The same two in a spreadsheet's number-format codes.
    static QString spreadsheetDateFormat() { return QStringLiteral("dd.mm.yyyy"); }
    static QString spreadsheetDateTimeFormat() { return QStringLiteral("dd.mm.yyyy hh:mm"); }

    static QString dateText(const QDate &date) { return date.toString(dateFormat()); }

    static QLocale locale() { return QLocale(QLocale::Polish, QLocale::Poland); }
    // Polish alphabetical order ("Ś" after "S" and before "T"), letter case ignored, digits
    // compared as numbers ("Pokój 2" before "Pokój 10").
    static QCollator collator();
    // Sorts texts read from the database into Polish order; the order of equal texts is kept.
    static void sort(QStringList &texts);
};

} // namespace Spisarka
