#pragma once
#include "db/dbconnection.h"

#include <QStringList>
#include <QVariant>

namespace Spisarka::Test {

// A second user of the same database: a connection of its own beside the data module's, as
// another workstation has. Opened with the parameters of a fixture (SQLite file or SQL Server).
class OtherUser
{
public:
    // Throws DbError when the connection cannot be opened.
    explicit OtherUser(const QStringList &params);

    // Runs one statement, committed at once. Throws DbError with the engine's text.
    void exec(const QString &sql);
    QVariant scalar(const QString &sql);

private:
    DbConnection mConnection;
};

} // namespace Spisarka::Test
