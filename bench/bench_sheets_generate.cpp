#include "benchregistry.h"

#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "db/schemainstaller.h"
#include "sheets/sheetgenerator.h"

#include <QDir>
#include <cstdio>

using namespace Spisarka;

// Seconds to generate a sheet of all fixed assets (sold and liquidated cards included, no filter)
// on a demo register of 100,000 assets: numbering, header and every element stored.
BENCH_FIGURES(sheet_generate)
{
    const QString file = QDir(ctx.scratchDir).filePath(QStringLiteral("generate100k.sqlite"));
    QString error;
    if (!DemoRegister::create(file, 100000, DemoRegister::DefaultSeed, &error)) {
        std::fprintf(stderr, "sheet_generate: %s\n", qPrintable(error));
        return;
    }
    Tdm data;
    GenerationRequest request;
    request.kind = 1;
    request.placeText = request.personText = QStringLiteral("<wszystkie>");
    request.bezKartZbytych = request.bezKartZlikwidowanych = false;
    try {
        data.connectWith({QStringLiteral("Database=") + file, QStringLiteral("DriverID=SQLite")});
        SchemaInstaller(data).InstallSchema();
        GeneratedSheet sheet;
        const double seconds = Bench::timeIt([&] { sheet = SheetGenerator::generate(data, request); });
        data.ADQtmp->setSql(QStringLiteral("select count(*) as n from cdn.KEVInwArkuszeElem where aie_ainId = %1")
                                .arg(sheet.id));
        data.ADQtmp->open();
        const int elements = data.ADQtmp->asInteger(QStringLiteral("n"));
        if (elements == 0) {
            std::fprintf(stderr, "sheet_generate: no elements were stored\n");
            return;
        }
        ctx.report(QStringLiteral("sheet_generate_100k"), seconds, QStringLiteral("s"));
        // The same generation once more, as the sheet editor runs it: every asset already stands on
        // the open sheet just made, which is found under the write lock before anything is stored.
        GeneratedSheet again;
        const double check = Bench::timeIt([&] { again = SheetGenerator::generate(data, request, SheetOverlap()); });
        if (again.id != 0 || again.overlap.assets != elements || again.overlap.sheetIds != QList<int>{sheet.id}) {
            std::fprintf(stderr, "sheet_generate: the overlap was not found (%d assets)\n", again.overlap.assets);
            return;
        }
        ctx.report(QStringLiteral("sheet_generate_100k_overlap_found"), check, QStringLiteral("s"));
    } catch (const DbError &e) {
        std::fprintf(stderr, "sheet_generate: %s\n", qPrintable(e.message()));
    }
}
