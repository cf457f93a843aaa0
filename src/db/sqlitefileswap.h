#pragma once
#include <QString>

namespace Spisarka {

// Puts a finished SQLite database file in the place of another one. SQLite keeps part of a
// database beside its file: a process that crashed leaves its rollback journal (-journal) or its
// write-ahead log (-wal, -shm) there, and SQLite applies them to whatever file next bears the
// name. The old file's journal files therefore go together with it: moved aside first, the new
// file renamed over the old one in one step, then removed. A failure puts them back, so that the
// old file stays as it was.
class SqliteFileSwap
{
public:
    // The files SQLite keeps beside a database: "-journal", "-wal", "-shm".
    static const QStringList &journalSuffixes();

    // Renames newFile to target, replacing target. Returns false with a Polish *error.
    static bool replace(const QString &newFile, const QString &target, QString *error);
};

} // namespace Spisarka
