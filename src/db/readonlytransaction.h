#pragma once
#include <QSqlDatabase>

namespace Spisarka {

class DbConnection;

// The statements a report runs to read its data, on the program's connection: whatever they did
// is undone when the span ends, and SQLite refuses every write meanwhile. A transaction the
// connection already had open (none is open while the program waits for the user, but a caller
// inside one may read through here) is kept with its own changes: the span is then a savepoint
// of it.
class ReadOnlyTransaction
{
public:
    // Connects when the connection is down; throws DbError when the span cannot begin.
    explicit ReadOnlyTransaction(DbConnection &connection);
    // Ends the span quietly when end() was not called.
    ~ReadOnlyTransaction();
    ReadOnlyTransaction(const ReadOnlyTransaction &) = delete;
    ReadOnlyTransaction &operator=(const ReadOnlyTransaction &) = delete;

    // Undoes the span. When that fails and no transaction of the caller's is open, the connection
    // is closed (the next statement connects again), so that nothing read-only or half-undone is
    // left behind; then throws DbError.
    void end();

private:
    bool finish();

    DbConnection &mConnection;
    QSqlDatabase mDb;
    bool mNested = false;
    bool mOpen = false;
};

} // namespace Spisarka
