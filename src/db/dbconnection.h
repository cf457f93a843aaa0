#pragma once
#include "sqldialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <functional>
#include <memory>

class QSqlQuery;

namespace Spisarka {

class DbError;

// The program's one database connection (the data module's ADConnection1). Filled from
// name=value parameters: Database, User_Name, Password, Server, OSAuthent, DriverID
// ("MSSQL" or "SQLite"), optionally ODBCDriver (ODBC driver name) and ConnectionString (a complete
// ODBC connection string that replaces the others for SQL Server).
class DbConnection
{
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    QStringList &params() { return mParams; }
    const QStringList &params() const { return mParams; }
    QString param(const QString &name) const;

    // Throws DbError with the driver's text when the connection cannot be opened.
    void connect();
    void disconnect();
    bool isConnected() const;
    // Before every statement: connects when down (opening a query while the connection is down
    // connects it). A connection found broken is opened again, except inside a transaction: the
    // server has ended that one, so the statement fails with the Polish message of a lost
    // transaction (the connection is opened again first). Never silently mid-way.
    void ensureConnected();
    // The error to throw for a failed statement, after doing what its failure needs: a lost
    // connection is closed (the next statement connects again), and inside a transaction opened
    // again at once with the message that nothing was saved; a lock wait that ran out rolls back
    // the open transaction, which SQL Server would otherwise keep holding its locks.
    DbError statementFailure(const QSqlError &error, const QString &fallback);
    // The same for a statement prepared and run directly on a connection's QSqlDatabase (writes
    // that bind row by row): the failure handling of the program's connection it ran on.
    static DbError statementFailure(const QSqlQuery &query, const QString &fallback);

    // The transaction of one user action, begun with the engine's write lock (the dialect's). A
    // connection found broken at the begin is opened again and the begin repeated once: nothing
    // of the action has reached the server yet. Throws DbError when it cannot begin.
    void beginTransaction();
    // Throws DbError (the transaction rolled back) when the commit fails.
    void commit();
    // Rolls back the open transaction. When that fails (the server may have ended the transaction
    // itself, as some errors do) and the connection is still out of automatic commit, it is closed:
    // the next statement connects again instead of running in a transaction nobody ends.
    void rollback();
    // The link to the server broke, or the connection was closed behind the program's back (as
    // far as is known without asking the server).
    bool isBroken() const;
    // Whether a transaction is open on the connection: one begun here, or (ODBC) automatic commit
    // switched off by anybody.
    bool inTransaction() const;

    // How long a statement waits for a lock held by another connection before it fails with the
    // Polish busy message, on both engines. Tests shorten it; it applies from the next connect().
    static int lockTimeoutMs();
    static void setLockTimeoutMs(int ms);

    QSqlDatabase database() const;
    const SqlDialect &dialect() const;
    SqlDialect::Engine engine() const;
    QString connectionName() const { return mName; }

    // Statements sent through the data module's queries since the connection object was made
    // (tests and benchmarks check how many statements an operation costs).
    quint64 statementCount() const { return mStatements; }
    void countStatement() { ++mStatements; }

    // The ODBC connection string built from the parameters (exposed for tests and the dialog).
    static QString odbcConnectionString(const QStringList &params);
    static QString defaultOdbcDriver();
    // Opens a throw-away connection with the given ODBC string (login timeout applied) and runs
    // fn on it; returns the driver's error text, empty on success.
    static QString withTemporaryOdbc(const QString &connectionString,
                                     const std::function<void(QSqlDatabase &)> &fn = {});
    static int loginTimeoutSeconds() { return 5; }

private:
    // A lost transaction: the connection is opened again when the server answers, and the error
    // says that nothing of the operation was saved. systemText: the driver's text, if any.
    DbError transactionLost(const QString &systemText);

    QString mName;
    QStringList mParams;
    std::unique_ptr<SqlDialect> mDialect;
    quint64 mStatements = 0;
    bool mOpened = false;      // connect() succeeded and disconnect() has not been called since
    bool mTransaction = false; // beginTransaction() and no commit or rollback since
};

} // namespace Spisarka
