/*
 * Renders one report template to a PDF file from the command-line options, without a window. The
 * data module connects through the configured connection of the settings file, or to a demo SQLite
 * file that is created first when missing, and the schema installer then runs on it. Parameters
 * are set in two rounds: defaults for the names the template declares, then each command-line
 * pair. A DbError becomes the message with exit code 1.
 */
#include "commandlinereport.h"

#include "reportengine.h"
#include "app/companyheader.h"
#include "common/appoptions.h"
#include "common/settingsstore.h"
#include "db/connectionsettings.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "db/funkcje.h"
#include "db/schemainstaller.h"

#include <QDir>
#include <QFileInfo>

namespace Spisarka {

namespace {

constexpr int demoAssets = 2000;

void connect(Tdm &data, const AppOptions &options)
{
    SettingsStore store(options.settingsFile());
    // Read-only: connecting only reads the settings file.
    store.setReadOnly(true);
    if (!options.demo && ConnectionSettings::configured(store)) {
        BuildConnectionParams(data.ADConnection1, store);
        data.ADConnection1.connect();
        return;
    }
    const QString file = options.demoDatabaseFile();
    QString error;
    // The demo file is generated only when it is missing, so an existing one is reused. A failed
    // generation is thrown as DbError, which run turns into exit code 1.
    if (!QFileInfo::exists(file) && !DemoRegister::create(file, demoAssets, DemoRegister::DefaultSeed, &error))
        throw DbError(error);
    // The demo connection goes through a separate store filled with the keys
    // ConnectionSettings::read expects, so it is read the same way as a configured one.
    SettingsStore keys;
    const QString &section = ConnectionSettings::Section;
    keys.writeString(section, QStringLiteral("serwer"), QString());
    keys.writeString(section, QStringLiteral("baza"), file);
    keys.writeBool(section, QStringLiteral("autoryzacjaWin"), false);
    keys.writeString(section, QStringLiteral("silnik"), QStringLiteral("SQLite"));
    data.connectWith(connectionParams(ConnectionSettings::read(keys)));
}

} // namespace

int CommandLineReport::run(const AppOptions &options, QString *message)
{
    try {
        ReportEngine engine;
        engine.openReport(QFileInfo(options.renderReport).absoluteFilePath());
        Tdm data;
        // The connection must exist before the schema installer and the company header read the
        // database.
        connect(data, options);
        SchemaInstaller(data).InstallSchema();

        const QStringList declared = engine.parameterNames();
        const CompanyHeader company = CompanyHeader::LoadCompanyHeader(data);
        const QList<std::pair<QString, QString>> defaults = {
            {QStringLiteral("CDNAplikacja"), QStringLiteral("Spisarka by KEV")},
            {QStringLiteral("CDNFirma4"), company.CDNFirma4},
            {QStringLiteral("CDNFirma5"), company.CDNFirma5},
            {QStringLiteral("CDNFMiasto2"), company.CDNFMiasto2},
            {QStringLiteral("CDNFUlica2"), company.CDNFUlica2},
            {QStringLiteral("KodOper"), QStringLiteral("ADMIN")},
            {QStringLiteral("pokazWszystkie"), QStringLiteral("true")}};
        // Only names the template declares, compared case-insensitively, get a default, so a
        // template without pokazWszystkie is not handed one.
        for (const auto &[name, value] : defaults)
            if (declared.contains(name, Qt::CaseInsensitive))
                engine.setParameter(name, value);
        // Each pair splits at its first '=' and is set after the defaults. "id=5" sets id to "5".
        // "3=x" sets the third parameter by position, because the name parses as a whole number. A
        // text without '=' gets the whole text as both name and value, through left(-1) and
        // mid(0).
        for (const QString &param : options.reportParams) {
            const int eq = param.indexOf(QLatin1Char('='));
            const QString name = param.left(eq).trimmed();
            const QString value = param.mid(eq + 1);
            bool isPosition = false;
            const int position = name.toInt(&isPosition);
            if (isPosition)
                engine.setParameter(position, value);
            else
                engine.setParameter(name, value);
        }
        const int pages = engine.exportPdf(options.renderPdf);
        *message = QStringLiteral("%1: %2 str.").arg(QDir::toNativeSeparators(options.renderPdf)).arg(pages);
        return 0;
    } catch (const DbError &e) {
        *message = e.message();
        return 1;
    }
}

} // namespace Spisarka
