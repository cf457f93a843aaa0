#include "benchregister.h"
#include "benchregistry.h"

#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "db/schemainstaller.h"
#include "reports/reportengine.h"
#include "reports/shippedtemplates.h"
#include "sheets/sheetgenerator.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <ctime>

using namespace Spisarka;

namespace {

// The resident set's high-water mark of this process in MB (Linux), after `reset` the mark starts
// again from the current size; -1 where it cannot be read.
double peakMegabytes(bool reset)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        return 0;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

void render(ReportEngine &engine, const QString &path, int sheetId, bool showAll)
{
    engine.openReport(path);
    engine.setParameter(QStringLiteral("id"), sheetId);
    engine.setParameter(QStringLiteral("KodOper"), QStringLiteral("ADMIN"));
    engine.setParameter(QStringLiteral("CDNFirma4"), QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe KEVTECH Sp. z o.o."));
    if (engine.parameterNames().contains(QStringLiteral("pokazWszystkie")))
        engine.setParameter(QStringLiteral("pokazWszystkie"), showAll);
}

// Processor seconds this process spent in fn: on a machine shared with other work the wall-clock
// figure grows with the load, this one does not.
double cpuSeconds(const std::function<void()> &fn)
{
    const std::clock_t start = std::clock();
    fn();
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

} // namespace

// The shipped templates to PDF on the 100,000-asset demo register: the differences sheet of a sheet
// of 10,000 elements (all rows), and the underlay of a sheet of every fixed asset (80,000 elements)
// with the peak memory of that rendering.
BENCH_FIGURES(report)
{
    Tdm data;
    const int bigSheet = Bench::registerWithSheet(ctx, data, 100000, QStringLiteral("register.sqlite"), "report");
    if (!bigSheet)
        return;
    int smallSheet = 0;
    int bigElements = 0;
    try {
        smallSheet = SheetGenerator::generate(data, Bench::wholeRegisterRequest()).id;
        QSqlQuery q(data.ADConnection1.database());
        // The second sheet keeps its first 10,000 elements, a third of them counted differently.
        if (!q.exec(QStringLiteral("delete from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_Lp > 10000").arg(smallSheet))
            || !q.exec(QStringLiteral("update cdn.KEVInwArkuszeElem set aie_IloscWgSpisu = aie_Lp % 3,"
                                      " aie_Roznica = aie_Lp % 3 - aie_IloscBiezaca where aie_ainId = %1").arg(smallSheet))
            || !q.exec(QStringLiteral("select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = %1").arg(bigSheet))
            || !q.next())
            throw DbError(q.lastError().text());
        bigElements = q.value(0).toInt();
    } catch (const DbError &e) {
        std::fprintf(stderr, "report: %s\n", qPrintable(e.message()));
        return;
    }

    try {
        ReportEngine differences;
        render(differences, ShippedTemplates::differences(), smallSheet, true);
        int pages = 0;
        double seconds = 0;
        const double cpu = cpuSeconds([&] {
            seconds = Bench::timeIt(
                [&] { pages = differences.exportPdf(QDir(ctx.scratchDir).filePath(QStringLiteral("roznice.pdf"))); });
        });
        ctx.report(QStringLiteral("report_differences_10k_pdf"), seconds, QStringLiteral("s"));
        ctx.report(QStringLiteral("report_differences_10k_pdf_cpu"), cpu, QStringLiteral("s"));
        ctx.report(QStringLiteral("report_differences_10k_pages"), pages, QStringLiteral("pages"));

        ReportEngine underlay;
        render(underlay, ShippedTemplates::underlay(), bigSheet, true);
        peakMegabytes(true);
        double big = 0;
        const double bigCpu = cpuSeconds([&] {
            big = Bench::timeIt(
                [&] { pages = underlay.exportPdf(QDir(ctx.scratchDir).filePath(QStringLiteral("podkladka.pdf"))); });
        });
        const double peak = peakMegabytes(false);
        ctx.report(QStringLiteral("report_underlay_100k_pdf"), big, QStringLiteral("s"));
        ctx.report(QStringLiteral("report_underlay_100k_pdf_cpu"), bigCpu, QStringLiteral("s"));
        ctx.report(QStringLiteral("report_underlay_100k_rows"), bigElements, QStringLiteral("rows"));
        ctx.report(QStringLiteral("report_underlay_100k_pages"), pages, QStringLiteral("pages"));
        ctx.report(QStringLiteral("report_underlay_100k_peak_mb"), peak, QStringLiteral("MB"));
    } catch (const DbError &e) {
        std::fprintf(stderr, "report: %s\n", qPrintable(e.message()));
    }
}
