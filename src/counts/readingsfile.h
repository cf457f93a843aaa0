#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Spisarka {

// One reading of a collector's readings file: the label code (columns 1-20) and the counted
// quantity (columns 22-41), with the number of the line it came from.
struct Reading {
    int line = 0;
    QString code;
    int quantity = 1;
};

// One readings file: bytes to text (byte-order marks, UTF-8, Windows-1250), lines, the two fixed
// columns and the label prefix rule. No database, no side effects.
class ReadingsFile
{
public:
    // Limits that keep a wrong file (binary data, a disk image) from eating memory or time. A
    // collector writes about 42 bytes per reading, so the size allows over a million readings.
    static constexpr qint64 MaxFileSize = 50 * 1024 * 1024;
    static constexpr int MaxLineLength = 1024;

    // Bytes to text: a UTF-8 or UTF-16 (LE, BE) byte-order mark decides; without one the bytes
    // are UTF-8 when they are valid UTF-8 and Windows-1250 otherwise. false with *reason (Polish,
    // without the file name) when the bytes are not a text a collector writes.
    static bool decode(const QByteArray &bytes, QString *text, QString *reason);

    // Lines ended by CR LF, CR or LF; no empty line after a final line break.
    static QList<QStringView> splitLines(QStringView text);

    // The blanks and control characters that trimming removes at both ends.
    static QString trimmed(QStringView text);

    // One line: false when it is empty after trimming (skipped). Otherwise the code of columns
    // 1-20 and the quantity of columns 22-41 (1 when empty or not a whole number), with
    // prefixLength leading characters of the code dropped (whatever they are).
    static bool parseLine(QStringView line, int prefixLength, QString *code, int *quantity);

    // The whole file: read, decoded, split and parsed. false with *error naming the file when it
    // cannot be read or is not a readings file; then *readings is left empty.
    static bool read(const QString &path, int prefixLength, QList<Reading> *readings, QString *error);
    // The same over bytes already read; *reason as for decode().
    static bool parse(const QByteArray &bytes, int prefixLength, QList<Reading> *readings, QString *reason);
};

} // namespace Spisarka
