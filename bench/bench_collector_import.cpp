#include "benchregister.h"
#include "benchregistry.h"

#include "app/ui/configpage.h"
#include "common/appoptions.h"
#include "common/dberror.h"
#include "counts/ui/arkpomelem.h"
#include "counts/ui/collectorimportcommand.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "db/schemainstaller.h"
#include "sheets/sheetgenerator.h"
#include "sheets/sheetlist.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace Spisarka;

namespace {

// One readings file of 100,000 lines: each of the 80,000 fixed assets of the register once, 1,000
// codes the register does not know, and 19,000 more readings of assets already read, mixed.
bool writeReadings(const QString &file, const QStringList &codes)
{
    QStringList lines;
    lines.reserve(100000);
    for (const QString &c : codes)
        lines.append(c);
    for (int i = 0; i < 1000; ++i)
        lines.append(QStringLiteral("BRAK/%1").arg(i, 6, 10, QLatin1Char('0')));
    QRandomGenerator rng(20261212);
    while (lines.size() < 100000)
        lines.append(codes[int(rng.bounded(quint32(codes.size())))]);
    for (int i = int(lines.size()) - 1; i > 0; --i)
        lines.swapItemsAt(i, int(rng.bounded(quint32(i + 1))));
    QByteArray bytes;
    bytes.reserve(lines.size() * 44);
    for (int i = 0; i < lines.size(); ++i)
        bytes += lines[i].leftJustified(20).toLatin1() + ' ' + QByteArray::number(1 + i % 3) + "\r\n";
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// The collector import into a new count sheet of a fixed-asset inventory of the 100,000-asset
// register: the button's whole path (transfer of a keyboard-wedge collector cancelled, the one
// readings file taken and read, looked up, its rows added to the working copy and the log), then
// the save of those rows with the trigger and the file's record, and the file archived.
BENCH_FIGURES(collector_import)
{
    Tdm data;
    const int sheetId =
        Bench::registerWithSheet(ctx, data, 100000, QStringLiteral("register.sqlite"), "collector_import");
    if (!sheetId)
        return;
    MessageService::instance().setScripted(true);
    AppOptions::current().programDir = ctx.scratchDir;
    QStringList codes;
    try {
        SqlQuery &q = *data.ADQtmp;
        q.setSql(QStringLiteral("select srt_NrInwent from cdn.Trwale where srt_Typ = 11"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            codes.append(q.asString(QStringLiteral("srt_NrInwent")));
        q.close();
    } catch (const DbError &e) {
        std::fprintf(stderr, "collector_import: %s\n", qPrintable(e.message()));
        MessageService::instance().setScripted(false);
        return;
    }

    const QString dir = QDir(ctx.scratchDir).filePath(QStringLiteral("odczyty"));
    QDir().mkpath(dir);
    if (codes.size() != 80000 || !writeReadings(dir + QStringLiteral("/odczyt.txt"), codes)) {
        std::fprintf(stderr, "collector_import: readings file not written (%d codes)\n", int(codes.size()));
        MessageService::instance().setScripted(false);
        return;
    }
    {
        // A file that waits in the folder, as the reader program left it: not one still being written.
        QFile f(dir + QStringLiteral("/odczyt.txt"));
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    // The settings page, with a keyboard-wedge collector whose window is cancelled: the import
    // reads what waits in the folder.
    ConfigPage settings;
    settings.setRgTypKolektoraIndex(1);
    settings.cxTextEdit1->setText(dir);

    auto editor = Bench::newCountSheetEditor(sheetId, "collector_import");
    if (!editor) {
        MessageService::instance().setScripted(false);
        return;
    }
    editor->show();
    QApplication::processEvents();

    // Processor time beside the wall time: on a shared machine the wall time also counts waiting
    // for a processor.
    std::clock_t cpu = std::clock();
    const double import = Bench::timeIt([&] {
        editor->AdvGlowButton7Click();
        QApplication::processEvents();
    });
    const double importCpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    const int rows = editor->rowCount();
    bool quiet = true;
    for (const auto &shown : MessageService::instance().shown())
        quiet = quiet && shown.kind == MessageService::Kind::Dialog;

    cpu = std::clock();
    const double save = Bench::timeIt([&] { editor->AdvGlowButton4Click(); });
    const double saveCpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    const bool saved = editor->result() == QDialog::Accepted;
    const bool archived = QFile::exists(dir + QStringLiteral("/archiwum/odczyt.txt.txt"));
    int stored = 0;
    int counted = 0;
    try {
        SqlQuery &q = *data.ADQtmp;
        q.setSql(QStringLiteral("select count(*) as n from cdn.KEVInwArkuszePomElem"));
        q.open();
        stored = q.asInteger(QStringLiteral("n"));
        q.setSql(QStringLiteral("select sum(aie_IloscWgSpisu) as n from cdn.KEVInwArkuszeElem where aie_ainId = %1")
                     .arg(sheetId));
        q.open();
        counted = q.asInteger(QStringLiteral("n"));
        q.close();
    } catch (const DbError &e) {
        std::fprintf(stderr, "collector_import: %s\n", qPrintable(e.message()));
    }
    editor.reset();
    MessageService::instance().setScripted(false);
    if (rows != 99000 || !archived || !quiet || !saved || stored != 99000 || counted <= 0) {
        std::fprintf(stderr,
                     "collector_import: the import did not run cleanly (rows %d, archived %d, quiet %d, "
                     "saved %d, stored %d, counted %d)\n",
                     rows, archived, quiet, saved, stored, counted);
        return;
    }
    ctx.report(QStringLiteral("import_100k"), import, QStringLiteral("s"));
    ctx.report(QStringLiteral("import_100k_save"), save, QStringLiteral("s"));
    ctx.report(QStringLiteral("import_100k_cpu"), importCpu, QStringLiteral("s"));
    ctx.report(QStringLiteral("import_100k_save_cpu"), saveCpu, QStringLiteral("s"));
}
