/*
 * Collects the benches that BENCH_FIGURES registers during static initialization and runs them
 * from main in name order. Each bench gets its own temporary folder and prints its figures as they
 * are reported.
 */
#include "benchregistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

namespace Spisarka::Bench {

std::vector<std::pair<QString, BenchFn>> &registry()
{
    // A function-local static is built on first use, so Registration objects in other files can
    // append to it before main whatever the initialization order.
    static std::vector<std::pair<QString, BenchFn>> r;
    return r;
}

Registration::Registration(const char *name, BenchFn fn)
{
    registry().emplace_back(QString::fromLatin1(name), std::move(fn));
}

void Context::report(const QString &name, double value, const QString &unit) const
{
    std::printf("%s: %.3f %s\n", qPrintable(name), value, qPrintable(unit));
    // Each line is flushed, so figures already printed survive a later bench that crashes.
    std::fflush(stdout);
}

double timeIt(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e9;
}

} // namespace Spisarka::Bench

// Usage: spisarka-bench [filter]   (runs the benches whose name contains filter)
int main(int argc, char **argv)
{
    // When no platform is chosen and there is no display, the offscreen platform lets QApplication
    // start.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString filter = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    auto entries = Spisarka::Bench::registry();
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[name, fn] : entries) {
        if (!filter.isEmpty() && !name.contains(filter))
            continue;
        // The folder and its contents are removed at the end of each iteration.
        QTemporaryDir dir;
        Spisarka::Bench::Context ctx{dir.path()};
        fn(ctx);
    }
    return 0;
}
