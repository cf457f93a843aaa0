#pragma once
#include <QString>

namespace Spisarka {

// The five document templates shipped with the program, in the folder "wydruki" beside the
// executable. A template setting missing from settings.ini starts with these paths.
class ShippedTemplates
{
public:
    static QString folder();                 // <executable's folder>/wydruki
    static QString underlay();               // podkladka.rpt
    static QString underlayLayout2();        // podkladka_wzor2.rpt
    static QString differences();            // arkusz_roznic.rpt
    static QString differencesLayout2();     // arkusz_roznic_wzor2.rpt
    static QString countSheet();             // arkusz_pomocniczy.rpt
};

} // namespace Spisarka
