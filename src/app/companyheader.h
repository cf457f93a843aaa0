#pragma once
#include <QString>

namespace Spisarka {

class Tdm;

// The company texts the printouts put in their headers, read once at start from the ERP's
// parameter table cdn.Firma. Each field is named after the report parameter it feeds.
struct CompanyHeader
{
    QString CDNFirma4;    // company name (parameter 1156)
    QString CDNFirma5;    // second name line, usually the tax number (1157)
    QString CDNFMiasto2;  // postcode and town (1153, 1152)
    QString CDNFUlica2;   // street, house and flat number (1149, 1150, 1151)

    // Runs its statements on the scratch query ADQtmp; throws DbError when the table cannot be
    // read. A parameter missing from the table only leaves its part of the text out.
    static CompanyHeader LoadCompanyHeader(Tdm &dm);
};

} // namespace Spisarka
