#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace Spisarka {

// What differs between the two engines. Everything else is written once in portable SQL.
// Statements returned here may be batches; SqlQuery::execBatch() runs them statement by
// statement on engines that need it.
class SqlDialect
{
public:
    enum class Engine { MSSQL, SQLite };
    virtual ~SqlDialect() = default;
    virtual Engine engine() const = 0;

    // Existence checks, through the engine's own catalog. `table` is a plain name (no schema);
    // bind nothing: the names are our own constants, never user input.
    virtual QString tableExistsSql(const QString &table) const = 0;
    virtual QString columnExistsSql(const QString &table, const QString &column) const = 0;

    // An INSERT with a column list and VALUES or SELECT (text without trailing ';') turned into one
    // statement that returns the new identity value as the column "ID" (open it, read "ID"). The
    // table must have no trigger: SQL Server returns the row through an OUTPUT clause.
    virtual QString insertReturningId(const QString &insertSql, const QString &idColumn) const = 0;
    // "update <table> set <assignments> where <condition>" that also returns the named columns of
    // every row it changed, as they are after the change (open it and read the rows). The table
    // must have no trigger (see above).
    virtual QString updateReturning(const QString &table, const QString &assignments, const QString &condition,
                                    const QStringList &columns) const = 0;

    // Starts a transaction that holds the write lock from its first statement, so that
    // "read max + insert" numbering cannot interleave with another connection. Throws DbError
    // when the transaction cannot be started (e.g. the database stays locked).
    virtual void beginWriteTransaction(QSqlDatabase &db) const = 0;
    // A span of statements that must leave the database as it was (a report's data sources): every
    // change made in it is undone by endReadOnly(). With `nested` (the connection is inside a
    // transaction of its own) the span is a savepoint of that transaction, which stays open and keeps
    // its own changes. Where the engine can, writes are refused outright meanwhile. begin throws
    // DbError when the span cannot be started; end returns false when the undoing failed.
    virtual void beginReadOnly(QSqlDatabase &db, bool nested) const = 0;
    virtual bool endReadOnly(QSqlDatabase &db, bool nested) const = 0;
    // Table hint placed after a table name in a SELECT that must lock what it read until commit.
    virtual QString lockingReadHint() const = 0;
    // A derived table `alias` with the columns n (the position in the list, from 0) and code over
    // a list of texts, to follow FROM or JOIN, with the values to bind for it: one statement
    // compares many texts with a table, by the database's own comparison.
    struct BoundSql {
        QString sql;
        QList<std::pair<QString, QVariant>> values; // placeholder, value
    };
    virtual BoundSql textListTable(const QStringList &texts, const QString &alias) const = 0;

    // Schema installation (tables, trigger, upgrades). Statements carry no trailing ';'.
    // The four document tables as first created (later columns come from addTextColumn), in
    // order: one batch, run together.
    virtual QStringList createSheetTablesBatch() const = 0;
    // The trigger that keeps counted quantities; each statement must be run on its own (their
    // bodies contain ';').
    virtual QStringList createTriggerBatch() const = 0;
    // cdn.KEVInwUsers whole, in one statement: its first five columns, then the given rights
    // columns (tinyint, not null, default 0) in that order.
    virtual QString createUsersTable(const QStringList &rightColumns) const = 0;
    // A tinyint rights column of cdn.KEVInwUsers, not null, default 0: what an older table lacks.
    virtual QString addRightColumn(const QString &column) const = 0;
    // A varchar(length) column of cdn.<table>, not null, default '' (existing rows get '').
    virtual QString addTextColumn(const QString &table, const QString &column, int length) const = 0;
    // Whether cdn.<table> has the index: by its name, or where the catalog allows, by its key
    // columns in order (an equivalent index made under another name counts). Creating it.
    virtual QString indexExistsSql(const QString &table, const QString &index, const QStringList &columns) const = 0;
    virtual QString createIndex(const QString &table, const QString &index, const QString &columns) const = 0;
    // cdn.KEVInwArkuszePomPliki, the readings files whose rows a count sheet save committed, with
    // its index; statements run together.
    virtual QStringList createReadingsFilesTable() const = 0;
    // cdn.KEVInwArkuszeZmiany, the counted quantities changed on confirmed sheets, with its index;
    // statements run together.
    virtual QStringList createCountChangesTable() const = 0;
    // A query that returns a row when cdn.KEVInwUsers.user_pass drops the trailing blanks of what
    // is written into it, and the statements (run together) after which it keeps them; an empty
    // query where a column never drops them.
    virtual QString passwordColumnTrimsSql() const = 0;
    virtual QStringList keepPasswordBlanks() const = 0;

    // A condition true when the text column holds exactly the text bound to the placeholder:
    // letter case and trailing blanks count, and the bound text is converted for the comparison as
    // it is converted when written into such a column.
    virtual QString exactTextEquals(const QString &column, const QString &placeholder) const = 0;
};

} // namespace Spisarka
