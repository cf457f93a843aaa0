#pragma once
#include "db/datamodule.h"
#include "db/sqldialect.h"

#include <QRegularExpression>
#include <QString>

namespace Spisarka::Test {

// Test data written once for both engines: statements are written for the embedded engine, with
// dates as 'YYYY-MM-DD' and texts as plain literals without quotes inside, and adapted here.
namespace EngineSql {

// On SQL Server a date becomes 'YYYYMMDD', the one form no language or DATEFORMAT setting of the
// session reads another way, and a text with Polish letters an N'' literal, so that the letters
// do not depend on the code page of the statement's literals.
inline QString adapted(SqlDialect::Engine engine, QString sql)
{
    if (engine != SqlDialect::Engine::MSSQL)
        return sql;
    static const QRegularExpression date(QStringLiteral("'(\\d{4})-(\\d{2})-(\\d{2})'"));
    static const QRegularExpression national(QStringLiteral("(?<![\\w'])'([^']*[^\\x{0}-\\x{7f}'][^']*)'"));
    sql.replace(date, QStringLiteral("'\\1\\2\\3'"));
    sql.replace(national, QStringLiteral("N'\\1'"));
    return sql;
}

inline QString adapted(const Tdm &dm, const QString &sql) { return adapted(dm.dialect().engine(), sql); }

// Runs statements written as above on a fixture of either engine.
template <class Fixture>
void execAll(Fixture &db, const QStringList &statements)
{
    for (const QString &sql : statements)
        db.exec(adapted(db.dm(), sql));
}

} // namespace EngineSql

} // namespace Spisarka::Test
