/*
 * Runs one report data source against the database and keeps its result as an in-memory table. run
 * first refuses any statement that ReadOnlyStatement does not accept. It then makes sure the
 * connection is up, prepares the text, binds each placeholder from the parameter lookup, executes,
 * and copies every row through RowReader into a ReportRows whose column map lets
 * ReportRows::column find fields regardless of case. Every failure after the refusal is rethrown
 * as a ReportError naming the source and the template.
 */
#include "reportdata.h"

#include "db/dbconnection.h"
#include "db/readonlystatement.h"
#include "db/rowreader.h"
#include "reporterror.h"
#include "reporttemplate.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Spisarka {

int ReportRows::column(const QString &name) const
{
    // Keys are stored lower-cased when the rows are read, so "Kwota" and "KWOTA" find the same
    // column.
    return columnIndex.value(name.toLower(), -1);
}

QString ReportData::readOnlyRefusal(const QString &name, const QString &reason)
{
    return QStringLiteral("źródło danych „%1” może tylko odczytywać dane: wolno w nim napisać jedno polecenie SELECT "
                          "(albo WITH … SELECT), a to zapytanie %2.")
        .arg(name, reason);
}

std::shared_ptr<ReportRows> ReportData::run(DbConnection &connection, const ReportDataSourceDef &source,
                                            const ParameterLookup &parameter, const QString &templateName)
{
    const auto failed = [&](const QString &serverText) {
        return ReportError(QStringLiteral("Błąd źródła danych „%1” wydruku „%2”:\n%3")
                               .arg(source.name, QDir::toNativeSeparators(templateName), serverText));
    };
    // Checked before the connection is touched, so a refused statement never reaches the server.
    if (const QString refusal = ReadOnlyStatement::refusal(source.sql); !refusal.isEmpty())
        throw ReportError(QStringLiteral("Błąd w pliku wydruku „%1”: %2")
                              .arg(QDir::toNativeSeparators(templateName), readOnlyRefusal(source.name, refusal)));
    try {
        connection.ensureConnected();
    } catch (const DbError &e) {
        throw failed(e.message());
    }
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    if (!q.prepare(source.sql))
        throw failed(DbError::textOf(q.lastError(), QStringLiteral("Nie można przygotować zapytania.")));
    for (const QString &placeholder : source.placeholders) {
        // The placeholder keeps its leading character as written in the SQL; the lookup gets the
        // name without it.
        QVariant value = parameter(placeholder.mid(1));
        if (value.typeId() == QMetaType::Bool)
            value = value.toBool() ? 1 : 0;
        q.bindValue(placeholder, value);
    }
    if (!q.exec())
        throw failed(DbError::textOf(q.lastError(), QStringLiteral("Zapytanie nie powiodło się.")));
    // Skip result-less parts (row counts) up to the first result with columns.
    while (!q.isSelect() && q.nextResult()) {
    }
    auto rows = std::make_shared<ReportRows>();
    const QSqlRecord record = q.record();
    const int columns = record.count();
    for (int i = 0; i < columns; ++i) {
        rows->fields.append(record.fieldName(i));
        rows->columnIndex.insert(record.fieldName(i).toLower(), i);
    }
    try {
        RowReader reader(q);
        while (q.next())
            rows->rows.push_back(reader.readRow());
    } catch (const DbError &e) {
        throw failed(e.message());
    }
    // q.next() also returns false when reading fails, so the loop alone cannot tell the end of the
    // rows from an error.
    if (q.lastError().isValid())
        throw failed(DbError::textOf(q.lastError(), QStringLiteral("Odczyt wierszy nie powiódł się.")));
    return rows;
}

} // namespace Spisarka
