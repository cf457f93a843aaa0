#include "xlsfilename.h"

namespace Spisarka {

namespace {

// Position of the dot that starts the extension of the file-name part, -1 when it has none.
// Both separators count, so that a name typed the Windows way keeps its folders intact.
qsizetype extensionStart(const QString &name)
{
    const qsizetype nameStart =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= nameStart ? dot : -1;
}

QString extension(const QString &name)
{
    const qsizetype dot = extensionStart(name);
    return dot < 0 ? QString() : name.mid(dot);
}

QString withExtension(const QString &name, const QString &ext)
{
    const qsizetype dot = extensionStart(name);
    return (dot < 0 ? name : name.left(dot)) + ext;
}

} // namespace

QString xlsExportFileName(const QString &chosen)
{
    const QString xls = QStringLiteral(".xls");
    QString name = chosen;
    const QString ext = extension(name);
    if (ext != xls && ext != QLatin1String(".xlsx"))
        name += xls;
    return withExtension(name, xls);
}

} // namespace Spisarka
