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

qreal ReportFontMetrics::measure(const QString &text) const
{
    ++mMeasurements;
    mMeasuredCharacters += quint64(text.size());
    return mMetrics.horizontalAdvance(text);
}

qsizetype ReportFontMetrics::fittingPrefix(QStringView word, qreal width) const
{
    // Widths grow with every character, so the longest prefix that fits is found by doubling and
    // halving: a few measurements of about a line each, however long the word.
    qsizetype fits = 0;
    qsizetype step = 1;
    while (fits + step <= word.size() && measure(word.left(fits + step).toString()) <= width) {
        fits += step;
        step *= 2;
    }
    for (step /= 2; step > 0; step /= 2)
        if (fits + step <= word.size() && measure(word.left(fits + step).toString()) <= width)
            fits += step;
    return fits;
}

QStringList ReportFontMetrics::wrap(const QString &text, qreal width) const
{
    QStringList out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &raw : paragraphs) {
        const QString paragraph = raw.trimmed();
        if (width <= 0 || measure(paragraph) <= width) {
            out << paragraph;
            continue;
        }
        QString line;
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (measure(candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                out << line;
            // A word wider than the line is cut into pieces that fit, each as long as it can be
            // (one character at least). Only about a line of it is measured for each piece.
            QStringView rest(word);
            for (;;) {
                const qsizetype fits = fittingPrefix(rest, width);
                if (fits == rest.size() || rest.size() <= 1)
                    break;
                const qsizetype cut = std::max<qsizetype>(fits, 1);
                out << rest.left(cut).toString();
                rest = rest.mid(cut);
            }
            line = rest.toString();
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
