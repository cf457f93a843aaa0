#pragma once
#include <QString>
#include <QStringList>

namespace Spisarka {

// Command-line options and the program folder (where settings.ini, PDF/, the default readings
// folder and the demo database live). The folder defaults to the executable's folder.
class AppOptions
{
public:
    // Parses --program-dir DIR, --demo, --create-demo-db FILE, --assets N, --force,
    // --render-report TEMPLATE [--param NAME=VALUE]... --pdf FILE, -h/--help and -v/--version; the
    // options Qt itself takes (-platform NAME, -style NAME, ...) are passed over. Returns false with
    // *error set (a Polish text) for a malformed or unknown option and for an argument that is no
    // option. Needs no application object: the command line is checked before anything that needs a
    // display is made.
    bool parse(const QStringList &arguments, QString *error = nullptr);

    // The text of --help and of --version.
    static QString helpText();
    static QString versionText();

    QString programDir;          // absolute, without trailing separator
    bool help = false;
    bool version = false;
    bool demo = false;
    QString createDemoDb;        // non-empty: write a demo register and exit
    int assets = 1000;
    QString renderReport;        // non-empty: render this template to renderPdf and exit
    QStringList reportParams;    // NAME=VALUE (NAME may be a 1-based position)
    QString renderPdf;
    bool force = false;          // --create-demo-db may replace an existing file

    QString settingsFile() const;     // programDir/settings.ini
    QString demoDatabaseFile() const; // programDir/demo.sqlite
    QString pdfDir() const;           // programDir/PDF

    // The options of the running program; tests may replace them.
    static AppOptions &current();
};

} // namespace Spisarka
