#pragma once
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <utility>

namespace Spisarka::Test {

// The number of pages of a PDF file as poppler's pdfinfo reads it; -1 when it cannot.
inline int pdfPageCount(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        return -1;
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto m = pages.match(QString::fromLocal8Bit(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of a PDF file as poppler's pdftotext reads it; empty when it cannot. The font's
// ligatures ("ﬁ" in "Zoﬁa") are read back as their letters.
inline QString pdfText(const QString &path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!text.waitForFinished(30000) || text.exitCode() != 0)
        return QString();
    QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const auto &[ligature, letters] : {std::pair{u"\uFB00", u"ff"}, std::pair{u"\uFB01", u"fi"}, std::pair{u"\uFB02", u"fl"},
                                            std::pair{u"\uFB03", u"ffi"}, std::pair{u"\uFB04", u"ffl"}})
        out.replace(QString::fromUtf16(ligature), QString::fromUtf16(letters));
    return out;
}

} // namespace Spisarka::Test
