#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QStringList>

namespace Spisarka {

// Text measured in points, the unit of laid-out pages, whatever device the page is painted on
// later: metrics come from a 72 dpi image, and fonts are unhinted so that widths do not depend on
// the device.
class ReportFontMetrics
{
public:
    explicit ReportFontMetrics(const QFont &font);

    qreal width(const QString &text) const { return mMetrics.horizontalAdvance(text); }
    qreal ascent() const { return mMetrics.ascent(); }
    qreal lineSpacing() const { return mMetrics.lineSpacing(); }
    // The lines `text` takes in `width` points: explicit line breaks kept, words wrapped, a word
    // longer than the line cut where it must be. The work grows with the text's length, not with
    // the square of a long word's.
    QStringList wrap(const QString &text, qreal width) const;
    // `text` cut to `width` points, ending in "…" where it was cut.
    QString elided(const QString &text, qreal width) const { return mMetrics.elidedText(text, Qt::ElideRight, width); }
    // What wrap() has measured so far: how many times, and how many characters in all.
    quint64 measurements() const { return mMeasurements; }
    quint64 measuredCharacters() const { return mMeasuredCharacters; }

    // The font to set on a painter whose device has `dpi` dots per inch so that, after scaling the
    // painter to points, glyphs have the size given in the template.
    static QFont fontForDevice(const QFont &font, int dpi);

private:
    qreal measure(const QString &text) const;
    // How many characters from the start of `word` fit in `width` points.
    qsizetype fittingPrefix(QStringView word, qreal width) const;

    QFontMetricsF mMetrics;
    mutable quint64 mMeasurements = 0;
    mutable quint64 mMeasuredCharacters = 0;
};

} // namespace Spisarka
