/*
 * Binds a connection's transaction to a scope: begun on construction, ended once by commit or
 * rollback, rolled back by the destructor while still open.
 */
#include "writetransaction.h"

#include "dbconnection.h"

namespace Spisarka {

WriteTransaction::WriteTransaction(DbConnection &connection) : mConnection(connection)
{
    mConnection.beginTransaction();
    // Taken after the begin, which may have replaced the link.
    mDb = mConnection.database();
    mOpen = true;
}

WriteTransaction::~WriteTransaction()
{
    if (mOpen)
        mConnection.rollback();
}

void WriteTransaction::commit()
{
    // Cleared first, so a commit that throws is not rolled back again by the destructor.
    mOpen = false;
    mConnection.commit();
}

void WriteTransaction::rollback()
{
    if (!mOpen)
        return;
    mOpen = false;
    mConnection.rollback();
}

} // namespace Spisarka
