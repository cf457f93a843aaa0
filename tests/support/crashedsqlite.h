#pragma once
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

namespace Spisarka::Test {

// A database file as a process leaves it when it dies while working on it: beside the file, a
// hot rollback journal (a transaction whose changes had partly reached the file) or a write-ahead
// log holding committed changes not yet written back. SQLite applies either to the next file it
// finds under that name.
namespace CrashedSqlite {

enum class Journal { Rollback, WriteAhead };

// The files left: the database itself and its journal files, in that order.
inline QStringList filesOf(const QString &file, Journal journal)
{
    if (journal == Journal::Rollback)
        return {file, file + QStringLiteral("-journal")};
    return {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")};
}

// Leaves at `file` such a database; returns what went wrong, empty when it is there.
inline QString leave(const QString &file, Journal journal)
{
    QTemporaryDir work;
    const QString live = work.filePath(QStringLiteral("zywa.sqlite"));
    const QString connection = QStringLiteral("spisarka_crashed_sqlite");
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(live);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        const auto run = [&q, &failure](const QString &sql) {
            if (failure.isEmpty() && !q.exec(sql))
                failure = sql + QStringLiteral(": ") + q.lastError().text();
        };
        run(journal == Journal::WriteAhead ? QStringLiteral("PRAGMA journal_mode=WAL")
                                           : QStringLiteral("PRAGMA journal_mode=DELETE"));
        run(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        run(QStringLiteral("create table Stare (id INTEGER PRIMARY KEY, tekst TEXT NOT NULL)"));
        run(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000)"
                           " insert into Stare select i, printf('%0200d', i) from n"));
        if (journal == Journal::Rollback) {
            // A cache of a few pages makes the open transaction write into the file itself.
            run(QStringLiteral("PRAGMA cache_size=5"));
            run(QStringLiteral("BEGIN"));
            run(QStringLiteral("update Stare set tekst = 'x' || tekst"));
        }
        const QStringList from = filesOf(live, journal);
        const QStringList to = filesOf(file, journal);
        for (int i = 0; i < from.size() && failure.isEmpty(); ++i) {
            QFile::remove(to.at(i));
            if (!QFile::copy(from.at(i), to.at(i)))
                failure = QStringLiteral("no copy of ") + from.at(i);
        }
        if (journal == Journal::Rollback)
            q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return failure;
}

} // namespace CrashedSqlite

} // namespace Spisarka::Test
