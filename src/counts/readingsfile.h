#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Spisarka {

// One non-empty line of a collector's readings file: the label code and the counted quantity,
// with the number of the line it came from. A line that cannot be read as the team meant it
// carries the reason instead (Polish, without file and line); it is no reading and is not looked up.
struct Reading {
    int line = 0;
    QString code;
    int quantity = 1;
    QString error;
    bool isValid() const { return error.isEmpty(); }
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
    // A few stray bytes make bad lines; many control characters inside the lines (TABs aside)
    // make data that is no text at all: at least this many, and more than one character in 50.
    static constexpr int MinBinaryControls = 16;

    // Bytes to text: a UTF-8 or UTF-16 (LE, BE) byte-order mark decides; without one the bytes
    // are UTF-8 when they are valid UTF-8 and Windows-1250 otherwise. false with *reason (Polish,
    // without the file name) when the bytes are not a text a collector writes.
    static bool decode(const QByteArray &bytes, QString *text, QString *reason);

    // Lines ended by CR LF, CR or LF; no empty line after a final line break.
    static QList<QStringView> splitLines(QStringView text);

    // The blanks and control characters that trimming removes at both ends.
    static QString trimmed(QStringView text);

    // One line: false when it is empty after trimming (skipped). Otherwise *reading gets the code
    // and quantity, or the reason why the line is no reading; line numbers are the caller's.
    //
    // Two kinds of lines reach the program. A keyboard-wedge scanner (and a reader program set up
    // that way) writes one label per line; the reader program writes fixed columns: the code in
    // columns 1-20, a blank in column 21, the quantity in columns 22-41. A line is taken as:
    // - one code of any length, quantity 1: its text (trimmed of blanks and control characters at
    //   both ends) holds no blank and starts within columns 1-20;
    // - otherwise fixed columns: code = columns 1-20 trimmed, quantity = columns 22-41 trimmed, 1
    //   when empty or not a whole number; what follows column 41 is ignored. Column 21 must be a
    //   blank: anything else means a code longer than 20 characters (or columns shifted), which
    //   would otherwise be cut and its tail taken for the quantity, so the line is refused. So is
    //   a line without a code in columns 1-20.
    // A control character left inside what is read (a TAB between two labels, a stray byte)
    // refuses the line. prefixLength leading characters of the code are dropped (whatever they are).
    static bool parseLine(QStringView line, int prefixLength, Reading *reading);

    // The whole file: read, decoded, split and parsed; refused lines stay in *readings with their
    // reason, in line order. false with *error naming the file when the file as a whole cannot be
    // read or is not a readings file (unreadable, too large, not text); then *readings is left empty.
    static bool read(const QString &path, int prefixLength, QList<Reading> *readings, QString *error);
    // The same over bytes already read; *reason as for decode().
    static bool parse(const QByteArray &bytes, int prefixLength, QList<Reading> *readings, QString *reason);
};

} // namespace Spisarka
