#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace Spisarka {

class DbConnection;
struct ReportDataSourceDef;

// The rows one data source returned, read once and kept while the report is laid out.
struct ReportRows
{
    QStringList fields;
    std::vector<std::vector<QVariant>> rows;
    // Column position of a field (names ignore letter case), -1 when missing.
    int column(const QString &name) const;
    QHash<QString, int> columnIndex; // lower-case name -> position

    int rowCount() const { return int(rows.size()); }
};

// Runs the data sources of a template on the program's connection. Every ":name" placeholder is
// bound from the report's parameter of that name (booleans as 1 or 0), never spliced into the text.
class ReportData
{
public:
    using ParameterLookup = std::function<QVariant(const QString &name)>;

    // Data sources only read: a statement that is not one SELECT (ReadOnlyStatement) is refused
    // before it reaches the server. The caller runs them inside a ReadOnlyTransaction.
    // Throws ReportError with the server's text and the source's name when the statement fails.
    static std::shared_ptr<ReportRows> run(DbConnection &connection, const ReportDataSourceDef &source,
                                           const ParameterLookup &parameter, const QString &templateName);
    // Why the data source `name` is refused, from ReadOnlyStatement's reason.
    static QString readOnlyRefusal(const QString &name, const QString &reason);
};

} // namespace Spisarka
