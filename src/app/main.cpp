#include "app/ui/mainwindow.h"
#include "common/appoptions.h"
#include "db/datamodule.h"
#include "db/demoregister.h"

#include <QApplication>
#include <cstdio>

using namespace Spisarka;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Spisarka"));
    AppOptions &options = AppOptions::current();
    QString error;
    if (!options.parse(QApplication::arguments(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (!options.createDemoDb.isEmpty()) {
        if (!DemoRegister::create(options.createDemoDb, options.assets, DemoRegister::DefaultSeed, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }

    // The data module comes first and outlives every window.
    Tdm dataModule;
    TTMSForm2 mainWindow;
    if (mainWindow.terminated())
        return 0;
    mainWindow.show();
    return app.exec();
}
