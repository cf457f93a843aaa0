#pragma once
#include "dataset.h"

#include <QMap>
#include <QSet>
#include <functional>

namespace Spisarka {

class DbConnection;

// A shared query object of the data module: its SQL text is set as lines, then it is opened
// (rows expected; they are read into the Dataset) or executed (no rows). Values from users or
// files are bound with bindValue(":name", value). A failing statement throws DbError with the
// server's text. Posting an edited row writes the changed fields back to one table by key.
class SqlQuery : public Dataset
{
    Q_OBJECT
public:
    SqlQuery(DbConnection *connection, const QString &name, QObject *parent = nullptr);

    DbConnection *connection() const { return mConnection; }

    // SQL text. Changing the text closes the query and forgets the bound values.
    void clearSql();
    void addSql(const QString &line);
    void setSql(const QString &text);
    QString sqlText() const { return mLines.join(QLatin1Char('\n')); }
    void bindValue(const QString &placeholder, const QVariant &value);

    void open();        // runs the text as one statement and reads its rows
    void execSql();     // runs the text as one statement, no rows expected
    // Runs a text of several statements separated by ';' one by one, all in one transaction:
    // all of them take effect or none. Inside a transaction of the caller they become part of it.
    void execBatch();
    void close();
    bool isActive() const { return mActive; }
    int rowsAffected() const { return mRowsAffected; }
    // Runs the same text again and keeps the current row (by key field) where possible.
    void refresh();

    // The field that identifies a row for refresh() and post(); default: the first field.
    void setKeyField(const QString &field) { mKeyField = field; }
    QString keyField() const;

    // Editing the current row and posting it to updateTable (UPDATE ... WHERE key = value).
    void setUpdateTable(const QString &table) { mUpdateTable = table; }
    QString updateTable() const { return mUpdateTable; }
    // A condition over the row of the update table that must still hold when an edited row is
    // posted, and the text of the DbError post() throws, writing nothing, when it no longer holds.
    // A row that no longer exists is refused the same way, condition or not.
    void setPostCondition(const QString &condition, const QString &refusal);
    bool isEditing() const { return mEditing; }
    void edit();
    void setFieldValue(const QString &field, const QVariant &value);
    void post();
    void cancel();
    // Runs before an edited row is written; may change fields of the row.
    std::function<void(SqlQuery &)> beforePost;
    // When set, writes the edited current row instead of the UPDATE by key (for a row whose change
    // takes more than that one statement); throws DbError to refuse it, and the row is then not
    // posted.
    std::function<void(SqlQuery &)> postRow;

    // Splits a batch at ';' outside quotes, brackets and comments.
    static QStringList splitStatements(const QString &text);
    // Named placeholders (":name") used in a statement, outside quotes.
    static QStringList placeholders(const QString &statement);
    // One SELECT that reads and writes nothing (no SELECT ... INTO).
    static bool isPlainSelect(const QString &statement);

private:
    void runStatement(const QString &statement, bool readRows);
    void runStatementOnce(const QString &statement, bool readRows);
    void finishRows(QStringList fields, RowStore store);

    DbConnection *mConnection;
    QStringList mLines;
    QMap<QString, QVariant> mBindings;
    QString mKeyField;
    QString mUpdateTable;
    QString mPostCondition;
    QString mPostRefusal;
    bool mActive = false;
    bool mEditing = false;
    int mRowsAffected = -1;
    QSet<int> mChangedColumns;
    std::vector<QVariant> mEditBackup;
};

} // namespace Spisarka
