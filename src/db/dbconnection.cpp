/*
 * Opens and keeps one named QSqlDatabase for each DbConnection, and picks the matching SQL
 * dialect. The session is either an in-memory SQLite database with the database file attached as
 * cdn, or an ODBC session built from key=value parameters. Statement failures become DbError
 * values classified by FailureText: a lost connection disconnects, a loss inside a transaction
 * reconnects at once and reports the transaction as lost, and a busy failure rolls back.
 * Transaction state comes from mTransaction and also from the ODBC layer through OdbcApi. A
 * mutex-guarded registry lets statementFailure find the connection that owns a bare QSqlQuery's
 * driver.
 */
#include "dbconnection.h"

#include "common/dberror.h"
#include "common/failuretext.h"
#include "mssqldialect.h"
#include "odbcapi.h"
#include "sqlitedialect.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace Spisarka {

namespace {
// Shared by every name prefix, so each uniqueName call gets a different suffix, even across
// threads.
QAtomicInt connectionCounter;
// About as long as a user waits before thinking the program hangs.
QAtomicInt lockTimeout = 15000;

QString uniqueName(const char *prefix)
{
    return QString::fromLatin1(prefix) + QString::number(connectionCounter.fetchAndAddRelaxed(1));
}

// ODBC attribute values with ; { } or blanks must be braced, with } doubled.
QString odbcValue(const QString &value)
{
    // Example: a;b becomes {a;b}, x}y becomes {x}}y}, and a value with leading or trailing blanks
    // is braced as well.
    if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) || value.contains(QLatin1Char('}'))
        || value != value.trimmed()) {
        QString v = value;
        v.replace(QLatin1String("}"), QLatin1String("}}"));
        return QLatin1Char('{') + v + QLatin1Char('}');
    }
    return value;
}

QString paramOf(const QStringList &params, const QString &name)
{
    // Matches the name followed by '=', ignoring case, so User_Name=x and user_name=x both match.
    // The first match wins, and a missing name gives an empty string.
    const QString prefix = name + QLatin1Char('=');
    for (const QString &p : params)
        if (p.startsWith(prefix, Qt::CaseInsensitive))
            return p.mid(prefix.size());
    return QString();
}

// The named connection with the given Qt driver; a connection left with the other engine's driver
// (the user switched engines) is replaced.
QSqlDatabase databaseWithDriver(const QString &name, const QString &driver)
{
    if (QSqlDatabase::contains(name)) {
        if (QSqlDatabase::database(name, false).driverName() == driver)
            return QSqlDatabase::database(name, false);
        QSqlDatabase::removeDatabase(name);
    }
    return QSqlDatabase::addDatabase(driver, name);
}

QString connectionError(const QSqlError &e)
{
    return DbError::textOf(e, QStringLiteral("Nie można połączyć się z bazą danych."));
}

// Every connection object alive, so that a statement run directly on a QSqlDatabase finds the
// one whose failure handling it needs.
QMutex registryMutex;
QList<DbConnection *> &registry()
{
    // A function-local static, so the list exists before any connection registers, whatever the
    // order of static construction.
    static QList<DbConnection *> connections;
    return connections;
}
} // namespace

DbConnection::DbConnection()
    : mName(uniqueName("spisarka_"))
{
    const QMutexLocker lock(&registryMutex);
    registry().append(this);
}

DbConnection::~DbConnection()
{
    {
        const QMutexLocker lock(&registryMutex);
        // Leaves the registry under the lock before closing, so later lookups no longer find this
        // object.
        registry().removeOne(this);
    }
    disconnect();
    if (QSqlDatabase::contains(mName))
        QSqlDatabase::removeDatabase(mName);
}

QString DbConnection::param(const QString &name) const { return paramOf(mParams, name); }

QString DbConnection::defaultOdbcDriver()
{
#ifdef Q_OS_WIN
    return QStringLiteral("ODBC Driver 17 for SQL Server");
#else
    return QStringLiteral("FreeTDS");
#endif
}

QString DbConnection::odbcConnectionString(const QStringList &params)
{
    // A full ConnectionString parameter is used exactly as given, and every other key is then
    // ignored.
    const QString raw = paramOf(params, QStringLiteral("ConnectionString"));
    if (!raw.isEmpty())
        return raw;
    QString driver = paramOf(params, QStringLiteral("ODBCDriver"));
    if (driver.isEmpty())
        driver = defaultOdbcDriver();
    QString server = paramOf(params, QStringLiteral("Server"));
    QString port;
#ifndef Q_OS_WIN
    // FreeTDS takes the port as its own key; "host,port" and "host:port" are both accepted here.
    const int sep = server.lastIndexOf(QRegularExpression(QStringLiteral("[,:]")));
    if (sep > 0) {
        port = server.mid(sep + 1).trimmed();
        server = server.left(sep).trimmed();
    }
#endif
    // The driver name goes in braces as it is; every other value passes through odbcValue.
    QString s = QStringLiteral("DRIVER={%1};SERVER=%2;").arg(driver, odbcValue(server));
    if (!port.isEmpty())
        s += QStringLiteral("PORT=%1;").arg(odbcValue(port));
    const QString database = paramOf(params, QStringLiteral("Database"));
    if (!database.isEmpty())
        s += QStringLiteral("DATABASE=%1;").arg(odbcValue(database));
    // With OSAuthent=Yes the operating-system account is used and no user name or password is
    // sent.
    if (paramOf(params, QStringLiteral("OSAuthent")).compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0) {
        s += QStringLiteral("Trusted_Connection=Yes;");
    } else {
        s += QStringLiteral("UID=%1;PWD=%2;")
                 .arg(odbcValue(paramOf(params, QStringLiteral("User_Name"))),
                      odbcValue(paramOf(params, QStringLiteral("Password"))));
    }
#ifndef Q_OS_WIN
    // Outside Windows, and only for a FreeTDS driver, the protocol version and a UTF-8 client
    // charset are added.
    if (driver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive) || driver.contains(QLatin1String("tdsodbc")))
        s += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
#endif
    return s;
}

void DbConnection::connect()
{
    // Closes any earlier session first, so a reconnect starts from a closed handle with both flags
    // cleared.
    disconnect();
    const QString driverId = param(QStringLiteral("DriverID"));
    if (driverId.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
        mDialect = std::make_unique<SqliteDialect>();
        QSqlDatabase db = databaseWithDriver(mName, QStringLiteral("QSQLITE"));
        // The main SQLite database lives in memory; the file is reached through the cdn schema
        // attached below.
        db.setDatabaseName(QStringLiteral(":memory:"));
        // SQLite waits up to the lock timeout for a busy file before the statement fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockTimeoutMs()));
        if (!db.open())
            throw DbError(connectionError(db.lastError()));
        const QString file = param(QStringLiteral("Database"));
        QFileInfo info(file);
        // Attaching would create a missing file, and an empty one would be given the program's
        // tables without the ERP's: the database must be there already.
        if (file.isEmpty() || !info.isFile() || info.size() == 0) {
            db.close();
            throw DbError(QStringLiteral("Nie znaleziono pliku bazy danych: ") + file);
        }
        QSqlQuery q(db);
        q.prepare(QStringLiteral("ATTACH DATABASE ? AS cdn"));
        q.addBindValue(info.absoluteFilePath());
        // SQLite enables foreign keys per connection, so they are turned on at each open.
        if (!q.exec() || !q.exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
            const QString text = connectionError(q.lastError());
            db.close();
            throw DbError(text);
        }
        // mOpened records that a session was set up, which lets isBroken tell a dropped session
        // from one never opened.
        mOpened = true;
        return;
    }
    mDialect = std::make_unique<MssqlDialect>();
    QSqlDatabase db = databaseWithDriver(mName, QStringLiteral("QODBC"));
    db.setDatabaseName(odbcConnectionString(mParams));
    // Bounds how long open() waits for a server that does not answer.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginTimeoutSeconds()));
    if (!db.open())
        throw DbError(connectionError(db.lastError()));
    // Without a limit a statement waits for another user's lock as long as that user holds it.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // SET LOCK_TIMEOUT takes milliseconds, so the same value serves both engines.
    if (!q.exec(QStringLiteral("SET LOCK_TIMEOUT %1").arg(lockTimeoutMs()))) {
        const QString text = connectionError(q.lastError());
        q.finish();
        db.close();
        throw DbError(text);
    }
    mOpened = true;
}

void DbConnection::disconnect()
{
    // Clearing both flags first means a deliberate close is not counted as broken, and the
    // transaction is forgotten even when no database was ever added.
    mOpened = false;
    mTransaction = false;
    if (QSqlDatabase::contains(mName)) {
        QSqlDatabase db = QSqlDatabase::database(mName, false);
        if (db.isOpen())
            db.close();
    }
}

bool DbConnection::isConnected() const
{
    return QSqlDatabase::contains(mName) && QSqlDatabase::database(mName, false).isOpen();
}

void DbConnection::ensureConnected()
{
    // A dead session is reopened only outside a transaction. A new session would not carry the
    // statements already sent in the transaction, so that case throws the transaction-lost error
    // instead.
    if (isConnected() && !isBroken())
        return;
    if (inTransaction())
        throw transactionLost(QString());
    disconnect();
    connect();
}

bool DbConnection::isBroken() const
{
    // A closed connection counts as broken only if it was opened before.
    if (!isConnected())
        return mOpened;
    const OdbcApi *odbc = OdbcApi::instance();
    // Without an OdbcApi instance, an open connection is taken as alive.
    return odbc && odbc->connectionDead(OdbcApi::connectionHandle(database().driver()));
}

bool DbConnection::inTransaction() const
{
    // The flag set by beginTransaction is checked first; otherwise the driver is asked, which also
    // covers a transaction started by a statement sent directly.
    if (mTransaction)
        return true;
    if (!isConnected())
        return false;
    const OdbcApi *odbc = OdbcApi::instance();
    return odbc && odbc->inTransaction(OdbcApi::connectionHandle(database().driver()));
}

DbError DbConnection::transactionLost(const QString &systemText)
{
    // The transaction cannot go on over a new session, so the old one is closed. A failed
    // reconnect is swallowed here because the returned error already reports the loss.
    disconnect();
    // At once, so that the user's next try finds the connection ready; a server that is not back
    // yet is tried again by the next statement.
    try {
        connect();
    } catch (const DbError &) {
    }
    QString text = FailureText::lead(FailureText::Kind::TransactionLost);
    if (!systemText.isEmpty())
        text += QLatin1Char('\n') + systemText;
    return DbError(text, FailureText::Kind::TransactionLost);
}

DbError DbConnection::statementFailure(const QSqlError &error, const QString &fallback)
{
    QString text = DbError::textOf(error, fallback);
    FailureText::Kind kind = FailureText::classify(text);
    // Either the error text says the link is gone, or the driver reports the session dead.
    if (kind == FailureText::Kind::ConnectionLost || isBroken()) {
        const QString systemText = DbError::systemTextOf(error);
        if (inTransaction())
            return transactionLost(systemText);
        disconnect();
        kind = FailureText::Kind::ConnectionLost;
        // Example: a text without the connection-lost lead gets it prepended, followed by the
        // driver's own text, or the fallback when that is empty.
        if (!text.startsWith(FailureText::lead(kind)))
            text = FailureText::lead(kind) + QLatin1Char('\n') + (systemText.isEmpty() ? fallback : systemText);
        return DbError(text, kind);
    }
    // On SQLite a busy failure always rolls back; over ODBC it rolls back only when a transaction
    // is open.
    if (kind == FailureText::Kind::Busy && isConnected()) {
        if (engine() == SqlDialect::Engine::SQLite || inTransaction())
            rollback();
    }
    return DbError(text, kind);
}

DbError DbConnection::statementFailure(const QSqlQuery &query, const QString &fallback)
{
    DbConnection *owner = nullptr;
    {
        const QMutexLocker lock(&registryMutex);
        // Matched by driver pointer, since a QSqlQuery carries no connection name. When several
        // match, the last one found is used.
        for (DbConnection *c : std::as_const(registry()))
            if (query.driver() && c->database().driver() == query.driver())
                owner = c;
    }
    if (owner)
        return owner->statementFailure(query.lastError(), fallback);
    // A query that belongs to no registered connection gets its plain error text, with no failure
    // handling.
    return DbError(query.lastError(), fallback);
}

void DbConnection::beginTransaction()
{
    ensureConnected();
    QSqlDatabase db = database();
    try {
        dialect().beginWriteTransaction(db);
    } catch (const DbError &e) {
        // Only a lost connection or a dead session is retried; any other error is rethrown
        // unchanged.
        if (FailureText::classify(e.message()) != FailureText::Kind::ConnectionLost && !isBroken())
            throw;
        // Found broken before anything of the action was sent: the action goes over a new one.
        disconnect();
        // The single retry runs over a fresh session, because nothing of the action has been sent
        // yet.
        connect();
        db = database();
        try {
            dialect().beginWriteTransaction(db);
        } catch (const DbError &again) {
            if (FailureText::classify(again.message()) != FailureText::Kind::ConnectionLost && !isBroken())
                throw;
            disconnect();
            // A second failure leaves the connection closed and throws a connection-lost error
            // that holds the driver's text.
            throw DbError(FailureText::lead(FailureText::Kind::ConnectionLost) + QLatin1Char('\n') + again.message(),
                          FailureText::Kind::ConnectionLost);
        }
    }
    mTransaction = true;
}

void DbConnection::commit()
{
    QSqlDatabase db = database();
    if (!isConnected() || !db.commit()) {
        // With the connection gone there is no lastError, so an empty QSqlError goes to
        // statementFailure.
        const QSqlError error = isConnected() ? db.lastError() : QSqlError();
        const DbError failure = statementFailure(error, QStringLiteral("Nie można zatwierdzić transakcji"));
        // The failure is built before the rollback, so its classification still sees mTransaction
        // set.
        rollback();
        throw failure;
    }
    mTransaction = false;
}

void DbConnection::rollback()
{
    mTransaction = false;
    if (!isConnected())
        return;
    QSqlDatabase db = database();
    // A failed rollback that leaves the server still in a transaction closes the session rather
    // than keep it with that transaction open.
    if (!db.rollback() && inTransaction())
        disconnect();
}

int DbConnection::lockTimeoutMs() { return lockTimeout.loadRelaxed(); }

void DbConnection::setLockTimeoutMs(int ms) { lockTimeout.storeRelaxed(ms); }

QSqlDatabase DbConnection::database() const { return QSqlDatabase::database(mName, false); }

const SqlDialect &DbConnection::dialect() const
{
    // Before the first connect mDialect is null, and this MssqlDialect is returned instead.
    static const MssqlDialect fallback;
    if (mDialect)
        return *mDialect;
    return fallback;
}

SqlDialect::Engine DbConnection::engine() const { return dialect().engine(); }

QString DbConnection::withTemporaryOdbc(const QString &connectionString, const std::function<void(QSqlDatabase &)> &fn)
{
    // Opens a throwaway ODBC connection under its own name. The callback runs only if the open
    // succeeded, and the result is the connection error text, empty on success.
    const QString name = uniqueName("spisarka_tmp_");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(connectionString);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginTimeoutSeconds()));
        if (!db.open()) {
            error = connectionError(db.lastError());
        } else {
            if (fn)
                fn(db);
            db.close();
        }
    }
    // The QSqlDatabase handle has left its scope by now, so no handle to the connection is alive
    // when its name is removed.
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace Spisarka
