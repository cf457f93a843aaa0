#pragma once
#include "preparedreport.h"
#include "reportdata.h"
#include "reportexpression.h"

#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Spisarka {

class ReportTemplate;

// Everything one rendering of a template needs: the template, the parameter values (by declaration
// position, already of their declared types), the formula texts and the rows of every data source.
struct ReportRenderInput
{
    std::shared_ptr<const ReportTemplate> tmpl;
    std::vector<QVariant> parameters;
    std::vector<QString> formulaTexts;
    std::map<QString, std::shared_ptr<ReportRows>> rows;                          // lower-case source name
    std::map<QString, std::map<QString, std::shared_ptr<ReportRows>>> subreportRows; // by lower-case subreport
};

// Lays a report out into pages: bands in order (page header, report header, the sections with their
// column headings, groups, detail rows and closing bands, report footer, page footer at the foot of
// every page). Column headings repeat at the top of every page their section continues on; a group
// header and a column heading are never left alone at the foot of a page. Pages are handed out one
// by one, so a caller can paint and forget them.
class ReportLayout
{
public:
    explicit ReportLayout(const ReportRenderInput &input); // throws ReportError for a bad formula
    ~ReportLayout();

    // One pass over the whole report; returns the number of pages. With pageCount 0 (not known yet)
    // "PageCount" reads as 0. With countOnly, pages carry nothing but their size: the pass only
    // finds where pages break (the first of the two passes).
    int run(int pageCount, bool countOnly, const std::function<void(PreparedPage &&)> &sink) const;

    // Both passes, pages kept in memory.
    std::shared_ptr<PreparedReport> prepare() const;

    const ReportRenderInput &input() const { return mInput; }

private:
    friend class ReportLayoutPass;
    void checkFormulaCycles() const; // throws ReportError
    const ReportRenderInput &mInput;
    std::vector<ReportExpression> mFormulas;
    int mAggregateCount = 0;
    std::vector<std::vector<qreal>> mAdvances; // per font: the advance of each Latin letter, in points
};

} // namespace Spisarka
