#include "writetransaction.h"

#include "common/dberror.h"
#include "dbconnection.h"

#include <QSqlError>

namespace Spisarka {

WriteTransaction::WriteTransaction(DbConnection &connection) : mConnection(connection)
{
    mConnection.ensureConnected();
    mDb = mConnection.database();
    mConnection.dialect().beginWriteTransaction(mDb);
    mOpen = true;
}

WriteTransaction::~WriteTransaction()
{
    if (mOpen)
        mConnection.rollback();
}

void WriteTransaction::commit()
{
    mOpen = false;
    if (!mDb.commit()) {
        const QSqlError error = mDb.lastError();
        mConnection.rollback();
        throw DbError(error, QString());
    }
}

void WriteTransaction::rollback()
{
    if (!mOpen)
        return;
    mOpen = false;
    mConnection.rollback();
}

} // namespace Spisarka
