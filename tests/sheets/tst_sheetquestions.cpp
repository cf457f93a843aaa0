/*
 * Checks the questions asked before irreversible or unsaved steps in the sheet windows and the
 * user configuration, and where the current record lands after an addition. Every test function
 * gets a fresh database. `init` and `cleanup` reset the message script so queued answers and
 * handlers do not carry over between rows. `openEditor` loads the register dataset, moves it to a
 * sheet and prepares an editor on it, while `generateEquipment` serves as a handler for the
 * generation dialog. Answers are queued before the click that asks, and the questions shown are
 * read back through `Test::messageBoxes`.
 */
#include "app/userrights.h"
#include "sheets/sheetgenerator.h"
#include "sheets/sheetlist.h"
#include "sheets/ui/dodajpozycje.h"
#include "sheets/ui/items.h"
#include "sheets/ui/sheetregister.h"
#include "sheets/ui/unitarkusz.h"
#include "support/scriptedwindows.h"
#include "support/testdatabase.h"
#include "users/ui/userconfig.h"
#include "users/userstore.h"
#include "widgets/dbgrid.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

// Handler for the generation dialog: it picks type index 2 and confirms, and rejects any other
// window.
int generateEquipment(QDialog *dialog)
{
    auto *generation = qobject_cast<TfrmDodajPozycje *>(dialog);
    if (!generation)
        return int(QDialog::Rejected);
    generation->cbTyp->setCurrentIndex(2);
    generation->AdvGlowButton1Click();
    return generation->result();
}

} // namespace

// The questions before irreversible steps, and where the selection goes after a change.
class TestSheetQuestions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void irreversibleQuestionsDefaultToNo_data();
    void irreversibleQuestionsDefaultToNo();
    void closeAsksToSaveChanges_data();
    void closeAsksToSaveChanges();
    void addedElementIsSelected();
    void registerSelectsTheSavedSheet();

private:
    std::unique_ptr<TfrmArkusz> openEditor(int sheetId);
    // `toInt` gives 0 when the query returns no value.
    int count(const QString &sql) const { return mDb->scalar(sql).toInt(); }

    std::unique_ptr<Test::TestDatabase> mDb;
};

void TestSheetQuestions::init()
{
    mDb = std::make_unique<Test::TestDatabase>(100);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    messages().resetScript();
}

void TestSheetQuestions::cleanup()
{
    messages().resetScript();
    mDb.reset();
}


std::unique_ptr<TfrmArkusz> TestSheetQuestions::openEditor(int sheetId)
{
    // Loads the register with filter 0; when the sheet is not among the loaded rows the editor is
    // never created and null is returned.
    SheetList::load(mDb->dm(), 0);
    if (!dm().ADQArkusze->locate(u"ian_ianId"_s, sheetId))
        return nullptr;
    auto editor = std::make_unique<TfrmArkusz>();
    editor->EditMode = true;
    // The editor is editable only for status 1, the status the other tests check for a buffered
    // sheet.
    editor->Editable = dm().ADQArkusze->asInteger(u"ian_Status"_s) == 1;
    bool cancelled = true;
    // `cancelled` starts true, so an editor is returned only when `PrepareSheet` explicitly clears
    // it.
    editor->PrepareSheet(cancelled);
    return cancelled ? nullptr : std::move(editor);
}

void TestSheetQuestions::irreversibleQuestionsDefaultToNo_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("question");
    QTest::newRow("deleting a sheet") << u"sheet"_s
                                      << u"Czy na pewno chcesz usunąć arkusz inwentaryzacyjny o numerze AI/1/%1?"_s;
    QTest::newRow("deleting an element") << u"element"_s << u"Czy na pewno chcesz usunąć podświetlony rekord?"_s;
    QTest::newRow("taking a sheet out of the buffer")
        << u"buffer"_s << u"Czy na pewno chcesz wyciągnąć z bufora bieżący arkusz? Dalsza edycja nie będzie możliwa"_s;
    QTest::newRow("deleting a user") << u"user"_s
                                     << u"Czy na pewno chcesz usunąć tego użytkownika?\rOperacja jest nieodwracalna."_s;
}

// Each question offers "Nie" as the button Enter presses; the scripted answer is that default,
// and nothing changes.
void TestSheetQuestions::irreversibleQuestionsDefaultToNo()
{
    QFETCH(QString, step);
    QFETCH(QString, question);
    const int id = mDb->generateSheet(2);
    const QString year = QString::number(QDate::currentDate().year());
    // Counted beforehand, to check afterwards that no element disappeared.
    const int elements = count(u"select count(*) from cdn.KEVInwArkuszeElem"_s);
    UserRights rights;
    rights.user_AIUsuwanie = true;
    QWidget page;
    std::unique_ptr<TfrmArkusz> editor;

    if (step == u"sheet") {
        SheetRegister list(&page, &rights, &page);
        list.setKindFilter(0);
        QVERIFY(dm().ADQArkusze->locate(u"ian_ianId"_s, id));
        page.findChild<QPushButton *>(u"AdvGlowButton6"_s)->click();
    } else if (step == u"element" || step == u"buffer") {
        editor = openEditor(id);
        QVERIFY(editor);
        editor->show();
        if (step == u"element") {
            editor->cxGrid1->setFocus();
            editor->AdvGlowButton2->click();
        } else {
            editor->chbBufor->setChecked(false);
            editor->AdvGlowButton4->click();
        }
        // Answering No leaves the editor open.
        QVERIFY(editor->isVisible());
    } else {
        // A user row is inserted so there is one to delete; after No it must still be there.
        mDb->exec(u"insert into cdn.KEVInwUsers(user_kod, user_Nazwisko, user_pass, user_dostep) values"
                  " ('JNOWAK', 'Jan Nowak', '', 1)"_s);
        UserStore::openList(*dm().usersADOQuery);
        TfrmUserConfig users;
        QVERIFY(dm().usersADOQuery->locate(u"Kod"_s, u"JNOWAK"_s));
        users.AdvGlowButton8Click();
        QCOMPARE(count(u"select count(*) from cdn.KEVInwUsers where user_kod = 'JNOWAK'"_s), 1);
    }

    const auto shown = Test::messageBoxes();
    QCOMPARE(shown.size(), 1);
    // Only the sheet question carries %1, filled with the current year.
    QCOMPARE(shown.first().text, question.contains(u"%1"_s) ? question.arg(year) : question);
    QCOMPARE(shown.first().defaultButton, QMessageBox::No);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkusze where ian_ianId = %1 and ian_Status = 1"_s.arg(id)), 1);
    // `>=` rather than equality, because only a loss of elements would show a refused step going
    // through.
    QVERIFY(count(u"select count(*) from cdn.KEVInwArkuszeElem"_s) >= elements);
}

void TestSheetQuestions::closeAsksToSaveChanges_data()
{
    QTest::addColumn<bool>("newSheet");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("path");
    // Each row pairs a change with a way of closing; "undone" edits a text and restores it, so
    // like "nothing" on an existing sheet it must ask nothing.
    QTest::addColumn<int>("answer"); // QMessageBox::NoButton: no question expected

    const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel, none = QMessageBox::NoButton;
    QTest::newRow("new sheet, close button, Tak") << true << u"nothing"_s << u"button"_s << yes;
    QTest::newRow("new sheet, Esc, Nie") << true << u"nothing"_s << u"escape"_s << no;
    QTest::newRow("new sheet, frame, Anuluj") << true << u"nothing"_s << u"frame"_s << cancel;
    QTest::newRow("nothing changed, Esc") << false << u"nothing"_s << u"escape"_s << none;
    QTest::newRow("nothing changed, frame") << false << u"nothing"_s << u"frame"_s << none;
    QTest::newRow("kind of inventory changed, Esc, Tak") << false << u"kind"_s << u"escape"_s << yes;
    QTest::newRow("number changed, close button, Nie") << false << u"number"_s << u"button"_s << no;
    QTest::newRow("date changed, frame, Anuluj") << false << u"date"_s << u"frame"_s << cancel;
    QTest::newRow("person changed, frame, Tak") << false << u"person"_s << u"frame"_s << yes;
    QTest::newRow("changed back, close button") << false << u"undone"_s << u"button"_s << none;
}

// Every way of closing the sheet editor with unsaved changes, a new sheet among them, asks
// "Zapisać zmiany?": Tak saves and closes, Nie closes without saving (a new sheet is then
// abandoned by the register), Anuluj (the default) stays.
void TestSheetQuestions::closeAsksToSaveChanges()
{
    QFETCH(bool, newSheet);
    QFETCH(QString, change);
    QFETCH(QString, path);
    QFETCH(int, answer);
    std::unique_ptr<TfrmArkusz> editor;
    if (newSheet) {
        // For a new sheet, `PrepareSheet` opens the generation dialog, which this handler drives.
        messages().pushDialogHandler(generateEquipment);
        editor = std::make_unique<TfrmArkusz>();
        editor->NumberPending = true;
        bool cancelled = true;
        editor->PrepareSheet(cancelled);
        QVERIFY(!cancelled);
    } else {
        editor = openEditor(mDb->generateSheet(2));
        QVERIFY(editor);
    }
    const int id = editor->SheetId;
    const QString headerSql = u"select ian_numerNr, ian_DataWyst, ian_RodzajInwentaryzacji, ian_OsobaOdpowiedzialna"
                              " from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(id);
    // Header texts are taken before any change, to detect afterwards whether closing wrote them.
    const QStringList before = mDb->texts(headerSql);
    editor->show();
    // Exposure is awaited so the Escape key reaches the window.
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    if (change == u"kind") {
        editor->cmbRodzajInw->setEditText(u"Okresowa"_s);
    } else if (change == u"number") {
        // Raises the number by ten, e.g. 1 becomes 11.
        editor->cxSpinEdit1->setValue(editor->cxSpinEdit1->value() + 10);
    } else if (change == u"date") {
        editor->cxDateEdit1->setDate(editor->cxDateEdit1->date().addDays(-3));
    } else if (change == u"person") {
        editor->cmbOsobaOdpowiedzialna->setEditText(u"Jan Nowak"_s);
    } else if (change == u"undone") {
        const QString was = editor->cmbSposobPrzepr->currentText();
        editor->cmbSposobPrzepr->setEditText(u"Spis z natury"_s);
        editor->cmbSposobPrzepr->setEditText(was);
    }
    // The editor's own change flag must agree with whether a question is expected.
    QCOMPARE(editor->hasUnsavedChanges(), answer != QMessageBox::NoButton);

    // Drains earlier messages, such as any from generation, so only the close question is counted.
    messages().takeShown();
    // An answer is queued only when a question is expected.
    if (answer != QMessageBox::NoButton)
        messages().pushButton(QMessageBox::StandardButton(answer));
    if (path == u"button")
        editor->AdvGlowButton1->click();
    else if (path == u"escape")
        QTest::keyClick(editor.get(), Qt::Key_Escape);
    else
        editor->close();

    const auto shown = Test::messageBoxes();
    if (answer == QMessageBox::NoButton) {
        QVERIFY(shown.isEmpty());
        QVERIFY(!editor->isVisible());
        QCOMPARE(editor->result(), int(QDialog::Rejected));
        return;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"Zapisać zmiany?"_s);
    QCOMPARE(shown.first().caption, u"Potwierdź zamknięcie"_s);
    QCOMPARE(shown.first().icon, MessageService::Icon::Question);
    QCOMPARE(shown.first().defaultButton, QMessageBox::Cancel);
    // Anuluj keeps the editor open; Tak closes it as accepted and Nie as rejected.
    QCOMPARE(editor->isVisible(), answer == QMessageBox::Cancel);
    if (answer != QMessageBox::Cancel)
        QCOMPARE(editor->result(), int(answer == QMessageBox::Yes ? QDialog::Accepted : QDialog::Rejected));
    // Only Tak writes; a new sheet stays in the buffer either way (the editor itself deletes
    // nothing).
    QCOMPARE(mDb->texts(headerSql) != before, answer == QMessageBox::Yes && !newSheet);
    // In every row the sheet still exists with status 1.
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkusze where ian_ianId = %1 and ian_Status = 1"_s.arg(id)), 1);
}

void TestSheetQuestions::addedElementIsSelected()
{
    const int id = mDb->generateSheet(2);
    // Only the elements at `aie_Lp` 1 and 2 remain, so the two additions must get 3 and then 4.
    mDb->exec(u"delete from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_Lp > 2"_s.arg(id));
    auto editor = openEditor(id);
    QVERIFY(editor);
    for (int expected : {3, 4}) {
        // The selection is moved back to the first element before each addition, so ending on the
        // new one proves the move.
        QVERIFY(dm().ADQElem->locate(u"aie_Lp"_s, 1));
        messages().pushDialogHandler(Test::chooseFirstAsset);
        editor->AdvGlowButton3->click();
        QCOMPARE(dm().ADQElem->asInteger(u"aie_Lp"_s), expected);
        // The grid's current row must follow the dataset's current record.
        QCOMPARE(editor->cxGrid1->currentIndex().row(), dm().ADQElem->currentRow());
    }
}

void TestSheetQuestions::registerSelectsTheSavedSheet()
{
    // Two sheets exist beforehand, so the register must list three after the new one is saved.
    mDb->generateSheet(1);
    mDb->generateSheet(2);
    UserRights rights;
    rights.user_AIDodawanie = true;
    QWidget page;
    SheetRegister list(&page, &rights, &page);
    list.setKindFilter(0);
    // The register starts on its first row, so ending on the saved sheet shows it moved there.
    dm().ADQArkusze->first();
    int saved = 0;
    messages().pushDialogHandler(generateEquipment);
    // Its assets stand on the open equipment sheet: going on is agreed to.
    messages().pushButton(QMessageBox::Yes);
    messages().pushDialogHandler([&saved](QDialog *d) {
        auto *editor = qobject_cast<TfrmArkusz *>(d);
        saved = editor->SheetId;
        // Saves the new sheet in the buffer and closes the editor.
        editor->AdvGlowButton4->click();
        return editor->result();
    });
    page.findChild<QPushButton *>(u"btnDodajArkusz"_s)->click();
    QVERIFY(saved > 0);
    QCOMPARE(dm().ADQArkusze->recordCount(), 3);
    QCOMPARE(dm().ADQArkusze->asInteger(u"ian_ianId"_s), saved);
}

QTEST_MAIN(TestSheetQuestions)
#include "tst_sheetquestions.moc"
