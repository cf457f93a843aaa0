/*
 * Copies a Windows CE collector's readings file over the remote API into a temporary local file,
 * checks it against a record of a file the device earlier failed to delete, and gives the result
 * its readings name. The record file holds one tab-separated line per device path: keptFile reads
 * this device's line and rememberKeptFile replaces or drops it. The copy is compared by size and
 * SHA-256 of its bytes. bringReadings connects first, calls CeRapiUninit before each return after
 * that, and asks the device to delete its file only once publish has named the local copy.
 */
#include "cetransfer.h"

#include "erapi2exception.h"
#include "rapibinding.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace Spisarka {

namespace {

// Hex digest as produced by toHex; this is the form stored in the record file and compared with
// it.
QString sha256(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// False when the file cannot be opened or the read reports an error; an empty file gives true and
// empty bytes.
bool readAll(const QString &path, QByteArray *bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

// Truncates and rewrites in place, so a failure can leave a partial file; the caller then throws,
// and its catch block removes the file.
bool writeAll(const QString &path, QByteArrayView bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes.data(), bytes.size()) == bytes.size()
           && f.flush();
}

} // namespace

// One line per device path: "<sha256>\t<size>\t<device path>".
QString CeTransfer::recordFile(const QString &dir) { return dir + QStringLiteral("kolektor_ce.lst"); }

// Takes the first line with exactly three tab-separated fields whose third field equals this
// device path; malformed lines and other paths are skipped. A size that is not a number reads as
// 0.
std::optional<CeTransfer::KeptFile> CeTransfer::keptFile(const QString &dir) const
{
    QFile f(recordFile(dir));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    while (!f.atEnd()) {
        const QStringList parts = QString::fromUtf8(f.readLine()).trimmed().split(QLatin1Char('\t'));
        if (parts.size() == 3 && parts.at(2) == mDevicePath)
            return KeptFile{parts.at(0), parts.at(1).toLongLong()};
    }
    return std::nullopt;
}

bool CeTransfer::rememberKeptFile(const QString &dir, const std::optional<KeptFile> &kept) const
{
    QByteArray out;
    QFile in(recordFile(dir));
    // A missing or unreadable record counts as empty. Lines of other device paths are copied back
    // unchanged, and blank lines are dropped.
    if (in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!in.atEnd()) {
            const QByteArray line = in.readLine().trimmed();
            const QStringList parts = QString::fromUtf8(line).split(QLatin1Char('\t'));
            if (!line.isEmpty() && !(parts.size() == 3 && parts.at(2) == mDevicePath))
                out += line + '\n';
        }
        in.close();
    }
    if (kept)
        out += QStringLiteral("%1\t%2\t%3\n").arg(kept->checksum).arg(kept->size).arg(mDevicePath).toUtf8();
    // When nothing is left, the record file is removed rather than written empty; an absent file
    // already counts as success.
    if (out.isEmpty())
        return !QFile::exists(recordFile(dir)) || QFile::remove(recordFile(dir));
    // QSaveFile commits by replacing the file only after a complete write, so a failed write
    // leaves the previous record as it was.
    QSaveFile f(recordFile(dir));
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size() && f.commit();
}

QString CeTransfer::transferErrorText(const QString &reason)
{
    return QStringLiteral("Na Kolektorze nie ma nowych danych lub błąd kopiowania z kolektora: ") + reason;
}

CollectorTransfer::Outcome CeTransfer::bringReadings(const QString &dir)
{
    Outcome outcome;
    // The import stops here without reading files.
    if (!mRapi.ConnectCollector(mConnectTimeoutMs)) {
        mRapi.CeRapiUninit();
        outcome.readFiles = false;
        outcome.show = Outcome::Show::CollectorNotLinked;
        outcome.text = notLinkedText();
        return outcome;
    }
    // The name does not end in ".txt", so the reading stage never takes a copy that is still being
    // written.
    const QString temp = temporaryName(dir);
    try {
        mRapi.CopyFromDevice(temp, mDevicePath);
        QByteArray bytes;
        if (!readAll(temp, &bytes))
            throw ERAPI2Exception(QStringLiteral("Unable to read the local file"));
        const KeptFile copied{sha256(bytes), bytes.size()};

        // A device that could not delete its file last time still has it: what was taken from it
        // then must not be counted again.
        const std::optional<KeptFile> kept = keptFile(dir);
        // Example: the record says 1200 bytes and the new copy has 1200 bytes with the same
        // checksum. These readings were already imported, so the copy is discarded and no file is
        // named.
        if (kept && kept->size == copied.size && kept->checksum == copied.checksum) {
            QFile::remove(temp);
            const bool deleted = mRapi.CeDeleteFile(mDevicePath);
            // The record is cleared only when the deletion succeeds; otherwise it stays, and the
            // next import refuses the same content again.
            if (deleted)
                rememberKeptFile(dir, std::nullopt);
            mRapi.CeRapiUninit();
            outcome.show = Outcome::Show::PlainMessage;
            outcome.text = QStringLiteral("Plik odczytów %1 na kolektorze zawiera te same odczyty, które zostały już "
                                          "przeniesione do programu. Nie wczytano ich ponownie.")
                               .arg(mDevicePath)
                           + (deleted ? QStringLiteral(" Plik został teraz usunięty z kolektora.")
                                      : QStringLiteral(" Usuń ten plik z kolektora."));
            return outcome;
        }
        QString note;
        // Example: the record says 1200 bytes and the copy has 1500 bytes whose first 1200 hash to
        // the kept checksum. The temporary file is rewritten with the last 300 bytes. A file that
        // shrank or changed in its first part is read whole.
        if (kept && kept->size < copied.size && kept->size > 0
            && sha256(QByteArrayView(bytes).first(kept->size)) == kept->checksum) {
            // The collector appended to the file it kept: only what is new is read.
            if (!writeAll(temp, QByteArrayView(bytes).sliced(kept->size)))
                throw ERAPI2Exception(QStringLiteral("Unable to create the local file"));
            note = QStringLiteral("Plik odczytów %1 na kolektorze zaczyna się od odczytów przeniesionych już do "
                                  "programu; wczytano tylko odczyty dopisane później.")
                       .arg(mDevicePath);
        }
        QString error;
        outcome.file = publish(temp, dir, &error);
        if (outcome.file.isEmpty())
            throw ERAPI2Exception(QStringLiteral("Unable to create the local file"));
        // Only a copy that is complete and named may cost the device its file.
        const bool deleted = mRapi.CeDeleteFile(mDevicePath);
        // Records the whole copy, not only an appended tail, so that a later import can compare
        // against everything taken so far.
        const bool remembered = rememberKeptFile(dir, deleted ? std::nullopt : std::optional<KeptFile>(copied));
        mRapi.CeRapiUninit();
        if (!deleted) {
            note += (note.isEmpty() ? QString() : QStringLiteral("\n"))
                    + QStringLiteral("Nie udało się usunąć pliku odczytów %1 z kolektora. Odczyty zostały przeniesione "
                                     "do programu; usuń ten plik z kolektora.")
                          .arg(mDevicePath)
                    + (remembered ? QStringLiteral(" Program nie wczyta tych samych odczytów ponownie.")
                                  : QStringLiteral(" Nie można zapisać pliku %1: przy następnym imporcie te same "
                                                   "odczyty zostałyby wczytane ponownie.")
                                        .arg(QDir::toNativeSeparators(recordFile(dir))));
        }
        if (!note.isEmpty()) {
            outcome.show = Outcome::Show::PlainMessage;
            outcome.text = note;
        }
    } catch (const ERAPI2Exception &e) {
        // What was copied is incomplete or unnamed, and the device still has the file: the
        // local copy goes, so that it can never be read beside the next complete transfer.
        QFile::remove(temp);
        mRapi.CeRapiUninit();
        outcome.readFiles = false;
        outcome.show = Outcome::Show::PlainMessage;
        outcome.text = transferErrorText(e.message());
    }
    return outcome;
}

} // namespace Spisarka
