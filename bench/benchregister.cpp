/*
 * Shared setup for the benches. It makes a demo SQLite register with the program's schema and one
 * whole-register sheet made current, and opens the sheet and count sheet editors the way the
 * program does. Failures print the bench's name and yield 0 or null instead of throwing.
 */
#include "benchregister.h"

#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "db/schemainstaller.h"
#include "counts/ui/arkpomelem.h"
#include "sheets/sheetlist.h"
#include "sheets/ui/unitarkusz.h"

#include <QApplication>

#include <QDir>
#include <cstdio>

namespace Spisarka::Bench {

GenerationRequest wholeRegisterRequest()
{
    GenerationRequest request;
    request.kind = 1;
    request.bezStanowZerowych = request.bezKartZbytych = request.bezKartZlikwidowanych = false;
    request.placeText = request.personText = QStringLiteral("<wszystkie>");
    return request;
}

int registerWithSheet(const Context &ctx, Tdm &data, int assets, const QString &fileName, const char *bench)
{
    const QString file = QDir(ctx.scratchDir).filePath(fileName);
    QString error;
    if (!DemoRegister::create(file, assets, DemoRegister::DefaultSeed, &error)) {
        std::fprintf(stderr, "%s: %s\n", bench, qPrintable(error));
        return 0;
    }
    try {
        data.connectWith({QStringLiteral("Database=") + file, QStringLiteral("DriverID=SQLite")});
        SchemaInstaller(data).InstallSchema();
        const int sheetId = SheetGenerator::generate(data, wholeRegisterRequest()).id;
        SheetList::load(data, 0);
        // Locating the new sheet makes it the current row of ADQArkusze, which is the sheet
        // openSheetEditor then opens.
        data.ADQArkusze->locate(QStringLiteral("ian_ianId"), sheetId);
        return sheetId;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s: %s\n", bench, qPrintable(e.message()));
        // 0 doubles as the failure value, which callers test with !sheetId.
        return 0;
    }
}

std::unique_ptr<TfrmArkusz> openSheetEditor(bool *cancelled)
{
    auto editor = std::make_unique<TfrmArkusz>();
    editor->EditMode = true;
    editor->NumberPending = false;
    editor->Editable = true;
    *cancelled = true;
    editor->PrepareSheet(*cancelled);
    editor->show();
    // Processing events after show lets the grid fill and paint before returning, so a timed call
    // also covers the painting.
    QApplication::processEvents();
    return editor;
}

std::unique_ptr<TfrmArkPomElem> newCountSheetEditor(int sheetId, const char *bench)
{
    auto editor = std::make_unique<TfrmArkPomElem>();
    editor->EditMode = false;
    editor->Editable = true;
    try {
        // Both a false result and a DbError end in null, so callers check only the pointer.
        if (!editor->PrepareCountSheet(sheetId)) {
            std::fprintf(stderr, "%s: no new count sheet\n", bench);
            return nullptr;
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s: %s\n", bench, qPrintable(e.message()));
        return nullptr;
    }
    return editor;
}

} // namespace Spisarka::Bench
