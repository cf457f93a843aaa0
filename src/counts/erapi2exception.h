#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

namespace Spisarka {

// A failed transfer from a Windows CE collector; its text is shown after "Na Kolektorze nie ma
// nowych danych lub błąd kopiowania z kolektora: ".
class ERAPI2Exception : public std::exception
{
public:
    explicit ERAPI2Exception(QString message) : mMessage(std::move(message)), mUtf8(mMessage.toUtf8()) {}
    const QString &message() const { return mMessage; }
    const char *what() const noexcept override { return mUtf8.constData(); }

private:
    QString mMessage;
    QByteArray mUtf8;
};

} // namespace Spisarka
