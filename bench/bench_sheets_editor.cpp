#include "benchregister.h"
#include "benchregistry.h"

#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "db/schemainstaller.h"
#include "sheets/sheetgenerator.h"
#include "sheets/sheetlist.h"
#include "sheets/ui/unitarkusz.h"
#include "widgets/dbgrid.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <memory>

using namespace Spisarka;

// The sheet editor on a sheet of every fixed asset of a 100,000-asset register: opening it (from
// creating the window to its grid filled and painted), one character typed into the name filter,
// and the recalculation of book quantities with the refresh of the list.
BENCH_FIGURES(sheet_editor)
{
    Tdm data;
    if (!Bench::registerWithSheet(ctx, data, 100000, QStringLiteral("register.sqlite"), "sheet_editor"))
        return;
    MessageService::instance().setScripted(true);

    std::unique_ptr<TfrmArkusz> editor;
    bool cancelled = true;
    const double open = Bench::timeIt([&] { editor = Bench::openSheetEditor(&cancelled); });
    const int rows = data.ADQElem->recordCount();

    const double keystroke = Bench::timeIt([&] {
        editor->cxGrid1->setFilterText(TfrmArkusz::colNazwa, QStringLiteral("k"));
        editor->cxGrid1->applyFilterNow();
        QApplication::processEvents();
    });
    editor->cxGrid1->clearFilter();
    QApplication::processEvents();

    const double recalc = Bench::timeIt([&] {
        editor->AdvGlowButton5Click();
        QApplication::processEvents();
    });
    const bool quiet = MessageService::instance().shown().isEmpty();
    editor.reset();
    MessageService::instance().setScripted(false);
    if (cancelled || rows == 0 || !quiet) {
        std::fprintf(stderr, "sheet_editor: the sheet did not open cleanly (%d rows)\n", rows);
        return;
    }
    ctx.report(QStringLiteral("sheet_open_100k"), open, QStringLiteral("s"));
    ctx.report(QStringLiteral("filter_keystroke_100k"), keystroke, QStringLiteral("s"));
    ctx.report(QStringLiteral("sheet_recalc_100k"), recalc, QStringLiteral("s"));
}
