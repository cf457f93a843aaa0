#include "sqlquery.h"

#include "common/dberror.h"
#include "dbconnection.h"
#include "rowreader.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Spisarka {

namespace {

QString errorText(const QSqlError &e)
{
    return DbError::textOf(e, QStringLiteral("Błąd wykonania polecenia SQL"));
}

// The character that ends a text, a quoted name or a bracketed name opened by `ch`; none when
// `ch` opens none of them.
QChar closingQuote(QChar ch)
{
    if (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))
        return ch;
    return ch == QLatin1Char('[') ? QLatin1Char(']') : QChar();
}

// SQLite has no date type: its dates come back as ISO texts. A column whose first value reads as
// an ISO date is turned into dates so that grids, sorting and exports treat it as one.
void convertIsoDateColumns(const QStringList &fields, std::vector<std::vector<QVariant>> &rows)
{
    static const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    for (int c = 0; c < fields.size(); ++c) {
        const QVariant *first = nullptr;
        for (const auto &r : rows) {
            if (!r[c].isNull()) {
                first = &r[c];
                break;
            }
        }
        if (!first || first->typeId() != QMetaType::QString || !iso.match(first->toString()).hasMatch())
            continue;
        for (auto &r : rows) {
            if (r[c].isNull() || r[c].typeId() != QMetaType::QString)
                continue;
            const QString s = r[c].toString();
            if (s.size() == 10) {
                const QDate d = QDate::fromString(s, Qt::ISODate);
                if (d.isValid())
                    r[c] = QDateTime(d, QTime(0, 0));
            } else {
                QString t = s;
                t.replace(QLatin1Char(' '), QLatin1Char('T'));
                const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
                if (dt.isValid())
                    r[c] = dt;
            }
        }
    }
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
    mConnection->ensureConnected();
    mConnection->countStatement();
    QSqlQuery q(mConnection->database());
    q.setForwardOnly(true);
    const QStringList names = placeholders(statement);
    bool ok = false;
    if (names.isEmpty()) {
        // Without parameters the text goes to the server as it is (direct execution): DDL such
        // as CREATE TRIGGER must not pass through a prepared statement.
        ok = q.exec(statement);
    } else {
        if (!q.prepare(statement))
            throw DbError(errorText(q.lastError()));
        for (const QString &name : names) {
            const auto it = mBindings.constFind(name);
            if (it == mBindings.constEnd())
                throw DbError(QStringLiteral("Brak wartości parametru %1").arg(name));
            q.bindValue(name, it.value());
        }
        ok = q.exec();
    }
    if (!ok)
        throw DbError(errorText(q.lastError()));
    mRowsAffected = q.numRowsAffected();
    if (!readRows) {
        // SQL Server runs a text of several statements as one batch and reports a failure of a
        // later statement only with that statement's result: step through them all.
        while (q.nextResult()) {
        }
        if (q.lastError().isValid())
            throw DbError(errorText(q.lastError()));
        return;
    }
    // Skip result-less parts of a batch (row counts) until a result with columns.
    while (!q.isSelect() && q.nextResult()) {
    }
    const QSqlRecord rec = q.record();
    QStringList fields;
    for (int i = 0; i < rec.count(); ++i)
        fields.append(rec.fieldName(i));
    std::vector<std::vector<QVariant>> rows;
    RowReader reader(q);
    while (q.next())
        rows.push_back(reader.readRow());
    if (q.lastError().isValid())
        throw DbError(errorText(q.lastError()));
    if (mConnection->engine() == SqlDialect::Engine::SQLite)
        convertIsoDateColumns(fields, rows);
    setData(std::move(fields), std::move(rows));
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
    QSqlDatabase db = (mConnection->ensureConnected(), mConnection->database());
    const bool own = db.transaction();
    try {
        for (const QString &s : statements)
            runStatement(s, false);
    } catch (...) {
        if (own)
            db.rollback();
        throw;
    }
    if (own && !db.commit())
        throw DbError(errorText(db.lastError()));
}

void SqlQuery::refresh()
{
    const QString key = keyField();
    const QVariant keyValue = (hasField(key) && currentRow() >= 0) ? value(key) : QVariant();
    const int oldRow = currentRow();
    // An edit in progress belongs to the rows being replaced.
    mEditing = false;
    runStatement(sqlText(), true);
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
    if (!mChangedColumns.isEmpty()) {
        if (mUpdateTable.isEmpty())
            throw DbError(QStringLiteral("Tego zestawienia nie można zapisywać"));
        QStringList sets;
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
            throw DbError(errorText(q.lastError()));
        for (int c : columns)
            q.addBindValue(cell(currentRow(), c));
        q.addBindValue(mEditBackup[fieldIndex(key)]);
        if (!q.exec())
            throw DbError(errorText(q.lastError()));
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
