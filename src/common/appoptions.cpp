/*
 * Parses the program's command line into the shared options object and builds its help and version
 * texts. parse goes through the arguments after the program name. Each option that takes a value
 * consumes the next argument. Qt's own options are passed over together with their values, and
 * anything else starting with a dash is rejected. Once the loop ends, parse checks the combination
 * of options and falls back to a default program folder. current() hands every caller the same
 * instance, and the file path helpers join fixed names onto its programDir.
 */
#include "appoptions.h"

#include "version.h"

#include <QCoreApplication>
#include <QDir>

namespace Spisarka {

namespace {

// The options every Qt GUI program takes (with one or two leading dashes); the application object
// removes them from the arguments it hands on.
bool isQtOption(const QString &arg, bool *takesValue)
{
    static const QStringList withValue{
        QStringLiteral("platform"),  QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),    QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("style"),           QStringLiteral("stylesheet"),
        QStringLiteral("session"),   QStringLiteral("display"),            QStringLiteral("geometry"),
        QStringLiteral("title"),     QStringLiteral("name"),               QStringLiteral("visual")};
    static const QStringList flags{QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                   QStringLiteral("nograb"),  QStringLiteral("dograb"),
                                   QStringLiteral("sync"),    QStringLiteral("testability")};
    // One or two leading dashes are removed, so "-style" and "--style" both give "style".
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    // With "=", the value is part of the same argument: "-style=fusion" gives the name "style" and
    // takes no following argument.
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    const bool valueAttached = equals >= 0;
    if (valueAttached)
        name.truncate(equals);
    *takesValue = false;
    // This option is accepted with or without "=" and never takes the next argument.
    if (name == QLatin1String("qmljsdebugger"))
        return true;
    if (withValue.contains(name)) {
        *takesValue = !valueAttached;
        return true;
    }
    // A flag written with "=", such as "-sync=1", is not counted as a Qt option and ends up as an
    // unknown option.
    return flags.contains(name) && !valueAttached;
}

} // namespace

QString AppOptions::helpText()
{
    return QStringLiteral(
        "Użycie: spisarka [opcje]\n"
        "\n"
        "Spisarka: inwentaryzacja środków trwałych, wyposażenia i wartości niematerialnych i prawnych.\n"
        "\n"
        "Opcje:\n"
        "  --program-dir FOLDER    folder programu: settings.ini, PDF/, folder odczytów i baza\n"
        "                          demonstracyjna (domyślnie folder pliku programu)\n"
        "  --demo                  praca na bazie demonstracyjnej demo.sqlite w folderze programu\n"
        "                          (tworzonej, gdy jej brak), bez zmiany ustawień połączenia\n"
        "  --create-demo-db PLIK   zapisuje demonstracyjny rejestr środków do PLIKU i kończy pracę\n"
        "  --assets N              liczba środków rejestru demonstracyjnego (domyślnie 1000)\n"
        "  --force                 z --create-demo-db: zastępuje istniejący PLIK (bez niej plik zostaje)\n"
        "  --render-report SZABLON [--param NAZWA=WARTOŚĆ]... --pdf PLIK\n"
        "                          zapisuje wydruk według SZABLONU do pliku PDF i kończy pracę\n"
        "  -h, --help              wyświetla tę pomoc i kończy pracę\n"
        "  -v, --version           wyświetla wersję programu i kończy pracę\n"
        "\n"
        "Program przyjmuje też opcje biblioteki Qt, np. -platform offscreen.\n");
}

QString AppOptions::versionText()
{
    return QStringLiteral("Spisarka %1\n").arg(QLatin1String(SPISARKA_VERSION_TEXT));
}

bool AppOptions::parse(const QStringList &arguments, QString *error)
{
    // Each error branch returns fail(...), which sets *error only when a pointer was given.
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // Advancing i makes the loop skip the consumed value; the result is false only when arg is
        // the last argument. Any following argument is taken, even an option: "--pdf --demo" sets
        // renderPdf to "--demo".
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
            // A relative folder is resolved against the working directory at the time of parsing.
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
            // Only an "=" is required, so "name=" with an empty value is accepted; repeated
            // --param options are collected in order.
            if (!value(&param) || !param.contains(QLatin1Char('=')))
                return fail(QStringLiteral("Opcja --param wymaga wartości w postaci nazwa=wartość"));
            reportParams.append(param);
        } else if (arg == QLatin1String("--pdf")) {
            if (!value(&renderPdf))
                return fail(QStringLiteral("Brak nazwy pliku po opcji --pdf"));
        } else if (arg == QLatin1String("--force")) {
            force = true;
        } else if (arg == QLatin1String("--assets")) {
            QString n;
            bool ok = false;
            if (value(&n))
                assets = n.toInt(&ok);
            // A missing value leaves ok false, "abc" fails to convert, and "0" or "-5" convert but
            // fall below 1.
            if (!ok || assets < 1)
                return fail(QStringLiteral("Opcja --assets wymaga dodatniej liczby"));
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            help = true;
        } else if (arg == QLatin1String("--version") || arg == QLatin1String("-v")) {
            version = true;
        } else if (bool takesValue = false; arg.startsWith(QLatin1Char('-')) && isQtOption(arg, &takesValue)) {
            // "-platform offscreen" moves i past "offscreen"; a value-taking Qt option given as
            // the last argument is an error.
            if (takesValue && ++i >= arguments.size())
                return fail(QStringLiteral("Brak wartości po opcji %1").arg(arg));
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return fail(QStringLiteral("Nieznana opcja: %1\nOpcje programu wyświetla: spisarka --help").arg(arg));
        } else {
            // Bare words are never accepted, even when they follow a flag.
            return fail(QStringLiteral("Nieoczekiwany argument: %1\nOpcje programu wyświetla: spisarka --help").arg(arg));
        }
    }
    // This check comes after the loop, so --pdf may appear before or after --render-report.
    if (!renderReport.isEmpty() && renderPdf.isEmpty())
        return fail(QStringLiteral("Opcja --render-report wymaga opcji --pdf z nazwą pliku wynikowego"));
    // The executable's folder needs an application object; without one, such as in a test, the
    // working directory is used.
    if (programDir.isEmpty())
        programDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                  : QDir::currentPath();
    return true;
}

// The path is joined with a single "/" on the assumption that programDir has no trailing
// separator.
QString AppOptions::settingsFile() const { return programDir + QStringLiteral("/settings.ini"); }
QString AppOptions::demoDatabaseFile() const { return programDir + QStringLiteral("/demo.sqlite"); }
QString AppOptions::pdfDir() const { return programDir + QStringLiteral("/PDF"); }

AppOptions &AppOptions::current()
{
    // A function-local static, created on the first call and shared by all callers.
    static AppOptions options;
    return options;
}

} // namespace Spisarka
