#pragma once
#include "reportsource.h"

namespace Spisarka {

// The print and preview commands' requests run by the program's report engine: the template is
// opened, its saved data and that of its subreport "operator" discarded, the values handed to the
// main report in the order given, the formulas replaced. The report's data sources run on the
// program's own connection, so there is no separate database logon to pass on.
class EngineReportSource : public ReportSource
{
public:
    std::unique_ptr<ReportDocument> open(const ReportRequest &request) override;
};

} // namespace Spisarka
