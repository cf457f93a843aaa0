/*
 * Turns the bytes of a readings file into a list of readings. decode picks the text encoding,
 * splitLines cuts the text into lines, and parseLine reads each non-blank line either as one bare
 * code or as fixed columns of code and quantity. parse rejects text that looks binary, and read
 * adds the file-size limits and the error message around it. A line with a bad character or an
 * unclear layout still yields a Reading, with its error set instead of a code.
 */
#include "readingsfile.h"

#include "common/cp1250.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace Spisarka {

namespace {

constexpr int CodeColumn = 0;
constexpr int CodeWidth = 20;
constexpr int QuantityColumn = 21;
constexpr int QuantityWidth = 20;

bool startsWith(const QByteArray &bytes, std::initializer_list<uchar> mark)
{
    // Bytes shorter than the mark never match it.
    if (bytes.size() < qsizetype(mark.size()))
        return false;
    int i = 0;
    for (const uchar b : mark)
        if (uchar(bytes[i++]) != b)
            return false;
    return true;
}

bool decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes, QString *text)
{
    // Stateless means each call decodes the whole buffer on its own, and any invalid sequence sets
    // hasError.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    *text = decoder(bytes);
    return !decoder.hasError();
}

// Space and every code below it, tabs and control characters included, count as blank at the ends
// of a line.
bool isTrimmed(QChar ch) { return ch.unicode() <= 0x20; }

// A character no label carries: one left inside a line makes the line no reading.
bool isForeign(QChar ch) { return ch.category() == QChar::Other_Control || ch == QChar::ReplacementCharacter; }

} // namespace

bool ReadingsFile::decode(const QByteArray &bytes, QString *text, QString *reason)
{
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        if (!decodeWith(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3), text)) {
            *reason = QStringLiteral("plik oznaczony jako UTF-8 zawiera bajty, które nie są tekstem UTF-8");
            return false;
        }
    } else if (startsWith(bytes, {0xFF, 0xFE}) || startsWith(bytes, {0xFE, 0xFF})) {
        const auto encoding = uchar(bytes[0]) == 0xFF ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        // An odd byte count cannot hold whole UTF-16 units. A UTF-32 LE mark also starts with FF
        // FE; it decodes to text with zero characters, which is caught below.
        if (bytes.size() % 2 != 0 || !decodeWith(encoding, QByteArrayView(bytes).sliced(2), text)) {
            *reason = QStringLiteral("plik oznaczony jako UTF-16 zawiera bajty, które nie są tekstem UTF-16");
            return false;
        }
    } else {
        // Without a mark, zero bytes mean binary. Otherwise strict UTF-8 is tried first, and any
        // invalid sequence switches the whole file to the Cp1250 decoder.
        if (bytes.contains('\0')) {
            *reason = QStringLiteral("plik zawiera bajty zerowe, więc nie jest plikiem tekstowym");
            return false;
        }
        if (!decodeWith(QStringConverter::Utf8, bytes, text))
            *text = Cp1250::decode(bytes);
    }
    // This catches zero characters that came through a marked encoding.
    if (text->contains(QChar(0))) {
        *reason = QStringLiteral("plik zawiera znaki zerowe, więc nie jest plikiem tekstowym");
        return false;
    }
    return true;
}

QList<QStringView> ReadingsFile::splitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = text[i].unicode();
        if (ch != u'\r' && ch != u'\n')
            continue;
        // CR, LF and CRLF each end one line: "a\r\n\r\nb" gives "a", "" and "b", and a final line
        // break adds no empty line.
        lines.append(text.sliced(start, i - start));
        if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line break becomes the last line.
    if (start < n)
        lines.append(text.sliced(start));
    return lines;
}

namespace {

QStringView trimmedView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

QString ReadingsFile::trimmed(QStringView text) { return trimmedView(text).toString(); }

namespace {

qsizetype indexOfForeign(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isForeign(text[i]))
            return i;
    return -1;
}

QString foreignReason(QChar ch)
{
    if (ch == u'\t')
        return QStringLiteral("tabulator wewnątrz odczytu");
    if (ch == QChar::ReplacementCharacter)
        return QStringLiteral("nieczytelny znak wewnątrz odczytu");
    return QStringLiteral("znak sterujący o kodzie 0x%1 wewnątrz odczytu")
        .arg(QString::number(ch.unicode(), 16).toUpper().rightJustified(2, u'0'));
}

} // namespace

bool ReadingsFile::parseLine(QStringView line, int prefixLength, Reading *reading)
{
    const QStringView text = trimmedView(line);
    if (text.isEmpty())
        return false;
    reading->code.clear();
    reading->quantity = 1;
    reading->error.clear();
    // This is the offset of the first non-blank character.
    const qsizetype indent = text.data() - line.data();
    // A bare code starts inside the code columns and has no space, for example "  5901234123457"
    // with indent 2. The whole trimmed text is then the code, and the quantity stays 1.
    const bool singleCode = indent < CodeWidth && !text.contains(u' ');
    // Otherwise only the first 41 characters matter, and anything after column 41 is ignored.
    const QStringView read = singleCode ? text : trimmedView(line.left(QuantityColumn + QuantityWidth));
    if (const qsizetype at = indexOfForeign(read); at >= 0) {
        reading->error = foreignReason(read[at]);
        return true;
    }
    // This many characters are cut from the front of the code, and a negative length cuts none:
    // with 2, "5901234123457" becomes "01234123457".
    const qsizetype drop = std::max(prefixLength, 0);
    if (singleCode) {
        reading->code = text.mid(drop).toString();
        return true;
    }
    // Columns 1–20 hold the code and columns 22–41 the quantity. "ABC" padded to 20 characters,
    // then a space, then "5" gives code "ABC" and quantity 5.
    const QStringView code = trimmedView(line.mid(CodeColumn, CodeWidth));
    if (code.isEmpty()) {
        reading->error = QStringLiteral("brak kodu w kolumnach 1–20: „%1”").arg(read);
        return true;
    }
    if (line.size() > CodeWidth && line[CodeWidth] != u' ') {
        reading->error = QStringLiteral("w kolumnie 21 zamiast odstępu między kodem a ilością stoi „%1”, więc nie "
                                        "wiadomo, gdzie kończy się kod: „%2”")
                             .arg(QString(line[CodeWidth]), read);
        return true;
    }
    reading->code = code.mid(drop).toString();
    bool ok = false;
    // Zero and negative numbers are kept as they are; an empty or non-numeric field such as "12x"
    // gives quantity 1.
    const int value = trimmedView(line.mid(QuantityColumn, QuantityWidth)).toInt(&ok, 10);
    reading->quantity = ok ? value : 1;
    return true;
}

bool ReadingsFile::parse(const QByteArray &bytes, int prefixLength, QList<Reading> *readings, QString *reason)
{
    // The list is cleared first, so a failed parse leaves it empty.
    readings->clear();
    QString text;
    if (!decode(bytes, &text, reason))
        return false;
    const QList<QStringView> lines = splitLines(text);
    QList<Reading> out;
    out.reserve(lines.size());
    qsizetype controls = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        // A single line over the limit rejects the whole file.
        if (line.size() > MaxLineLength) {
            *reason = QStringLiteral("wiersz %1 ma ponad %2 znaków, więc plik nie jest plikiem odczytów")
                          .arg(i + 1)
                          .arg(MaxLineLength);
            return false;
        }
        Reading r;
        r.line = i + 1;
        if (!parseLine(line, prefixLength, &r))
            continue;
        // Control characters other than tab are counted over whole non-blank lines, including
        // lines already reported as errors.
        for (const QChar ch : trimmedView(line))
            controls += isForeign(ch) && ch != u'\t';
        out.append(std::move(r));
    }
    // The text counts as binary when there are at least MinBinaryControls of them and they make up
    // more than 2% of it: 201 in 10000 characters, since 201 × 50 = 10050 > 10000.
    if (controls >= MinBinaryControls && controls * 50 > text.size()) {
        *reason = QStringLiteral("plik zawiera znaki sterujące w wielu miejscach (%1), więc nie jest plikiem tekstowym")
                      .arg(controls);
        return false;
    }
    *readings = std::move(out);
    return true;
}

bool ReadingsFile::read(const QString &path, int prefixLength, QList<Reading> *readings, QString *error)
{
    readings->clear();
    const auto fail = [&](const QString &reason) {
        *error = QStringLiteral("Nie można wczytać pliku odczytów %1: %2.").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("nie można otworzyć pliku (%1)").arg(file.errorString()));
    // The reported size is checked before reading. Reading MaxFileSize + 1 bytes then catches a
    // file that grew meanwhile.
    if (file.size() > MaxFileSize)
        return fail(QStringLiteral("plik ma ponad %1 MB, więc nie jest plikiem odczytów").arg(MaxFileSize / (1024 * 1024)));
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("błąd odczytu pliku (%1)").arg(file.errorString()));
    if (bytes.size() > MaxFileSize)
        return fail(QStringLiteral("plik ma ponad %1 MB, więc nie jest plikiem odczytów").arg(MaxFileSize / (1024 * 1024)));
    QString reason;
    if (!parse(bytes, prefixLength, readings, &reason))
        return fail(reason);
    return true;
}

} // namespace Spisarka
