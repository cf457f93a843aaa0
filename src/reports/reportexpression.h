#pragma once
#include "reporterror.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace Spisarka {

// What an expression reads while it is evaluated: the current row, parameters, formulas, page
// numbers and the running totals of the band being printed.
class ReportEvalContext
{
public:
    virtual ~ReportEvalContext() = default;
    // A field of the current row, "source.field" for the first row of another data source.
    virtual QVariant field(const QString &source, const QString &name) const = 0;
    virtual QVariant parameter(const QString &name) const = 0;
    virtual QVariant formula(const QString &name) const = 0;
    // PageNumber, PageCount, LineNumber and the like.
    virtual QVariant special(const QString &name) const = 0;
    // The value of the aggregate with this id in the scope of the band being printed.
    virtual QVariant aggregate(int id) const = 0;
};

struct ReportExprNode;

// An evaluation that went too deep or took too many steps (formulas reading each other over and
// over); the layout names the template it came from.
class ReportExpressionLimit : public ReportError
{
public:
    using ReportError::ReportError;
};

// One compiled expression of the items' small language:
//   literals 12, 1.5, 'text' ('' inside for a quote); :param; @formula; field or source.field;
//   PageNumber, PageCount, LineNumber; + - * / (+ joins texts), & (joins), = <> < > <= >=,
//   and, or, not; functions iif(c, a, b), date(x), today(), text(x), number(x, decimals),
//   upper(x), isnull(x), coalesce(a, b), sum(x), count(), min(x), max(x).
// date(x) writes a date as dd.MM.yyyy; a number is taken as whole days since 28 December 1800.
// Limits (docs/report-templates.md): 64 levels of nesting and 10,000 elements per expression at
// compile time; 256 levels and a million steps per evaluation (ReportExpressionLimit); number()
// writes at most 10 decimals; a text holds at most 1,000 expressions.
class ReportExpression
{
public:
    ReportExpression();
    ~ReportExpression();
    ReportExpression(ReportExpression &&) noexcept;
    ReportExpression &operator=(ReportExpression &&) noexcept;

    // Compiles `text`; on a syntax error returns an empty expression and sets *error (Polish).
    // Aggregates get ids from *nextAggregateId onwards.
    static ReportExpression compile(const QString &text, QString *error, int *nextAggregateId);

    bool isValid() const { return bool(mRoot); }
    QVariant evaluate(const ReportEvalContext &context) const;

    // The aggregates inside the expression: id, function and argument.
    struct Aggregate
    {
        int id;
        enum class Function { Sum, Count, Min, Max } function;
        const ReportExprNode *argument; // null for count()
    };
    const std::vector<Aggregate> &aggregates() const { return mAggregates; }
    static QVariant evaluateNode(const ReportExprNode *node, const ReportEvalContext &context);
    // Does the expression read PageCount (then its text is only known after the first pass)?
    bool usesPageCount() const { return mUsesPageCount; }
    // The formulas it reads ("@name"), as written.
    const QStringList &formulaNames() const { return mFormulas; }

    // The text a value is shown as: integers plainly, other numbers with a decimal comma, dates as
    // dd.MM.yyyy, booleans as "Tak"/"Nie".
    static QString displayText(const QVariant &value);

private:
    std::shared_ptr<ReportExprNode> mRoot;
    std::vector<Aggregate> mAggregates;
    bool mUsesPageCount = false;
    QStringList mFormulas;
};

// A text with embedded expressions in braces: "Strona {PageNumber} z {PageCount}". "{{" and "}}"
// stand for braces themselves.
class ReportTextTemplate
{
public:
    static ReportTextTemplate compile(const QString &text, QString *error, int *nextAggregateId);
    QString evaluate(const ReportEvalContext &context) const;
    bool isConstant() const { return mParts.size() <= 1 && (mParts.empty() || !mParts.front().expression); }
    bool usesPageCount() const;
    std::vector<ReportExpression::Aggregate> aggregates() const;

private:
    struct Part
    {
        QString literal;
        std::shared_ptr<ReportExpression> expression;
    };
    std::vector<Part> mParts;
};

} // namespace Spisarka
