#pragma once
#include <QString>
#include <exception>

namespace Spisarka {

// The one error type of the data layer: carries the server's (or driver's) text so that the
// application's standard error box can show it unchanged.
class DbError : public std::exception
{
public:
    explicit DbError(QString message) : mMessage(std::move(message)), mUtf8(mMessage.toUtf8()) {}
    const QString &message() const { return mMessage; }
    const char *what() const noexcept override { return mUtf8.constData(); }

private:
    QString mMessage;
    QByteArray mUtf8;
};

} // namespace Spisarka
