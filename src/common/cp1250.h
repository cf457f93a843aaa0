#pragma once
#include <QByteArray>
#include <QString>

namespace Spisarka {

// The Windows-1250 code page, byte-exact both ways. The five bytes the code page leaves undefined
// map to the control characters of the same value, as Windows does, so any byte sequence (a
// scrambled password) survives a round trip through text.
class Cp1250
{
public:
    static QByteArray encode(const QString &text);   // unmappable characters become '?'
    // Whether every character of the text has a byte in the code page.
    static bool canEncode(const QString &text);
    static QString decode(const QByteArray &bytes);
};

} // namespace Spisarka
