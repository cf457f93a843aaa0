#pragma once
#include <QString>
#include <functional>
#include <vector>

// Benchmarks register themselves with BENCH_FIGURES(name) { ... } and report
// figures through report(); spisarka-bench prints one "name: value unit" line
// per figure. A bench receives a scratch folder it may fill.
namespace Spisarka::Bench {

struct Context {
    QString scratchDir;
    void report(const QString &name, double value, const QString &unit) const;
};

using BenchFn = std::function<void(const Context &)>;

struct Registration {
    Registration(const char *name, BenchFn fn);
};

std::vector<std::pair<QString, BenchFn>> &registry();

// Seconds spent in fn.
double timeIt(const std::function<void()> &fn);

} // namespace Spisarka::Bench

#define BENCH_CONCAT2(a, b) a##b
#define BENCH_CONCAT(a, b) BENCH_CONCAT2(a, b)
#define BENCH_FIGURES(name)                                                              \
    static void BENCH_CONCAT(bench_, name)(const Spisarka::Bench::Context &ctx);         \
    static Spisarka::Bench::Registration BENCH_CONCAT(benchReg_, name)(#name,            \
                                                     &BENCH_CONCAT(bench_, name));       \
    static void BENCH_CONCAT(bench_, name)(const Spisarka::Bench::Context &ctx)
