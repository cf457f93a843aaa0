#include "benchregistry.h"

#include "db/dataset.h"
#include "widgets/dbgrid.h"

#include <QApplication>

using namespace Spisarka;

namespace {

// A register-sized list: inventory number, name, place, quantity, value.
std::vector<std::vector<QVariant>> makeRows(int count)
{
    static const QString names[] = {QStringLiteral("Biurko dwuszafkowe"), QStringLiteral("Krzesło obrotowe"),
                                    QStringLiteral("Zestaw komputerowy"), QStringLiteral("Szafa aktowa"),
                                    QStringLiteral("Drukarka laserowa"), QStringLiteral("Wózek widłowy")};
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.push_back({QStringLiteral("ŚT/%1/2024").arg(i + 1), names[i % 6],
                        QStringLiteral("Pokój %1").arg(i % 250), 1 + i % 3, 100.0 + (i % 9973) * 13.37});
    return rows;
}

} // namespace

BENCH_FIGURES(grid_filter)
{
    Dataset dataset;
    dataset.setData({QStringLiteral("numer"), QStringLiteral("nazwa"), QStringLiteral("miejsce"),
                     QStringLiteral("ilosc"), QStringLiteral("wartosc")},
                    makeRows(100000));
    DbGrid grid(&dataset);
    grid.resize(1200, 800);
    grid.show();
    QCoreApplication::processEvents();

    // The first key typed into the name filter: the dataset builds its view and the grid takes
    // the reset, lays itself out and paints.
    const double seconds = Bench::timeIt([&] {
        grid.setFilterText(1, QStringLiteral("k"));
        grid.applyFilterNow();
        QCoreApplication::processEvents();
    });
    ctx.report(QStringLiteral("grid_filter_keystroke_100k"), seconds, QStringLiteral("s"));
}
