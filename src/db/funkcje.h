#pragma once
#include <QString>
#include <QStringList>

// Small shared routines of the program.
namespace Spisarka {

class DbConnection;
class SettingsStore;
struct ConnectionSettings;

enum class ScrambleDirection { Add, Subtract };

// Fills the connection's parameters from the settings store: Database, User_Name, Password,
// Server, OSAuthent, DriverID (in that order; the embedded engine gives "DriverID=SQLite" with its
// file in Database), plus ODBCDriver when one is configured. Returns true.
bool BuildConnectionParams(DbConnection &connection, const SettingsStore &store);
QStringList connectionParams(const ConnectionSettings &settings);

// The reversible byte-wise scrambling of stored passwords (key "kwitnacej", every ninth byte
// unchanged), in the Windows-1250 code page.
QString ScrambleText(const QString &text, ScrambleDirection direction);

// The first n characters of text with every single quote doubled.
QString QuoteSqlText(const QString &text, int n);

inline QString IfThenText(bool flag, const QString &a, const QString &b) { return flag ? a : b; }

// Appends folder + name for every file (not folder) matching folder + mask; entries already in
// the list stay. A folder not ending in a separator gets one ("\" counts as a separator).
void ListFiles(QStringList &list, const QString &folder, const QString &mask);

} // namespace Spisarka
