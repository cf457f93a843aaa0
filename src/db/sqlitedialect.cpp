#include "sqlitedialect.h"

#include <QSqlQuery>

namespace Spisarka {

QString SqliteDialect::tableExistsSql(const QString &table) const
{
    return QStringLiteral("select name from cdn.sqlite_master where type = 'table' and name = '%1' collate nocase")
        .arg(table);
}

QString SqliteDialect::columnExistsSql(const QString &table, const QString &column) const
{
    return QStringLiteral("select name from pragma_table_info('%1', 'cdn') where name = '%2' collate nocase")
        .arg(table, column);
}

QString SqliteDialect::insertReturningId(const QString &insertSql, const QString &idColumn) const
{
    return insertSql + QStringLiteral(" RETURNING ") + idColumn + QStringLiteral(" AS ID");
}

void SqliteDialect::beginWriteTransaction(QSqlDatabase &db) const
{
    // QSqlDatabase::transaction() issues a deferred BEGIN; IMMEDIATE takes the write lock now.
    QSqlQuery q(db);
    q.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

QString SqliteDialect::lockingReadHint() const { return QString(); }

// Schema statements: filled in by the schema installation.
QStringList SqliteDialect::createSheetTablesBatch() const { return {}; }
QStringList SqliteDialect::createTriggerBatch() const { return {}; }
QString SqliteDialect::createUsersTable() const { return {}; }
QString SqliteDialect::addRightColumn(const QString &) const { return {}; }
QString SqliteDialect::addTextColumn(const QString &, const QString &, int) const { return {}; }

} // namespace Spisarka
