#include "otheruser.h"

#include "common/dberror.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Spisarka::Test {

OtherUser::OtherUser(const QStringList &params)
{
    mConnection.params() = params;
    mConnection.connect();
}

void OtherUser::exec(const QString &sql)
{
    QSqlQuery q(mConnection.database());
    // Another cursor type makes the ODBC drivers open a server cursor for the statement.
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError(q.lastError(), sql);
    while (q.nextResult()) {
    }
}

QVariant OtherUser::scalar(const QString &sql)
{
    QSqlQuery q(mConnection.database());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError(q.lastError(), sql);
    return q.next() ? q.value(0) : QVariant();
}

} // namespace Spisarka::Test
