#pragma once

namespace Spisarka {

class SqlQuery;

// The logged-in user's rights, named after the columns of cdn.KEVInwUsers they are loaded from.
// A flag is true exactly when its column holds 1.
struct UserRights
{
    bool user_AIPodglad = false;
    bool user_AIDodawanie = false;
    bool user_AIEdycja = false;
    bool user_AIUsuwanie = false;
    bool user_APPodglad = false;
    bool user_APDodawanie = false;
    bool user_APEdycja = false;
    bool user_APUsuwanie = false;
    bool user_kolektor = false;
    int user_dostep = 0;
    int user_id = 0;

    // User administration is open to the main administrator (user_id 1) and to users whose
    // access level is "Administrator" only.
    bool mayAdministerUsers() const;

    // Loads the rights from the current row of a query over cdn.KEVInwUsers.
    static UserRights fromRow(const SqlQuery &query);
};

} // namespace Spisarka
