/*
 * Wraps a report's reads in a span that the connection's dialect opens and closes, and closes it
 * exactly once: end() closes it and throws DbError on failure, while the destructor closes it
 * quietly when end() was never reached.
 */
#include "readonlytransaction.h"

#include "common/dberror.h"
#include "dbconnection.h"

namespace Spisarka {

ReadOnlyTransaction::ReadOnlyTransaction(DbConnection &connection)
    : mConnection(connection)
{
    mConnection.ensureConnected();
    mDb = mConnection.database();
    mNested = mConnection.inTransaction();
    mConnection.dialect().beginReadOnly(mDb, mNested);
    mOpen = true;
}

ReadOnlyTransaction::~ReadOnlyTransaction()
{
    if (mOpen)
        finish();
}

void ReadOnlyTransaction::end()
{
    if (!mOpen || finish())
        return;
    if (mNested)
        throw DbError(QStringLiteral("Nie można wycofać zapytań wydruku."));
    throw DbError(QStringLiteral("Nie można wycofać zapytań wydruku; połączenie z bazą danych zostało "
                                 "zamknięte i zostanie nawiązane ponownie przy następnej operacji."));
}

bool ReadOnlyTransaction::finish()
{
    // Cleared before the attempt, so after a failing end() has thrown, the destructor finds
    // nothing left to close.
    mOpen = false;
    if (!mConnection.isConnected())
        return true; // the server ended the transaction with the connection
    if (mConnection.dialect().endReadOnly(mDb, mNested))
        return true;
    if (!mNested)
        mConnection.disconnect();
    return false;
}

} // namespace Spisarka
