#pragma once
#include "busycursor.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <utility>

namespace Spisarka {

// Runs work that may take seconds on a large register on a worker thread and waits for it with
// the windows still painting: the busy cursor shows, and what the user types or clicks meanwhile
// waits until the work is done (it is delivered then, not lost). The caller gets the result, or
// the exception the work threw, as if it had run here. The work must not touch the program's
// shared query objects or widgets: it opens what it reads itself.
template <typename Work>
auto runBesideWindows(Work work) -> decltype(work())
{
    using Result = decltype(work());
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    const BusyCursor busy;
    QFuture<Outcome> future = QtConcurrent::run([work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
    QEventLoop loop;
    QFutureWatcher<Outcome> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    Outcome outcome = future.result();
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    return std::move(*outcome.value);
}

} // namespace Spisarka
