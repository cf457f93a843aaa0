/*
 * Loads the ODBC driver manager once and resolves three of its functions. It also pulls raw
 * handles out of Qt's ODBC driver, so that the connection's dead and autocommit attributes can be
 * read locally.
 */
#include "odbcapi.h"

#include <QLibrary>
#include <QMetaObject>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

namespace Spisarka {

namespace {

constexpr qint32 AttrAutocommit = 102;
constexpr qint32 AttrConnectionDead = 1209;

void *pointerIn(const QVariant &handle)
{
    // Only a variant whose stored type is pointer-sized is read as a handle; anything else gives
    // null.
    if (!handle.isValid() || handle.metaType().sizeOf() != int(sizeof(void *)))
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

} // namespace

const OdbcApi *OdbcApi::instance()
{
    static const OdbcApi api = [] {
        OdbcApi a;
#ifdef Q_OS_WIN
        QLibrary lib(QStringLiteral("odbc32"));
#else
        QLibrary lib(QStringLiteral("odbc"), 2);
#endif
        if (lib.load()) {
            a.getData = reinterpret_cast<GetData>(lib.resolve("SQLGetData"));
            a.getDiagRec = reinterpret_cast<GetDiagRecW>(lib.resolve("SQLGetDiagRecW"));
            a.getConnectAttr = reinterpret_cast<GetConnectAttr>(lib.resolve("SQLGetConnectAttr"));
        }
        return a;
    }();
    // Only SQLGetData decides availability. The other two pointers may still be null, which is why
    // the attribute queries check getConnectAttr themselves.
    return api.getData ? &api : nullptr;
}

bool OdbcApi::isOdbcDriver(const QSqlDriver *driver)
{
    // Matched by class name, so no type of the driver plugin is needed here.
    return driver && qstrcmp(driver->metaObject()->className(), "QODBCDriver") == 0;
}

void *OdbcApi::statementHandle(const QSqlQuery &query)
{
    return query.result() && isOdbcDriver(query.driver()) ? pointerIn(query.result()->handle()) : nullptr;
}

void *OdbcApi::connectionHandle(const QSqlDriver *driver)
{
    return isOdbcDriver(driver) && driver->isOpen() ? pointerIn(driver->handle()) : nullptr;
}

bool OdbcApi::connectionDead(void *dbc) const
{
    quint32 dead = 0;
    return dbc && getConnectAttr && succeeded(getConnectAttr(dbc, AttrConnectionDead, &dead, sizeof dead, nullptr))
        && dead != 0;
}

bool OdbcApi::inTransaction(void *dbc) const
{
    // Starts at 1 so that a failed call reports no open transaction.
    quint32 autocommit = 1;
    return dbc && getConnectAttr && succeeded(getConnectAttr(dbc, AttrAutocommit, &autocommit, sizeof autocommit, nullptr))
        && autocommit == 0;
}

} // namespace Spisarka
