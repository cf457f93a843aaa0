#include "appoptions.h"

#include <QCoreApplication>
#include <QDir>

namespace Spisarka {

bool AppOptions::parse(const QStringList &arguments, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        auto value = [&](QString *out) {
            if (i + 1 >= arguments.size())
                return false;
            *out = arguments.at(++i);
            return true;
        };
        if (arg == QLatin1String("--program-dir")) {
            QString dir;
            if (!value(&dir))
                return fail(QStringLiteral("Brak folderu po opcji --program-dir"));
            programDir = QDir(dir).absolutePath();
        } else if (arg == QLatin1String("--demo")) {
            demo = true;
        } else if (arg == QLatin1String("--create-demo-db")) {
            if (!value(&createDemoDb))
                return fail(QStringLiteral("Brak nazwy pliku po opcji --create-demo-db"));
        } else if (arg == QLatin1String("--render-report")) {
            if (!value(&renderReport))
                return fail(QStringLiteral("Brak pliku wydruku po opcji --render-report"));
        } else if (arg == QLatin1String("--param")) {
            QString param;
            if (!value(&param) || !param.contains(QLatin1Char('=')))
                return fail(QStringLiteral("Opcja --param wymaga wartości w postaci nazwa=wartość"));
            reportParams.append(param);
        } else if (arg == QLatin1String("--pdf")) {
            if (!value(&renderPdf))
                return fail(QStringLiteral("Brak nazwy pliku po opcji --pdf"));
        } else if (arg == QLatin1String("--assets")) {
            QString n;
            bool ok = false;
            if (value(&n))
                assets = n.toInt(&ok);
            if (!ok || assets < 1)
                return fail(QStringLiteral("Opcja --assets wymaga dodatniej liczby"));
        }
        // Unknown arguments are left to Qt (e.g. -platform).
    }
    if (!renderReport.isEmpty() && renderPdf.isEmpty())
        return fail(QStringLiteral("Opcja --render-report wymaga opcji --pdf z nazwą pliku wynikowego"));
    if (programDir.isEmpty())
        programDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                  : QDir::currentPath();
    return true;
}

QString AppOptions::settingsFile() const { return programDir + QStringLiteral("/settings.ini"); }
QString AppOptions::demoDatabaseFile() const { return programDir + QStringLiteral("/demo.sqlite"); }
QString AppOptions::pdfDir() const { return programDir + QStringLiteral("/PDF"); }

AppOptions &AppOptions::current()
{
    static AppOptions options;
    return options;
}

} // namespace Spisarka
