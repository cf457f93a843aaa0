#pragma once
#include "reportdocument.h"
#include "reportrequest.h"

#include <memory>

namespace Spisarka {

// The report engine as the print and preview commands see it: one request in, one report out.
// A failure of the engine (template unreadable, a parameter the template lacks, data that cannot
// be read) throws DbError carrying the engine's message.
class ReportSource
{
public:
    virtual ~ReportSource() = default;
    virtual std::unique_ptr<ReportDocument> open(const ReportRequest &request) = 0;
};

} // namespace Spisarka
