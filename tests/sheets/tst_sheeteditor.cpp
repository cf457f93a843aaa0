/*
 * Qt Test suite for the inventory sheet editor TfrmArkusz, run against a fresh TestDatabase per
 * test and with MessageService scripted through queued dialog handlers, button answers and file
 * names, so every modal dialog and message box is answered without a user. Most tests open an
 * existing sheet through openEditor, which reloads SheetList and makes the sheet's row current in
 * dm().ADQArkusze before PrepareSheet, as the register does. Each check compares editor widgets,
 * the data module's ADQElem element query and direct SQL on the database. Tests that simulate
 * another workstation write through Test::OtherUser, a second connection built from the same
 * database parameters, between opening the editor and acting in it.
 */
#include "db/datamodule.h"
#include "sheets/sheetgenerator.h"
#include "sheets/sheetlist.h"
#include "sheets/ui/dodajpozycje.h"
#include "sheets/ui/items.h"
#include "sheets/ui/sheetchangespanel.h"
#include "sheets/ui/unitarkusz.h"
#include "support/countchangecases.h"
#include "support/inplacecases.h"
#include "support/otheruser.h"
#include "support/scriptedwindows.h"
#include "support/testdatabase.h"
#include "widgets/dbgrid.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

// Expected text of the last message box when a write finds the sheet confirmed or deleted through
// another connection; writesRecheckTheSheet and typedCountRechecksTheSheet compare against it.
const QString ChangedElsewhere = u"Arkusz został w międzyczasie zatwierdzony lub usunięty przez innego użytkownika."_s;
// Window title prefix for a sheet opened through openEditor; the full number follows, as in
// EditCaption + "AI/1/" + ThisYear.
const QString EditCaption = u"Edycja arkusza inwentaryzacyjnego o numerze "_s;
// Window title prefix while a new sheet is being created with NumberPending set.
const QString AddCaption = u"Dodawanie nowego arkusza inwentaryzacyjnego o numerze "_s;
// Current year as text, computed once when the test binary loads; expected full numbers and the
// year box are built from it.
const QString ThisYear = QString::number(QDate::currentDate().year());

} // namespace

// Qt Test runs each private slot as a test in declaration order, calling init before and cleanup
// after each one; a slot with a _data twin runs once per row that twin adds.
class TestSheetEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Gives each test its own database and an empty message script.
    void init();
    // Clears any handler or answer a test queued but never used, then drops the database.
    void cleanup();

    void newSheetSavedInBufferWithoutQuestion();
    void failedOrCancelledGenerationStoresNothing_data();
    void failedOrCancelledGenerationStoresNothing();
    void clearingBuforAsksFirst_data();
    void clearingBuforAsksFirst();
    void issueDateInNextYear();
    void numberBoxWaitsForDateChange();
    void removeButtonHiddenWithCountSheets_data();
    void removeButtonHiddenWithCountSheets();
    void pickerOffersMissingAssetsOfKind_data();
    void pickerOffersMissingAssetsOfKind();
    void addedElementsTakeNextLp();
    void recalculation_data();
    void recalculation();
    void inPlaceChangesMatchReload();
    void countedQuantityEditing_data();
    void countedQuantityEditing();
    void readOnlySheetStillExports();
    void writesRecheckTheSheet_data();
    void writesRecheckTheSheet();
    void typedCountRechecksTheSheet();
    void addedElementTakesCountedQuantity();
    void countChangeWrittenWithItsRecord();
    void typedCountLeavesItsRecord();
    void changesAfterConfirmationShown_data();
    void changesAfterConfirmationShown();

private:
    void setStatus(int sheetId, int status) const;
    std::unique_ptr<TfrmArkusz> openEditor(int sheetId);
    // QVariant::toInt yields 0 for a null or non-numeric result, so a missing row reads as 0
    // rather than failing.
    int scalarInt(const QString &sql) const { return mDb->scalar(sql).toInt(); }

    // Held by pointer so init can replace it with a new database for every test.
    std::unique_ptr<Test::TestDatabase> mDb;
};

void TestSheetEditor::init()
{
    // A new database per test keeps sheets, elements and card changes written by one test out of
    // the next.
    mDb = std::make_unique<Test::TestDatabase>(300);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    // Queued handlers or answers left over from an earlier test would otherwise answer this test's
    // dialogs.
    MessageService::instance().resetScript();
}

void TestSheetEditor::cleanup()
{
    // Reset before the database goes, so nothing left in the script outlives the test.
    MessageService::instance().resetScript();
    mDb.reset();
}


void TestSheetEditor::setStatus(int sheetId, int status) const
{
    // Status 1 keeps a sheet in the buffer (openEditor makes it editable) and status 0 marks it
    // confirmed, as clearingBuforAsksFirst shows.
    mDb->exec(u"update cdn.KEVInwArkusze set ian_Status = %1 where ian_ianId = %2"_s.arg(status).arg(sheetId));
}

// As the register opens a sheet: its row current in the list, editable while in the buffer.
std::unique_ptr<TfrmArkusz> TestSheetEditor::openEditor(int sheetId)
{
    // Reloads the sheet list so a sheet inserted or generated since the last load is present in
    // ADQArkusze.
    SheetList::load(mDb->dm(), 0);
    // No such row gives nullptr, which the callers' QVERIFY(editor) reports as a failure.
    if (!dm().ADQArkusze->locate(u"ian_ianId"_s, sheetId))
        return nullptr;
    auto editor = std::make_unique<TfrmArkusz>();
    // An existing sheet: edit mode with its number already set, so PrepareSheet shows no
    // generation dialog.
    editor->EditMode = true;
    editor->NumberPending = false;
    // Only a sheet still in the buffer (status 1) is opened for editing; a confirmed one opens
    // read-only.
    editor->Editable = dm().ADQArkusze->asInteger(u"ian_Status"_s) == 1;
    // Starts true so a PrepareSheet that never reports success counts as cancelled and yields
    // nullptr.
    bool cancelled = true;
    editor->PrepareSheet(cancelled);
    return cancelled ? nullptr : std::move(editor);
}

// A new sheet goes through the generation dialog, and saving it while still in the buffer writes
// status 1 without any question.
void TestSheetEditor::newSheetSavedInBufferWithoutQuestion()
{
    MessageService &ms = MessageService::instance();
    // The handler fills the generation dialog and presses its confirm button, returning the
    // dialog's own result so PrepareSheet sees what the click produced.
    ms.pushDialogHandler([](QDialog *dialog) {
        auto *generation = qobject_cast<TfrmDodajPozycje *>(dialog);
        // Index 2 here leads to SheetKind "2" and the label "Typ: WYP" checked below.
        generation->cbTyp->setCurrentIndex(2);
        generation->cmbRodzajInw->setEditText(u"roczna"_s);
        generation->AdvGlowButton1Click();
        return generation->result();
    });
    TfrmArkusz editor;
    editor.NumberPending = true;
    bool cancelled = true;
    editor.PrepareSheet(cancelled);
    QVERIFY(!cancelled);
    QVERIFY(editor.SheetId > 0);
    QCOMPARE(editor.SheetKind, u"2"_s);
    QCOMPARE(editor.Label3->text(), u"Typ: WYP"_s);
    // The fresh database has no sheets, so the first one of the year gets number 1.
    QCOMPARE(editor.windowTitle(), AddCaption + u"AI/1/"_s + ThisYear);
    QCOMPARE(editor.cxTextEdit2->text(), ThisYear);
    QCOMPARE(editor.cxSpinEdit1->value(), 1);
    QCOMPARE(editor.cxDateEdit1->date(), QDate::currentDate());
    QVERIFY(editor.chbBufor->isChecked());
    QCOMPARE(editor.cmbRodzajInw->currentText(), u"roczna"_s);
    QCOMPARE(editor.cmbOsobaOdpowiedzialna->currentText(), u"<wszystkie>"_s);
    QVERIFY(!editor.NumberPending);
    // The generation stored elements, and the editor's element query lists exactly the stored rows
    // of this sheet.
    QVERIFY(dm().ADQElem->recordCount() > 0);
    QCOMPARE(dm().ADQElem->recordCount(),
             scalarInt(u"select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(editor.SheetId)));

    // Drops boxes collected so far, so the emptiness check after the click covers the save alone.
    ms.takeShown();
    editor.AdvGlowButton4->click();
    // Leaving the buffer box ticked asks nothing; the dialog closes as accepted and the sheet
    // stays at status 1.
    QVERIFY(Test::messageBoxes().isEmpty());
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(scalarInt(u"select ian_Status from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(editor.SheetId)), 1);
}

void TestSheetEditor::failedOrCancelledGenerationStoresNothing_data()
{
    QTest::addColumn<bool>("confirmed");
    // Rejecting the generation dialog must leave no sheet behind and show no box.
    QTest::newRow("dialog cancelled") << false;
    // Confirmed without a kind (as a broken dialog would): the generation refuses.
    QTest::newRow("generation fails") << true;
}

void TestSheetEditor::failedOrCancelledGenerationStoresNothing()
{
    QFETCH(bool, confirmed);
    MessageService &ms = MessageService::instance();
    // The handler ignores the dialog's fields; when it returns Accepted nothing was chosen, so the
    // generation refuses.
    ms.pushDialogHandler([confirmed](QDialog *) { return int(confirmed ? QDialog::Accepted : QDialog::Rejected); });
    TfrmArkusz editor;
    editor.NumberPending = true;
    // Starts false so only PrepareSheet can set it, proving the editor reports the cancel itself.
    bool cancelled = false;
    editor.PrepareSheet(cancelled);
    QVERIFY(cancelled);
    // Neither a header nor any element row is left from the failed or cancelled attempt.
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkusze"_s), 0);
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszeElem"_s), 0);
    const auto shown = Test::messageBoxes();
    // A refused generation shows exactly one error box; a cancelled dialog shows none.
    QCOMPARE(shown.size(), confirmed ? 1 : 0);
    if (confirmed)
        QCOMPARE(shown.first().icon, MessageService::Icon::Error);
}

void TestSheetEditor::clearingBuforAsksFirst_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

// Unticking the buffer box and saving asks a warning question first; No leaves status 1 and the
// stored person untouched, Yes writes status 0 with the typed person.
void TestSheetEditor::clearingBuforAsksFirst()
{
    QFETCH(bool, answerYes);
    // Kinds follow the picker rows further down: 1 fixed assets, 2 equipment, 3 intangibles.
    const int id = mDb->generateSheet(1);
    auto editor = openEditor(id);
    QVERIFY(editor);
    QVERIFY(editor->chbBufor->isChecked());
    editor->chbBufor->setChecked(false);
    // A name with an apostrophe, which the stored value must keep intact when Yes is given.
    editor->cmbOsobaOdpowiedzialna->setEditText(u"Jan O'Brien"_s);

    MessageService &ms = MessageService::instance();
    ms.takeShown();
    // Queues the answer the next message box receives.
    ms.pushButton(answerYes ? QMessageBox::Yes : QMessageBox::No);
    editor->AdvGlowButton4->click();
    const auto shown = Test::messageBoxes();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"Czy na pewno chcesz wyciągnąć z bufora bieżący arkusz? Dalsza edycja nie będzie możliwa"_s);
    QCOMPARE(shown.first().caption, u"Potwierdź wyciągnięcie z bufora"_s);
    QCOMPARE(shown.first().icon, MessageService::Icon::Warning);
    const QString where = u" from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(id);
    // The status changes only with Yes: 0 after Yes, still 1 after No.
    QCOMPARE(scalarInt(u"select ian_Status"_s + where), answerYes ? 0 : 1);
    QCOMPARE(mDb->scalar(u"select ian_OsobaOdpowiedzialna"_s + where).toString(),
             answerYes ? u"Jan O'Brien"_s : u"<wszystkie>"_s);
    // After No the dialog is not accepted, so the editor does not close as saved.
    QCOMPARE(editor->result(), answerYes ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (!answerYes)
        return;

    // Confirmed for good: it opens read-only.
    editor = openEditor(id);
    QVERIFY(editor);
    QVERIFY(!editor->Editable);
    QVERIFY(!editor->chbBufor->isChecked());
    // Every editing control of a confirmed sheet is disabled; the failing widget's object name is
    // printed.
    for (QWidget *w : std::initializer_list<QWidget *>{editor->cxDateEdit1, editor->cxSpinEdit1, editor->chbBufor,
                                                       editor->AdvGlowButton2, editor->AdvGlowButton3,
                                                       editor->AdvGlowButton4, editor->AdvGlowButton5,
                                                       editor->cmbRodzajInw, editor->cmbSposobPrzepr,
                                                       editor->cmbOsobaOdpowiedzialna})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // AdvGlowButton1 and the export button stay usable on a read-only sheet.
    QVERIFY(editor->AdvGlowButton1->isEnabled());
    QVERIFY(editor->btnEksportXLS->isEnabled());
    // The person saved on confirmation is what the reopened editor shows.
    QCOMPARE(editor->cmbOsobaOdpowiedzialna->currentText(), u"Jan O'Brien"_s);
}

void TestSheetEditor::issueDateInNextYear()
{
    // Kind 3, shown on the label as "Typ: WNP".
    const int id = mDb->generateSheet(3);
    auto editor = openEditor(id);
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), EditCaption + u"AI/1/"_s + ThisYear);
    QCOMPARE(editor->Label3->text(), u"Typ: WNP"_s);

    const QDate nextYear = QDate::currentDate().addYears(1);
    const QString next = QString::number(nextYear.year());
    // Changing the issue date updates the year box and the title at once, before any save.
    editor->cxDateEdit1->setDate(nextYear);
    QCOMPARE(editor->cxTextEdit2->text(), next);
    QCOMPARE(editor->windowTitle(), EditCaption + u"AI/1/"_s + next);

    editor->AdvGlowButton4->click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    const QString where = u" from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(id);
    // The stored full number takes the issue date's year.
    QCOMPARE(mDb->scalar(u"select ian_NumerPelny"_s + where).toString(), u"AI/1/"_s + next);
    // The sheet's year column keeps the year the sheet was generated in, not the issue date's
    // year.
    QCOMPARE(mDb->scalar(u"select ian_Rok"_s + where).toString(), ThisYear);
    QCOMPARE(mDb->scalar(u"select ian_DataWyst"_s + where).toDate(), nextYear);
}

void TestSheetEditor::numberBoxWaitsForDateChange()
{
    // A first sheet so this one gets number 2.
    mDb->generateSheet(1);
    const int id = mDb->generateSheet(2);
    auto editor = openEditor(id);
    QVERIFY(editor);
    const QString before = editor->windowTitle();
    QCOMPARE(before, EditCaption + u"AI/2/"_s + ThisYear);

    // A new number alone does not retitle the editor; the title waits for a date change.
    editor->cxSpinEdit1->setValue(7);
    QCOMPARE(editor->windowTitle(), before);
    const QDate today = QDate::currentDate();
    // Moves the date one day within the same month, so the year stays: on the 1st it goes to the
    // 2nd, otherwise back a day, e.g. the 15th becomes the 14th.
    editor->cxDateEdit1->setDate(today.day() == 1 ? today.addDays(1) : today.addDays(-1));
    // Reads the year from the box rather than assuming it, then expects title and stored number to
    // use the typed 7.
    const QString year = editor->cxTextEdit2->text();
    QCOMPARE(editor->windowTitle(), EditCaption + u"AI/7/"_s + year);

    editor->AdvGlowButton4->click();
    const QString where = u" from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(id);
    QCOMPARE(mDb->scalar(u"select ian_NumerPelny"_s + where).toString(), u"AI/7/"_s + year);
    // The number part is stored on its own as well as inside the full number.
    QCOMPARE(scalarInt(u"select ian_numerNr"_s + where), 7);
}

void TestSheetEditor::removeButtonHiddenWithCountSheets_data()
{
    QTest::addColumn<bool>("withCountSheet");
    QTest::newRow("no count sheets") << false;
    QTest::newRow("one count sheet") << true;
}

// A count sheet row for this sheet hides AdvGlowButton2, which removes elements; AdvGlowButton3,
// which adds them, stays visible and enabled either way.
void TestSheetEditor::removeButtonHiddenWithCountSheets()
{
    QFETCH(bool, withCountSheet);
    const int id = mDb->generateSheet(1);
    // One count sheet of user 1 with number 1 for this sheet.
    if (withCountSheet)
        mDb->exec(u"insert into cdn.KEVInwArkuszePom(aip_ianId, aip_userId, aip_numer) values (%1, 1, 1)"_s.arg(id));
    auto editor = openEditor(id);
    QVERIFY(editor);
    QCOMPARE(editor->AdvGlowButton2->isHidden(), withCountSheet);
    QVERIFY(!editor->AdvGlowButton3->isHidden());
    QVERIFY(editor->AdvGlowButton3->isEnabled());
}

void TestSheetEditor::pickerOffersMissingAssetsOfKind_data()
{
    // Columns: sheet kind, expected picker caption, query listing every card of the kind, and an
    // update template for a card's state.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("cardsSql");
    QTest::addColumn<QString>("stateSql");
    // Shared by fixed assets and intangibles, which both live in cdn.Trwale and differ by srt_Typ
    // (11 and 12).
    const QString trwale = u"update cdn.Trwale set SrT_Stan = %1 where srt_srtId = %2"_s;
    QTest::newRow("fixed assets") << 1 << u"Lista środków trwałych"_s
                                  << u"select srt_srtId from cdn.Trwale where srt_Typ = 11"_s << trwale;
    QTest::newRow("equipment") << 2 << u"Lista wyposażenia"_s << u"select wyp_wypId from cdn.Wyposazenie"_s
                               << u"update cdn.Wyposazenie set wyp_Stan = %1 where wyp_wypId = %2"_s;
    QTest::newRow("intangibles") << 3 << u"Lista wartości niematerialnych i prawnych"_s
                                 << u"select srt_srtId from cdn.Trwale where srt_Typ = 12"_s << trwale;
}

// The picker offers exactly the cards of the sheet's kind that are not on the sheet, and closing
// it without a choice adds nothing.
void TestSheetEditor::pickerOffersMissingAssetsOfKind()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, cardsSql);
    QFETCH(QString, stateSql);
    // One sold and one liquidated card of the kind, left out by the generation.
    const QList<int> all = mDb->ids(cardsSql);
    // More than three cards, so two can be taken out of the generation and others remain.
    QVERIFY(all.size() > 3);
    // State 2 on the first card and 1 on the second; the generation leaves both out, as the checks
    // below require.
    mDb->exec(stateSql.arg(2).arg(all.at(0)));
    mDb->exec(stateSql.arg(1).arg(all.at(1)));
    const int id = mDb->generateSheet(kind);
    auto editor = openEditor(id);
    QVERIFY(editor);

    const QList<int> onSheet = mDb->ids(u"select aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(id));
    // Every card of the kind not already an element, in the order ids returned it.
    QList<int> expected;
    for (int item : all)
        if (!onSheet.contains(item))
            expected.append(item);
    QVERIFY(expected.contains(all.at(0)));
    QVERIFY(expected.contains(all.at(1)));

    QString shownCaption;
    QList<int> offered;
    // Runs while the picker is open: records its title and reads the offered ids from ADQItems,
    // then closes it with nothing chosen.
    MessageService::instance().pushDialogHandler([&](QDialog *dialog) {
        shownCaption = dialog->windowTitle();
        const SqlQuery &items = *dm().ADQItems;
        for (int row = 0; row < items.recordCount(); ++row)
            offered.append(items.cell(row, items.fieldIndex(u"ID"_s)).toInt());
        return TfrmItems::ClosedResult;
    });
    // Element count before the picker, to show closing it added no row.
    const int elements = dm().ADQElem->recordCount();
    editor->AdvGlowButton3->click();
    // Sorted because the comparison with expected is order-sensitive.
    std::sort(offered.begin(), offered.end());
    QCOMPARE(shownCaption, caption);
    QCOMPARE(offered, expected);
    QCOMPARE(dm().ADQElem->recordCount(), elements);
    // The stored elements of the sheet are unchanged as well.
    QCOMPARE(mDb->ids(u"select aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(id)), onSheet);
}

// Lp counts on from the highest one; removing an element leaves the others' Lp alone. Equipment
// quantities come in rounded.
void TestSheetEditor::addedElementsTakeNextLp()
{
    // An equipment sheet emptied of elements, with every card's quantity set to 2.5.
    const int id = mDb->generateSheet(2);
    mDb->exec(u"delete from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(id));
    mDb->exec(u"update cdn.Wyposazenie set wyp_Ilosc = 2.5"_s);
    auto editor = openEditor(id);
    QVERIFY(editor);
    QCOMPARE(dm().ADQElem->recordCount(), 0);

    MessageService &ms = MessageService::instance();
    const QString lps = u"select aie_Lp from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(id);
    // Each click of AdvGlowButton3 opens the picker, and the queued handler chooses an asset in
    // it.
    ms.pushDialogHandler(Test::chooseFirstAsset);
    editor->AdvGlowButton3->click();
    // The first element on an empty sheet gets Lp 1.
    QCOMPARE(mDb->ids(lps), QList<int>({1}));
    QCOMPARE(dm().ADQElem->recordCount(), 1);
    // A new element starts uncounted (0) with book quantity 3, 2.5 rounded, so its difference is 0
    // − 3 = −3.
    QCOMPARE(dm().ADQElem->asInteger(u"aie_IloscWgSpisu"_s), 0);
    QCOMPARE(dm().ADQElem->asInteger(u"aie_IloscBiezaca"_s), 3);
    QCOMPARE(dm().ADQElem->asInteger(u"aie_Roznica"_s), -3);

    ms.pushDialogHandler(Test::chooseFirstAsset);
    editor->AdvGlowButton3->click();
    ms.pushDialogHandler(Test::chooseFirstAsset);
    editor->AdvGlowButton3->click();
    QCOMPARE(mDb->ids(lps), QList<int>({1, 2, 3}));

    // Makes Lp 2 the current row, the one AdvGlowButton2 removes after a question.
    QVERIFY(dm().ADQElem->locate(u"aie_Lp"_s, 2));
    ms.takeShown();
    ms.pushButton(QMessageBox::Yes);
    editor->AdvGlowButton2->click();
    const auto shown = Test::messageBoxes();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"Czy na pewno chcesz usunąć podświetlony rekord?"_s);
    QCOMPARE(shown.first().caption, u"Potwierdź usunięcie"_s);
    QCOMPARE(shown.first().icon, MessageService::Icon::Question);
    // The others keep Lp 1 and 3; nothing is renumbered.
    QCOMPARE(mDb->ids(lps), QList<int>({1, 3}));
    QCOMPARE(dm().ADQElem->recordCount(), 2);

    ms.pushDialogHandler(Test::chooseFirstAsset);
    editor->AdvGlowButton3->click();
    // The next element takes 4, one above the highest Lp, and the gap at 2 stays unused.
    QCOMPARE(mDb->ids(lps), QList<int>({1, 3, 4}));
    QCOMPARE(dm().ADQElem->recordCount(), 3);
}

void TestSheetEditor::recalculation_data()
{
    QTest::addColumn<int>("kind");
    // Empty for kinds 1 and 3, where no equipment card is touched.
    QTest::addColumn<QString>("quantity"); // wyp_Ilosc given to the first element's card
    QTest::addColumn<int>("book");         // its expected book quantity
    QTest::newRow("fixed assets") << 1 << QString() << 1;
    // 2.5 goes up to 3 and 1.4 goes down to 1 in the recalculated book quantity.
    QTest::newRow("equipment, half up") << 2 << u"2.5"_s << 3;
    QTest::newRow("equipment, down") << 2 << u"1.4"_s << 1;
    QTest::newRow("intangibles") << 3 << QString() << 1;
}

// Element 1: stale book quantity; element 2: its card has vanished from the register.
void TestSheetEditor::recalculation()
{
    QFETCH(int, kind);
    QFETCH(QString, quantity);
    QFETCH(int, book);
    const int id = mDb->generateSheet(kind, true);
    // Completes a "from" or "update" clause for one element of this sheet by Lp.
    const QString elem = u" cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_Lp = %2"_s;
    const auto row = [&](int lp) { return elem.arg(id).arg(lp); };
    const int item1 = scalarInt(u"select aie_itemId from"_s + row(1));
    const int item2 = scalarInt(u"select aie_itemId from"_s + row(2));
    const QString update = u"update cdn.KEVInwArkuszeElem set %1 where aie_ainId = %2 and aie_Lp = %3"_s;
    // Element 1: counted 2, book quantity 7 that no longer matches its card, and a difference of
    // 0.
    mDb->exec(update.arg(u"aie_IloscWgSpisu = 2, aie_IloscBiezaca = 7, aie_Roznica = 0"_s).arg(id).arg(1));
    // Element 2 counted 1; its card is deleted below.
    mDb->exec(update.arg(u"aie_IloscWgSpisu = 1"_s).arg(id).arg(2));
    if (kind == 2) {
        // Only equipment cards carry a quantity; fixed assets and intangibles expect a book
        // quantity of 1.
        mDb->exec(u"update cdn.Wyposazenie set wyp_Ilosc = %1 where wyp_wypId = %2"_s.arg(quantity).arg(item1));
        mDb->exec(u"delete from cdn.Wyposazenie where wyp_wypId = %1"_s.arg(item2));
    } else {
        mDb->exec(u"delete from cdn.Trwale where srt_srtId = %1"_s.arg(item2));
    }
    // Opened after the card deletion, so listed already reflects the vanished card.
    auto editor = openEditor(id);
    QVERIFY(editor);
    const int listed = dm().ADQElem->recordCount();

    MessageService::instance().takeShown();
    // AdvGlowButton5 recalculates without any box.
    editor->AdvGlowButton5->click();
    QVERIFY(Test::messageBoxes().isEmpty());
    const auto value = [&](const char *column, int lp) {
        return scalarInt(u"select "_s + QLatin1String(column) + u" from"_s + row(lp));
    };
    // Element 1 gets its card's quantity and difference counted minus book, e.g. for 2.5: book 3,
    // difference 2 − 3 = −1.
    QCOMPARE(value("aie_IloscBiezaca", 1), book);
    QCOMPARE(value("aie_Roznica", 1), 2 - book);
    // Element 2, whose card is gone, gets book 0 and difference 1 − 0 = 1.
    QCOMPARE(value("aie_IloscBiezaca", 2), 0);
    QCOMPARE(value("aie_Roznica", 2), 1);
    // The grid shows the new figures; the vanished card's element is not listed.
    QCOMPARE(dm().ADQElem->recordCount(), listed);
    QVERIFY(dm().ADQElem->locate(u"aie_Lp"_s, 1));
    QCOMPARE(dm().ADQElem->asInteger(u"aie_IloscBiezaca"_s), book);
    QCOMPARE(dm().ADQElem->asInteger(u"aie_Roznica"_s), 2 - book);
    QVERIFY(!dm().ADQElem->locate(u"aie_Lp"_s, 2));
}

void TestSheetEditor::countedQuantityEditing_data()
{
    // Columns: state of the setting box, whether the sheet is confirmed, and whether the counted
    // column should then be editable; only a confirmed sheet with the setting ticked allows it.
    QTest::addColumn<bool>("settingTicked");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("editable");
    QTest::newRow("confirmed, setting ticked") << true << true << true;
    QTest::newRow("confirmed, setting cleared") << false << true << false;
    QTest::newRow("buffer, setting ticked") << true << false << false;
}

void TestSheetEditor::countedQuantityEditing()
{
    QFETCH(bool, settingTicked);
    QFETCH(bool, confirmed);
    QFETCH(bool, editable);
    // The setting is a free-standing check box known only by its object name; the rows show the
    // editor follows its state.
    QCheckBox setting;
    setting.setObjectName(u"chbEdycjaIlosciArkusza"_s);
    setting.setChecked(settingTicked);
    const int id = mDb->generateSheet(1);
    if (confirmed)
        setStatus(id, 0);
    auto editor = openEditor(id);
    QVERIFY(editor);
    QCOMPARE(editor->countedQuantityEditable(), editable);
    const QAbstractItemModel *model = editor->cxGrid1->model();
    for (int c = 0; c < model->columnCount(); ++c)
        QCOMPARE(bool(model->flags(model->index(0, c)) & Qt::ItemIsEditable), editable && c == TfrmArkusz::colSpis);
    if (!editable)
        return;

    // Shown and exposed so the mouse click lands on a real cell.
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    DbGrid *grid = editor->cxGrid1;
    const int elementId = dm().ADQElem->cell(0, dm().ADQElem->fieldIndex(u"aie_aieId"_s)).toInt();
    // A fixed asset's book quantity is 1 here.
    QCOMPARE(model->index(0, TfrmArkusz::colBiezacy).data().toString(), u"1"_s);
    // Clicking the counted cell and typing 3 opens an in-cell editor, which takes the focus away
    // from the grid; Return there commits the value.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(0, TfrmArkusz::colSpis)).center());
    QTest::keyClick(grid, Qt::Key_3, Qt::NoModifier);
    QVERIFY(QApplication::focusWidget() != grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Waited for in case the commit arrives after the key event; the difference becomes 3 − 1 = 2.
    QTRY_COMPARE(model->index(0, TfrmArkusz::colRoznica).data().toString(), u"2"_s);
    QCOMPARE(model->index(0, TfrmArkusz::colSpis).data().toString(), u"3"_s);
    const QString where = u" from cdn.KEVInwArkuszeElem where aie_aieId = %1"_s.arg(elementId);
    // The typed count and the new difference are stored for that element, and no box was shown.
    QCOMPARE(scalarInt(u"select aie_IloscWgSpisu"_s + where), 3);
    QCOMPARE(scalarInt(u"select aie_Roznica"_s + where), 2);
    QVERIFY(Test::messageBoxes().isEmpty());
}

void TestSheetEditor::readOnlySheetStillExports()
{
    const int id = mDb->generateSheet(2);
    // A confirmed sheet: saving is disabled but export is still offered.
    setStatus(id, 0);
    auto editor = openEditor(id);
    QVERIFY(editor);
    QVERIFY(!editor->AdvGlowButton4->isEnabled());
    QVERIFY(editor->btnEksportXLS->isEnabled());
    const QString file = mDb->dir() + u"/arkusz.xls"_s;
    // Answers the save-file dialog opened by the export with this path in the test database's
    // directory.
    MessageService::instance().pushFileName(file);
    editor->btnEksportXLS->click();
    // A file of non-zero size means the export wrote it.
    QVERIFY(QFileInfo(file).size() > 0);
}

// Recalculation, adding and removing change the open list in place: the rows stay what a reload
// would read, also when a card has left the register.
void TestSheetEditor::inPlaceChangesMatchReload()
{
    // A buffer sheet of kind 1 inserted directly, with no elements and a year far from any
    // generated number.
    mDb->exec(u"insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst)"
              " values (1, 2990, 5, 'AI/5/2990', 1, '2990-01-02')"_s);
    const int sheet = scalarInt(u"select max(ian_ianId) from cdn.KEVInwArkusze"_s);
    // Six fixed-asset cards: five passed as the sheet's elements, the sixth for adding, and a
    // statement removing the third card from the register.
    const QList<int> cards = mDb->ids(u"select srt_srtId from cdn.Trwale where srt_Typ = 11"_s).mid(0, 6);
    QCOMPARE(cards.size(), 6);
    Test::InPlaceCases::inPlaceMatchesReload(*mDb, sheet, u"1"_s, cards.mid(0, 5), cards.at(5),
                                             u"delete from cdn.Trwale where srt_srtId = %1"_s.arg(cards.at(2)));
}

void TestSheetEditor::writesRecheckTheSheet_data()
{
    // Every write (save, add, remove, recalculate) paired with a sheet confirmed or deleted
    // elsewhere, eight rows in all.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("deleted"); // the other user deleted the sheet rather than confirmed it
    for (const QString &action : {u"save"_s, u"add"_s, u"remove"_s, u"recalculate"_s}) {
        QTest::addRow("%s, confirmed meanwhile", qPrintable(action)) << action << false;
        QTest::addRow("%s, deleted meanwhile", qPrintable(action)) << action << true;
    }
}

// The sheet was opened in the buffer; another workstation then confirmed it (with texts of its
// own) or deleted it. No write of this editor may go through, and none may pass for a success.
void TestSheetEditor::writesRecheckTheSheet()
{
    QFETCH(QString, action);
    QFETCH(bool, deleted);
    const int id = mDb->generateSheet(2);
    auto editor = openEditor(id);
    QVERIFY(editor);
    // Opened while still in the buffer, so every write is enabled before the other connection
    // acts.
    QVERIFY(editor->Editable);
    // Something for the recalculation to change.
    mDb->exec(u"update cdn.Wyposazenie set wyp_Ilosc = wyp_Ilosc + 5"_s);

    // A second connection, so the change is made outside this editor's connection.
    Test::OtherUser other(mDb->params());
    if (deleted)
        other.exec(u"delete from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(id));
    else
        other.exec(u"update cdn.KEVInwArkusze set ian_Status = 0, ian_RodzajInwentaryzacji = 'cudzy'"
                   " where ian_ianId = %1"_s.arg(id));
    const QString header = u"select ian_Status, ian_RodzajInwentaryzacji, ian_NumerPelny from cdn.KEVInwArkusze"_s;
    const QString elements = u"select aie_aieId, aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca,"
                             " aie_Roznica from cdn.KEVInwArkuszeElem order by aie_aieId"_s;
    // Snapshot of the header and of every element row of all sheets, ordered by id, to prove
    // afterwards that nothing was written.
    const QStringList headerBefore = mDb->texts(header);
    const QStringList elementsBefore = mDb->texts(elements);

    MessageService &ms = MessageService::instance();
    ms.takeShown();
    if (action == u"save") {
        editor->cmbRodzajInw->setEditText(u"mój"_s);
        editor->AdvGlowButton4->click();
    } else if (action == u"add") {
        ms.pushDialogHandler(Test::chooseFirstAsset);
        editor->AdvGlowButton3->click();
    } else if (action == u"remove") {
        QVERIFY(dm().ADQElem->recordCount() > 0);
        // Makes the first element current so the remove targets a known row.
        dm().ADQElem->setCurrentRow(0);
        ms.pushButton(QMessageBox::Yes);
        editor->AdvGlowButton2->click();
    } else {
        editor->AdvGlowButton5->click();
    }
    const auto shown = Test::messageBoxes();
    // Other boxes may come first, such as the remove question; the warning must be the last one.
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().text, ChangedElsewhere);
    QCOMPARE(shown.last().icon, MessageService::Icon::Warning);
    QCOMPARE(mDb->texts(header), headerBefore);
    QCOMPARE(mDb->texts(elements), elementsBefore);
    // The editor stays open, not saved.
    QCOMPARE(editor->result(), int(QDialog::Rejected));
}

// A counted quantity typed on a confirmed sheet that another user has deleted meanwhile.
void TestSheetEditor::typedCountRechecksTheSheet()
{
    QCheckBox setting;
    setting.setObjectName(u"chbEdycjaIlosciArkusza"_s);
    // Ticked so the confirmed sheet's counted column is editable.
    setting.setChecked(true);
    const int id = mDb->generateSheet(1);
    setStatus(id, 0);
    auto editor = openEditor(id);
    QVERIFY(editor);
    QVERIFY(editor->countedQuantityEditable());
    Test::OtherUser other(mDb->params());
    // Deleted only after opening, so the editor still lists the elements.
    other.exec(u"delete from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(id));

    MessageService::instance().takeShown();
    QAbstractItemModel *model = editor->cxGrid1->model();
    // setData reports the refusal by returning false, after the warning box.
    QVERIFY(!model->setData(model->index(0, TfrmArkusz::colSpis), 3, Qt::EditRole));
    QCOMPARE(MessageService::instance().lastText(), ChangedElsewhere);
    // The cell still shows the stored count, 0 as generated.
    QCOMPARE(model->index(0, TfrmArkusz::colSpis).data().toInt(), 0);
}

// Count sheets already hold the asset when it is added to the sheet: the element starts with
// their sum, as the count trigger would have set it.
void TestSheetEditor::addedElementTakesCountedQuantity()
{
    // An equipment sheet emptied of elements, each card at quantity 4, with two count sheets
    // numbered 1 and 2.
    const int id = mDb->generateSheet(2);
    mDb->exec(u"delete from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(id));
    mDb->exec(u"update cdn.Wyposazenie set wyp_Ilosc = 4"_s);
    mDb->exec(u"insert into cdn.KEVInwArkuszePom(aip_ianId, aip_userId, aip_numer) values (%1, 1, 1), (%1, 1, 2)"_s.arg(id));
    auto editor = openEditor(id);
    QVERIFY(editor);

    int itemId = 0;
    MessageService::instance().pushDialogHandler([&](QDialog *dialog) {
        // Runs inside the picker, before the choice: takes the first offered id and records counts
        // for it, so they already exist when the element is added.
        itemId = dm().ADQItems->cell(0, dm().ADQItems->fieldIndex(u"ID"_s)).toInt();
        // Counted on both count sheets of the sheet, and once with no quantity.
        mDb->exec(u"insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                  " select aip_aipid, 1, aip_numer + 1, %1 from cdn.KEVInwArkuszePom where aip_ianId = %2"_s
                      .arg(itemId)
                      .arg(id));
        // A further row with no quantity, which must not change the sum.
        mDb->exec(u"insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                  " select max(aip_aipid), 2, null, %1 from cdn.KEVInwArkuszePom where aip_ianId = %2"_s
                      .arg(itemId)
                      .arg(id));
        return Test::chooseFirstAsset(dialog);
    });
    editor->AdvGlowButton3->click();
    QVERIFY(itemId > 0);
    // Counted 5 from the count sheets, book 4 and difference 5 − 4 = 1, each value separated by
    // '|'.
    QCOMPARE(mDb->texts(u"select aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca, aie_Roznica from cdn.KEVInwArkuszeElem"
                        " where aie_ainId = %1"_s.arg(id)),
             QStringList{u"%1|5|4|1"_s.arg(itemId)});
    QCOMPARE(dm().ADQElem->asInteger(u"aie_IloscWgSpisu"_s), 5);
}

// A counted quantity changed on a confirmed sheet and the record of that change: both or neither.
void TestSheetEditor::countChangeWrittenWithItsRecord()
{
    // A confirmed fixed-asset sheet.
    const int id = mDb->generateSheet(1);
    setStatus(id, 0);
    // The first element by Lp with its card's inventory number and name, split from one
    // '|'-separated line into four parts.
    const QStringList first = mDb->texts(u"select aie_aieId, aie_Lp, srt_NrInwent, srt_Nazwa from cdn.KEVInwArkuszeElem"
                                         " inner join cdn.Trwale on srt_srtId = aie_itemId where aie_ainId = %1"
                                         " order by aie_Lp limit 1"_s.arg(id))
                                .value(0)
                                .split(u'|');
    QCOMPARE(first.size(), 4);
    // As generated: counted 0, book quantity 1.
    QCOMPARE(mDb->texts(u"select aie_IloscWgSpisu, aie_IloscBiezaca from cdn.KEVInwArkuszeElem where aie_aieId = %1"_s
                            .arg(first[0])),
             QStringList{u"0|1"_s});
    // A database error escaping the shared cases is turned into a test failure with its message.
    try {
        Test::CountChangeCases::writtenTogether(*mDb, id, first[0].toInt(), first[1].toInt(), first[2], first[3]);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

// Typed into the grid by the user logged in: the change, its record and the line "Zmiany po
// zatwierdzeniu" with its list; a change whose record cannot be written is refused whole.
void TestSheetEditor::typedCountLeavesItsRecord()
{
    // The setting ticked and a free-standing combo named sComboBox1 holding JAN, the user code the
    // change record expects.
    QCheckBox setting;
    setting.setObjectName(u"chbEdycjaIlosciArkusza"_s);
    setting.setChecked(true);
    QComboBox login;
    login.setObjectName(u"sComboBox1"_s);
    login.addItem(u"JAN"_s);
    const int id = mDb->generateSheet(1);
    setStatus(id, 0);
    auto editor = openEditor(id);
    QVERIFY(editor);
    SheetChangesPanel *panel = editor->pnlZmiany;
    // A confirmed sheet shows the changes panel with zero changes and its list button disabled.
    QVERIFY(!panel->isHidden());
    QCOMPARE(panel->lblZmiany->text(), u"Zmiany po zatwierdzeniu: 0"_s);
    QVERIFY(!panel->btnZmiany->isEnabled());

    QAbstractItemModel *model = editor->cxGrid1->model();
    const int elementId = dm().ADQElem->cell(0, dm().ADQElem->fieldIndex(u"aie_aieId"_s)).toInt();
    const QString lp = model->index(0, TfrmArkusz::colLp).data().toString();
    const QString number = model->index(0, TfrmArkusz::colNrInw).data().toString();
    // One typed change writes one record: element, count before 0, after 3, user JAN.
    QVERIFY(model->setData(model->index(0, TfrmArkusz::colSpis), 3, Qt::EditRole));
    QCOMPARE(mDb->texts(u"select aiez_aieId, aiez_IloscPrzed, aiez_IloscPo, aiez_UserKod from cdn.KEVInwArkuszeZmiany"_s),
             QStringList{u"%1|0|3|JAN"_s.arg(elementId)});
    // The panel's counter and list follow at once, without reopening the editor.
    QCOMPARE(panel->lblZmiany->text(), u"Zmiany po zatwierdzeniu: 1"_s);
    QVERIFY(panel->btnZmiany->isEnabled());
    const QAbstractItemModel *list = panel->gridZmiany->model();
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->index(0, 0).data().toString(), lp);
    QCOMPARE(list->index(0, 1).data().toString(), number);
    // Column 3 shows before and after joined by an arrow; column 2 is not checked here.
    QCOMPARE(list->index(0, 3).data().toString(), u"0 → 3"_s);
    QCOMPARE(list->index(0, 4).data().toString(), u"JAN"_s);
    QVERIFY(Test::messageBoxes().isEmpty());

    // Without the table for the record nothing is written, and the grid shows what is stored.
    mDb->exec(u"drop table cdn.KEVInwArkuszeZmiany"_s);
    // The change is refused whole: setData returns false, one box is shown, and grid, stored count
    // and counter all stay as after the first change.
    QVERIFY(!model->setData(model->index(0, TfrmArkusz::colSpis), 5, Qt::EditRole));
    QCOMPARE(Test::messageBoxes().size(), 1);
    QCOMPARE(model->index(0, TfrmArkusz::colSpis).data().toInt(), 3);
    QCOMPARE(mDb->scalar(u"select aie_IloscWgSpisu from cdn.KEVInwArkuszeElem where aie_aieId = %1"_s.arg(elementId)).toInt(),
             3);
    QCOMPARE(panel->lblZmiany->text(), u"Zmiany po zatwierdzeniu: 1"_s);
}

void TestSheetEditor::changesAfterConfirmationShown_data()
{
    QTest::addColumn<bool>("confirmed");
    // Each entry is the Lp of the element one change belongs to, in insertion order.
    QTest::addColumn<QList<int>>("changed"); // Lp of the element of each change, in order
    QTest::newRow("buffer") << false << QList<int>{};
    QTest::newRow("confirmed, unchanged") << true << QList<int>{};
    // Three changes, two of them on the element with Lp 2.
    QTest::newRow("confirmed, changed") << true << QList<int>{2, 1, 2};
}

// Opened later, by anybody: a confirmed sheet tells how often it was changed and lists the changes.
void TestSheetEditor::changesAfterConfirmationShown()
{
    QFETCH(bool, confirmed);
    QFETCH(QList<int>, changed);
    const int id = mDb->generateSheet(2);
    if (confirmed)
        setStatus(id, 0);
    // Change n records counts n − 1 to n by EWA, with n also used as the day and minute digit of
    // its timestamp; e.g. n = 2 gives 1 → 2.
    int n = 0;
    for (int lp : changed) {
        ++n;
        mDb->exec(u"insert into cdn.KEVInwArkuszeZmiany(aiez_ianId, aiez_aieId, aiez_IloscPrzed, aiez_IloscPo,"
                  " aiez_UserKod, aiez_Data) select aie_ainId, aie_aieId, %1, %2, 'EWA', '2026-03-0%3T14:0%3:59'"
                  " from cdn.KEVInwArkuszeElem where aie_ainId = %4 and aie_Lp = %5"_s.arg(n - 1).arg(n).arg(n).arg(id).arg(lp));
    }
    auto editor = openEditor(id);
    QVERIFY(editor);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    SheetChangesPanel *panel = editor->pnlZmiany;
    // The panel appears only for a confirmed sheet, changed or not.
    QCOMPARE(panel->isVisible(), confirmed);
    if (!confirmed)
        return;
    QCOMPARE(panel->lblZmiany->text(), u"Zmiany po zatwierdzeniu: %1"_s.arg(changed.size()));
    QCOMPARE(panel->btnZmiany->isEnabled(), !changed.isEmpty());
    // The list stays hidden until the button is pressed.
    QVERIFY(!panel->gridZmiany->isVisible());
    if (changed.isEmpty())
        return;
    panel->btnZmiany->click();
    QVERIFY(panel->gridZmiany->isVisible());
    const QAbstractItemModel *list = panel->gridZmiany->model();
    QCOMPARE(list->rowCount(), changed.size());
    for (int row = 0; row < changed.size(); ++row) {
        // Inventory number and name of the element's equipment card, '|'-separated, for the
        // expected row.
        const QString element = mDb->texts(u"select wyp_NrInwent, wyp_Nazwa from cdn.KEVInwArkuszeElem inner join"
                                           " cdn.Wyposazenie on wyp_wypId = aie_itemId where aie_ainId = %1 and aie_Lp = %2"_s
                                               .arg(id)
                                               .arg(changed[row]))
                                    .value(0);
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c)
            texts.append(list->index(row, c).data().toString());
        // Expected columns: Lp, inventory number, name, counts before → after, user, and the
        // timestamp reformatted as day.month.year hour:minute; row r shows r → r + 1.
        QCOMPARE(texts, (QStringList{QString::number(changed[row]), element.section(u'|', 0, 0),
                                     element.section(u'|', 1), u"%1 → %2"_s.arg(row).arg(row + 1), u"EWA"_s,
                                     u"0%1.03.2026 14:0%1"_s.arg(row + 1)}));
    }
    // A second press hides the list again.
    panel->btnZmiany->click();
    QVERIFY(!panel->gridZmiany->isVisible());
}

// Creates the application and runs the slots; the moc include follows because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(TestSheetEditor)
#include "tst_sheeteditor.moc"
