#include "sqlitefileswap.h"

#include "common/failuretext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <filesystem>
#include <system_error>
#include <utility>

namespace Spisarka {

namespace {

// A rename that replaces an existing target in one step (QFile::rename refuses an existing one).
bool renameOver(const QString &from, const QString &to, QString *reason)
{
    std::error_code ec;
    std::filesystem::rename(QFileInfo(from).filesystemAbsoluteFilePath(), QFileInfo(to).filesystemAbsoluteFilePath(),
                            ec);
    if (ec && reason)
        *reason = FailureText::explain(QString::fromStdString(ec.message()));
    return !ec;
}

} // namespace

const QStringList &SqliteFileSwap::journalSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

bool SqliteFileSwap::replace(const QString &newFile, const QString &target, QString *error)
{
    const QString shownName = QDir::toNativeSeparators(target);
    // Moved aside, not deleted: while the old file may still be kept, its journal must be too.
    QList<std::pair<QString, QString>> movedAside; // original name, name aside
    const auto putBack = [&movedAside] {
        for (const auto &[original, aside] : std::as_const(movedAside))
            renameOver(aside, original, nullptr);
    };
    QString reason;
    for (const QString &suffix : journalSuffixes()) {
        const QString journal = target + suffix;
        if (!QFileInfo::exists(journal) && !QFileInfo(journal).isSymLink())
            continue;
        // A name no database of ours bears, so that nothing applies the journal meanwhile.
        const QString aside = newFile + QStringLiteral(".old") + suffix;
        if (!renameOver(journal, aside, &reason)) {
            putBack();
            if (error)
                *error = QStringLiteral("Nie można zastąpić pliku %1: nie można usunąć pliku %2.\n%3")
                             .arg(shownName, QDir::toNativeSeparators(journal), reason);
            return false;
        }
        movedAside.append({journal, aside});
    }
    if (!renameOver(newFile, target, &reason)) {
        putBack();
        if (error)
            *error = QStringLiteral("Nie można zastąpić pliku %1 (plik jest używany lub chroniony).\n%2").arg(shownName, reason);
        return false;
    }
    for (const auto &[original, aside] : std::as_const(movedAside))
        QFile::remove(aside);
    return true;
}

} // namespace Spisarka
