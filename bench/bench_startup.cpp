#include "benchregistry.h"

#include "common/settingsstore.h"
#include "app/ui/mainwindow.h"
#include "common/appoptions.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

using namespace Spisarka;

// Seconds from creating the main window to its login page on screen, for a demo register of
// 10,000 assets that an earlier run has already prepared (settings file written, the program's
// tables installed), as on every ordinary start.
BENCH_FIGURES(startup)
{
    const QDir dir(ctx.scratchDir);
    const QString file = dir.filePath(QStringLiteral("register.sqlite"));
    QString error;
    if (!DemoRegister::create(file, 10000, DemoRegister::DefaultSeed, &error)) {
        std::fprintf(stderr, "startup: %s\n", qPrintable(error));
        return;
    }
    AppOptions &options = AppOptions::current();
    options.programDir = ctx.scratchDir;
    options.demo = false;
    {
        SettingsStore store(options.settingsFile());
        store.writeString(QStringLiteral("sql"), QStringLiteral("serwer"), QString());
        store.writeString(QStringLiteral("sql"), QStringLiteral("silnik"), QStringLiteral("SQLite"));
        store.writeString(QStringLiteral("sql"), QStringLiteral("baza"), file);
        store.updateFile();
    }
    MessageService::instance().setScripted(true);
    Tdm data;

    // Closing and freeing the window is left out of the figure.
    auto start = [](bool *reached) {
        QElapsedTimer timer;
        timer.start();
        TTMSForm2 window;
        window.show();
        QApplication::processEvents();
        const double seconds = timer.nsecsElapsed() / 1e9;
        *reached = window.state() == TTMSForm2::State::LoggedOut && window.isVisible();
        return seconds;
    };
    bool reached = false;
    start(&reached); // installs the program's tables, as the first start on a database does
    const double seconds = start(&reached);
    const bool quiet = MessageService::instance().shown().isEmpty();
    MessageService::instance().setScripted(false);
    if (!reached || !quiet) {
        std::fprintf(stderr, "startup: the login page was not reached\n");
        return;
    }
    ctx.report(QStringLiteral("startup_to_login"), seconds, QStringLiteral("s"));
}
