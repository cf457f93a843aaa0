#pragma once
#include "collectortransfer.h"

namespace Spisarka {

// Keyboard-wedge collector: the codes the scanner typed into the code-list window are saved
// unchanged as a readings file (CR LF lines, Windows-1250 as existing installations read them;
// UTF-8 with a byte-order mark only when the text holds a character Windows-1250 lacks).
class WedgeTransfer : public CollectorTransfer
{
public:
    explicit WedgeTransfer(const QString &typedText) : mText(typedText) {}
    Outcome bringReadings(const QString &dir) override;

    // The bytes of the file for a typed text.
    static QByteArray fileBytes(const QString &typedText);

private:
    QString mText;
};

} // namespace Spisarka
