#include "versiontext.h"

#include "version.h"

namespace Spisarka {

QString VersionText()
{
    return QStringLiteral(" wer. %1.%2.%3.%4")
        .arg(SPISARKA_VERSION_MAJOR)
        .arg(SPISARKA_VERSION_MINOR)
        .arg(SPISARKA_VERSION_RELEASE)
        .arg(SPISARKA_VERSION_BUILD);
}

} // namespace Spisarka
