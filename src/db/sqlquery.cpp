#include "sqlquery.h"

#include "common/dberror.h"
#include "dbconnection.h"
#include "rowreader.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

namespace Spisarka {

namespace {

const QString failedStatement = QStringLiteral("Błąd wykonania polecenia SQL");

// The character that ends a text, a quoted name or a bracketed name opened by `ch`; none when
// `ch` opens none of them.
QChar closingQuote(QChar ch)
{
    if (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))
        return ch;
    return ch == QLatin1Char('[') ? QLatin1Char(']') : QChar();
}

// SQLite through its own interface: the rows go from the statement straight into the store, texts
// decoded once from SQLite's UTF-8 into the store's block. Returns false (and reads nothing) when
// the connection is not SQLite's or the text holds more than one statement; the driver then runs it.
bool readSqliteRows(const QSqlDatabase &db, const QString &statement, QStringList *fields, RowStore *store)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (!connection)
        return false;
    sqlite3_stmt *st = nullptr;
    const void *tail = nullptr;
    const int prepared = sqlite3_prepare16_v2(connection, statement.utf16(), int(statement.size() * sizeof(QChar)),
                                              &st, &tail);
    if (prepared != SQLITE_OK) {
        sqlite3_finalize(st);
        throw DbError(QString::fromUtf8(sqlite3_errmsg(connection)));
    }
    const auto *end = reinterpret_cast<const QChar *>(statement.utf16()) + statement.size();
    if (!st || !QStringView(static_cast<const QChar *>(tail), end).trimmed().isEmpty()) {
        sqlite3_finalize(st);
        return false;
    }
    const int columns = sqlite3_column_count(st);
    fields->clear();
    for (int c = 0; c < columns; ++c)
        fields->append(QString::fromUtf8(sqlite3_column_name(st, c)));
    store->reset(columns);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int row = store->appendRow();
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                store->setInteger(row, c, sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                store->setReal(row, c, sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                store->setUtf8Text(row, c, text, sqlite3_column_bytes(st, c));
                break;
            }
            case SQLITE_BLOB: {
                const auto *data = static_cast<const char *>(sqlite3_column_blob(st, c));
                store->setValue(row, c, QByteArray(data, sqlite3_column_bytes(st, c)));
                break;
            }
            default:
                store->setValue(row, c, QVariant(QMetaType::fromType<QString>()));
                break;
            }
        }
    }
    if (rc != SQLITE_DONE) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(connection));
        sqlite3_finalize(st);
        store->clear();
        throw DbError(text);
    }
    sqlite3_finalize(st);
    return true;
}

} // namespace

SqlQuery::SqlQuery(DbConnection *connection, const QString &name, QObject *parent)
    : Dataset(parent), mConnection(connection)
{
    setObjectName(name);
}

void SqlQuery::clearSql()
{
    close();
    mLines.clear();
    mBindings.clear();
}

void SqlQuery::addSql(const QString &line)
{
    close();
    mLines.append(line);
}

void SqlQuery::setSql(const QString &text)
{
    clearSql();
    mLines = text.split(QLatin1Char('\n'));
}

void SqlQuery::bindValue(const QString &placeholder, const QVariant &value)
{
    mBindings.insert(placeholder.startsWith(QLatin1Char(':')) ? placeholder : QLatin1Char(':') + placeholder, value);
}

void SqlQuery::close()
{
    if (!mActive && isEmpty() && fieldCount() == 0)
        return;
    mEditing = false;
    mActive = false;
    clear();
}

QString SqlQuery::keyField() const
{
    if (!mKeyField.isEmpty())
        return mKeyField;
    return fieldCount() > 0 ? fieldNames().first() : QString();
}

void SqlQuery::runStatement(const QString &statement, bool readRows)
{
    // A read outside a transaction changes nothing: when the connection turns out to have broken
    // while it was idle (a server restart), it is sent once more over a new one and the user never
    // hears of it. Writes are not sent twice: a link that breaks while one runs may have carried it.
    const bool repeatable = readRows && isPlainSelect(statement) && !mConnection->inTransaction();
    try {
        runStatementOnce(statement, readRows);
    } catch (const DbError &e) {
        if (!repeatable || e.kind() != FailureText::Kind::ConnectionLost)
            throw;
        runStatementOnce(statement, readRows);
    }
}

bool SqlQuery::isPlainSelect(const QString &statement)
{
    const QStringList parts = splitStatements(statement);
    return parts.size() == 1 && parts.first().startsWith(QLatin1String("select"), Qt::CaseInsensitive) &&
           !parts.first().contains(
               QRegularExpression(QStringLiteral("\\binto\\b"), QRegularExpression::CaseInsensitiveOption));
}

void SqlQuery::runStatementOnce(const QString &statement, bool readRows)
{
    mConnection->ensureConnected();
    mConnection->countStatement();
    const QStringList names = placeholders(statement);
    if (readRows && names.isEmpty() && mConnection->engine() == SqlDialect::Engine::SQLite) {
        QStringList fields;
        RowStore store;
        bool read = false;
        try {
            read = readSqliteRows(mConnection->database(), statement, &fields, &store);
        } catch (const DbError &e) {
            throw mConnection->statementFailure(QSqlError(QString(), e.message(), QSqlError::StatementError),
                                                failedStatement);
        }
        if (read) {
            finishRows(std::move(fields), std::move(store));
            return;
        }
    }
    QSqlQuery q(mConnection->database());
    q.setForwardOnly(true);
    bool ok = false;
    if (names.isEmpty()) {
        // Without parameters the text goes to the server as it is (direct execution): DDL such
        // as CREATE TRIGGER must not pass through a prepared statement.
        ok = q.exec(statement);
    } else {
        if (!q.prepare(statement))
            throw mConnection->statementFailure(q.lastError(), failedStatement);
        for (const QString &name : names) {
            const auto it = mBindings.constFind(name);
            if (it == mBindings.constEnd())
                throw DbError(QStringLiteral("Brak wartości parametru %1").arg(name));
            q.bindValue(name, it.value());
        }
        ok = q.exec();
    }
    if (!ok)
        throw mConnection->statementFailure(q.lastError(), failedStatement);
    mRowsAffected = q.numRowsAffected();
    if (!readRows) {
        // SQL Server runs a text of several statements as one batch and reports a failure of a
        // later statement only with that statement's result: step through them all.
        while (q.nextResult()) {
        }
        if (q.lastError().isValid())
            throw mConnection->statementFailure(q.lastError(), failedStatement);
        return;
    }
    // Skip result-less parts of a batch (row counts) until a result with columns.
    while (!q.isSelect() && q.nextResult()) {
    }
    const QSqlRecord rec = q.record();
    QStringList fields;
    for (int i = 0; i < rec.count(); ++i)
        fields.append(rec.fieldName(i));
    // How a value is fetched is the reader's business; the store only keeps it.
    RowStore store;
    store.reset(int(fields.size()));
    try {
        RowReader reader(q);
        while (q.next()) {
            const std::vector<QVariant> values = reader.readRow();
            const int row = store.appendRow();
            for (int i = 0; i < fields.size() && i < int(values.size()); ++i)
                store.setValue(row, i, values[i]);
        }
    } catch (const DbError &e) {
        throw mConnection->statementFailure(QSqlError(QString(), e.message(), QSqlError::StatementError),
                                            failedStatement);
    }
    if (q.lastError().isValid())
        throw mConnection->statementFailure(q.lastError(), failedStatement);
    finishRows(std::move(fields), std::move(store));
}

void SqlQuery::finishRows(QStringList fields, RowStore store)
{
    store.squeeze();
    // SQLite has no date type: its dates come back as ISO texts. A column whose first value reads
    // as an ISO date is turned into dates so that grids, sorting and exports treat it as one.
    if (mConnection->engine() == SqlDialect::Engine::SQLite)
        for (int c = 0; c < store.columnCount(); ++c)
            store.convertIsoDateColumn(c);
    setRows(std::move(fields), std::move(store));
    mActive = true;
}

void SqlQuery::open()
{
    close();
    runStatement(sqlText(), true);
}

void SqlQuery::execSql()
{
    close();
    runStatement(sqlText(), false);
}

void SqlQuery::execBatch()
{
    close();
    const QStringList statements = splitStatements(sqlText());
    const bool own = !mConnection->inTransaction();
    if (own)
        mConnection->beginTransaction();
    try {
        for (const QString &s : statements)
            runStatement(s, false);
    } catch (...) {
        if (own)
            mConnection->rollback();
        throw;
    }
    if (own)
        mConnection->commit();
}

void SqlQuery::refresh()
{
    const QString key = keyField();
    const QVariant keyValue = (hasField(key) && currentRow() >= 0) ? value(key) : QVariant();
    const int oldRow = currentRow();
    // An edit in progress belongs to the rows being replaced.
    mEditing = false;
    // The old rows go before the new ones are read: memory never holds both.
    const QStringList fields = fieldNames();
    releaseRows();
    try {
        runStatement(sqlText(), true);
    } catch (...) {
        setRows(fields, RowStore());
        throw;
    }
    if (keyValue.isValid() && locate(key, keyValue))
        return;
    setCurrentRow(oldRow);
}

void SqlQuery::setPostCondition(const QString &condition, const QString &refusal)
{
    mPostCondition = condition;
    mPostRefusal = refusal;
}

void SqlQuery::edit()
{
    if (mEditing || currentRow() < 0)
        return;
    mEditing = true;
    mChangedColumns.clear();
    mEditBackup.clear();
    for (int c = 0; c < fieldCount(); ++c)
        mEditBackup.push_back(cell(currentRow(), c));
}

void SqlQuery::setFieldValue(const QString &field, const QVariant &value)
{
    const int column = fieldIndex(field);
    if (column < 0)
        throw DbError(QStringLiteral("Brak pola '%1' w wyniku zapytania").arg(field));
    if (currentRow() < 0)
        throw DbError(QStringLiteral("Brak bieżącego wiersza do zmiany pola '%1'").arg(field));
    edit();
    setCell(currentRow(), column, value);
    mChangedColumns.insert(column);
}

void SqlQuery::cancel()
{
    if (!mEditing)
        return;
    for (int c = 0; c < int(mEditBackup.size()); ++c)
        setCell(currentRow(), c, mEditBackup[c]);
    mEditing = false;
}

void SqlQuery::post()
{
    if (!mEditing)
        return;
    if (beforePost)
        beforePost(*this);
    if (!mChangedColumns.isEmpty() && postRow) {
        postRow(*this);
    } else if (!mChangedColumns.isEmpty()) {
        if (mUpdateTable.isEmpty())
            throw DbError(QStringLiteral("Tego zestawienia nie można zapisywać"));
        QStringList sets;
        mConnection->ensureConnected();
        QSqlQuery q(mConnection->database());
        // Forward-only: another cursor type makes the ODBC drivers wrap the UPDATE in a server cursor.
        q.setForwardOnly(true);
        QList<int> columns = mChangedColumns.values();
        std::sort(columns.begin(), columns.end());
        for (int c : columns)
            sets.append(fieldNames().at(c) + QStringLiteral(" = ?"));
        const QString key = keyField();
        QString sql = QStringLiteral("update %1 set %2 where %3 = ?").arg(mUpdateTable, sets.join(QStringLiteral(", ")), key);
        if (!mPostCondition.isEmpty())
            sql += QStringLiteral(" and (") + mPostCondition + QLatin1Char(')');
        if (!q.prepare(sql))
            throw mConnection->statementFailure(q.lastError(), failedStatement);
        for (int c : columns)
            q.addBindValue(cell(currentRow(), c));
        q.addBindValue(mEditBackup[fieldIndex(key)]);
        if (!q.exec())
            throw mConnection->statementFailure(q.lastError(), failedStatement);
        // Another user removed the row, or changed what the condition asks for: the edit is
        // refused rather than reported as stored.
        if (q.numRowsAffected() == 0)
            throw DbError(mPostRefusal.isEmpty()
                              ? QStringLiteral("Wiersz został w międzyczasie usunięty przez innego użytkownika.")
                              : mPostRefusal);
    }
    mEditing = false;
    mChangedColumns.clear();
}

QStringList SqlQuery::splitStatements(const QString &text)
{
    QStringList out;
    QString current;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (!quote.isNull()) {
            current += ch;
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (const QChar close = closingQuote(ch); !close.isNull()) {
            quote = close;
        } else if (ch == QLatin1Char('-') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('-')) {
            const int end = text.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? int(text.size()) : end;
            current += QLatin1Char('\n');
            continue;
        } else if (ch == QLatin1Char('/') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('*')) {
            const int end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? int(text.size()) : end + 1;
            current += QLatin1Char(' ');
            continue;
        } else if (ch == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty())
                out.append(current.trimmed());
            current.clear();
            continue;
        }
        current += ch;
    }
    if (!current.trimmed().isEmpty())
        out.append(current.trimmed());
    return out;
}

QStringList SqlQuery::placeholders(const QString &statement)
{
    QStringList names;
    QChar quote;
    for (int i = 0; i < statement.size(); ++i) {
        const QChar ch = statement.at(i);
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (const QChar close = closingQuote(ch); !close.isNull()) {
            quote = close;
        } else if (ch == QLatin1Char(':') && i + 1 < statement.size()
                   && (statement.at(i + 1).isLetter() || statement.at(i + 1) == QLatin1Char('_'))
                   && (i == 0 || statement.at(i - 1) != QLatin1Char(':'))) {
            int j = i + 1;
            while (j < statement.size() && (statement.at(j).isLetterOrNumber() || statement.at(j) == QLatin1Char('_')))
                ++j;
            const QString name = statement.mid(i, j - i);
            if (!names.contains(name))
                names.append(name);
            i = j - 1;
        }
    }
    return names;
}

} // namespace Spisarka
