/*
 * Moves readings files out of the shared readings folder into a folder of their own claim under
 * the work folder, tracks which were read, and finally archives them, gives them back or rejects
 * them. A claim's folder is created and locked at the first take. The order of use is take, then
 * hold, giveBack or reject, then commit, commitWhere, release or keep; the destructor releases
 * whatever was neither kept nor released before. Every move goes through moveToFree, so no file is
 * ever overwritten. adoptOrphans rebuilds claims from folders whose lock can be taken, hashing
 * their files again.
 */
#include "readingsclaim.h"

#include "readingsimport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace Spisarka {

namespace {

const QString LockName = QStringLiteral("blokada.lock");
// A second file of the same name in one claim (a collector that always writes the same name)
// gets ".~N" after its name; nothing a readings folder lists ends so.
const QRegularExpression CounterSuffix(QStringLiteral("\\.~\\d+$"));
// Files whose names end so are skipped when an orphan folder is adopted.
const QString InPlaceSuffix = QStringLiteral(".wczytany");

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

QString workRoot(const QString &dir) { return dir + QLatin1String(ReadingsClaim::WorkFolder); }

// The lock of a claim folder: never stale by age (an editor may stay open for hours), only when
// the process that holds it is gone.
std::unique_ptr<QLockFile> lockOf(const QString &folder)
{
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(LockName));
    lock->setStaleLockTime(0);
    return lock;
}

// Renames without ever replacing: the first free name of `candidates`. Empty with *error when
// the file cannot be moved at all.
QString moveToFree(const QString &file, const std::function<QString(int)> &candidate, QString *error)
{
    // Numbers run from 1 to 9999. For take, n = 1 is the file's own name and n = 2 gives
    // "name.~2".
    for (int n = 1; n < 10000; ++n) {
        const QString target = candidate(n);
        // A dangling symbolic link does not exist for QFileInfo::exists, yet the rename would
        // replace it, so it is skipped too.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        QFile f(file);
        if (f.rename(target))
            return target;
        // After a failed rename, a vanished source or a target that is still free ends the search
        // with an error; a target that appeared meanwhile only moves on to the next number.
        if (!QFileInfo::exists(file)) {
            *error = QStringLiteral("plik zniknął");
            return {};
        }
        if (!QFileInfo::exists(target)) {
            *error = f.errorString();
            return {};
        }
    }
    *error = QStringLiteral("brak wolnej nazwy pliku");
    return {};
}

// The readings folder name for a file given back: its own name, or "-2", "-3", ... before ".txt".
QString backInReadings(const QString &dir, const QString &name, int n)
{
    if (n == 1)
        return dir + name;
    // The check for ".txt" ignores case, but the ending added is lowercase: "A.TXT" with n = 3
    // gives "A-3.txt", and "a.dat" gives "a.dat-3.txt".
    const QString base = name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? name.chopped(4) : name;
    return dir + base + QStringLiteral("-%1.txt").arg(n);
}

} // namespace

ReadingsClaim::ReadingsClaim(const QString &dir) : mDir(dir)
{
    // The id starts with 17 digits of local time, so folder names sort by creation, and the
    // base-36 random part keeps apart two claims made in the same millisecond.
    mId = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QLatin1Char('-')
          + QString::number(QRandomGenerator::global()->generate64(), 36);
}

ReadingsClaim::~ReadingsClaim()
{
    if (!mKept)
        release();
}

QString ReadingsClaim::folder() const { return workRoot(mDir) + QLatin1Char('/') + mId; }

QString ReadingsClaim::originalName(const QString &claimedName)
{
    QString name = claimedName;
    // "odczyt.txt.~2" gives "odczyt.txt"; a name without the suffix comes back unchanged.
    name.remove(CounterSuffix);
    return name;
}

bool ReadingsClaim::ensureFolder(QString *error)
{
    // Holding the lock means the folder exists. After release or keep the lock is gone, and the
    // next take makes and locks the folder again under the same id.
    if (mLock)
        return true;
    const QString path = folder();
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("nie można utworzyć katalogu %1").arg(native(path));
        return false;
    }
    auto lock = lockOf(path);
    // With zero wait, a lock held elsewhere fails at once instead of blocking the import.
    if (!lock->tryLock(0)) {
        *error = QStringLiteral("nie można założyć blokady w katalogu %1").arg(native(path));
        return false;
    }
    mLock = std::move(lock);
    mSince = QDateTime::currentDateTime();
    return true;
}

ReadingsClaim::Take ReadingsClaim::take(const QString &file, QString *claimedPath, QString *error)
{
    // A file that is already missing is Gone, and no claim folder is created for it.
    if (!QFileInfo::exists(file))
        return Take::Gone;
    if (!ensureFolder(error))
        return Take::Busy;
    const QString name = QFileInfo(file).fileName();
    const QString target = moveToFree(
        file,
        [&](int n) {
            return QDir(folder()).filePath(n == 1 ? name : name + QStringLiteral(".~%1").arg(n));
        },
        error);
    if (!target.isEmpty()) {
        *claimedPath = target;
        return Take::Claimed;
    }
    // After a failed move, the source decides the answer: if it is still there, it could not be
    // moved now.
    return QFileInfo::exists(file) ? Take::Busy : Take::Gone;
}

void ReadingsClaim::hold(const ReadingsFileRecord &record, const QString &claimedPath)
{
    ReadingsFileRecord r = record;
    // The record is stamped with this claim's id, whatever claim it carried before.
    r.claim = mId;
    mHeld.push_back({r, claimedPath});
}

bool ReadingsClaim::giveBack(const QString &claimedPath, QString *error)
{
    // The counter suffix is dropped, so the file goes back under its readings-folder name, or
    // under a "-N.txt" name when that one was taken meanwhile.
    const QString name = originalName(QFileInfo(claimedPath).fileName());
    const QString back = moveToFree(claimedPath, [&](int n) { return backInReadings(mDir, name, n); }, error);
    // While any file is held this does nothing; release calls it again after clearing the held
    // files.
    removeFolderIfEmpty();
    return !back.isEmpty();
}

QString ReadingsClaim::reject(const QString &claimedPath, QString *error)
{
    // mDir ends with a separator, so this names a subfolder of the readings folder.
    const QString rejectDir = mDir + QLatin1String(RejectFolder);
    if (!QDir().mkpath(rejectDir)) {
        *error = QStringLiteral("nie można utworzyć katalogu %1").arg(native(rejectDir));
        return {};
    }
    const QString name = originalName(QFileInfo(claimedPath).fileName());
    const QString target = moveToFree(
        claimedPath, [&](int n) { return backInReadings(rejectDir + QLatin1Char('/'), name, n); }, error);
    removeFolderIfEmpty();
    return target;
}

QList<ReadingsFileRecord> ReadingsClaim::records() const
{
    QList<ReadingsFileRecord> out;
    for (const Held &h : mHeld)
        out.append(h.record);
    return out;
}

QStringList ReadingsClaim::commit()
{
    return commitWhere([](const ReadingsFileRecord &) { return true; });
}

QStringList ReadingsClaim::commitWhere(const std::function<bool(const ReadingsFileRecord &)> &saved)
{
    QStringList lines;
    std::vector<Held> rest;
    // Held entries that `saved` does not accept stay, in their order, for a later commit or
    // release.
    for (const Held &h : mHeld) {
        if (!saved(h.record)) {
            rest.push_back(h);
            continue;
        }
        // The log line and the error from archive are collected; a failed archive does not put the
        // file back among the held ones.
        const ReadingsImport::Archived archived = ReadingsImport::archive(h.path, mDir, h.record.name);
        if (!archived.logLine.isEmpty())
            lines.append(archived.logLine);
        if (!archived.ok)
            lines.append(QStringLiteral("UWAGA: ") + archived.error);
    }
    mHeld = std::move(rest);
    removeFolderIfEmpty();
    return lines;
}

QStringList ReadingsClaim::release()
{
    QStringList problems;
    // Each held file is given back on its own, and a failure only adds a problem line while the
    // loop goes on.
    for (const Held &h : mHeld) {
        QString error;
        if (!giveBack(h.path, &error))
            problems.append(QStringLiteral("Nie można zwrócić pliku odczytów %1 do katalogu odczytów (%2); pozostał w %3.")
                                .arg(h.record.name, error, native(folder())));
    }
    mHeld.clear();
    removeFolderIfEmpty();
    // Whatever could not go back stays for the next import, which adopts the folder.
    if (mLock)
        mLock->unlock();
    mLock.reset();
    return problems;
}

void ReadingsClaim::keep()
{
    // Marks the claim so that the destructor releases nothing.
    mKept = true;
    mHeld.clear();
    if (mLock)
        mLock->unlock();
    mLock.reset();
}

void ReadingsClaim::removeFolderIfEmpty()
{
    // Only a locked claim with nothing held is removed, and only when the lock file is the one
    // entry left; any other file keeps the folder for a later adoption.
    if (!mLock || !mHeld.empty())
        return;
    QDir dir(folder());
    const QStringList left = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (left.size() != 1 || left.first() != LockName)
        return;
    // Unlocking first removes the lock file, so this process never deletes a folder it still holds
    // locked.
    mLock->unlock();
    mLock.reset();
    dir.removeRecursively();
}

std::vector<std::unique_ptr<ReadingsClaim>> ReadingsClaim::adoptOrphans(const QString &dir)
{
    std::vector<std::unique_ptr<ReadingsClaim>> orphans;
    const QDir root(workRoot(dir));
    if (!root.exists())
        return orphans;
    // Sorting by name gives creation order for ids made by the constructor.
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &id : folders) {
        const QString path = root.filePath(id);
        auto lock = lockOf(path);
        // Held by a live program (here or, for a shared folder, on another computer): not ours.
        if (!lock->tryLock(0))
            continue;
        auto claim = std::make_unique<ReadingsClaim>(dir);
        // Replacing mId makes folder() point at the adopted folder instead of a new one.
        claim->mId = id;
        claim->mLock = std::move(lock);
        // The claim's name begins with the time it was made.
        claim->mSince = QDateTime::fromString(id.left(17), QStringLiteral("yyyyMMddHHmmsszzz"));
        const QFileInfoList files =
            QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Time | QDir::Reversed);
        for (const QFileInfo &fi : files) {
            const QString name = fi.fileName();
            // Only regular files are held; the lock file, files renamed in place and symbolic
            // links are skipped.
            if (name == LockName || name.endsWith(InPlaceSuffix) || fi.isSymLink() || !fi.isFile())
                continue;
            QFile f(fi.filePath());
            // A file that cannot be opened stays in the folder but is not held.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&f);
            ReadingsFileRecord record;
            record.claim = id;
            record.name = originalName(name);
            // The readings count of an adopted record stays 0.
            record.size = fi.size();
            record.checksum = QString::fromLatin1(hash.result().toHex());
            claim->mHeld.push_back({record, fi.filePath()});
            if (!claim->mSince.isValid())
                claim->mSince = fi.lastModified();
        }
        if (claim->mHeld.empty()) {
            // Nothing left to offer: the folder of a program that died after its save or before
            // its first file goes.
            claim->removeFolderIfEmpty();
            // keep drops the lock when the folder could not be removed, and it sets mKept so that
            // the destructor does nothing.
            claim->keep();
            continue;
        }
        orphans.push_back(std::move(claim));
    }
    return orphans;
}

} // namespace Spisarka
