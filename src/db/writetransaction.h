#pragma once
#include <QSqlDatabase>

namespace Spisarka {

class DbConnection;

// The write transaction of one user action on the program's connection: begun with the engine's
// write lock (the dialect's), rolled back unless committed. Begin, commit and rollback go through
// the connection, which begins again over a new link when it finds the old one broken before
// anything was sent, and closes itself when the server has already ended the transaction, so that
// no later statement runs inside a transaction nobody ends.
class WriteTransaction
{
public:
    // Connects when the connection is down or broken; throws DbError when the transaction cannot
    // begin.
    explicit WriteTransaction(DbConnection &connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    const QSqlDatabase &db() const { return mDb; }
    // Throws DbError with the server's text (after rolling back) when the commit fails.
    void commit();
    void rollback();

private:
    DbConnection &mConnection;
    QSqlDatabase mDb;
    bool mOpen = false;
};

} // namespace Spisarka
