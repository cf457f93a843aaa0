/*
 * Builds the driver parameter list from saved connection settings, scrambles stored text byte by
 * byte, quote-doubles text for SQL literals, and collects matching file paths from a folder.
 */
#include "funkcje.h"

#include "common/settingsstore.h"
#include "common/cp1250.h"
#include "connectionsettings.h"
#include "dbconnection.h"

#include <QDir>

namespace Spisarka {

QStringList connectionParams(const ConnectionSettings &s)
{
    QStringList p{
        QStringLiteral("Database=") + s.baza,
        QStringLiteral("User_Name=") + s.uzytkownik,
        QStringLiteral("Password=") + s.haslo,
        QStringLiteral("Server=") + s.serwer,
        s.autoryzacjaWin ? QStringLiteral("OSAuthent=Yes") : QStringLiteral("OSAuthent=No"),
        s.sqlite ? QStringLiteral("DriverID=SQLite") : QStringLiteral("DriverID=MSSQL"),
    };
    if (!s.sterownikODBC.isEmpty())
        p.append(QStringLiteral("ODBCDriver=") + s.sterownikODBC);
    return p;
}

bool BuildConnectionParams(DbConnection &connection, const SettingsStore &store)
{
    connection.params() = connectionParams(ConnectionSettings::read(store));
    return true;
}

QString ScrambleText(const QString &text, ScrambleDirection direction)
{
    static const char key[] = "kwitnacej";
    QByteArray bytes = Cp1250::encode(text);
    for (int i = 0; i < bytes.size(); ++i) {
        // The key cycles with period nine: i = 0 to 7 take key bytes 0 to 7, i = 8 gives r = 0 and
        // k = 0, and i = 9 starts again at key byte 0.
        const int r = (i + 1) % 9;
        const int k = r == 0 ? 0 : uchar(key[r - 1]);
        const int b = uchar(bytes[i]);
        // Masking with 0xFF wraps both ways; Subtract adds 256 first so that a key byte larger
        // than the text byte still gives 0 to 255.
        bytes[i] = char(direction == ScrambleDirection::Add ? (b + k) & 0xFF : (b - k + 256) & 0xFF);
    }
    return Cp1250::decode(bytes);
}

QString QuoteSqlText(const QString &text, int n)
{
    // Truncation comes before doubling, so the result can be longer than n: "O'Brien" with n = 2
    // gives "O''". A negative n gives an empty string.
    QString s = text.left(qMax(0, n));
    s.replace(QLatin1String("'"), QLatin1String("''"));
    return s;
}

void ListFiles(QStringList &list, const QString &folder, const QString &mask)
{
    if (folder.isEmpty())
        return;
    // Stored folders use "\" as on Windows; it is taken as the platform's separator.
    QString dir = folder;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QStringList names = QDir(dir).entryList({mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString &name : names)
        list.append(QDir::toNativeSeparators(dir + name));
}

} // namespace Spisarka
