/*
 * Names collector files in the readings folder. temporaryName gives the name of a file that is
 * still being written, and publish renames the finished file to a timestamped ".txt" name without
 * replacing any existing file.
 */
#include "collectortransfer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace Spisarka {

QString CollectorTransfer::publish(const QString &tempFile, const QString &dir, QString *error)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    // The plain stamp is tried first, then "-2" up to "-9999".
    for (int n = 1; n < 10000; ++n) {
        const QString name = dir + stamp + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".txt");
        if (QFileInfo::exists(name))
            continue;
        QFile f(tempFile);
        // QFile::rename never replaces an existing file: a name taken meanwhile fails here and
        // the next one is tried.
        if (f.rename(name))
            return name;
        // The rename failed while the name is still free, so this is a real error and not a lost
        // race; the search stops.
        if (!QFileInfo::exists(name)) {
            *error = f.errorString();
            return QString();
        }
    }
    *error = QStringLiteral("brak wolnej nazwy pliku");
    return QString();
}

QString CollectorTransfer::temporaryName(const QString &dir)
{
    // Millisecond time plus a random base-36 number makes two transfers into one folder unlikely
    // to pick the same name.
    return dir + QStringLiteral("~") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"))
           + QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 36)
           + QStringLiteral(".czesciowy");
}

} // namespace Spisarka
