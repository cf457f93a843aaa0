#pragma once
#include <QMetaType>
#include <QSqlQuery>
#include <QVariant>
#include <vector>

namespace Spisarka {

struct OdbcApi;

// Reads the values of the rows of an executed query, one row at a time, as the driver gives them.
// Every read of query results goes through here, so that a value reaches the program whole.
//
// Through ODBC the values are fetched from the statement handle here, not by Qt's driver: Qt's
// driver fetches a text column as 8-bit text into a buffer sized from the column's declared length,
// and FreeTDS converts SQL Server's code-page text into that buffer as UTF-8, which is longer. The
// rest of such a value is never fetched, so Polish texts near the column's length came back cut,
// garbled or empty. Here texts come as UTF-16 in pieces until the driver has no more; other
// columns in their own C types, with the value types Qt would give them.
// Other drivers read through QSqlQuery::value().
class RowReader
{
public:
    // For a query that has been executed; call readRow() after each successful next().
    explicit RowReader(QSqlQuery &query);

    int columnCount() const { return int(mTypes.size()); }
    // The current row, every column in order. Throws DbError with the driver's text when a value
    // cannot be fetched.
    std::vector<QVariant> readRow();

private:
    QVariant readOdbcValue(int column) const;
    QString readOdbcText(int column, bool &isNull) const;
    QByteArray readOdbcBinary(int column, bool &isNull) const;
    QString odbcDiagnostics() const;

    QSqlQuery &mQuery;
    std::vector<QMetaType> mTypes;
    const OdbcApi *mOdbc = nullptr;
    void *mStatement = nullptr;
    bool mHighPrecision = false;
    mutable std::vector<char16_t> mTextBuffer; // reused for every text of the result
};

} // namespace Spisarka
