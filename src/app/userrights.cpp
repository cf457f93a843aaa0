/*
 * Reads one user's rights from the current query row. Each permission flag is set only when its
 * column equals 1, while the access level and the id are copied as plain integers.
 * mayAdministerUsers grants administration when either the id is the main administrator's or the
 * level is the administrator level.
 */
#include "userrights.h"

#include "db/sqlquery.h"
#include "users/userstore.h"

namespace Spisarka {

UserRights UserRights::fromRow(const SqlQuery &q)
{
    // Any value other than 1, such as 2 or -1, gives false.
    auto flag = [&q](const char *column) { return q.asInteger(QString::fromLatin1(column)) == 1; };
    UserRights r;
    r.user_dostep = q.asInteger(QStringLiteral("user_dostep"));
    r.user_id = q.asInteger(QStringLiteral("user_id"));
    r.user_AIPodglad = flag("user_AIPodglad");
    r.user_AIDodawanie = flag("user_AIDodawanie");
    r.user_AIEdycja = flag("user_AIEdycja");
    r.user_AIUsuwanie = flag("user_AIUsuwanie");
    r.user_APPodglad = flag("user_APPodglad");
    r.user_APDodawanie = flag("user_APDodawanie");
    r.user_APEdycja = flag("user_APEdycja");
    r.user_APUsuwanie = flag("user_APUsuwanie");
    r.user_kolektor = flag("user_kolektor");
    return r;
}

bool UserRights::mayAdministerUsers() const
{
    return user_id == UserStore::MainAdministratorId || user_dostep == UserStore::AdministratorLevel;
}

} // namespace Spisarka
