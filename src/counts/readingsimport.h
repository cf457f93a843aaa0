#pragma once
#include "readingsfile.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace Spisarka {

class Tdm;
class ReadingsClaim;

// A register asset found for a code read from a collector.
struct FoundAsset {
    int itemId = 0;
    QString name;
    QString unit;
};

// Where an import delivers what it read: the count sheet editor (AddCountRow and the log), or a
// recorder in tests.
class ImportSink
{
public:
    virtual ~ImportSink() = default;
    // A found code: appends a row to the working copy and writes its INFO line to the log.
    virtual void addCountRow(int itemId, const QString &code, const QString &unit, int quantity,
                             const QString &name) = 0;
    virtual void addLogLine(const QString &line) = 0;
};

// The reading stage of a collector import: every readings file waiting in the readings folder
// is taken into the editor's claim (renamed, so that the file read is the file later archived),
// read, its codes looked up in the register of the sheet's kind in batches, and then, one file
// at a time and all or nothing, its rows and log lines delivered. The file stays claimed until the
// count sheet is saved (see ReadingsClaim). A file that cannot be read or looked up delivers
// nothing and goes back to the readings folder; a file that is no readings file at all goes to
// "odrzucone"; a file still being written is left for a later import.
class ReadingsImport
{
public:
    // The database compares at most this many codes in one statement.
    static constexpr int LookupBatchSize = 1000;

    struct Result {
        bool ok = true;
        QString error;   // for the standard error box when !ok; the import stopped there
        int files = 0;   // files read and delivered
        int rows = 0;    // rows delivered
        QStringList refused; // files moved to "odrzucone", as sentences for the user
        int postponed = 0;   // files left for a later import (still written, busy, not regular)
    };
    // Progress of the file being read: lines looked up so far out of its non-empty lines.
    using Progress = std::function<void(const QString &file, int done, int total)>;

    // kind: 1 fixed assets, 2 equipment, 3 intangibles. prefix: the label prefix of that kind
    // (empty when labels carry none).
    ReadingsImport(Tdm &dm, int kind, const QString &prefix);

    // Rows the count sheet already holds, per item id (for the repeated-scan warnings).
    void setExistingItems(QHash<int, int> counts) { mExisting = std::move(counts); }
    void setProgress(Progress progress) { mProgress = std::move(progress); }

    // The readings folder of a setting: a relative folder lies in the program folder; the result
    // ends with a separator.
    static QString readingsDir(const QString &setting);

    // Reads every regular "*.txt" file of dir (no subfolders), in listing order, into claim.
    Result run(const QString &dir, ImportSink &sink, ReadingsClaim &claim);

    // A file modified this recently may still be growing: its size and time are looked at again
    // after settleWaitMs, and a file that changed meanwhile is left for the next import.
    static int settleWindowMs;
    static int settleWaitMs;
    // While the collector's reader program still runs (since this time), the files it may be
    // writing (modified since then) are left for the next import.
    void setWriterRunningSince(const QDateTime &since) { mWriterSince = since; }
    // Files known to be complete (published whole by this import's own transfer): not waited for.
    void setCompleteFiles(const QStringList &files) { mComplete = files; }

    // For each code, the asset of the kind's register with that inventory number (the lowest key
    // when several match), as the database compares. Throws DbError.
    std::vector<std::optional<FoundAsset>> lookUp(const QStringList &codes);

    struct Archived {
        bool ok = false;
        QString path;    // where the file went
        QString logLine; // said in the log (a file renamed in place)
        QString error;   // when !ok: the file is still where it was
    };
    // Moves a file that has been read out of the readings: to dir/archiwum/<name>.txt, or a free
    // name there with a counter before the last ".txt"; when it cannot be moved there, renames it
    // in place so that it no longer ends in ".txt". Never deletes or replaces a file. name: the
    // name it had in the readings folder (empty: its own).
    static Archived archive(const QString &file, const QString &dir, const QString &name = {});

    // Log lines of the import.
    static QString missingLine(int kind, const QString &code);
    static QString repeatedLine(int kind, const QString &code, int times);
    // A line of the file that is no reading, named by the file's name and the line's number.
    static QString badLine(const QString &file, const Reading &reading);

private:
    struct FileContent;
    enum class ReadFailure { None, Unreadable, NotReadings, Database };
    ReadFailure readFile(const QString &path, FileContent *content, QString *error);
    // The files of the listing that may be read now; log lines for the others.
    QStringList settledFiles(const QStringList &files, ImportSink &sink, Result &result) const;

    Tdm &mDm;
    int mKind;
    QString mPrefix;
    QHash<int, int> mExisting;
    Progress mProgress;
    QDateTime mWriterSince;
    QStringList mComplete;
};

} // namespace Spisarka
