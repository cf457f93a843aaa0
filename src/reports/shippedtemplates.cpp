/*
 * Builds the full path of each template file in the "wydruki" folder by joining the file name to
 * the folder with a forward slash, then switching to the platform's native separators.
 */
#include "shippedtemplates.h"

#include <QCoreApplication>
#include <QDir>

namespace Spisarka {

namespace {

QString inFolder(const char *name)
{
    return QDir::toNativeSeparators(ShippedTemplates::folder() + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

QString ShippedTemplates::folder()
{
    // Without a QCoreApplication instance the executable's folder cannot be asked for, so the
    // working directory is used instead.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return dir + QStringLiteral("/wydruki");
}

QString ShippedTemplates::underlay() { return inFolder("podkladka.rpt"); }
QString ShippedTemplates::underlayLayout2() { return inFolder("podkladka_wzor2.rpt"); }
QString ShippedTemplates::differences() { return inFolder("arkusz_roznic.rpt"); }
QString ShippedTemplates::differencesLayout2() { return inFolder("arkusz_roznic_wzor2.rpt"); }
QString ShippedTemplates::countSheet() { return inFolder("arkusz_pomocniczy.rpt"); }

} // namespace Spisarka
