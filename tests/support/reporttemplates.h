#pragma once
#include <QDir>
#include <QString>

namespace Spisarka::Test {

// A template shipped with the program, from the source tree (tests run from their build folder,
// where there is no "wydruki" beside them).
inline QString shippedTemplate(const QString &name)
{
    const QString data = qEnvironmentVariable("SPISARKA_TEST_DATA");
    return QDir::cleanPath(data + QStringLiteral("/../../src/reports/templates/") + name);
}

} // namespace Spisarka::Test
