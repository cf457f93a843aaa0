#include "cp1250.h"

#include <QHash>
#include <QStringDecoder>
#include <array>

namespace Spisarka {

namespace {

struct Table {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, uchar> fromUnicode;

    Table()
    {
        for (int b = 0; b < 256; ++b) {
            char16_t u = char16_t(b);
            if (b >= 0x80) {
                // A fresh decoder for each byte keeps decoder state from carrying over between
                // bytes.
                QStringDecoder decoder("windows-1250");
                const char byte = char(b);
                const QString s = decoder.decode(QByteArrayView(&byte, 1));
                if (decoder.isValid() && !decoder.hasError() && s.size() == 1 && s.at(0) != QChar::ReplacementCharacter)
                    u = s.at(0).unicode();
            }
            toUnicode[b] = u;
            fromUnicode.insert(u, uchar(b));
        }
    }
};

const Table &table()
{
    // Built on first use; C++ makes the initialization of a local static run only once.
    static const Table t;
    return t;
}

} // namespace

QByteArray Cp1250::encode(const QString &text)
{
    const Table &t = table();
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const auto it = t.fromUnicode.constFind(ch.unicode());
        out.append(it == t.fromUnicode.constEnd() ? '?' : char(it.value()));
    }
    return out;
}

QString Cp1250::decode(const QByteArray &bytes)
{
    const Table &t = table();
    QString out;
    out.reserve(bytes.size());
    // The cast to uchar keeps bytes of 0x80 and above from becoming negative indexes.
    for (const char b : bytes)
        out.append(QChar(t.toUnicode[uchar(b)]));
    return out;
}

} // namespace Spisarka
