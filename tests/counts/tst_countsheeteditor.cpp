/*
 * Drives the count-sheet editor dialog TfrmArkPomElem against a new test database for each test.
 * Tests cover numbering of new count sheets, adding rows through the picker, AddCountRow and bulk
 * adds, removing and renumbering rows, editing quantities in the spin editor, and saving. Saves
 * are checked against the counted quantities and differences the database keeps on the sheet rows
 * (wrongSums). They are also checked when another user confirms or deletes things first. Message
 * boxes and dialogs are scripted through MessageService: answers and dialog handlers are pushed
 * before the click that needs them, and what was shown is read back afterwards. openEditor repeats
 * the register's order: load lists, locate the current records, then call PrepareCountSheet.
 */
#include "app/userrights.h"
#include "counts/countsheetstore.h"
#include "counts/ui/arkpomelem.h"
#include "counts/ui/countrowsmodel.h"
#include "db/datamodule.h"
#include "sheets/sheetgenerator.h"
#include "sheets/sheetlist.h"
#include "sheets/ui/items.h"
#include "support/countconflictcases.h"
#include "support/otheruser.h"
#include "support/scriptedwindows.h"
#include "support/testdatabase.h"
#include "support/testguard.h"
#include "widgets/dbgrid.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

// The picker's answer: the asset with the given id.
std::function<int(QDialog *)> choose(int itemId)
{
    // Used as a pushed dialog handler. It rejects when the dialog is not the items picker or the
    // asset id cannot be located in ADQItems. Otherwise it clicks the picker's AdvGlowButton3 and
    // returns whatever result the picker then holds.
    return [itemId](QDialog *dialog) {
        auto *picker = qobject_cast<TfrmItems *>(dialog);
        if (!picker || !dm().ADQItems->locate(u"ID"_s, itemId))
            return int(QDialog::Rejected);
        picker->AdvGlowButton3->click();
        return picker->result();
    };
}

} // namespace

class TestCountSheetEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void newCountSheetsTakeNextNumber();
    void pickerAddsRowsWithLogAndMarks_data();
    void pickerAddsRowsWithLogAndMarks();
    void saveAndResaveKeepTriggerSums();
    void failingRowStatementKeepsNothing();
    void duplicateNumberPerSheet();
    void removeRenumbersHiddenRows();
    void quantityEditWithSpinEditor();
    void collectorOnlyRule_data();
    void collectorOnlyRule();
    void confirmedSheetOpensReadOnly();
    void saveRechecksSheetAndCountSheet_data();
    void saveRechecksSheetAndCountSheet();
    void bulkAddMarksWithOneStatement();
    void collectorButtonRunsTheImport();
    void saveAgainstAnotherUser_data();
    void saveAgainstAnotherUser();
    void conflictKeepsTheWorkingCopyOpen();
    void closeAsksToSaveChanges_data();
    void closeAsksToSaveChanges();
    void yesWithARefusedSaveStaysOpen();

private:
    // Returns null when the sheet or count sheet cannot be located or PrepareCountSheet refuses;
    // the dialog is never executed modally.
    std::unique_ptr<TfrmArkPomElem> openEditor(int sheetId, int countSheetId, bool editable = true);
    int scalarInt(const QString &sql) const { return mDb->scalar(sql).toInt(); }
    // Counted quantities of the sheet that differ from the sums over its count sheets.
    int wrongSums(int sheetId) const;

    // Replaced in init, so no test sees another's rows.
    std::unique_ptr<Test::TestDatabase> mDb;
    // Editors are given a pointer to it, so it is kept as a member that outlives every editor a
    // test opens.
    UserRights mRights;
    // A sheet made by generateSheet(1), the kind whose picker caption is the fixed-asset one.
    int mSheet = 0;
};

void TestCountSheetEditor::init()
{
    mDb = std::make_unique<Test::TestDatabase>(300);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    // Drops scripted answers and shown messages a failed earlier test may have left.
    MessageService::instance().resetScript();
    mRights = UserRights();
    mSheet = mDb->generateSheet(1);
}

void TestCountSheetEditor::cleanup()
{
    MessageService::instance().resetScript();
    mDb.reset();
}



int TestCountSheetEditor::wrongSums(int sheetId) const
{
    // Counts sheet rows whose counted quantity differs from the sum of that item's quantities over
    // all count sheets of the sheet (0 when there are none), or whose difference is not counted
    // minus current. A result of 0 means both derived columns are consistent.
    return scalarInt(u"select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = %1 and (aie_IloscWgSpisu <>"
                     " (select coalesce(sum(aipe_Ilosc), 0) from cdn.KEVInwArkuszePomElem join cdn.KEVInwArkuszePom"
                     " on aip_aipid = aipe_aipId where aip_ianId = aie_ainId and aipe_itemId = aie_itemId)"
                     " or aie_Roznica <> aie_IloscWgSpisu - aie_IloscBiezaca)"_s.arg(sheetId));
}

// As the register opens the editor: the sheet current in ADQArkusze, an existing count sheet
// current in ADQPomocnicze (countSheetId 0: a new one).
std::unique_ptr<TfrmArkPomElem> TestCountSheetEditor::openEditor(int sheetId, int countSheetId, bool editable)
{
    // The sheet must be current in ADQArkusze, and the count-sheet list must be loaded for that
    // sheet, before an existing count sheet can be located.
    SheetList::load(mDb->dm(), 0);
    if (!dm().ADQArkusze->locate(u"ian_ianId"_s, sheetId))
        return nullptr;
    CountSheetStore::load(mDb->dm(), sheetId);
    if (countSheetId && !dm().ADQPomocnicze->locate(u"aip_aipId"_s, countSheetId))
        return nullptr;
    auto editor = std::make_unique<TfrmArkPomElem>();
    // EditMode is true only for an existing count sheet; 0 opens a new one.
    editor->EditMode = countSheetId != 0;
    editor->Editable = editable;
    editor->Rights = &mRights;
    if (!editor->PrepareCountSheet(sheetId))
        return nullptr;
    return editor;
}

void TestCountSheetEditor::newCountSheetsTakeNextNumber()
{
    auto first = openEditor(mSheet, 0);
    QVERIFY(first);
    QCOMPARE(first->speNumerArkPom->value(), 1);
    QCOMPARE(first->rowCount(), 0);
    // Opening a new count sheet already stores its header, owned by user 1, before anything is
    // saved.
    QCOMPARE(scalarInt(u"select aip_userId from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(first->CountSheetId)),
             1);
    // The first count sheet is still unsaved, yet the second gets number 2, because the first
    // header is already stored.
    auto second = openEditor(mSheet, 0);
    QVERIFY(second);
    QCOMPARE(second->speNumerArkPom->value(), 2);
    // Another sheet counts from 1.
    auto other = openEditor(mDb->generateSheet(2), 0);
    QVERIFY(other);
    QCOMPARE(other->speNumerArkPom->value(), 1);
}

void TestCountSheetEditor::pickerAddsRowsWithLogAndMarks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("noun");
    QTest::newRow("fixed assets") << 1 << u"Wybór środka trwałego"_s << u"środek trwały"_s;
    QTest::newRow("equipment") << 2 << u"Wybór wyposażenia"_s << u"wyposażenie"_s;
    QTest::newRow("intangibles") << 3 << u"Wybór wartości niematerialnej i prawnej"_s
                                 << u"wartość niematerialna i prawna"_s;
}

void TestCountSheetEditor::pickerAddsRowsWithLogAndMarks()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, noun);
    // Kind 1 reuses mSheet, and other kinds get a sheet of their own. The kind decides the picker
    // caption and the noun in the log lines.
    const int sheet = kind == 1 ? mSheet : mDb->generateSheet(kind);
    const QList<int> items = mDb->sheetItems(sheet, 2);
    QCOMPARE(items.size(), 2);
    // The second asset leaves the sheet: counting it is a surplus.
    mDb->exec(u"delete from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_itemId = %2"_s.arg(sheet).arg(items[1]));
    auto editor = openEditor(sheet, 0);
    QVERIFY(editor);
    MessageService &ms = MessageService::instance();
    QString shownCaption;
    // One handler per click, in this order. Each records the picker's title and picks the next
    // asset: first, second, then the first again.
    for (int item : {items[0], items[1], items[0]})
        ms.pushDialogHandler([&shownCaption, pick = choose(item)](QDialog *d) {
            shownCaption = d->windowTitle();
            return pick(d);
        });
    for (int i = 0; i < 3; ++i)
        editor->AdvGlowButton3->click();
    QCOMPARE(shownCaption, caption);

    const std::vector<CountRow> &rows = editor->rows();
    QCOMPARE(int(rows.size()), 3);
    QStringList expectedLog;
    // Unsaved rows have id 0 and take Lp 1, 2, 3 in order of adding. The surplus row 1 gets a
    // UWAGA line right after its INFO line.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows[i].id, 0);
        QCOMPARE(rows[i].lp, i + 1);
        QCOMPARE(rows[i].quantity, 1);
        QCOMPARE(rows[i].itemId, i == 1 ? items[1] : items[0]);
        QCOMPARE(rows[i].onSheet, i != 1);
        expectedLog << u"INFO: Dodano "_s + noun + u" o numerze inwentarzowym "_s + rows[i].code + u", ilość: 1"_s;
        if (i == 1)
            expectedLog << u"UWAGA: "_s + noun + u" o numerze inwentarzowym "_s + rows[i].code +
                               u" nie występuje w arkuszu inwentaryzacyjnym."_s;
    }
    QCOMPARE(editor->logLines(), expectedLog);
    QVERIFY(!rows[0].code.isEmpty());

    // The grid marks the surplus row only.
    const QAbstractItemModel *model = editor->cxGrid1->model();
    // Only the surplus row gets the tooltip and a background in the name column.
    for (int r = 0; r < 3; ++r) {
        const QModelIndex index = model->index(r, TfrmArkPomElem::colNazwa1);
        QCOMPARE(model->data(index, Qt::ToolTipRole).toString(),
                 r == 1 ? u"Nie występuje w arkuszu inwentaryzacyjnym"_s : QString());
        QCOMPARE(model->data(index, Qt::BackgroundRole).isValid(), r == 1);
    }
    QVERIFY(editor->cxGrid1->isColumnHidden(TfrmArkPomElem::colID));
    QVERIFY(editor->cxGrid1->isColumnHidden(TfrmArkPomElem::colItemId));
    // Saving counts the asset on the sheet twice.
    editor->AdvGlowButton4->click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QCOMPARE(scalarInt(u"select aie_IloscWgSpisu from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_itemId = %2"_s
                           .arg(sheet)
                           .arg(items[0])),
             2);
    QCOMPARE(wrongSums(sheet), 0);
}

void TestCountSheetEditor::saveAndResaveKeepTriggerSums()
{
    // Quantities 1 to 6 give a counted total of 1+2+…+6 = 21.
    const QList<int> items = mDb->sheetItems(mSheet, 6);
    auto editor = openEditor(mSheet, 0);
    QVERIFY(editor);
    for (int i = 0; i < 6; ++i)
        editor->AddCountRow(items[i], u"K%1"_s.arg(i), u"szt"_s, i + 1, u"N%1"_s.arg(i));
    // 20 characters plus 1200 'x' are stored cut to 1000. The quote inside the text must survive
    // the statement.
    editor->memOpis->setPlainText(u"Pokój 'B' i korytarz"_s + QString(1200, u'x'));
    editor->AdvGlowButton4Click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    const int countSheet = editor->CountSheetId;
    QCOMPARE(mDb->scalar(u"select aip_Opis from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(countSheet))
                 .toString()
                 .size(),
             1000);
    QVERIFY(mDb->scalar(u"select aip_Opis from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(countSheet))
                .toString()
                .startsWith(u"Pokój 'B' i korytarz"_s));
    QCOMPARE(scalarInt(u"select sum(aie_IloscWgSpisu) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(mSheet)),
             21);
    QCOMPARE(wrongSums(mSheet), 0);

    // A second count sheet counts the first asset too.
    auto second = openEditor(mSheet, 0);
    QVERIFY(second);
    // A second count sheet adds 5 to the first asset's 1, making 6.
    second->AddCountRow(items[0], u"K0"_s, u"szt"_s, 5, u"N0"_s);
    second->AdvGlowButton4Click();
    QCOMPARE(scalarInt(u"select aie_IloscWgSpisu from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_itemId = %2"_s
                           .arg(mSheet)
                           .arg(items[0])),
             6);

    // Reopened: rows in Lp order; change a quantity, remove two rows, add one, save again.
    editor = openEditor(mSheet, countSheet);
    QVERIFY(editor);
    QCOMPARE(editor->rowCount(), 6);
    QVERIFY(editor->rows()[0].id != 0);
    QCOMPARE(editor->rows()[2].quantity, 3);
    // Row 1 (items[1]) goes first, then row 0 (items[0]), each confirmed Yes. The remaining items
    // 2..5 become Lp 1..4 with quantities 3..6, and the new items[5] row takes Lp 5 with quantity
    // 7.
    editor->cxGrid1->dataset()->setCurrentRow(1);
    MessageService::instance().pushButton(QMessageBox::Yes);
    editor->AdvGlowButton2Click();
    editor->cxGrid1->dataset()->setCurrentRow(0);
    MessageService::instance().pushButton(QMessageBox::Yes);
    editor->AdvGlowButton2Click();
    QCOMPARE(editor->rowCount(), 4);
    editor->AddCountRow(items[5], u"K5"_s, u"szt"_s, 7, u"N5"_s);
    editor->AdvGlowButton4Click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QCOMPARE(mDb->texts(u"select aipe_Lp, aipe_itemId, aipe_Ilosc from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"
                        " order by aipe_Lp"_s.arg(countSheet)),
             (QStringList{u"1|%1|3"_s.arg(items[2]), u"2|%1|4"_s.arg(items[3]), u"3|%1|5"_s.arg(items[4]),
                          u"4|%1|6"_s.arg(items[5]), u"5|%1|7"_s.arg(items[5])}));
    QCOMPARE(wrongSums(mSheet), 0);

    // Removing all rows and saving deletes every stored row.
    editor = openEditor(mSheet, countSheet);
    QVERIFY(editor);
    // Each removal asks again, so a Yes is pushed for every row.
    while (editor->rowCount() > 0) {
        editor->cxGrid1->dataset()->setCurrentRow(0);
        MessageService::instance().pushButton(QMessageBox::Yes);
        editor->AdvGlowButton2Click();
    }
    editor->AdvGlowButton4Click();
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"_s.arg(countSheet)), 0);
    // Only the second count sheet's 5 remains in the total.
    QCOMPARE(scalarInt(u"select sum(aie_IloscWgSpisu) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(mSheet)),
             5);
    QCOMPARE(wrongSums(mSheet), 0);
}

void TestCountSheetEditor::failingRowStatementKeepsNothing()
{
    const QList<int> items = mDb->sheetItems(mSheet, 3);
    auto editor = openEditor(mSheet, 0);
    QVERIFY(editor);
    editor->AddCountRow(items[0], u"A"_s, u"szt"_s, 1, u"a"_s);
    editor->AdvGlowButton4Click();
    const int countSheet = editor->CountSheetId;

    editor = openEditor(mSheet, countSheet);
    QVERIFY(editor);
    editor->AddCountRow(items[1], u"B"_s, u"szt"_s, 2, u"b"_s);
    editor->AddCountRow(items[2], u"C"_s, u"szt"_s, 3, u"c"_s);
    editor->memOpis->setPlainText(u"nowy opis"_s);
    // Header changes that must be rolled back along with the rows when the save fails.
    editor->speNumerArkPom->setValue(7);
    // The server refuses one of the rows.
    mDb->exec(u"create trigger cdn.refuse_row before insert on KEVInwArkuszePomElem when new.aipe_itemId = %1"
              " begin select raise(abort, 'odmowa zapisu'); end"_s.arg(items[2]));
    // Shown so the test can tell whether the failure closes the window; takeShown clears earlier
    // messages.
    editor->show();
    MessageService::instance().takeShown();
    editor->AdvGlowButton4Click();
    const QList<MessageService::Shown> shown = Test::messageBoxes(true);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.startsWith(u"Błąd zapisywania pozycji arkusza pomocniczego: "_s), qPrintable(shown[0].text));
    QVERIFY(shown[0].text.contains(u"odmowa zapisu"_s));
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->rowCount(), 3);
    QCOMPARE(editor->rows()[2].code, u"C"_s);
    // Nothing of the save was kept: not the header, not the rows, not the counted quantities.
    QCOMPARE(mDb->texts(u"select aip_Numer, aip_Opis from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(countSheet)),
             QStringList{u"1|"_s});
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"_s.arg(countSheet)), 1);
    QCOMPARE(scalarInt(u"select sum(aie_IloscWgSpisu) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(mSheet)),
             1);

    // Once the server takes the row, the same working copy saves.
    mDb->exec(u"drop trigger cdn.refuse_row"_s);
    // The unchanged working copy saves now: 1 + 2 + 3 gives a total of 6.
    editor->AdvGlowButton4Click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QCOMPARE(scalarInt(u"select sum(aie_IloscWgSpisu) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(mSheet)),
             6);
    editor->hide();
}

void TestCountSheetEditor::duplicateNumberPerSheet()
{
    auto first = openEditor(mSheet, 0);
    QVERIFY(first);
    first->AdvGlowButton4Click();
    auto second = openEditor(mSheet, 0);
    QVERIFY(second);
    QCOMPARE(second->speNumerArkPom->value(), 2);
    // Number 1 is taken by the saved first count sheet of the same sheet.
    second->speNumerArkPom->setValue(1);
    second->memOpis->setPlainText(u"x"_s);
    MessageService::instance().takeShown();
    second->AdvGlowButton4Click();
    const QList<MessageService::Shown> shown = Test::messageBoxes(true);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, u"Duplikacja numeru"_s);
    QCOMPARE(shown[0].icon, MessageService::Icon::Warning);
    QVERIFY(shown[0].text.startsWith(u"Duplikacja numeru arkusza pomocniczego."_s));
    QVERIFY(shown[0].text.endsWith(u"Wpisz inny numer"_s));
    QVERIFY(second->result() != QDialog::Accepted);
    // The refused save leaves the second header as it was stored on opening: number 2, empty
    // description.
    QCOMPARE(mDb->texts(u"select aip_Numer, aip_Opis from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(
                 second->CountSheetId)),
             QStringList{u"2|"_s});

    // Number 1 on a count sheet of another sheet is no duplicate.
    auto other = openEditor(mDb->generateSheet(1), 0);
    QVERIFY(other);
    // The check is per sheet: the other sheet has no count sheet numbered 2 yet.
    other->speNumerArkPom->setValue(2);
    other->AdvGlowButton4Click();
    QCOMPARE(other->result(), int(QDialog::Accepted));
}

void TestCountSheetEditor::removeRenumbersHiddenRows()
{
    const QList<int> items = mDb->sheetItems(mSheet, 5);
    auto editor = openEditor(mSheet, 0);
    QVERIFY(editor);
    const QStringList codes = {u"AA1"_s, u"BB2"_s, u"AA3"_s, u"BB4"_s, u"AA5"_s};
    for (int i = 0; i < 5; ++i)
        editor->AddCountRow(items[i], codes[i], u"szt"_s, 1, u"n"_s);
    // The filter matches AA1, AA3 and AA5 regardless of case, and hides the BB rows.
    editor->cxGrid1->setFilterText(TfrmArkPomElem::colNrInwent1, u"aa"_s);
    editor->cxGrid1->applyFilterNow();
    Dataset *shown = editor->cxGrid1->dataset();
    QCOMPARE(shown->recordCount(), 3);
    // Row 1 of the filtered view is AA3, whose Lp is 3.
    shown->setCurrentRow(1); // AA3, Lp 3
    QCOMPARE(shown->cell(1, TfrmArkPomElem::colLp1).toInt(), 3);
    MessageService::instance().pushButton(QMessageBox::Yes);
    editor->AdvGlowButton2Click();
    QCOMPARE(shown->recordCount(), 2);
    QStringList lps;
    for (const CountRow &row : editor->rows())
        lps << row.code + u':' + QString::number(row.lp);
    // Renumbering covers the hidden BB rows too: AA1, BB2, BB4 and AA5 become 1 to 4.
    QCOMPARE(lps, (QStringList{u"AA1:1"_s, u"BB2:2"_s, u"BB4:3"_s, u"AA5:4"_s}));
    QCOMPARE(editor->cxGrid1->filterText(TfrmArkPomElem::colNrInwent1), u"aa"_s);

    // Saving with the filter typed in keeps the hidden rows.
    editor->AdvGlowButton4Click();
    QCOMPARE(mDb->texts(u"select aipe_Lp from cdn.KEVInwArkuszePomElem where aipe_aipId = %1 order by aipe_Lp"_s.arg(
                 editor->CountSheetId)),
             (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
}

void TestCountSheetEditor::quantityEditWithSpinEditor()
{
    const QList<int> items = mDb->sheetItems(mSheet, 2);
    auto editor = openEditor(mSheet, 0);
    QVERIFY(editor);
    editor->AddCountRow(items[0], u"A"_s, u"szt"_s, 1, u"a"_s);
    editor->AddCountRow(items[1], u"B"_s, u"szt"_s, 1, u"b"_s);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    DbGrid *grid = editor->cxGrid1;
    const QModelIndex quantity = grid->model()->index(0, TfrmArkPomElem::colIlosc1);
    // The quantity cell is not editable directly; it changes only through the spin editor that
    // AdvGlowButton6Click opens.
    QVERIFY(!(grid->model()->flags(quantity) & Qt::ItemIsEditable));
    grid->dataset()->setCurrentRow(0);
    editor->AdvGlowButton6Click();
    // The spin editor is a child of the grid named speIlosc.
    auto *spin = grid->findChild<QSpinBox *>(u"speIlosc"_s);
    QVERIFY(spin);
    spin->setValue(12);
    QTest::keyClick(spin, Qt::Key_Return);
    // The delegate commits on Enter through the event loop.
    QTRY_COMPARE(editor->rows()[0].quantity, 12);
    QCOMPARE(grid->model()->data(quantity).toString(), u"12"_s);
    // Another row ends the edit.
    grid->dataset()->setCurrentRow(1);
    QVERIFY(!(grid->model()->flags(grid->model()->index(1, TfrmArkPomElem::colIlosc1)) & Qt::ItemIsEditable));
    editor->hide();
}

void TestCountSheetEditor::collectorOnlyRule_data()
{
    // The expected collectorOnly is true when the workstation checkbox, the user's option, or both
    // are set.
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("userOption");
    QTest::addColumn<bool>("collectorOnly");
    QTest::newRow("neither") << false << false << false;
    QTest::newRow("workstation setting") << true << false << true;
    QTest::newRow("user's option") << false << true << true;
    QTest::newRow("both") << true << true << true;
}

void TestCountSheetEditor::collectorOnlyRule()
{
    QFETCH(bool, setting);
    QFETCH(bool, userOption);
    QFETCH(bool, collectorOnly);
    // A checkbox named chbKolektor exists for the test's duration and carries the workstation
    // setting.
    QCheckBox chbKolektor;
    chbKolektor.setObjectName(u"chbKolektor"_s);
    chbKolektor.setChecked(setting);
    mRights.user_kolektor = userOption;
    const QList<int> items = mDb->sheetItems(mSheet, 1);
    auto editor = openEditor(mSheet, 0);
    QVERIFY(editor);
    QCOMPARE(editor->collectorOnly(), collectorOnly);
    // Collector-only hides adding, removing and quantity editing. Saving and the collector import
    // stay visible and enabled.
    for (QToolButton *b : {editor->AdvGlowButton3, editor->AdvGlowButton2, editor->AdvGlowButton6})
        QCOMPARE(b->isVisibleTo(editor.get()), !collectorOnly);
    for (QToolButton *b : {editor->AdvGlowButton4, editor->AdvGlowButton7})
        QVERIFY(b->isVisibleTo(editor.get()) && b->isEnabled());
    editor->AddCountRow(items[0], u"A"_s, u"szt"_s, 1, u"a"_s);
    editor->show();
    editor->cxGrid1->dataset()->setCurrentRow(0);
    // A double click opens the spin editor only when quantities may be typed.
    editor->cxGrid1TableView1CellDblClick();
    QCOMPARE(editor->cxGrid1->findChild<QSpinBox *>(u"speIlosc"_s) != nullptr, !collectorOnly);
    editor->hide();
    // Save stays available.
    editor->AdvGlowButton4Click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
}

void TestCountSheetEditor::confirmedSheetOpensReadOnly()
{
    auto editor = openEditor(mSheet, 0);
    QVERIFY(editor);
    editor->AddCountRow(mDb->sheetItems(mSheet, 1).value(0), u"A"_s, u"szt"_s, 1, u"a"_s);
    editor->AdvGlowButton4Click();
    // ian_Status 0 marks the sheet confirmed here.
    mDb->exec(u"update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = %1"_s.arg(mSheet));
    editor = openEditor(mSheet, editor->CountSheetId, false);
    QVERIFY(editor);
    QCOMPARE(editor->rowCount(), 1);
    // Read-only: save, add, remove, quantity and import are disabled, while close and export stay
    // enabled.
    for (QToolButton *b : {editor->AdvGlowButton4, editor->AdvGlowButton3, editor->AdvGlowButton2,
                           editor->AdvGlowButton6, editor->AdvGlowButton7})
        QVERIFY(!b->isEnabled());
    for (QToolButton *b : {editor->AdvGlowButton1, editor->btnEksportXLS})
        QVERIFY(b->isEnabled());
    editor->show();
    editor->cxGrid1->dataset()->setCurrentRow(0);
    editor->cxGrid1TableView1CellDblClick();
    QVERIFY(!editor->cxGrid1->findChild<QSpinBox *>(u"speIlosc"_s));
    editor->hide();
    // A new count sheet of a confirmed sheet is refused before anything is stored.
    QVERIFY(!openEditor(mSheet, 0));
    QCOMPARE(Test::messageBoxes(true).value(0).text,
             u"Arkusz został w międzyczasie zatwierdzony lub usunięty przez innego użytkownika."_s);
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePom"_s), 1);
}

void TestCountSheetEditor::saveRechecksSheetAndCountSheet_data()
{
    QTest::addColumn<QString>("otherUser");
    QTest::addColumn<QString>("message");
    QTest::newRow("sheet confirmed")
        << u"update cdn.KEVInwArkusze set ian_Status = 0"_s
        << u"Arkusz został w międzyczasie zatwierdzony lub usunięty przez innego użytkownika."_s;
    QTest::newRow("count sheet deleted")
        << u"delete from cdn.KEVInwArkuszePom"_s
        << u"Arkusz pomocniczy został w międzyczasie usunięty przez innego użytkownika."_s;
    // A deleted sheet is reported with the count-sheet message, because deleting the sheet leaves
    // no count sheet either.
    QTest::newRow("sheet deleted") << u"delete from cdn.KEVInwArkusze"_s
                                   << u"Arkusz pomocniczy został w międzyczasie usunięty przez innego użytkownika."_s;
}

void TestCountSheetEditor::saveRechecksSheetAndCountSheet()
{
    QFETCH(QString, otherUser);
    QFETCH(QString, message);
    auto editor = openEditor(mSheet, 0);
    QVERIFY(editor);
    editor->AddCountRow(mDb->sheetItems(mSheet, 1).value(0), u"A"_s, u"szt"_s, 3, u"a"_s);
    // The other user's change comes after opening and before saving, so only the save-time recheck
    // can catch it.
    mDb->exec(otherUser);
    MessageService::instance().takeShown();
    editor->AdvGlowButton4Click();
    QCOMPARE(Test::messageBoxes(true).value(0).text, message);
    QVERIFY(editor->result() != QDialog::Accepted);
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePomElem"_s), 0);
    QCOMPARE(editor->rowCount(), 1);
}

void TestCountSheetEditor::bulkAddMarksWithOneStatement()
{
    const QList<int> items = mDb->sheetItems(mSheet, 3);
    mDb->exec(
        u"delete from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_itemId = %2"_s.arg(mSheet).arg(items[2]));
    auto editor = openEditor(mSheet, 0);
    QVERIFY(editor);
    // Between begin and end the grid is not refreshed, so it shows 0 records until endBulkAdd.
    editor->beginBulkAdd();
    editor->AddCountRow(items[0], u"A"_s, u"szt"_s, 2, u"a"_s);
    // Log lines keep call order, interleaved with the rows' own INFO and UWAGA lines.
    editor->addLogLine(u"BŁĄD: Brak czegoś"_s);
    // items[2] was removed from the sheet above, so this row is a surplus with Lp 2.
    editor->AddCountRow(items[2], u"C"_s, u"szt"_s, 1, u"c"_s);
    QCOMPARE(editor->cxGrid1->dataset()->recordCount(), 0);
    editor->endBulkAdd();
    QCOMPARE(editor->cxGrid1->dataset()->recordCount(), 2);
    QCOMPARE(
        editor->logLines(),
        (QStringList{u"INFO: Dodano środek trwały o numerze inwentarzowym A, ilość: 2"_s, u"BŁĄD: Brak czegoś"_s,
                     u"INFO: Dodano środek trwały o numerze inwentarzowym C, ilość: 1"_s,
                     u"UWAGA: środek trwały o numerze inwentarzowym C nie występuje w arkuszu inwentaryzacyjnym."_s}));
    QVERIFY(editor->rows()[0].onSheet);
    QVERIFY(!editor->rows()[1].onSheet);
    QCOMPARE(editor->rows()[1].lp, 2);
}

void TestCountSheetEditor::collectorButtonRunsTheImport()
{
    int runs = 0;
    // defaultCollectorImport is a shared hook. It is kept here and restored before the last check.
    const TfrmArkPomElem::CollectorImport installed = TfrmArkPomElem::defaultCollectorImport();
    TfrmArkPomElem::defaultCollectorImport() = [&runs](TfrmArkPomElem &editor) {
        ++runs;
        // Item id 0 is enough here; the check is only the row count.
        editor.AddCountRow(0, u"X"_s, u"szt"_s, 1, u"x"_s);
    };
    // The hook is read when the editor opens; clearing it right after does not stop this editor
    // from running it on click.
    auto editor = openEditor(mSheet, 0);
    TfrmArkPomElem::defaultCollectorImport() = {};
    QVERIFY(editor);
    editor->AdvGlowButton7->click();
    QCOMPARE(runs, 1);
    QCOMPARE(editor->rowCount(), 1);
    // With an empty import the button does nothing.
    auto plain = openEditor(mSheet, 0);
    QVERIFY(plain);
    plain->AdvGlowButton7->click();
    TfrmArkPomElem::defaultCollectorImport() = installed;
    QCOMPARE(plain->rowCount(), 0);
}

void TestCountSheetEditor::saveAgainstAnotherUser_data()
{
    Test::CountConflictCases::addSaveData();
}

void TestCountSheetEditor::saveAgainstAnotherUser()
try {
    // The shared conflict cases run against this test's database, connection parameters, sheet and
    // five of its items.
    Test::CountConflictCases::runSave(*mDb, mDb->params(), mSheet, mDb->sheetItems(mSheet, 5));
}
SPISARKA_TEST_CATCH

// Another user deleted a row whose quantity this user then types: the save says which row, writes
// nothing, and the window stays open with the working copy as it was.
void TestCountSheetEditor::conflictKeepsTheWorkingCopyOpen()
try {
    const QList<int> items = mDb->sheetItems(mSheet, 3);
    auto editor = openEditor(mSheet, 0);
    QVERIFY(editor);
    for (int i = 0; i < 3; ++i)
        editor->AddCountRow(items[i], u"K"_s, u"szt"_s, 1, u"n"_s);
    editor->AdvGlowButton4Click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    const int countSheet = editor->CountSheetId;

    editor = openEditor(mSheet, countSheet);
    QVERIFY(editor);
    const CountRow second = editor->rows()[1];
    // A separate connection deletes the stored second row while this editor holds it.
    Test::OtherUser(mDb->params())
        .exec(u"delete from cdn.KEVInwArkuszePomElem where aipe_aipeId = %1"_s.arg(second.id));
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    editor->memOpis->setPlainText(u"drugie podejście"_s);
    // Typed into the spin editor and not confirmed with Enter: the save takes it all the same.
    editor->cxGrid1->dataset()->setCurrentRow(1);
    editor->AdvGlowButton6Click();
    auto *spin = editor->cxGrid1->findChild<QSpinBox *>(u"speIlosc"_s);
    QVERIFY(spin);
    // Set without Enter: the save has to take the value from the open spin editor.
    spin->setValue(6);
    MessageService::instance().takeShown();
    editor->AdvGlowButton4->click();

    const QList<MessageService::Shown> shown = Test::messageBoxes(true);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, u"Uwaga!"_s);
    QCOMPARE(shown[0].icon, MessageService::Icon::Warning);
    QVERIFY2(shown[0].text.contains(
                 u"Lp 2, nr inw. %1: pozycja została usunięta przez innego użytkownika"_s.arg(second.code)),
             qPrintable(shown[0].text));
    QVERIFY(shown[0].text.contains(u"Nic nie zostało zapisane."_s));
    QVERIFY(editor->isVisible());
    QVERIFY(editor->result() != QDialog::Accepted);
    QCOMPARE(editor->rowCount(), 3);
    // The working copy keeps the typed 6. In the database the deleted row stays gone, the other
    // rows stay unchanged, and the description stays empty.
    QCOMPARE(editor->rows()[1].quantity, 6);
    QCOMPARE(mDb->texts(u"select aipe_Lp, aipe_Ilosc from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"
                        " order by aipe_Lp"_s.arg(countSheet)),
             (QStringList{u"1|1"_s, u"3|1"_s}));
    QCOMPARE(
        mDb->scalar(u"select aip_Opis from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(countSheet)).toString(),
        QString());
    editor->hide();
}
SPISARKA_TEST_CATCH

void TestCountSheetEditor::closeAsksToSaveChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("answer"); // QMessageBox::NoButton: no question expected

    // Held as int to fit the int column; NoButton means closing should ask nothing.
    const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel, none = QMessageBox::NoButton;
    QTest::newRow("nothing changed, close button") << u"nothing"_s << u"button"_s << none;
    QTest::newRow("nothing changed, Esc") << u"nothing"_s << u"escape"_s << none;
    QTest::newRow("nothing changed, frame") << u"nothing"_s << u"frame"_s << none;
    QTest::newRow("row added, close button, Tak") << u"add"_s << u"button"_s << yes;
    QTest::newRow("row added, close button, Nie") << u"add"_s << u"button"_s << no;
    QTest::newRow("row added, Esc, Anuluj") << u"add"_s << u"escape"_s << cancel;
    QTest::newRow("rows imported, frame, Tak") << u"import"_s << u"frame"_s << yes;
    QTest::newRow("rows imported, Esc, Nie") << u"import"_s << u"escape"_s << no;
    QTest::newRow("quantity typed, frame, Anuluj") << u"quantity"_s << u"frame"_s << cancel;
    QTest::newRow("quantity typed, close button, Tak") << u"quantity"_s << u"button"_s << yes;
    QTest::newRow("row removed, Esc, Tak") << u"remove"_s << u"escape"_s << yes;
    QTest::newRow("row removed, frame, Nie") << u"remove"_s << u"frame"_s << no;
    QTest::newRow("number changed, close button, Anuluj") << u"number"_s << u"button"_s << cancel;
    QTest::newRow("description changed, Esc, Tak") << u"description"_s << u"escape"_s << yes;
    QTest::newRow("description changed, frame, Nie") << u"description"_s << u"frame"_s << no;
    QTest::newRow("changed back, close button") << u"undone"_s << u"button"_s << none;
}

// Every way of closing the editor with unsaved changes asks "Zapisać zmiany?": Tak saves and
// closes, Nie closes without saving, Anuluj (the default) stays.
void TestCountSheetEditor::closeAsksToSaveChanges()
try {
    QFETCH(QString, change);
    QFETCH(QString, path);
    QFETCH(int, answer);
    const QList<int> items = mDb->sheetItems(mSheet, 3);
    auto editor = openEditor(mSheet, 0);
    QVERIFY(editor);
    editor->AddCountRow(items[0], u"A"_s, u"szt"_s, 1, u"a"_s);
    editor->AddCountRow(items[1], u"B"_s, u"szt"_s, 2, u"b"_s);
    // A stored count sheet with two rows, so that each change below differs from the state in the
    // database.
    editor->AdvGlowButton4Click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    const int countSheet = editor->CountSheetId;
    const QString rowsSql =
        u"select aipe_Lp, aipe_Ilosc from cdn.KEVInwArkuszePomElem where aipe_aipId = %1 order by aipe_Lp"_s.arg(
            countSheet);
    const QString headerSql =
        u"select aip_Numer, aip_Opis from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(countSheet);
    const QStringList rowsBefore = mDb->texts(rowsSql);
    const QStringList headerBefore = mDb->texts(headerSql);

    editor = openEditor(mSheet, countSheet);
    QVERIFY(editor);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    // A freshly opened stored count sheet starts with nothing to save.
    QVERIFY(!editor->hasUnsavedChanges());
    if (change == u"add") {
        editor->AddCountRow(items[2], u"C"_s, u"szt"_s, 1, u"c"_s);
    } else if (change == u"import") {
        editor->beginBulkAdd();
        editor->AddCountRow(items[2], u"C"_s, u"szt"_s, 3, u"c"_s);
        editor->endBulkAdd();
    } else if (change == u"quantity") {
        // Typed and not yet confirmed with Enter.
        editor->cxGrid1->dataset()->setCurrentRow(0);
        editor->AdvGlowButton6Click();
        auto *spin = editor->cxGrid1->findChild<QSpinBox *>(u"speIlosc"_s);
        QVERIFY(spin);
        spin->setValue(4);
    } else if (change == u"remove") {
        editor->cxGrid1->dataset()->setCurrentRow(0);
        MessageService::instance().pushButton(QMessageBox::Yes);
        editor->AdvGlowButton2Click();
    } else if (change == u"number") {
        editor->speNumerArkPom->setValue(5);
    } else if (change == u"description") {
        editor->memOpis->setPlainText(u"korytarz"_s);
    } else if (change == u"undone") {
        editor->memOpis->setPlainText(u"korytarz"_s);
        editor->memOpis->setPlainText(QString());
    }
    // A quantity still open in the spin editor is not checked here; the close must still ask about
    // it.
    if (change != u"quantity")
        QCOMPARE(editor->hasUnsavedChanges(), answer != QMessageBox::NoButton);

    MessageService &ms = MessageService::instance();
    ms.takeShown();
    // The answer is pushed before closing so the question finds it; no answer is pushed when none
    // is expected.
    if (answer != QMessageBox::NoButton)
        ms.pushButton(QMessageBox::StandardButton(answer));
    if (path == u"button")
        editor->AdvGlowButton1->click();
    else if (path == u"escape")
        QTest::keyClick(editor.get(), Qt::Key_Escape);
    else
        editor->close();

    const QList<MessageService::Shown> shown = Test::messageBoxes(true);
    // No changes: the editor closes silently with Rejected.
    if (answer == QMessageBox::NoButton) {
        QVERIFY(shown.isEmpty());
        QVERIFY(!editor->isVisible());
        QCOMPARE(editor->result(), int(QDialog::Rejected));
        return;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"Zapisać zmiany?"_s);
    QCOMPARE(shown[0].caption, u"Potwierdź zamknięcie"_s);
    QCOMPARE(shown[0].icon, MessageService::Icon::Question);
    QCOMPARE(shown[0].defaultButton, QMessageBox::Cancel);
    // Only Anuluj keeps the window open. Tak accepts and Nie rejects, and the database changes
    // only on Tak.
    QCOMPARE(editor->isVisible(), answer == QMessageBox::Cancel);
    const bool saved = answer == QMessageBox::Yes;
    if (answer != QMessageBox::Cancel)
        QCOMPARE(editor->result(), int(saved ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(mDb->texts(rowsSql) != rowsBefore || mDb->texts(headerSql) != headerBefore, saved);
    // After Anuluj the changes are still pending, and the save button stores them.
    if (answer == QMessageBox::Cancel) {
        // Still there to be saved.
        QVERIFY(editor->hasUnsavedChanges());
        editor->AdvGlowButton4->click();
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        QVERIFY(mDb->texts(rowsSql) != rowsBefore || mDb->texts(headerSql) != headerBefore);
    }
}
SPISARKA_TEST_CATCH

// "Tak" on a save that is refused keeps the window open with its changes.
void TestCountSheetEditor::yesWithARefusedSaveStaysOpen()
try {
    auto first = openEditor(mSheet, 0);
    QVERIFY(first);
    // Saves count sheet number 1, so the next editor's number 1 is a duplicate.
    first->AdvGlowButton4Click();
    auto editor = openEditor(mSheet, 0);
    QVERIFY(editor);
    editor->show();
    editor->AddCountRow(mDb->sheetItems(mSheet, 1).value(0), u"A"_s, u"szt"_s, 1, u"a"_s);
    editor->speNumerArkPom->setValue(1);
    MessageService &ms = MessageService::instance();
    ms.takeShown();
    ms.pushButton(QMessageBox::Yes);
    editor->AdvGlowButton1->click();
    const QList<MessageService::Shown> shown = Test::messageBoxes(true);
    // The close question comes first, then the duplicate warning from the save that Tak started;
    // the window stays open with its changes.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, u"Zapisać zmiany?"_s);
    QCOMPARE(shown[1].caption, u"Duplikacja numeru"_s);
    QVERIFY(editor->isVisible());
    QVERIFY(editor->hasUnsavedChanges());
    QCOMPARE(mDb->scalar(u"select count(*) from cdn.KEVInwArkuszePomElem"_s).toInt(), 0);
    editor->hide();
}
SPISARKA_TEST_CATCH

QTEST_MAIN(TestCountSheetEditor)
#include "tst_countsheeteditor.moc"
