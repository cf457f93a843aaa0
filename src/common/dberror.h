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
    explicit DbError(QString message, FailureText::Kind kind = FailureText::Kind::Other)
        : mMessage(std::move(message))
        , mUtf8(mMessage.toUtf8())
        , mKind(kind)
    {
    }
    // The server's text of a failed statement (the driver's when the server said nothing),
    // explained.
    DbError(const QSqlError &error, const QString &fallback) : DbError(textOf(error, fallback)) {}

    static QString textOf(const QSqlError &error, const QString &fallback)
    {
        const QString text = systemTextOf(error);
        return text.isEmpty() ? fallback : FailureText::explain(text);
    }
    // The same text as it came, without the Polish sentence.
    static QString systemTextOf(const QSqlError &error)
    {
        const QString text = error.databaseText().trimmed();
        return text.isEmpty() ? error.text().trimmed() : text;
    }
    const QString &message() const { return mMessage; }
    // What the data layer recognised the failure as, where it acted on it (a lost connection).
    FailureText::Kind kind() const { return mKind; }
    const char *what() const noexcept override { return mUtf8.constData(); }

private:
    QString mMessage;
    QByteArray mUtf8;
    FailureText::Kind mKind;
};

} // namespace Spisarka
