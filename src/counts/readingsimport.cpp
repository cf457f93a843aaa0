/*
 * Imports a folder's collector readings files into a count sheet. run() lists the "*.txt" files
 * and lets settledFiles() hold back those that may still be written. It claims each remaining file
 * through ReadingsClaim, and readFile() reads, parses and looks up the claimed copy. Only when
 * that succeeds are the file's rows and log lines handed to the ImportSink. lookUp() resolves
 * distinct codes against the kind's register with a join in the database, archive() moves a file
 * out of the readings once done, and repeat counts gathered while delivering are checked against
 * the sheet's existing rows after the last file.
 */
#include "readingsimport.h"

#include "common/appoptions.h"
#include "counts/readingsclaim.h"
#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/funkcje.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <numeric>

namespace Spisarka {

namespace {

struct KindText {
    const char *missing;  // "BŁĄD: Brak <...> o numerze inwentarzowym"
    const char *repeated; // "UWAGA: <...> o numerze inwentarzowym ... odczytano"
};

// Any kind other than 2 and 3 gets the fixed-asset wording, the same as kind 1.
KindText kindText(int kind)
{
    switch (kind) {
    case 2:
        return {"wyposażenia", "wyposażenie"};
    case 3:
        return {"wartości niematerialnej i prawnej", "wartość niematerialną i prawną"};
    default:
        return {"środka trwałego", "środek trwały"};
    }
}

// The register of a kind: its table, key, name, unit and the condition that selects the kind.
struct Register {
    // Columns of a found row, renamed to itemId, Nazwa and jm, the names lookUp() reads them by.
    const char *select;
    // The join matches the register's inventory number against v.code, so it relies on lookUp()
    // naming its derived table "v".
    const char *join;
};

// Kinds 1 and 3 share one table and differ only in the srt_Typ value of the join; neither selects
// a unit column, so their unit is the constant "szt".
Register registerOf(int kind)
{
    switch (kind) {
    case 2:
        return {"wyp_wypId as itemId, wyp_Nazwa as Nazwa, wyp_JednostkaMiary as jm",
                "cdn.Wyposazenie on wyp_nrInwent = v.code"};
    case 3:
        return {"srt_srtId as itemId, srt_Nazwa as Nazwa, 'szt' as jm",
                "cdn.Trwale on srt_Typ = 12 and srt_nrInwent = v.code"};
    default:
        return {"srt_srtId as itemId, srt_Nazwa as Nazwa, 'szt' as jm",
                "cdn.Trwale on srt_Typ = 11 and srt_nrInwent = v.code"};
    }
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// dir + "archiwum" as the user gave the folder.
QString archiveDirOf(const QString &dir) { return dir + QStringLiteral("archiwum"); }

} // namespace

// Being static and not const, these settle times apply to every ReadingsImport at once.
int ReadingsImport::settleWindowMs = 2000;
int ReadingsImport::settleWaitMs = 400;

// What readFile() fills for one file: codeOf is -1 for a refused line, and found is indexed by a
// code's rank in sorted order, so found[codeOf[i]] is reading i's asset.
struct ReadingsImport::FileContent {
    qint64 size = 0;
    QString checksum;
    QList<Reading> readings;
    std::vector<int> codeOf;                      // per reading: its distinct code
    std::vector<std::optional<FoundAsset>> found; // per distinct code
};

ReadingsImport::ReadingsImport(Tdm &dm, int kind, const QString &prefix) : mDm(dm), mKind(kind), mPrefix(prefix) {}

QString ReadingsImport::readingsDir(const QString &setting)
{
    QString dir = setting;
    // Backslashes become slashes first so a Windows-style setting is judged relative or absolute
    // alike on any platform; "odczyty" becomes the program folder + "/odczyty/", returned with
    // native separators.
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(dir))
        dir = AppOptions::current().programDir + QLatin1Char('/') + dir;
    // The trailing separator lets callers append a name directly, as archiveDirOf() does with
    // "archiwum".
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return QDir::toNativeSeparators(dir);
}

QString ReadingsImport::missingLine(int kind, const QString &code)
{
    return QStringLiteral("BŁĄD: Brak ") + QString::fromUtf8(kindText(kind).missing)
           + QStringLiteral(" o numerze inwentarzowym ") + code + QLatin1Char('.');
}

QString ReadingsImport::badLine(const QString &file, const Reading &reading)
{
    return QStringLiteral("BŁĄD: Plik %1, wiersz %2: %3; wiersz pominięto.")
        .arg(QFileInfo(file).fileName(), QString::number(reading.line), reading.error);
}

QString ReadingsImport::repeatedLine(int kind, const QString &code, int times)
{
    return QStringLiteral("UWAGA: ") + QString::fromUtf8(kindText(kind).repeated)
           + QStringLiteral(" o numerze inwentarzowym ") + code + QStringLiteral(" odczytano wielokrotnie (")
           + QString::number(times) + QStringLiteral(" razy).");
}

std::vector<std::optional<FoundAsset>> ReadingsImport::lookUp(const QStringList &codes)
{
    // found keeps the order of codes; a slot that no row matches stays empty.
    std::vector<std::optional<FoundAsset>> found(codes.size());
    const Register reg = registerOf(mKind);
    SqlQuery &q = *mDm.ADQtmp;
    // For 2500 codes the batches start at 0, 1000 and 2000, the last holding 500 codes.
    for (int start = 0; start < codes.size(); start += LookupBatchSize) {
        const int count = std::min<int>(LookupBatchSize, int(codes.size()) - start);
        // The codes travel as a derived table of (position, code); the database's own comparison
        // joins them to the register, and each found row carries the position of its code, so
        // the match is the database's even where it ignores letter case or trailing blanks.
        const SqlDialect::BoundSql list =
            mDm.dialect().textListTable(codes.mid(start, count), QStringLiteral("v"));
        q.clearSql();
        q.addSql(QStringLiteral("select v.n as n, ") + QLatin1String(reg.select));
        q.addSql(QStringLiteral(" from ") + list.sql);
        q.addSql(QStringLiteral(" inner join ") + QLatin1String(reg.join));
        for (const auto &[placeholder, value] : list.values)
            q.bindValue(placeholder, value);
        q.open();
        const int nField = q.fieldIndex(QStringLiteral("n"));
        const int idField = q.fieldIndex(QStringLiteral("itemId"));
        const int nameField = q.fieldIndex(QStringLiteral("Nazwa"));
        const int unitField = q.fieldIndex(QStringLiteral("jm"));
        for (int r = 0; r < q.recordCount(); ++r) {
            const int n = q.cell(r, nField).toInt();
            // n counts from the batch's start, and a position outside the batch is ignored; n = 7
            // in the batch starting at 2000 fills found[2007].
            if (n < 0 || n >= count)
                continue;
            auto &slot = found[start + n];
            const int itemId = q.cell(r, idField).toInt();
            // When several assets share an inventory number, the lowest itemId wins whatever order
            // the rows arrive in.
            if (slot && slot->itemId <= itemId)
                continue;
            slot = FoundAsset{itemId, q.cell(r, nameField).toString(), q.cell(r, unitField).toString()};
        }
        q.close();
    }
    return found;
}

ReadingsImport::ReadFailure ReadingsImport::readFile(const QString &path, FileContent *content, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    // The claimed file carries a changed name, so messages show its ReadingsClaim::originalName().
    const auto fail = [&](ReadFailure failure, const QString &reason) {
        *error = QStringLiteral("Nie można wczytać pliku odczytów %1: %2.").arg(ReadingsClaim::originalName(name), reason);
        return failure;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ReadFailure::Unreadable, QStringLiteral("nie można otworzyć pliku (%1)").arg(file.errorString()));
    const QString tooLarge =
        QStringLiteral("plik ma ponad %1 MB, więc nie jest plikiem odczytów").arg(ReadingsFile::MaxFileSize / (1024 * 1024));
    // The size is checked before reading and again after, since the file may grow in between;
    // reading one byte past the limit is enough to tell.
    if (file.size() > ReadingsFile::MaxFileSize)
        return fail(ReadFailure::NotReadings, tooLarge);
    const QByteArray bytes = file.read(ReadingsFile::MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(ReadFailure::Unreadable, QStringLiteral("błąd odczytu pliku (%1)").arg(file.errorString()));
    if (bytes.size() > ReadingsFile::MaxFileSize)
        return fail(ReadFailure::NotReadings, tooLarge);
    content->size = bytes.size();
    // The size and SHA-256 digest are of exactly the bytes parsed, for the record run() gives the
    // claim.
    content->checksum = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    QString reason;
    if (!ReadingsFile::parse(bytes, int(mPrefix.size()), &content->readings, &reason))
        return fail(ReadFailure::NotReadings, reason);
    const int total = int(content->readings.size());
    // Progress counts all parsed lines, refused ones included.
    if (mProgress)
        mProgress(path, 0, total);
    // Each distinct code is looked up once; lines map to it by its rank. The codes go in sorted
    // order: neighbouring codes share the index and table pages the database has to read, which
    // on a large register makes the lookups several times faster than the scanning order.
    // Refused lines have no code to look up.
    const QList<Reading> &readings = content->readings;
    std::vector<int> order;
    order.reserve(total);
    for (int i = 0; i < total; ++i)
        if (readings[i].isValid())
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return readings[a].code < readings[b].code; });
    QStringList distinct;
    // codeOf starts at -1, so refused lines, left out of order, keep no code.
    content->codeOf.assign(total, -1);
    for (const int i : order) {
        const QString &code = readings[i].code;
        // After the sort equal codes are adjacent, so comparing with the last distinct code merges
        // them; the comparison is exact, so codes differing only in letter case stay separate
        // entries.
        if (distinct.isEmpty() || distinct.constLast() != code)
            distinct.append(code);
        content->codeOf[i] = int(distinct.size()) - 1;
    }
    try {
        // Batching here too lets progress be reported after each statement.
        for (int start = 0; start < distinct.size(); start += LookupBatchSize) {
            auto part = lookUp(distinct.mid(start, LookupBatchSize));
            std::move(part.begin(), part.end(), std::back_inserter(content->found));
            if (mProgress)
                mProgress(path, int(qint64(total) * int(content->found.size()) / distinct.size()), total);
        }
    } catch (const DbError &e) {
        *error = e.message();
        return ReadFailure::Database;
    }
    return ReadFailure::None;
}

ReadingsImport::Archived ReadingsImport::archive(const QString &file, const QString &dir, const QString &readingsName)
{
    Archived result;
    // Appending "archiwum" directly needs dir to end with a separator, as readingsDir() gives it.
    const QString archiveDir = archiveDirOf(dir);
    if (!QFileInfo(archiveDir).isDir() && !QDir().mkpath(archiveDir)) {
        result.error = QStringLiteral("Nie można utworzyć ") + archiveDir;
        return result;
    }
    const QString name = readingsName.isEmpty() ? QFileInfo(file).fileName() : readingsName;
    const QString target = QDir(archiveDir).filePath(name);
    const QString vanished =
        QStringLiteral("Plik odczytów %1 zniknął przed przeniesieniem do archiwum.")
            .arg(native(file));
    QString moveError;
    // archiwum/<name>.txt, then "<name>.txt (2).txt" and so on: an archived file is never replaced.
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? target + QStringLiteral(".txt")
                                         : target + QStringLiteral(" (%1).txt").arg(n);
        // QFile::rename never replaces an existing file, so taken names are skipped here.
        if (QFileInfo::exists(candidate))
            continue;
        QFile f(file);
        if (f.rename(candidate)) {
            result.ok = true;
            result.path = candidate;
            return result;
        }
        // If the source has vanished, there is nothing left to move.
        if (!QFileInfo::exists(file)) {
            result.error = vanished;
            return result;
        }
        // A candidate that now exists was taken by another process meanwhile, so the next number
        // is tried; otherwise the rename failed for another reason and the in-place rename
        // follows.
        if (!QFileInfo::exists(candidate)) {
            moveError = f.errorString();
            break;
        }
    }
    // It cannot go to the archive: it must at least stop being a readings file.
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = file + (n == 1 ? QStringLiteral(".wczytany") : QStringLiteral(".wczytany%1").arg(n));
        if (QFileInfo::exists(candidate))
            continue;
        QFile f(file);
        if (f.rename(candidate)) {
            result.ok = true;
            result.path = candidate;
            // moveError is empty when the first loop ran out of names instead of failing.
            result.logLine = QStringLiteral("UWAGA: Nie można przenieść pliku %1 do archiwum (%2); "
                                            "zmieniono jego nazwę na %3.")
                                 .arg(native(file), moveError, QFileInfo(candidate).fileName());
            return result;
        }
        if (!QFileInfo::exists(file)) {
            result.error = vanished;
            return result;
        }
        if (!QFileInfo::exists(candidate)) {
            result.error = QStringLiteral("Nie można przenieść pliku odczytów %1 do archiwum ani zmienić jego nazwy "
                                          "(%2).")
                               .arg(native(file), f.errorString());
            return result;
        }
    }
    // Reached only when every name tried in both loops already existed.
    result.error = QStringLiteral("Nie można przenieść pliku odczytów %1 do archiwum.")
                       .arg(native(file));
    return result;
}

QStringList ReadingsImport::settledFiles(const QStringList &files, ImportSink &sink, Result &result) const
{
    struct Seen {
        QString file;
        qint64 size;
        QDateTime modified;
    };
    const auto postpone = [&](const QString &file, const QString &why) {
        sink.addLogLine(QStringLiteral("UWAGA: Plik odczytów %1 %2; zostanie wczytany przy następnym imporcie.")
                            .arg(QFileInfo(file).fileName(), why));
        // Each postponed file gets one log line and is counted in result.postponed.
        ++result.postponed;
    };
    std::vector<Seen> seen;
    bool recent = false;
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString &file : files) {
        const QFileInfo fi(file);
        // A pipe, a device or a link named "*.txt" is no file a collector leaves: reading a pipe
        // would wait for ever.
        if (fi.isSymLink() || !fi.isFile()) {
            // A listed name that no longer exists is skipped silently; a dangling link is still
            // reported, since isSymLink() holds though exists() does not.
            if (fi.exists() || fi.isSymLink())
                postpone(file, QStringLiteral("nie jest zwykłym plikiem i nie został wczytany"));
            continue;
        }
        const QDateTime modified = fi.lastModified();
        // A file modified at or after mWriterSince is postponed whatever its age.
        if (mWriterSince.isValid() && modified >= mWriterSince) {
            postpone(file, QStringLiteral("może być jeszcze zapisywany przez program czytający kolektor"));
            continue;
        }
        const bool complete = mComplete.contains(file);
        // Complete files get size -1, so they never cause the wait or get checked again; qAbs
        // makes a timestamp in the future count as recent too.
        recent = recent || (!complete && qAbs(modified.msecsTo(now)) < settleWindowMs);
        seen.push_back({file, complete ? -1 : fi.size(), modified});
    }
    // One sleep serves the whole listing and happens only when some file is recent; with the
    // defaults, a file modified 500 ms ago makes the import wait 400 ms.
    if (recent && settleWaitMs > 0)
        QThread::msleep(settleWaitMs);
    QStringList ready;
    for (const Seen &s : seen) {
        // now was taken before the sleep, so exactly the files that caused the wait are checked
        // again; older files pass unchecked.
        if (s.size >= 0 && qAbs(s.modified.msecsTo(now)) < settleWindowMs) {
            const QFileInfo again(s.file);
            if (again.size() != s.size || again.lastModified() != s.modified) {
                postpone(s.file, QStringLiteral("jest jeszcze zapisywany"));
                continue;
            }
        }
        ready.append(s.file);
    }
    return ready;
}

ReadingsImport::Result ReadingsImport::run(const QString &dir, ImportSink &sink, ReadingsClaim &claim)
{
    Result result;
    QStringList listed;
    ListFiles(listed, dir, QStringLiteral("*.txt"));
    const QStringList files = settledFiles(listed, sink, result);
    // Repeated scans of one asset (a card is one asset, so two readings of it are a mistake of
    // the team), in the order first read.
    QHash<int, int> reads;
    QList<std::pair<int, QString>> firstRead;
    // Repeat warnings are gathered for kinds 1 and 3 only; kind 2 is not checked.
    const bool warnRepeats = mKind == 1 || mKind == 3;

    for (const QString &file : files) {
        QString claimed, error;
        // Gone is logged but not counted as postponed; Busy is both.
        switch (claim.take(file, &claimed, &error)) {
        case ReadingsClaim::Take::Gone:
            sink.addLogLine(QStringLiteral("UWAGA: Plik odczytów %1 zniknął z katalogu odczytów (wczytał go zapewne inny "
                                           "użytkownik).")
                                .arg(QFileInfo(file).fileName()));
            continue;
        case ReadingsClaim::Take::Busy:
            sink.addLogLine(QStringLiteral("UWAGA: Pliku odczytów %1 nie można teraz przenieść (%2); zostanie wczytany "
                                           "przy następnym imporcie.")
                                .arg(QFileInfo(file).fileName(), error));
            ++result.postponed;
            continue;
        case ReadingsClaim::Take::Claimed:
            break;
        }
        // What was renamed is what is read: a file of the same name written meanwhile is a new
        // file, left for the next import.
        const QFileInfo taken(claimed);
        // A claimed path that is not a regular file is given back and counted as postponed,
        // without a log line.
        if (taken.isSymLink() || !taken.isFile()) {
            claim.giveBack(claimed, &error);
            ++result.postponed;
            continue;
        }

        FileContent content;
        const ReadFailure failure = readFile(claimed, &content, &error);
        // The sentence without the "BŁĄD: " prefix also goes into result.refused for the user.
        if (failure == ReadFailure::NotReadings) {
            QString moveError;
            const QString rejected = claim.reject(claimed, &moveError);
            const QString sentence =
                rejected.isEmpty()
                    ? error + QStringLiteral(" Nie można go przenieść do katalogu %1 (%2).")
                                  .arg(QLatin1String(ReadingsClaim::RejectFolder), moveError)
                    : error + QStringLiteral(" Przeniesiono go do %1.").arg(native(rejected));
            sink.addLogLine(QStringLiteral("BŁĄD: ") + sentence);
            result.refused.append(sentence);
            continue;
        }
        if (failure != ReadFailure::None) {
            QString backError;
            // When giving the file back fails, the message names the folder it remains in.
            if (!claim.giveBack(claimed, &backError))
                error += QStringLiteral(" Plik pozostał w %1.").arg(native(QFileInfo(claimed).path()));
            // A database failure stops the whole import: it goes to result.error, not the log, and
            // later files are not claimed.
            if (failure == ReadFailure::Database) {
                result.ok = false;
                result.error = error;
                break;
            }
            sink.addLogLine(QStringLiteral("BŁĄD: ") + error);
            continue;
        }

        ReadingsFileRecord record;
        record.name = ReadingsClaim::originalName(taken.fileName());
        record.size = content.size;
        record.checksum = content.checksum;
        record.readings = int(std::count_if(content.readings.cbegin(), content.readings.cend(),
                                            [](const Reading &r) { return r.isValid(); }));
        // The claim holds the file with its record before any row is delivered; record.readings
        // counts valid lines only.
        claim.hold(record, claimed);
        for (int i = 0; i < content.readings.size(); ++i) {
            const Reading &r = content.readings[i];
            if (!r.isValid()) {
                // The log names file, the listed name, not the claimed one.
                sink.addLogLine(badLine(file, r));
                continue;
            }
            const auto &asset = content.found[content.codeOf[i]];
            if (!asset) {
                sink.addLogLine(missingLine(mKind, r.code));
                continue;
            }
            sink.addCountRow(asset->itemId, r.code, asset->unit, r.quantity, asset->name);
            ++result.rows;
            // reads counts this import's rows per item; firstRead keeps each item's first code, in
            // delivery order.
            if (warnRepeats && reads[asset->itemId]++ == 0)
                firstRead.append({asset->itemId, r.code});
        }
        // A file counts as read even when every line was refused or not found.
        ++result.files;
    }
    for (const auto &[itemId, code] : std::as_const(firstRead)) {
        // Rows already on the sheet count too: an asset present once and read once now gives 2 and
        // a warning.
        const int times = reads.value(itemId) + mExisting.value(itemId);
        if (times > 1)
            sink.addLogLine(repeatedLine(mKind, code, times));
    }
    return result;
}

} // namespace Spisarka
