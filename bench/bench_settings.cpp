#include "benchregistry.h"

#include "common/settingsstore.h"

#include <QDir>
#include <QFile>
#include <cstdio>

using namespace Spisarka;

namespace {

// A settings file with the two usual sections and `extraKeys` keys of about 20 bytes more.
QString writeSettings(const QDir &dir, const QString &name, int extraKeys)
{
    QByteArray bytes = "[sql]\r\nserwer=SRV01\r\nbaza=CDN_Firma\r\nautoryzacjaWin=TRUE\r\n[TMSForm2]\r\n";
    for (const char *key : {"cxTextEdit1_Text=odczyty", "rgTypKolektora_ItemIndex=0", "chbDopisuj_Checked=FALSE",
                            "AdvSpinEdit1_Value=1", "NormPos=10,20,1000,700"})
        bytes += QByteArray(key) + "\r\n";
    for (int i = 0; i < extraKeys; ++i)
        bytes += "klucz_" + QByteArray::number(i) + "=wartosc_" + QByteArray::number(i) + "\r\n";
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

// Seconds to load settings.ini as the start-up does: an ordinary file, and one of 2 MB holding
// 90,000 keys (a hand-edited or damaged file), which must load in time proportional to its size.
BENCH_FIGURES(settings_load)
{
    const QDir dir(ctx.scratchDir);
    const QString ordinary = writeSettings(dir, QStringLiteral("ordinary.ini"), 0);
    const QString large = writeSettings(dir, QStringLiteral("large.ini"), 90000);
    if (ordinary.isEmpty() || large.isEmpty()) {
        std::fprintf(stderr, "settings_load: cannot write the files\n");
        return;
    }
    bool ok = true;
    const double ordinarySeconds = Bench::timeIt([&] { ok = SettingsStore(ordinary).valueExists(QStringLiteral("sql"), QStringLiteral("serwer")) && ok; });
    const double largeSeconds = Bench::timeIt([&] { ok = SettingsStore(large).valueExists(QStringLiteral("TMSForm2"), QStringLiteral("klucz_89999")) && ok; });
    if (!ok) {
        std::fprintf(stderr, "settings_load: a key was not read\n");
        return;
    }
    ctx.report(QStringLiteral("settings_load_ordinary"), ordinarySeconds, QStringLiteral("s"));
    ctx.report(QStringLiteral("settings_load_90000_keys"), largeSeconds, QStringLiteral("s"));
}
