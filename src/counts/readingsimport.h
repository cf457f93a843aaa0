#pragma once
#include "readingsfile.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace Spisarka {

class Tdm;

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
// is read, its codes looked up in the register of the sheet's kind in batches, and then, one file
// at a time and all or nothing, the file is archived and its rows and log lines delivered.
// A file that cannot be read, looked up or archived delivers nothing and stays where it was, so
// that a later import reads it exactly once.
class ReadingsImport
{
public:
    // The database compares at most this many codes in one statement.
    static constexpr int LookupBatchSize = 1000;

    struct Result {
        bool ok = true;
        QString error;   // for the standard error box when !ok; the import stopped there
        int files = 0;   // files archived and delivered
        int rows = 0;    // rows delivered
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

    // Reads every "*.txt" file of dir (no subfolders), in listing order.
    Result run(const QString &dir, ImportSink &sink);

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
    // in place so that it no longer ends in ".txt". Never deletes or replaces a file.
    static Archived archive(const QString &file, const QString &dir);

    // Log lines of the import.
    static QString missingLine(int kind, const QString &code);
    static QString repeatedLine(int kind, const QString &code, int times);
    // A line of the file that is no reading, named by the file's name and the line's number.
    static QString badLine(const QString &file, const Reading &reading);

private:
    struct FileContent;
    bool readFile(const QString &path, FileContent *content, QString *error);

    Tdm &mDm;
    int mKind;
    QString mPrefix;
    QHash<int, int> mExisting;
    Progress mProgress;
};

} // namespace Spisarka
