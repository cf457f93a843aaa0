#pragma once
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace Spisarka::Test {

// A real print server for the printing tests: a private cupsd (its own configuration, spool and
// socket in a temporary folder, nothing of the system's CUPS touched) with one cups-pdf queue as
// its default printer. Every job that reaches the queue lands as a PDF file in outputDir().
// start() points this process at the server (CUPS_SERVER), so it must run before anything asks
// Qt for printers. Where the server cannot be started (not root, CUPS or cups-pdf missing) start()
// returns false and skipReason() says why; tests then QSKIP with that reason. The destructor
// stops the server and removes the queue's configuration.
class CupsServer
{
public:
    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer &) = delete;
    CupsServer &operator=(const CupsServer &) = delete;

    bool start();
    void stop();
    QString skipReason() const { return mSkipReason; }
    QString queueName() const { return mQueue; }
    QString outputDir() const;

    // Waits until `count` jobs have been completed by the server and none is pending; false on
    // timeout or when a job was stopped or aborted (failure() then says why).
    bool waitForJobs(int count, int timeoutMs = 60000);
    int completedJobs() const;
    // Page counts of the PDF files the queue has written, in job order.
    QList<int> jobPageCounts() const;
    QString failure() const { return mFailure; }

private:
    bool fail(const QString &reason);
    bool runTool(const QString &program, const QStringList &arguments, QString *output = nullptr) const;
    QProcessEnvironment toolEnvironment() const;

    std::unique_ptr<QTemporaryDir> mDir;
    QProcess mDaemon;
    QString mQueue;
    QString mSocket;
    QString mQueueConfig;
    QString mSkipReason;
    mutable QString mFailure;
};

} // namespace Spisarka::Test
