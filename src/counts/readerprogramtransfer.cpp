/*
 * Runs the collector's reader program as a child process and waits for it inside a local event
 * loop, first for it to start and then for it to finish. A process-wide list keeps the QProcess
 * objects of readers still running after the wait. runningSince reports the earliest start among
 * them, so callers can tell which files may still be written. stopWaiting, called during
 * bringReadings' wait, ends the current wait through the stored loop pointer.
 */
#include "readerprogramtransfer.h"

#include "common/appoptions.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace Spisarka {

namespace {

// Readers that outlive their import are kept here; each entry removes itself, and is deleted, when
// its process finishes.
QList<QProcess *> &leftRunning()
{
    static QList<QProcess *> processes;
    return processes;
}

} // namespace

ReaderProgramTransfer::ReaderProgramTransfer(const QString &folder) : mProgram(programPath(folder)) {}

ReaderProgramTransfer::~ReaderProgramTransfer() = default;

QString ReaderProgramTransfer::programPath(const QString &folder)
{
    QString dir = folder;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes, so a Windows-style setting works on any system: "Reader\\8300"
    // becomes programDir + "/Reader/8300/Data_Read.exe" after cleanPath.
    if (QDir::isRelativePath(dir))
        dir = AppOptions::current().programDir + QLatin1Char('/') + dir;
    return QDir::cleanPath(dir + QStringLiteral("/Data_Read.exe"));
}

QList<QProcess *> ReaderProgramTransfer::stillRunning() { return leftRunning(); }

QDateTime ReaderProgramTransfer::runningSince()
{
    QDateTime since;
    for (const QProcess *process : std::as_const(leftRunning())) {
        const QDateTime started = process->property("startedAt").toDateTime();
        // Only processes still running that have a recorded start time count, and the earliest of
        // them wins.
        if (process->state() != QProcess::NotRunning && started.isValid() && (!since.isValid() || started < since))
            since = started;
    }
    return since;
}

void ReaderProgramTransfer::stopWaiting()
{
    mStopped = true;
    // mLoop is set only during bringReadings' wait, so outside it only the flag changes, and
    // bringReadings clears that flag when it begins.
    if (mLoop)
        mLoop->quit();
}

CollectorTransfer::Outcome ReaderProgramTransfer::bringReadings(const QString &)
{
    // Owned here while waited for; a reader still running afterwards must outlive this object
    // (destroying a QProcess kills its process), so it is handed over then.
    auto *process = new QProcess;
    process->setProgram(mProgram);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);

    QEventLoop loop;
    mLoop = &loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Any of these signals, or the timer, ends the current exec().
    QObject::connect(process, &QProcess::started, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);

    mStopped = false;
    process->setProperty("startedAt", QDateTime::currentDateTime());
    process->start();
    // start() can already fail at once and leave the process NotRunning; both waits are then
    // skipped.
    if (process->state() == QProcess::Starting) {
        timer.start(mStartTimeoutMs);
        loop.exec();
    }
    // A stop during the start wait skips the finish wait. The same single-shot timer is started
    // again, with the longer timeout.
    if (process->state() == QProcess::Running && !mStopped) {
        timer.start(mFinishTimeoutMs);
        loop.exec();
    }
    mLoop = nullptr;
    // The loop is destroyed when this function returns, and disconnecting keeps later signals from
    // reaching it.
    QObject::disconnect(process, nullptr, &loop, nullptr);

    if (process->state() == QProcess::NotRunning) {
        delete process;
    } else {
        leftRunning().append(process);
        // The connection's context is the process itself, so the connection lasts as long as the
        // process object, and the list entry goes before deleteLater.
        QObject::connect(process, &QProcess::finished, process, [process] {
            leftRunning().removeAll(process);
            process->deleteLater();
        });
    }
    // The outcome is the default one in every case, whether the reader started or not.
    return {};
}

} // namespace Spisarka
