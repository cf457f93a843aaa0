#pragma once
#include "sqldialect.h"

#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <memory>

namespace Spisarka {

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
    // Connects when down (opening a query while the connection is down connects it).
    void ensureConnected();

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
    QString mName;
    QStringList mParams;
    std::unique_ptr<SqlDialect> mDialect;
    quint64 mStatements = 0;
};

} // namespace Spisarka
