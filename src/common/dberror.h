#pragma once
#include "failuretext.h"

#include <QSqlError>
#include <QString>
#include <exception>

namespace Spisarka {

// The one error type of the data layer: carries the server's (or driver's) text so that the
// application's standard error box can show it, with a Polish sentence in front for the failures
// a user can act on (FailureText).
class DbError : public std::exception
{
public:
    explicit DbError(QString message) : mMessage(std::move(message)), mUtf8(mMessage.toUtf8()) {}
    // The server's text of a failed statement (the driver's when the server said nothing),
    // explained.
    DbError(const QSqlError &error, const QString &fallback) : DbError(textOf(error, fallback)) {}

    static QString textOf(const QSqlError &error, const QString &fallback)
    {
        QString text = error.databaseText().trimmed();
        if (text.isEmpty())
            text = error.text().trimmed();
        return text.isEmpty() ? fallback : FailureText::explain(text);
    }
    const QString &message() const { return mMessage; }
    const char *what() const noexcept override { return mUtf8.constData(); }

private:
    QString mMessage;
    QByteArray mUtf8;
};

} // namespace Spisarka
