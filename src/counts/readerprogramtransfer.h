#pragma once
#include "collectortransfer.h"

#include <QDateTime>
#include <QList>

class QProcess;

namespace Spisarka {

// CipherLab 8300: the maker's reader program "Data_Read.exe" from its folder is started without
// arguments, in the program's own environment and working directory; it reads the collector,
// leaves its readings files in the readings folder and ends. The transfer waits for it to start
// and then to end, running the event loop so that the windows keep painting. A reader that
// cannot be started is not reported; one still running after the wait is left running.
class ReaderProgramTransfer : public CollectorTransfer
{
public:
    static constexpr int DefaultStartTimeoutMs = 1000;
    static constexpr int DefaultFinishTimeoutMs = 100000;

    // folder: the setting naming the reader's folder (relative: in the program folder).
    explicit ReaderProgramTransfer(const QString &folder);
    ~ReaderProgramTransfer() override;

    static QString programPath(const QString &folder);

    void setWaitTimeouts(int startMs, int finishMs)
    {
        mStartTimeoutMs = startMs;
        mFinishTimeoutMs = finishMs;
    }
    // Ends the wait at once (the progress window's button); the reader is left running.
    void stopWaiting();

    Outcome bringReadings(const QString &dir) override;

    // Readers left running by earlier imports, until they end.
    static QList<QProcess *> stillRunning();
    // When the earliest of them started (invalid when none runs): the files it may still be
    // writing are the ones modified since.
    static QDateTime runningSince();

private:
    QString mProgram;
    int mStartTimeoutMs = DefaultStartTimeoutMs;
    int mFinishTimeoutMs = DefaultFinishTimeoutMs;
    class QEventLoop *mLoop = nullptr;
    bool mStopped = false;
};

} // namespace Spisarka
