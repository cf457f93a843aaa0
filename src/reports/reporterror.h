#pragma once
#include "common/dberror.h"

namespace Spisarka {

// The one failure of the report engine: a template that cannot be read, a parameter, formula or
// subreport the template does not have, a data source the server refused, an output that cannot
// be written. Carries the Polish text the application's standard error box shows. Derives from
// DbError so that a caller handling database errors handles these too.
class ReportError : public DbError
{
public:
    explicit ReportError(QString message) : DbError(std::move(message)) {}
};

} // namespace Spisarka
