/*
 * Times a count sheet of 10,000 rows on a 100,000-asset register through three steps: saving it
 * new, opening it again in the editor, and saving it after edits. After each save, wrongSums
 * checks that every element's counted quantity equals the sum of its count-sheet quantities.
 * Message boxes are scripted from before the first editor is made. Each return after that point
 * either goes through fail or comes after scripting has been switched off.
 */
#include "benchregister.h"
#include "benchregistry.h"

#include "common/dberror.h"
#include "counts/countsheetstore.h"
#include "counts/ui/arkpomelem.h"
#include "counts/ui/countrowsmodel.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "db/schemainstaller.h"
#include "sheets/sheetgenerator.h"
#include "sheets/sheetlist.h"
#include "widgets/dbgrid.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <cstdio>
#include <memory>

using namespace Spisarka;

namespace {

// Elements of the sheet whose counted quantity is not the sum over its count sheets.
int wrongSums(Tdm &data, int sheetId)
{
    QSqlQuery q(data.ADConnection1.database());
    // The coalesce compares an element that has no count-sheet rows against 0. Such an element
    // therefore counts as wrong only if its counted quantity is not zero.
    q.exec(
        QStringLiteral("select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_IloscWgSpisu <>"
                       " (select coalesce(sum(aipe_Ilosc), 0) from cdn.KEVInwArkuszePomElem join cdn.KEVInwArkuszePom"
                       " on aip_aipid = aipe_aipId where aip_ianId = aie_ainId and aipe_itemId = aie_itemId)")
            .arg(sheetId));
    // Returns -1 when the query yields no row, which keeps it apart from 0 (every sum matches).
    // The final check rejects -1 as well.
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// A count sheet of 10,000 fixed assets on a sheet of every fixed asset of a 100,000-asset
// register: saved new (header, rows and the counting trigger), opened in the editor (prepared
// and its grid filled and painted), and saved again after 100 quantities changed and 10 rows
// removed.
BENCH_FIGURES(count_sheets)
{
    Tdm data;
    const int sheetId = Bench::registerWithSheet(ctx, data, 100000, QStringLiteral("countsheets.sqlite"), "count_sheets");
    if (!sheetId)
        return;
    std::vector<int> items;
    {
        QSqlQuery q(data.ADConnection1.database());
        q.exec(QStringLiteral("select aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = %1 order by aie_Lp")
                   .arg(sheetId));
        // Only the first 10,000 ids in Lp order are kept; a shorter sheet is caught just below.
        while (q.next() && items.size() < 10000)
            items.push_back(q.value(0).toInt());
    }
    if (items.size() < 10000) {
        std::fprintf(stderr, "count_sheets: the sheet has only %d elements\n", int(items.size()));
        return;
    }
    MessageService &ms = MessageService::instance();
    ms.setScripted(true);

    // Used as "return fail(...)", which is allowed because the lambda returns void. It prints the
    // last message text so a refused save shows its reason, and it switches scripting off.
    const auto fail = [&](const char *what) {
        std::fprintf(stderr, "count_sheets: %s (%s)\n", what, qPrintable(ms.lastText()));
        ms.setScripted(false);
    };

    // A new count sheet with 10,000 rows, as an import leaves it.
    auto editor = Bench::newCountSheetEditor(sheetId, "count_sheets");
    if (!editor)
        return fail("no new count sheet");
    editor->beginBulkAdd();
    // Quantities cycle 1, 2, 3 by row; for example, row 4 gets 1 + 4 % 3 = 2.
    for (int i = 0; i < 10000; ++i)
        editor->AddCountRow(items[i], QStringLiteral("K%1").arg(i), QStringLiteral("szt"), 1 + i % 3,
                            QStringLiteral("N%1").arg(i));
    editor->endBulkAdd();
    const double save = Bench::timeIt([&] { editor->AdvGlowButton4Click(); });
    // The id is read before the editor is destroyed, because it is needed to find the saved count
    // sheet after the reload.
    const int countSheetId = editor->CountSheetId;
    if (editor->result() != QDialog::Accepted)
        return fail("the new count sheet was not saved");
    const int wrongAfterSave = wrongSums(data, sheetId);
    editor.reset();

    // The list is reloaded and the saved count sheet located before the timing starts, so the open
    // figure holds only building, preparing, showing and one event pass.
    CountSheetStore::load(data, sheetId);
    data.ADQPomocnicze->locate(QStringLiteral("aip_aipId"), countSheetId);
    const double open = Bench::timeIt([&] {
        editor = std::make_unique<TfrmArkPomElem>();
        editor->EditMode = true;
        editor->Editable = true;
        editor->PrepareCountSheet(sheetId);
        editor->show();
        QApplication::processEvents();
    });
    if (editor->rowCount() != 10000)
        return fail("the count sheet did not open whole");

    // 100 quantities changed as the spin editor changes them, 10 rows removed.
    auto *model = static_cast<CountRowsModel *>(editor->cxGrid1->model());
    model->setQuantityEditable(true);
    // Changes rows 0, 97, …, 9603, which are 100 distinct indexes all below 10,000, to quantities
    // 10 to 109.
    for (int i = 0; i < 100; ++i)
        model->setData(model->index(i * 97, TfrmArkPomElem::colIlosc1), 10 + i, Qt::EditRole);
    // Sets current rows 500, 1400, …, 8600. Each index is taken at the moment of its own removal.
    for (int i = 0; i < 10; ++i) {
        editor->cxGrid1->dataset()->setCurrentRow(500 + i * 900);
        // A Yes is queued before each click to answer the confirmation the removal asks for.
        ms.pushButton(QMessageBox::Yes);
        editor->AdvGlowButton2Click();
    }
    const double resave = Bench::timeIt([&] { editor->AdvGlowButton4Click(); });
    if (editor->result() != QDialog::Accepted)
        return fail("the count sheet was not saved again");
    const int wrongAfterResave = wrongSums(data, sheetId);
    editor.reset();
    ms.setScripted(false);
    // Both checks must be exactly 0; a -1 from a failed query also stops the report.
    if (wrongAfterSave != 0 || wrongAfterResave != 0) {
        std::fprintf(stderr, "count_sheets: counted quantities differ from the count sheets (%d, %d)\n", wrongAfterSave,
                     wrongAfterResave);
        return;
    }
    ctx.report(QStringLiteral("count_sheet_save_10k"), save, QStringLiteral("s"));
    ctx.report(QStringLiteral("count_sheet_open_10k"), open, QStringLiteral("s"));
    ctx.report(QStringLiteral("count_sheet_resave_10k"), resave, QStringLiteral("s"));
}
