#include "app/ui/mainwindow.h"
#include "common/appoptions.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "reports/commandlinereport.h"
#include "widgets/polishdesktop.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace Spisarka;

namespace {

QStringList rawArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Rendering a report from the command line paints, but opens no window: fonts need a GUI
// application, a display does not.
bool rendersReport(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--render-report") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // The command line is checked before any application object exists: help, the version and a
    // mistyped option need no display, and a mistake must not start the program.
    {
        AppOptions check;
        QString error;
        if (!check.parse(rawArguments(argc, argv), &error)) {
            print(stderr, error + QLatin1Char('\n'));
            return 2;
        }
        if (check.help) {
            print(stdout, AppOptions::helpText());
            return 0;
        }
        if (check.version) {
            print(stdout, AppOptions::versionText());
            return 0;
        }
    }

    // Writing a demo register opens no window, so it must not need a display either: a plain core
    // application serves it (a widget application aborts where no display can be reached).
    const bool onlyWritesDemoDatabase = rawArguments(argc, argv).contains(QStringLiteral("--create-demo-db"));
    const bool render = rendersReport(argc, argv);
#ifndef Q_OS_WIN
    if (render && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    const std::unique_ptr<QCoreApplication> app(onlyWritesDemoDatabase ? new QCoreApplication(argc, argv)
                                                : render               ? new QGuiApplication(argc, argv)
                                                                       : new QApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("Spisarka"));
    AppOptions &options = AppOptions::current();
    QString error;
    if (!options.parse(QCoreApplication::arguments(), &error)) {
        print(stderr, error + QLatin1Char('\n'));
        return 2;
    }
    if (!options.createDemoDb.isEmpty()) {
        // The file may be somebody's database, with its sheets and users: it is replaced only
        // when asked for.
        if (QFileInfo::exists(options.createDemoDb) && !options.force) {
            print(stderr, QStringLiteral("Plik %1 już istnieje; nie został zmieniony. Aby go zastąpić, "
                                         "dodaj opcję --force.\n")
                              .arg(QDir::toNativeSeparators(options.createDemoDb)));
            return 1;
        }
        if (!DemoRegister::create(options.createDemoDb, options.assets, DemoRegister::DefaultSeed, &error)) {
            print(stderr, error + QLatin1Char('\n'));
            return 1;
        }
        return 0;
    }
    if (!options.renderReport.isEmpty()) {
        const int code = CommandLineReport::run(options, &error);
        std::fprintf(code == 0 ? stdout : stderr, "%s\n", qPrintable(error));
        return code;
    }

    PolishDesktop::install(*static_cast<QApplication *>(app.get()));
    // The data module comes first and outlives every window.
    Tdm dataModule;
    TTMSForm2 mainWindow;
    if (mainWindow.terminated())
        return 0;
    mainWindow.show();
    return QCoreApplication::exec();
}
