#pragma once
#include <QtGlobal>

class QSqlDriver;
class QSqlQuery;

namespace Spisarka {

// The few ODBC calls the data layer makes itself, on the handles of Qt's ODBC driver: resolved
// from the driver manager that driver uses (already loaded with it), so no ODBC headers or import
// library are needed. Types and constants are those of the ODBC 3 API; SQLLEN is pointer-sized on
// every 64-bit driver manager and SQLWCHAR is UTF-16 on Windows and unixODBC.
struct OdbcApi
{
#ifdef Q_OS_WIN
#define SPISARKA_ODBC_CALL __stdcall
#else
#define SPISARKA_ODBC_CALL
#endif
    using GetData = short(SPISARKA_ODBC_CALL *)(void *stmt, unsigned short column, short cType, void *buffer,
                                                qintptr bufferBytes, qintptr *indicator);
    using GetDiagRecW = short(SPISARKA_ODBC_CALL *)(short handleType, void *handle, short record, char16_t *state,
                                                    qint32 *nativeError, char16_t *message, short messageChars,
                                                    short *textChars);
    using GetConnectAttr = short(SPISARKA_ODBC_CALL *)(void *dbc, qint32 attribute, void *value, qint32 bufferBytes,
                                                       qint32 *length);
#undef SPISARKA_ODBC_CALL

    static constexpr short Success = 0;
    static constexpr short SuccessWithInfo = 1;
    static constexpr short NoData = 100;
    static constexpr short HandleDbc = 2;
    static constexpr short HandleStmt = 3;
    static constexpr qintptr NullData = -1;
    static constexpr qintptr NoTotal = -4;

    GetData getData = nullptr;
    GetDiagRecW getDiagRec = nullptr;
    GetConnectAttr getConnectAttr = nullptr;

    // Null when the driver manager cannot be loaded.
    static const OdbcApi *instance();
    static bool succeeded(short r) { return r == Success || r == SuccessWithInfo; }

    // The statement handle of a query of Qt's ODBC driver, the connection handle of the driver;
    // null for other drivers.
    static void *statementHandle(const QSqlQuery &query);
    static void *connectionHandle(const QSqlDriver *driver);
    static bool isOdbcDriver(const QSqlDriver *driver);

    // What the driver knows locally of a connection, without asking the server.
    bool connectionDead(void *dbc) const;     // the link to the server broke
    bool inTransaction(void *dbc) const;      // automatic commit is off: a transaction is open
};

} // namespace Spisarka
