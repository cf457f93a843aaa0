#pragma once
#include "reportexpression.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Spisarka {

// A template (".rpt" file of our own XML format, see docs/report-templates.md) read into memory.
// Lengths given in millimetres in the file are held here in points.

struct ReportParameterDef
{
    enum class Type { Text, Integer, Boolean };
    QString name;
    Type type = Type::Text;
    QVariant defaultValue;
};

struct ReportFormulaDef
{
    QString name;
    QString text;
};

struct ReportDataSourceDef
{
    QString name;
    QString sql;
    QStringList placeholders; // ":name" placeholders of the statement, bound from parameters
};

struct ReportItemDef
{
    enum class Kind { Text, Line, Rect, Image, Subreport };
    Kind kind = Kind::Text;
    QRectF rect;            // within the band, points
    ReportTextTemplate text; // Text
    QString rawText;        // Text as written; Image: file name; Subreport: its name
    int fontIndex = 0;
    int alignment = 0;      // Qt::Alignment
    bool wordWrap = false;
    bool grow = false;      // the band grows to fit the whole text
    bool stretch = false;   // the item's bottom follows the band's bottom when the band grows
    bool border = false;    // Text: a frame around the cell
    qreal penWidth = 0.5;
    QColor fill;
    qreal padding = 2.0;    // Text: inner margin left and right
    std::optional<ReportExpression> printWhen;
};

struct ReportBandDef
{
    enum class Kind {
        ReportHeader, PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, Totals, SectionFooter,
        PageFooter, ReportFooter
    };
    Kind kind = Kind::Detail;
    qreal height = 0;
    std::vector<ReportItemDef> items;
    bool keepWithNext = false; // do not leave the band alone at the foot of a page
    bool repeat = true;        // ColumnHeader: again at the top of every following page
    std::optional<ReportExpression> printWhen;
    bool canGrow() const;
};

struct ReportGroupDef
{
    ReportExpression key;
    std::optional<ReportBandDef> header;
    std::optional<ReportBandDef> footer;
};

// One run over the rows of a data source: headings, groups, detail rows, closing band. A section
// without a source prints its bands once.
struct ReportSectionDef
{
    QString source;
    std::optional<ReportBandDef> columnHeader;
    std::vector<ReportGroupDef> groups;
    std::optional<ReportBandDef> detail;
    // Printed after the last row once per distinct value of totalsKey, in the order the values first
    // appear; its fields are those of the first row with that value, its aggregates add up the rows
    // with that value (totals per unit of measure, whatever order the rows come in).
    std::optional<ReportBandDef> totals;
    std::optional<ReportExpression> totalsKey;
    std::optional<ReportBandDef> footer;
    std::optional<ReportBandDef> noData; // printed instead of the rows when there are none
    std::optional<ReportExpression> printWhen;
};

// What a report and a subreport both hold.
struct ReportContent
{
    std::vector<ReportDataSourceDef> dataSources;
    std::optional<ReportBandDef> reportHeader;
    std::optional<ReportBandDef> pageHeader;
    std::vector<ReportSectionDef> sections;
    std::optional<ReportBandDef> reportFooter;
    std::optional<ReportBandDef> pageFooter;
    // Every aggregate of the bands, with the scope it adds up over: section -1 the whole report;
    // group -1 the whole section, totalsScope the rows of one value of the section's totals key.
    struct AggregateUse
    {
        static constexpr int totalsScope = -2;
        ReportExpression::Aggregate aggregate;
        int section = -1;
        int group = -1;
    };
    std::vector<AggregateUse> aggregates;
    const ReportDataSourceDef *dataSource(const QString &name) const;
};

class ReportTemplate
{
public:
    // Reads a template file; throws ReportError naming the file.
    static std::shared_ptr<ReportTemplate> load(const QString &path);
    // Reads a template from memory (`path` only names it in messages and resolves image files).
    static std::shared_ptr<ReportTemplate> parse(const QByteArray &xml, const QString &path);

    QString path;
    QString title;
    QPageLayout pageLayout;
    std::vector<QFont> fonts; // index 0 is the default font
    QMap<QString, int> fontIndex;
    std::vector<ReportParameterDef> parameters;
    std::vector<ReportFormulaDef> formulas;
    ReportContent content;
    std::map<QString, ReportContent> subreports; // by lower-case name

    int parameterIndex(const QString &name) const; // -1 when unknown (names ignore letter case)
    int formulaIndex(const QString &name) const;
    // The absolute path of a file named relative to the template's folder.
    QString resolveFile(const QString &name) const;
};

} // namespace Spisarka
