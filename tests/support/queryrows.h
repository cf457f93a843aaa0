#pragma once
#include "db/rowreader.h"

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace Spisarka::Test {

// Reading results for checks, shared by the fixtures of both engines.
namespace QueryRows {

// The rows an executed query still has to give.
inline QList<QVariantList> read(QSqlQuery &q)
{
    QList<QVariantList> out;
    RowReader reader(q);
    while (q.next()) {
        const std::vector<QVariant> row = reader.readRow();
        out.append(QVariantList(row.begin(), row.end()));
    }
    return out;
}

// Rows as "a|b|c", NULL as "<null>", for comparisons with literal tables.
inline QStringList texts(const QList<QVariantList> &rows)
{
    QStringList out;
    for (const QVariantList &r : rows) {
        QStringList row;
        for (const QVariant &v : r)
            row.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
        out.append(row.join(QLatin1Char('|')));
    }
    return out;
}

} // namespace QueryRows

} // namespace Spisarka::Test
