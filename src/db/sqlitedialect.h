/*
 * Declares the SQLite implementation of SqlDialect. It answers every engine-specific question of
 * the database layer with SQLite text or with statements run on the given connection. The class
 * declares no fields of its own, so one const instance can serve any connection.
 */
#pragma once
#include "sqldialect.h"

namespace Spisarka {

// SQLite: the database file attached under the schema name cdn.
class SqliteDialect : public SqlDialect
{
public:
    Engine engine() const override { return Engine::SQLite; }
    QString tableExistsSql(const QString &table) const override;
    QString columnExistsSql(const QString &table, const QString &column) const override;
    QString insertReturningId(const QString &insertSql, const QString &idColumn) const override;
    QString updateReturning(const QString &table, const QString &assignments, const QString &condition,
                            const QStringList &columns) const override;
    void beginWriteTransaction(QSqlDatabase &db) const override;
    // beginReadOnly must be paired with endReadOnly on the same connection. Between them SQLite
    // refuses writes, and endReadOnly discards whatever ran.
    void beginReadOnly(QSqlDatabase &db, bool nested) const override;
    bool endReadOnly(QSqlDatabase &db, bool nested) const override;
    QString lockingReadHint() const override;
    BoundSql textListTable(const QStringList &texts, const QString &alias) const override;
    QStringList createSheetTablesBatch() const override;
    QStringList createTriggerBatch() const override;
    QString createUsersTable(const QStringList &rightColumns) const override;
    QString addRightColumn(const QString &column) const override;
    QString addTextColumn(const QString &table, const QString &column, int length) const override;
    QString indexExistsSql(const QString &table, const QString &index, const QStringList &columns) const override;
    QString createIndex(const QString &table, const QString &index, const QString &columns) const override;
    QStringList createReadingsFilesTable() const override;
    QStringList createCountChangesTable() const override;
    QString passwordColumnTrimsSql() const override;
    QStringList keepPasswordBlanks() const override;
    QString exactTextEquals(const QString &column, const QString &placeholder) const override;
};

} // namespace Spisarka
