#include "mssqldialect.h"

#include <QSqlQuery>

namespace Spisarka {

QString MssqlDialect::tableExistsSql(const QString &table) const
{
    return QStringLiteral("select * from information_schema.tables  where table_name = '%1'  and table_schema='cdn'")
        .arg(table);
}

QString MssqlDialect::columnExistsSql(const QString &table, const QString &column) const
{
    return QStringLiteral("select * from information_schema.columns where table_name='%1' and column_name = '%2'")
        .arg(table, column);
}

QString MssqlDialect::insertReturningId(const QString &insertSql, const QString &idColumn) const
{
    Q_UNUSED(idColumn)
    return QStringLiteral("SET NOCOUNT ON; ") + insertSql
        + QStringLiteral("; SELECT CAST(SCOPE_IDENTITY() AS int) AS ID");
}

void MssqlDialect::beginWriteTransaction(QSqlDatabase &db) const
{
    db.transaction();
}

QString MssqlDialect::lockingReadHint() const
{
    return QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)");
}

// Schema statements: filled in by the schema installation.
QStringList MssqlDialect::createSheetTablesBatch() const { return {}; }
QStringList MssqlDialect::createTriggerBatch() const { return {}; }
QString MssqlDialect::createUsersTable() const { return {}; }
QString MssqlDialect::addRightColumn(const QString &) const { return {}; }
QString MssqlDialect::addTextColumn(const QString &, const QString &, int) const { return {}; }

} // namespace Spisarka
