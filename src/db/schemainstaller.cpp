#include "schemainstaller.h"

#include "datamodule.h"

namespace Spisarka {

SchemaInstaller::SchemaInstaller(Tdm &dm) : mDm(dm) {}

QStringList SchemaInstaller::InstallSchema()
{
    return {};
}

} // namespace Spisarka
