#include "wedgetransfer.h"

#include "common/cp1250.h"

#include <QDir>
#include <QFile>

namespace Spisarka {

QByteArray WedgeTransfer::fileBytes(const QString &typedText)
{
    QString text = typedText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Scanners can be set to end a code with TAB instead of Enter: each code still is a line.
    text.replace(QStringLiteral("\t\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\t'), QLatin1Char('\n'));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray ansi = Cp1250::encode(text);
    if (Cp1250::decode(ansi) == text)
        return ansi;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

CollectorTransfer::Outcome WedgeTransfer::bringReadings(const QString &dir)
{
    Outcome outcome;
    // Nothing typed: no file (the files already waiting are still read).
    if (mText.trimmed().isEmpty())
        return outcome;
    const auto fail = [&](const QString &reason) {
        outcome.readFiles = false;
        outcome.show = Outcome::Show::StandardError;
        outcome.text = QStringLiteral("Nie można zapisać odczytów w katalogu %1: %2")
                           .arg(QDir::toNativeSeparators(dir), reason);
        return outcome;
    };
    // The typed codes exist nowhere else: a missing readings folder is made rather than lose them.
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("nie można utworzyć katalogu"));
    const QString temp = temporaryName(dir);
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(file.errorString());
    const QByteArray bytes = fileBytes(mText);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        return fail(reason);
    }
    file.close();
    QString error;
    outcome.file = publish(temp, dir, &error);
    // The complete file stays under its temporary name, which no import reads, for the user to rescue.
    if (outcome.file.isEmpty())
        return fail(error + QStringLiteral(". Odczyty pozostały w pliku ") + QDir::toNativeSeparators(temp));
    return outcome;
}

} // namespace Spisarka
