#pragma once
#include <QDir>
#include <QDirIterator>
#include <QStringList>

namespace Spisarka::Test {

// The files under a folder, its subfolders included, as paths relative to it, sorted: what a
// test expects a folder of readings, archive and claims to hold.
inline QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(dir).relativeFilePath(it.next()));
    out.sort();
    return out;
}

} // namespace Spisarka::Test
