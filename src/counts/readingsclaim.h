#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QLockFile;

namespace Spisarka {

// A readings file as a count sheet save records it: which claim took it, its name in the readings
// folder, its size, its SHA-256 (hex) and how many readings it gave.
struct ReadingsFileRecord {
    QString claim;
    QString name;
    qint64 size = 0;
    QString checksum;
    int readings = 0;
};

// The readings files one count sheet editor has read and not saved yet. A file is taken out of
// the readings folder (renamed into a folder of its own under "wczytywane") before it is read, so
// that no other import reads it and a collector that writes the same name again writes a new
// file. It stays there until the save that commits its rows, then goes to the archive; closing
// without saving returns it to the readings folder. A program that dies meanwhile leaves the
// folder behind with its lock gone stale: the next import adopts it (adoptOrphans) and either
// archives its files (the save had committed them) or offers them again.
class ReadingsClaim
{
public:
    static constexpr const char *WorkFolder = "wczytywane";
    static constexpr const char *RejectFolder = "odrzucone";

    enum class Take {
        Claimed,
        Gone, // no longer in the readings folder: another import took it
        Busy, // cannot be moved now (still open in the program writing it)
    };

    // dir: the readings folder, ending with a separator. Nothing is created before the first take.
    explicit ReadingsClaim(const QString &dir);
    // Files neither committed nor kept go back to the readings folder.
    ~ReadingsClaim();
    ReadingsClaim(const ReadingsClaim &) = delete;
    ReadingsClaim &operator=(const ReadingsClaim &) = delete;

    const QString &dir() const { return mDir; }
    const QString &id() const { return mId; }
    QString folder() const;

    // Moves a readings file into the claim; *claimedPath is where it is now. *error says why for
    // Busy (and for a claim folder that cannot be made, also reported as Busy).
    Take take(const QString &file, QString *claimedPath, QString *error);
    // A taken file that has been read: held until commit() or release().
    void hold(const ReadingsFileRecord &record, const QString &claimedPath);
    // A taken file that was not read (a read or lookup failure): back to the readings folder.
    // False with *error when it cannot be moved; it then stays in the claim folder, which the
    // next import offers again.
    bool giveBack(const QString &claimedPath, QString *error);
    // A taken file that is no readings file at all: into "odrzucone" beside the readings, under a
    // free name. Returns where it went (empty with *error when it could not be moved).
    QString reject(const QString &claimedPath, QString *error);

    bool isEmpty() const { return mHeld.empty(); }
    QList<ReadingsFileRecord> records() const;

    // After the save committed the rows: every held file into the archive (archive names, never
    // replacing a file). Returns the log lines of files that could only be renamed in place or not
    // moved at all. The claim is empty afterwards.
    QStringList commit();
    // The held files whose record `saved` says was committed go to the archive, the others stay.
    QStringList commitWhere(const std::function<bool(const ReadingsFileRecord &)> &saved);
    // Without a save: the held files go back to the readings folder under their names (a free
    // name when taken meanwhile). Returns the problems; a file that cannot go back stays in the
    // claim folder, for the next import to offer.
    QStringList release();
    // Leaves the held files where they are and lets go of the claim: a later import offers them.
    void keep();

    // Claim folders left behind by programs that ended without letting go of them (their lock is
    // stale), adopted by this process with their files held. Files already archived or rejected
    // are not included. `since` of each is when it was made.
    static std::vector<std::unique_ptr<ReadingsClaim>> adoptOrphans(const QString &dir);
    QDateTime since() const { return mSince; }

    // The name a file of the claim folder had in the readings folder.
    static QString originalName(const QString &claimedName);

private:
    bool ensureFolder(QString *error);
    void removeFolderIfEmpty();

    struct Held {
        ReadingsFileRecord record;
        QString path;
    };

    QString mDir;
    QString mId;
    QDateTime mSince;
    std::unique_ptr<QLockFile> mLock;
    std::vector<Held> mHeld;
    bool mKept = false;
};

} // namespace Spisarka
