/*
 * Writes demo registers of 10,000 and 100,000 assets with the default seed into the scratch
 * folder, timing each, then reports the larger file's size.
 */
#include "benchregistry.h"

#include "db/demoregister.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

// Time to write the demo register of 10,000 and 100,000 assets, and the size of the larger file.
BENCH_FIGURES(demo_register)
{
    const QDir dir(ctx.scratchDir);
    const auto timed = [&](const QString &fileName, int assets) {
        bool ok = false;
        QString error;
        const double seconds = Spisarka::Bench::timeIt(
            [&] { ok = Spisarka::DemoRegister::create(dir.filePath(fileName), assets, Spisarka::DemoRegister::DefaultSeed, &error); });
        // A failed write is only printed, so its seconds are still reported.
        if (!ok)
            std::fprintf(stderr, "demo_register: %s\n", qPrintable(error));
        return seconds;
    };
    ctx.report(QStringLiteral("demo_register_10k"), timed(QStringLiteral("demo10k.db"), 10000), QStringLiteral("s"));
    ctx.report(QStringLiteral("demo_register_100k"), timed(QStringLiteral("demo100k.db"), 100000), QStringLiteral("s"));
    // Dividing by 1,048,576 turns a 52,428,800-byte file into 50 MB.
    ctx.report(QStringLiteral("demo_register_100k_size"),
               QFileInfo(dir.filePath(QStringLiteral("demo100k.db"))).size() / (1024.0 * 1024.0), QStringLiteral("MB"));
}
