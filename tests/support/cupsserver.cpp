/*
 * Runs a private CUPS server for tests: it needs root and the cupsd, cups-pdf, lpadmin, lpstat and
 * pdfinfo programs. start() builds a temporary folder tree, writes the server's configuration and
 * the queue's cups-pdf file, launches cupsd in the foreground, waits for its socket, then adds a
 * cups-pdf queue with lpadmin, makes it the default, and points this process's CUPS_SERVER at the
 * socket. Each failing step of start() returns through fail(), which keeps the reason in
 * mSkipReason and calls stop(). runTool() runs the CUPS and poppler tools against that socket and
 * leaves its last error in mFailure; waitForJobs() and jobPageCounts() read job results through
 * it. stop() ends the daemon, deletes the queue file under /etc/cups and removes the temporary
 * folder; the destructor calls it too.
 */
#include "cupsserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <unistd.h>

namespace Spisarka::Test {

namespace {

const QString Cupsd = QStringLiteral("/usr/sbin/cupsd");
const QString Backend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
const QString Ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
// cups-pdf reads the configuration of a queue from this folder only.
const QString CupsPdfConfigDir = QStringLiteral("/etc/cups");

// Truncates an existing file; true when the write reports a non-negative byte count.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text.toUtf8()) >= 0;
}

// Digits after the first "job_" in the name, so "x-job_12.pdf" gives 12; a name without it gives
// -1 and sorts first.
int jobNumber(const QString &fileName)
{
    static const QRegularExpression job(QStringLiteral("job_(\\d+)"));
    const auto m = job.match(fileName);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

CupsServer::CupsServer() = default;

CupsServer::~CupsServer() { stop(); }

// Tears down whatever start() had built so far; returning false lets start() end with `return
// fail(...)`.
bool CupsServer::fail(const QString &reason)
{
    mSkipReason = reason;
    stop();
    return false;
}

// Empty before start() has created the folder and after stop() has removed it.
QString CupsServer::outputDir() const { return mDir ? mDir->filePath(QStringLiteral("out")) : QString(); }

// PRINTER and LPDEST are removed so neither can pick a destination other than this server's
// default queue.
QProcessEnvironment CupsServer::toolEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), mSocket);
    env.remove(QStringLiteral("PRINTER"));
    env.remove(QStringLiteral("LPDEST"));
    return env;
}

// Waits up to 30 s and kills and reaps a tool that hangs; standard output is handed back even when
// the tool then fails.
bool CupsServer::runTool(const QString &program, const QStringList &arguments, QString *output) const
{
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment());
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000)) {
        tool.kill();
        tool.waitForFinished();
        mFailure = program + QStringLiteral(" did not finish");
        return false;
    }
    const QString out = QString::fromLocal8Bit(tool.readAllStandardOutput());
    if (output)
        *output = out;
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        mFailure = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                   + QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

bool CupsServer::start()
{
    // cupsd is launched from this process and the queue file is written under /etc/cups, so the
    // process must run as root.
    if (geteuid() != 0)
        return fail(QStringLiteral("a print server (cupsd with a cups-pdf queue) can be started only as root"));
    for (const QString &needed : {Cupsd, Backend, Ppd, QStringLiteral("/usr/sbin/lpadmin"),
                                  QStringLiteral("/usr/bin/lpstat"), QStringLiteral("/usr/bin/pdfinfo")})
        if (!QFileInfo::exists(needed))
            return fail(needed + QStringLiteral(" is missing (packages cups, printer-driver-cups-pdf, poppler-utils)"));

    // QTemporaryDir replaces XXXXXX with a unique suffix and deletes the whole tree when mDir is
    // reset.
    mDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/spisarka-cups-XXXXXX"));
    if (!mDir->isValid())
        return fail(QStringLiteral("no temporary folder for the print server"));
    const QDir dir(mDir->path());
    for (const char *sub : {"conf", "conf/ppd", "spool", "spool/tmp", "cache", "state", "log", "out"})
        dir.mkpath(QLatin1String(sub));
    // The server's filters run as the user lp: they must reach the spool through these folders.
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // The root, conf and out folders get mode 0755; spool/tmp below gets 0777 so lp can write its
    // temporary files.
    for (const QString &path : {dir.path(), dir.filePath(QStringLiteral("conf")), dir.filePath(QStringLiteral("out"))})
        QFile::setPermissions(path, open);
    QFile::setPermissions(dir.filePath(QStringLiteral("spool/tmp")), open | QFile::WriteGroup | QFile::WriteOther);

    // The process id in the name keeps test processes that run at the same time on separate queues
    // and separate cups-pdf files.
    mQueue = QStringLiteral("spisarka_test_%1").arg(QCoreApplication::applicationPid());
    mSocket = dir.filePath(QStringLiteral("cups.sock"));
    const QString cupsdConf = dir.filePath(QStringLiteral("conf/cupsd.conf"));
    const QString filesConf = dir.filePath(QStringLiteral("conf/cups-files.conf"));
    const bool written =
        writeFile(cupsdConf, QStringLiteral("LogLevel warn\nListen %1\nBrowsing No\nWebInterface No\n"
                                            "DefaultAuthType None\n"
                                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                            "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                                            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                                            "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                                 .arg(mSocket))
        && writeFile(filesConf, QStringLiteral("SystemGroup root\nServerRoot %1\nRequestRoot %2\nTempDir %3\n"
                                               "CacheDir %4\nStateDir %5\nAccessLog %6/access_log\n"
                                               "ErrorLog %6/error_log\nPageLog %6/page_log\n")
                                    .arg(dir.filePath(QStringLiteral("conf")), dir.filePath(QStringLiteral("spool")),
                                         dir.filePath(QStringLiteral("spool/tmp")), dir.filePath(QStringLiteral("cache")),
                                         dir.filePath(QStringLiteral("state")), dir.filePath(QStringLiteral("log"))));
    if (!written)
        return fail(QStringLiteral("cannot write the print server's configuration"));
    // cups-pdf takes a queue's own configuration from its fixed folder; the queue's name is ours
    // alone, and the file goes again in stop().
    mQueueConfig = CupsPdfConfigDir + QStringLiteral("/cups-pdf-") + mQueue + QStringLiteral(".conf");
    if (!writeFile(mQueueConfig, QStringLiteral("Out %1\nLog %2\nLogType 1\n")
                                     .arg(outputDir(), dir.filePath(QStringLiteral("log"))))) {
        mQueueConfig.clear();
        return fail(QStringLiteral("cannot write %1").arg(CupsPdfConfigDir + QStringLiteral("/cups-pdf-*.conf")));
    }

    mDaemon.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground so QProcess tracks it and stop() can end it; -c and -s name
    // the two files written above.
    mDaemon.start(Cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), cupsdConf, QStringLiteral("-s"), filesConf});
    if (!mDaemon.waitForStarted(5000))
        return fail(QStringLiteral("cupsd did not start: ") + mDaemon.errorString());
    // Polls every 20 ms for up to 10 s, stopping early if cupsd has already exited.
    QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(mSocket) && mDaemon.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(20);
    // The skip reason carries cupsd's own output and its error_log to show why the socket never
    // appeared.
    if (!QFileInfo::exists(mSocket)) {
        QFile log(dir.filePath(QStringLiteral("log/error_log")));
        log.open(QIODevice::ReadOnly);
        return fail(QStringLiteral("cupsd did not open its socket: ")
                    + QString::fromLocal8Bit(mDaemon.readAll() + log.readAll()).trimmed());
    }

    // -E enables the queue and makes it accept jobs; the second call makes it the default
    // destination.
    const QString uri = QStringLiteral("cups-pdf:/") + mQueue;
    if (!runTool(QStringLiteral("/usr/sbin/lpadmin"),
                 {QStringLiteral("-p"), mQueue, QStringLiteral("-E"), QStringLiteral("-v"), uri, QStringLiteral("-P"), Ppd})
        || !runTool(QStringLiteral("/usr/sbin/lpadmin"), {QStringLiteral("-d"), mQueue}))
        return fail(QStringLiteral("the cups-pdf queue could not be set up: ") + mFailure);

    // This process and the tools it starts print through our server only.
    qputenv("CUPS_SERVER", mSocket.toLocal8Bit());
    // Removed here as in toolEnvironment(), so a default set in the environment cannot override
    // the new default queue.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    return true;
}

void CupsServer::stop()
{
    // Asks cupsd to end, and kills it only if it has not exited within 10 s.
    if (mDaemon.state() != QProcess::NotRunning) {
        mDaemon.terminate();
        if (!mDaemon.waitForFinished(10000)) {
            mDaemon.kill();
            mDaemon.waitForFinished();
        }
    }
    if (!mQueueConfig.isEmpty()) {
        QFile::remove(mQueueConfig);
        mQueueConfig.clear();
    }
    // Removes the folder and any PDFs in out, so page counts must be read before stop().
    mDir.reset();
}

int CupsServer::completedJobs() const
{
    QString out;
    if (!runTool(QStringLiteral("/usr/bin/lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"),
                                                     QStringLiteral("-o"), mQueue},
                 &out))
        return -1;
    // lpstat prints one line per job, so the count of non-empty lines is the job count; -1 means
    // lpstat itself failed.
    return int(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// Needs a successful start(), since a timeout reads the log through mDir.
bool CupsServer::waitForJobs(int count, int timeoutMs)
{
    // Polls every 100 ms: with count 2, it returns true once lpstat -o lists nothing pending and
    // at least 2 jobs are completed.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QString pending;
        const bool listed = runTool(QStringLiteral("/usr/bin/lpstat"), {QStringLiteral("-o"), mQueue}, &pending);
        const int completed = completedJobs();
        if (listed && pending.trimmed().isEmpty() && completed >= count)
            return true;
        // On timeout mFailure gathers the counts, pending jobs, printer states and the last 2000
        // bytes of error_log.
        if (deadline.hasExpired()) {
            QString printers;
            runTool(QStringLiteral("/usr/bin/lpstat"), {QStringLiteral("-p")}, &printers);
            QFile log(QDir(mDir->path()).filePath(QStringLiteral("log/error_log")));
            log.open(QIODevice::ReadOnly);
            mFailure = QStringLiteral("%1 of %2 jobs completed; pending: %3; printers: %4; log: %5")
                           .arg(completed)
                           .arg(count)
                           .arg(pending.trimmed(), printers.trimmed(), QString::fromLocal8Bit(log.readAll().right(2000)));
            return false;
        }
        QThread::msleep(100);
    }
}

QList<int> CupsServer::jobPageCounts() const
{
    // Sorted by the job number in each file name so the counts follow the order the jobs were
    // numbered.
    QFileInfoList files = QDir(outputDir()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
    std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return jobNumber(a.fileName()) < jobNumber(b.fileName());
    });
    QList<int> pages;
    static const QRegularExpression pagesLine(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    for (const QFileInfo &file : files) {
        QString info;
        runTool(QStringLiteral("/usr/bin/pdfinfo"), {file.absoluteFilePath()}, &info);
        const auto m = pagesLine.match(info);
        // A file whose pdfinfo output has no "Pages:" line gets -1, so each PDF still has its own
        // entry.
        pages.append(m.hasMatch() ? m.captured(1).toInt() : -1);
    }
    return pages;
}

} // namespace Spisarka::Test
