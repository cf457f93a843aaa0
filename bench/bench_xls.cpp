/*
 * Times the XLS writer on synthetic element lists of 10,000 and 100,000 rows. makeRows builds
 * every row before timing starts. timeExport hands the writer a cell callback that reads those
 * rows by index, and xls_export reports one figure per size.
 */
#include "benchregistry.h"

#include "common/xlswriter.h"

#include <QDate>
#include <QDir>
#include <QVariant>
#include <cstdio>

using namespace Spisarka;

namespace {

// Shaped like a sheet's element list: inventory number, name, place, book and counted quantity,
// value, acquisition date. Values are made up front so that only the writer is timed.
struct ElementRow
{
    QString number;
    QString name;
    QString place;
    int book = 0;
    int counted = 0;
    double value = 0;
    QDate acquired;
};

// Each field cycles through a fixed pattern. For i = 34 the number is built from 35, the name is
// names[4] and the place is 34. Book is 1 + 34 % 3 = 2, and counted is 1, because every 17th row
// (i = 0, 17, 34, …) counts one less. The value is 100 + 34 × 13.37 = 554.58.
QList<ElementRow> makeRows(int count)
{
    static const QString names[] = {QStringLiteral("Biurko dwuszafkowe"), QStringLiteral("Krzesło obrotowe"),
                                    QStringLiteral("Zestaw komputerowy"), QStringLiteral("Szafa aktowa"),
                                    QStringLiteral("Drukarka laserowa"), QStringLiteral("Wózek widłowy")};
    QList<ElementRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        ElementRow row;
        row.number = QStringLiteral("ŚT/%1/2024").arg(i + 1);
        row.name = names[i % 6];
        row.place = QStringLiteral("Pokój %1").arg(i % 250);
        row.book = 1 + i % 3;
        row.counted = row.book - (i % 17 == 0 ? 1 : 0);
        row.value = 100.0 + (i % 9973) * 13.37;
        row.acquired = QDate(2000, 1, 1).addDays(i % 9000);
        rows.append(row);
    }
    return rows;
}

double timeExport(const QString &fileName, const QList<ElementRow> &rows)
{
    const QStringList captions{QStringLiteral("Numer inwentarzowy"), QStringLiteral("Nazwa"),
                               QStringLiteral("Miejsce"), QStringLiteral("Ilość księgowa"),
                               QStringLiteral("Ilość spisana"), QStringLiteral("Wartość"),
                               QStringLiteral("Data przyjęcia")};
    XlsWriter writer;
    bool ok = false;
    // Only the write call is inside the timer. The writer pulls each cell through the callback,
    // which answers in caption order and gives the acquisition date for any column past 5.
    const double seconds = Bench::timeIt([&] {
        ok = writer.write(fileName, captions, int(rows.size()), [&rows](int row, int column) -> QVariant {
            const ElementRow &r = rows.at(row);
            switch (column) {
            case 0: return r.number;
            case 1: return r.name;
            case 2: return r.place;
            case 3: return r.book;
            case 4: return r.counted;
            case 5: return r.value;
            default: return r.acquired;
            }
        });
    });
    // A failed write prints the writer's message, but the time is still returned and reported.
    if (!ok)
        std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
    return seconds;
}

} // namespace

BENCH_FIGURES(xls_export)
{
    const QDir dir(ctx.scratchDir);
    // Both sizes write to the same lista.xls in the scratch folder, so the second run replaces the
    // first file.
    for (const auto &[count, figure] : {std::pair{10000, "xls_export_10k"}, std::pair{100000, "xls_export_100k"}}) {
        const QList<ElementRow> rows = makeRows(count);
        ctx.report(QString::fromLatin1(figure), timeExport(dir.filePath(QStringLiteral("lista.xls")), rows),
                   QStringLiteral("s"));
    }
}
