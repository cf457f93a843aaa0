#include "reportfontmetrics.h"

#include <QImage>

namespace Spisarka {

namespace {

QImage &pointDevice()
{
    static QImage image = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(72.0 / 0.0254);
        img.setDotsPerMeterX(dotsPerMeter);
        img.setDotsPerMeterY(dotsPerMeter);
        return img;
    }();
    return image;
}

} // namespace

ReportFontMetrics::ReportFontMetrics(const QFont &font) : mMetrics(font, &pointDevice()) {}

QStringList ReportFontMetrics::wrap(const QString &text, qreal width) const
{
    QStringList out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &raw : paragraphs) {
        const QString paragraph = raw.trimmed();
        if (width <= 0 || mMetrics.horizontalAdvance(paragraph) <= width) {
            out << paragraph;
            continue;
        }
        QString line;
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString word : words) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (mMetrics.horizontalAdvance(candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                out << line;
            // A word wider than the line is cut into pieces that fit.
            while (mMetrics.horizontalAdvance(word) > width && word.size() > 1) {
                int n = word.size() - 1;
                while (n > 1 && mMetrics.horizontalAdvance(word.left(n)) > width)
                    --n;
                out << word.left(n);
                word = word.mid(n);
            }
            line = word;
        }
        if (!line.isEmpty() || out.isEmpty())
            out << line;
    }
    return out;
}

QFont ReportFontMetrics::fontForDevice(const QFont &font, int dpi)
{
    QFont f(font);
    f.setPointSizeF(font.pointSizeF() * 72.0 / qreal(dpi > 0 ? dpi : 72));
    return f;
}

} // namespace Spisarka
