#pragma once
#include <QList>
#include <QString>
#include <QVariant>

namespace Spisarka {

// One value handed to a report: by name, or by its 1-based position among the report's
// parameters when position is above 0. Texts go as strings, ids as integers, flags as booleans.
struct ReportParameter
{
    QString name;
    int position = 0;
    QVariant value;

    static ReportParameter byName(const QString &name, const QVariant &value) { return {name, 0, value}; }
    static ReportParameter byPosition(int position, const QVariant &value) { return {QString(), position, value}; }
    bool operator==(const ReportParameter &) const = default;
};

// A formula whose text is replaced before the report runs.
struct ReportFormula
{
    QString name;
    QString text;
    bool operator==(const ReportFormula &) const = default;
};

// Everything a print or preview command asks of the report engine for one report: the template,
// its open method, and the values for the main report, in the order they are set. The subreport
// "operator" every template carries is opened and pointed at the database by the engine; it never
// receives these values.
struct ReportRequest
{
    QString templatePath;
    int openMethod = 0;
    QList<ReportParameter> parameters;
    QList<ReportFormula> formulas;
};

} // namespace Spisarka
