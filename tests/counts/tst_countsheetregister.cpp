/*
 * Qt Test cases for the count-sheet register window (TFrmArkPom) opened for one inventory sheet.
 * Before each test, init builds a fresh TestDatabase, generates a sheet and grants every right;
 * cleanup clears the MessageService script and the print hook. Tests click the window's buttons
 * while queued MessageService answers stand in for the user at the modal editor (TfrmArkPomElem)
 * and message boxes, then check the result with SQL on the count-sheet tables. They cover
 * per-sheet numbering, refusals for missing rights, two connections drawing a number at once,
 * recomputed counted quantities, status rechecks, filtering, print and export, and keeping a count
 * sheet another user wrote to.
 */
#include "app/userrights.h"
#include "common/dberror.h"
#include "counts/countsheetstore.h"
#include "counts/ui/arkpom.h"
#include "counts/ui/arkpomelem.h"
#include "db/datamodule.h"
#include "sheets/sheetgenerator.h"
#include "sheets/sheetlist.h"
#include "sheets/ui/sheetregister.h"
#include "support/countconflictcases.h"
#include "support/otheruser.h"
#include "support/testdatabase.h"
#include "support/testguard.h"
#include "widgets/dbgrid.h"
#include "widgets/filterheader.h"
#include "widgets/messageservice.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <future>
#include <thread>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

// Grants every AI and AP view, add, edit and delete flag, so a test starts unrestricted and
// rightsOfTheButtons clears only the one it examines.
UserRights allRights()
{
    UserRights r;
    r.user_AIPodglad = r.user_AIDodawanie = r.user_AIEdycja = r.user_AIUsuwanie = true;
    r.user_APPodglad = r.user_APDodawanie = r.user_APEdycja = r.user_APUsuwanie = true;
    return r;
}

// Maps a data-row column name to a pointer-to-member so the data table can name the right to
// clear. Any name other than the three listed falls back to user_APPodglad.
bool UserRights::*rightNamed(const QString &name)
{
    if (name == u"user_APDodawanie")
        return &UserRights::user_APDodawanie;
    if (name == u"user_APEdycja")
        return &UserRights::user_APEdycja;
    if (name == u"user_APUsuwanie")
        return &UserRights::user_APUsuwanie;
    return &UserRights::user_APPodglad;
}

// The editor's answer: add rows of the given assets with the given quantity and save, or close.
std::function<int(QDialog *)> editorAnswer(bool save, QList<int> items = {}, int quantity = 1,
                                           const QString &description = {})
{
    // Captures by value, so the handler still holds its settings after editorAnswer returns. Any
    // dialog that is not the editor gets Rejected.
    return [=](QDialog *dialog) {
        auto *editor = qobject_cast<TfrmArkPomElem *>(dialog);
        if (!editor)
            return int(QDialog::Rejected);
        // Each listed asset gets one row with the same quantity. An empty list saves a count sheet
        // with no rows.
        for (int item : items)
            editor->AddCountRow(item, u"K"_s, u"szt"_s, quantity, u"N"_s);
        // The default description is a null QString, so the memo keeps whatever the editor put
        // there.
        if (!description.isNull())
            editor->memOpis->setPlainText(description);
        if (save)
            editor->AdvGlowButton4Click();
        else
            editor->AdvGlowButton1Click();
        // Returns the editor's own result, so the clicked button's outcome reaches the code that
        // opened the dialog.
        return editor->result();
    };
}

} // namespace

// Qt Test runs each private slot between init and cleanup. Each _data slot supplies the rows its
// matching test reads with QFETCH.
class TestCountSheetRegister : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void openedFromTheSheetRegister_data();
    void openedFromTheSheetRegister();
    void rightsOfTheButtons_data();
    void rightsOfTheButtons();
    void numberingInvariant();
    void twoConnectionsNeverShareANumber();
    void deletingRecomputesCountedQuantities();
    void deleteRechecksTheSheet();
    void filterRowMatchesAnywhereAndIdlesButtons();
    void printExportAndClose();
    void abandonKeepsOtherUsersWork_data();
    void abandonKeepsOtherUsersWork();
    void closedNewCountSheetKeptWithReason_data();
    void closedNewCountSheetKeptWithReason();

private:
    std::unique_ptr<TFrmArkPom> openRegister(int sheetId);
    // Numbers come back as text in ascending order, so a list comparison exposes any gap or
    // duplicate.
    QStringList numbers(int sheetId) const
    {
        return mDb->texts(
            u"select aip_Numer from cdn.KEVInwArkuszePom where aip_ianId = %1 order by aip_Numer"_s.arg(sheetId));
    }
    int scalarInt(const QString &sql) const { return mDb->scalar(sql).toInt(); }

    // Created in init and reset in cleanup, so no test sees rows left by another.
    std::unique_ptr<Test::TestDatabase> mDb;
    UserRights mRights;
    // Id of the sheet generated in init, which every test works on.
    int mSheet = 0;
};

void TestCountSheetRegister::init()
{
    mDb = std::make_unique<Test::TestDatabase>(200);
    // Stops init with the database's own error text if the test database could not be built.
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    // Drops queued answers and recorded messages left over from an earlier test.
    MessageService::instance().resetScript();
    mRights = allRights();
    mSheet = mDb->generateSheet(1);
}

void TestCountSheetRegister::cleanup()
{
    MessageService::instance().resetScript();
    // The hook set in printExportAndClose captures a local counter by reference, so it must not
    // outlive that test.
    TFrmArkPom::defaultPrint() = {};
    mDb.reset();
}



// As the sheet register opens it: the sheet current in ADQArkusze.
std::unique_ptr<TFrmArkPom> TestCountSheetRegister::openRegister(int sheetId)
{
    // Reloads the sheet list so locate can find the sheet. A missing sheet gives nullptr, which
    // callers check with QVERIFY.
    SheetList::load(mDb->dm(), 0);
    if (!dm().ADQArkusze->locate(u"ian_ianId"_s, sheetId))
        return nullptr;
    auto window = std::make_unique<TFrmArkPom>(&mRights);
    // The second argument is true only for status 1. openedFromTheSheetRegister shows that status
    // 1 enables adding and deleting and status 0 disables both.
    window->PrepareList(sheetId, dm().ADQArkusze->asInteger(u"ian_Status"_s) == 1);
    return window;
}

void TestCountSheetRegister::openedFromTheSheetRegister_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("editCaption");
    // Status 1 is expected to label AdvGlowButton5 "Edycja". Status 0 is expected to label it
    // "Podgląd".
    QTest::newRow("buffer") << 1 << u"Edycja"_s;
    QTest::newRow("confirmed") << 0 << u"Podgląd"_s;
}

void TestCountSheetRegister::openedFromTheSheetRegister()
{
    QFETCH(int, status);
    QFETCH(QString, editCaption);
    const NewCountSheet created = CountSheetStore::create(mDb->dm(), mSheet);
    mDb->exec(u"update cdn.KEVInwArkuszePom set aip_Opis = 'parter' where aip_aipid = %1"_s.arg(created.id));
    // The update has no where clause, so it sets the status of every sheet in the database.
    mDb->exec(u"update cdn.KEVInwArkusze set ian_Status = %1"_s.arg(status));
    QWidget page;
    SheetRegister sheets(&page, &mRights, &page);
    sheets.setKindFilter(0);
    // The sheet must be current in ADQArkusze, because the register opens whichever sheet is
    // current there.
    QVERIFY(dm().ADQArkusze->locate(u"ian_ianId"_s, mSheet));

    QStringList seen;
    // Records the window's state while it is modal: title, the caption of AdvGlowButton5, whether
    // two buttons are enabled, SheetId, the first grid row and the header captions joined by '/'.
    // It then rejects to close the window.
    MessageService::instance().pushDialogHandler([&](QDialog *dialog) {
        auto *window = qobject_cast<TFrmArkPom *>(dialog);
        if (!window)
            return int(QDialog::Rejected);
        seen << window->windowTitle() << window->AdvGlowButton5->text()
             << QString::number(window->btnDodajArkuszPom->isEnabled())
             << QString::number(window->AdvGlowButton6->isEnabled()) << QString::number(window->SheetId);
        const Dataset *list = window->cxGrid1->dataset();
        seen << QString::number(list->recordCount()) << list->asString(u"aip_Numer"_s) << list->asString(u"user_Kod"_s)
             << list->asString(u"aip_Opis"_s);
        QStringList captions;
        for (int c = 0; c < window->cxGrid1->model()->columnCount(); ++c)
            captions << window->cxGrid1->model()->headerData(c, Qt::Horizontal).toString();
        seen << captions.join(u'/');
        return int(QDialog::Rejected);
    });
    // The page's AdvGlowButton8, found by object name, opens the register.
    page.findChild<QPushButton *>(u"AdvGlowButton8"_s)->click();
    const QString enabled = status == 1 ? u"1"_s : u"0"_s;
    // One row is expected: number 1, written by ADMIN, with the description set above.
    QCOMPARE(seen, (QStringList{u"Arkusze pomocnicze"_s, editCaption, enabled, enabled, QString::number(mSheet), u"1"_s,
                                u"1"_s, u"ADMIN"_s, u"parter"_s, u"Numer/Kod operatora/Imię i nazwisko/Opis"_s}));
}

void TestCountSheetRegister::rightsOfTheButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("missingRight");
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<bool>("refused");
    // Rows with refused true expect exactly one error box. Editing or deleting with no row is
    // silently ignored, but adding is refused even with no row.
    QTest::newRow("Dodaj without the right") << u"btnDodajArkuszPom"_s << u"user_APDodawanie"_s << true << true;
    QTest::newRow("Dodaj without a row") << u"btnDodajArkuszPom"_s << u"user_APDodawanie"_s << false << true;
    QTest::newRow("Edycja without the right") << u"AdvGlowButton5"_s << u"user_APEdycja"_s << true << true;
    QTest::newRow("Edycja without the right, no row") << u"AdvGlowButton5"_s << u"user_APEdycja"_s << false << false;
    QTest::newRow("Edycja with view right only") << u"AdvGlowButton5"_s << u"user_APEdycja"_s << true << true;
    QTest::newRow("Usuń without the right") << u"AdvGlowButton6"_s << u"user_APUsuwanie"_s << true << true;
    QTest::newRow("Usuń without the right, no row") << u"AdvGlowButton6"_s << u"user_APUsuwanie"_s << false << false;
}

void TestCountSheetRegister::rightsOfTheButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, missingRight);
    QFETCH(bool, withRow);
    QFETCH(bool, refused);
    if (withRow)
        CountSheetStore::create(mDb->dm(), mSheet);
    // Clears only the named right. Every other flag stays true.
    mRights.*rightNamed(missingRight) = false;
    auto window = openRegister(mSheet);
    QVERIFY(window);
    // Drains messages raised while opening, so only the click's messages are counted.
    MessageService::instance().takeShown();
    window->findChild<QPushButton *>(button)->click();
    const QList<MessageService::Shown> shown = MessageService::instance().takeShown();
    if (refused) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, u"Nie masz uprawnień do wykonania tej operacji."_s);
        QCOMPARE(shown[0].caption, u"Brak uprawnień"_s);
        QCOMPARE(shown[0].icon, MessageService::Icon::Error);
    } else {
        QVERIFY(shown.isEmpty());
    }
    // The count stays 1 or 0 as prepared, so a refused or ignored click neither adds nor deletes.
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePom"_s), withRow ? 1 : 0);
}

void TestCountSheetRegister::numberingInvariant()
{
    // A second sheet with numbers 1 and 2 checks that numbering is per sheet and that changes here
    // leave it alone.
    const int otherSheet = mDb->generateSheet(2);
    CountSheetStore::create(mDb->dm(), otherSheet);
    CountSheetStore::create(mDb->dm(), otherSheet);
    auto window = openRegister(mSheet);
    QVERIFY(window);
    MessageService &ms = MessageService::instance();
    // Three saved count sheets take numbers 1, 2 and 3, with descriptions "arkusz 1" to "arkusz
    // 3".
    for (int i = 0; i < 3; ++i) {
        ms.pushDialogHandler(editorAnswer(true, {}, 1, u"arkusz %1"_s.arg(i + 1)));
        window->btnDodajArkuszPom->click();
    }
    QCOMPARE(numbers(mSheet), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(window->cxGrid1->dataset()->recordCount(), 3);

    // Closed without saving: the count sheet goes again and its number is free.
    int abandoned = 0;
    // Wraps an unsaved answer that adds one asset row. It first reads the number shown in the
    // editor, which is expected to be 4, one past the highest. Closing removes that count sheet,
    // so the list stays 1, 2, 3.
    ms.pushDialogHandler([&abandoned, answer = editorAnswer(false, mDb->sheetItems(mSheet, 1))](QDialog *d) {
        abandoned = static_cast<TfrmArkPomElem *>(d)->speNumerArkPom->value();
        return answer(d);
    });
    window->btnDodajArkuszPom->click();
    QCOMPARE(abandoned, 4);
    QCOMPARE(numbers(mSheet), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(window->cxGrid1->dataset()->recordCount(), 3);

    // Deleting number 2 asks first; "No" keeps it.
    Dataset *list = window->cxGrid1->dataset();
    // Makes number 2 the current row, which the delete button acts on.
    QVERIFY(list->locate(u"aip_Numer"_s, 2));
    ms.takeShown();
    // Queues No as the answer to the next confirmation box.
    ms.pushButton(QMessageBox::No);
    window->AdvGlowButton6->click();
    QList<MessageService::Shown> shown = ms.takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"Czy na pewno chcesz usunąć arkusz pomocniczy o numerze 2?"_s);
    QCOMPARE(shown[0].caption, u"Potwierdź usunięcie arkusza pomocniczego"_s);
    QCOMPARE(numbers(mSheet).size(), 3);
    ms.pushButton(QMessageBox::Yes);
    window->AdvGlowButton6->click();
    // Numbers close up after the delete. The descriptions show that the former number 3 is now
    // number 2.
    QCOMPARE(numbers(mSheet), (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(
        mDb->texts(u"select aip_Opis from cdn.KEVInwArkuszePom where aip_ianId = %1 order by aip_Numer"_s.arg(mSheet)),
        (QStringList{u"arkusz 1"_s, u"arkusz 3"_s}));
    QCOMPARE(list->recordCount(), 2);
    QCOMPARE(numbers(otherSheet), (QStringList{u"1"_s, u"2"_s}));

    // The next one follows the highest.
    ms.pushDialogHandler(editorAnswer(true));
    window->btnDodajArkuszPom->click();
    QCOMPARE(numbers(mSheet), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
}

// Another user's program holds the write lock while it draws and stores number 1; ours waits
// for it and then draws 2 instead of reading the old highest number.
void TestCountSheetRegister::twoConnectionsNeverShareANumber()
{
    // Signals the main thread once the other connection holds the write lock and has inserted its
    // row.
    std::promise<void> locked;
    std::future<void> lockedFuture = locked.get_future();
    QString otherError;
    std::thread other([&] {
        {
            // A separate connection on another thread opens an in-memory database and attaches the
            // test database file as schema cdn, so both connections share one file.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
            db.setDatabaseName(u":memory:"_s);
            QSqlQuery q(db);
            const auto run = [&](const QString &sql) {
                // Keeps only the first error, so the report names the original cause.
                if (!q.exec(sql) && otherError.isEmpty())
                    otherError = q.lastError().text() + u": "_s + sql;
            };
            if (!db.open())
                otherError = db.lastError().text();
            q.prepare(u"attach database ? as cdn"_s);
            q.addBindValue(mDb->file());
            if (!q.exec())
                otherError = q.lastError().text();
            // begin immediate takes the SQLite write lock at once, before the insert reads the
            // highest number.
            run(u"begin immediate"_s);
            // Inside the lock the number is max plus one, which is 1 on the still empty sheet.
            run(u"insert into cdn.KEVInwArkuszePom(aip_ianId, aip_Numer, aip_userId, aip_Opis) select %1,"
                " coalesce(max(aip_Numer), 0) + 1, 1, 'drugi' from cdn.KEVInwArkuszePom where aip_ianId = %1"_s.arg(
                    mSheet));
            locked.set_value();
            // Holds the lock for 300 ms, so our create has to wait and then sees the committed 1.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            run(u"commit"_s);
            // Releases the query and closes inside the inner block, so no handle to "other" is
            // still alive when removeDatabase runs.
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(u"other"_s);
    });
    // Creates our count sheet only after the other side holds the lock.
    lockedFuture.wait();
    NewCountSheet ours;
    try {
        ours = CountSheetStore::create(mDb->dm(), mSheet);
    } catch (const DbError &e) {
        // Joins before QFAIL returns from the function, because destroying a joinable std::thread
        // calls std::terminate.
        other.join();
        QFAIL(qPrintable(e.message()));
    }
    other.join();
    QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
    QCOMPARE(ours.number, 2);
    QCOMPARE(numbers(mSheet), (QStringList{u"1"_s, u"2"_s}));
}

void TestCountSheetRegister::deletingRecomputesCountedQuantities()
{
    const QList<int> items = mDb->sheetItems(mSheet, 3);
    auto window = openRegister(mSheet);
    QVERIFY(window);
    MessageService &ms = MessageService::instance();
    // The first count sheet counts 2 of each of three assets. The second counts 5 more of
    // items[0].
    ms.pushDialogHandler(editorAnswer(true, items, 2));
    window->btnDodajArkuszPom->click();
    ms.pushDialogHandler(editorAnswer(true, {items[0]}, 5));
    window->btnDodajArkuszPom->click();
    const QString counted = u"select aie_itemId, aie_IloscWgSpisu, aie_Roznica from cdn.KEVInwArkuszeElem"
                            " where aie_ainId = %1 and aie_itemId in (%2, %3) order by aie_itemId"_s.arg(mSheet)
                                .arg(items[0])
                                .arg(items[1]);
    // Builds sorted "item|counted|difference" rows, where the difference is counted minus one. For
    // example, 7 gives "id|7|6".
    const auto expected = [&](int first, int second) {
        QList<std::pair<int, int>> pairs = {{items[0], first}, {items[1], second}};
        std::sort(pairs.begin(), pairs.end());
        QStringList out;
        for (const auto &[item, n] : pairs)
            out << u"%1|%2|%3"_s.arg(item).arg(n).arg(n - 1);
        return out;
    };
    // items[0] is counted 2 + 5 = 7 and items[1] is counted 2.
    QCOMPARE(mDb->texts(counted), expected(7, 2));

    // Deleting number 1 removes its 2 of each asset, giving 5 and 0. Four element rows drop to
    // one, and the remaining count sheet is renumbered 1.
    QVERIFY(window->cxGrid1->dataset()->locate(u"aip_Numer"_s, 1));
    ms.pushButton(QMessageBox::Yes);
    window->AdvGlowButton6->click();
    QCOMPARE(mDb->texts(counted), expected(5, 0));
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePomElem"_s), 1);
    QCOMPARE(numbers(mSheet), QStringList{u"1"_s});
}

void TestCountSheetRegister::deleteRechecksTheSheet()
{
    CountSheetStore::create(mDb->dm(), mSheet);
    auto window = openRegister(mSheet);
    QVERIFY(window);
    // Another user confirms the sheet meanwhile.
    mDb->exec(u"update cdn.KEVInwArkusze set ian_Status = 0"_s);
    MessageService &ms = MessageService::instance();
    ms.takeShown();
    // Yes is queued, so the refusal has to come even when the user confirms.
    ms.pushButton(QMessageBox::Yes);
    window->AdvGlowButton6->click();
    QCOMPARE(ms.lastText(), u"Arkusz został w międzyczasie zatwierdzony lub usunięty przez innego użytkownika."_s);
    QCOMPARE(numbers(mSheet), QStringList{u"1"_s});
    // Adding is refused the same way, and nothing is left behind.
    ms.takeShown();
    // Adding checks the status the same way and leaves no new count sheet behind.
    window->btnDodajArkuszPom->click();
    QCOMPARE(ms.lastText(), u"Arkusz został w międzyczasie zatwierdzony lub usunięty przez innego użytkownika."_s);
    QCOMPARE(numbers(mSheet), QStringList{u"1"_s});
}

void TestCountSheetRegister::filterRowMatchesAnywhereAndIdlesButtons()
{
    // A filter of "abc" on column 3 is expected to keep "Parter ABCd" and "xabcx" but not
    // "piętro". That is a match anywhere in the text, regardless of case, leaving 2 rows.
    for (const QString &text : {u"Parter ABCd"_s, u"piętro"_s, u"xabcx"_s}) {
        const NewCountSheet c = CountSheetStore::create(mDb->dm(), mSheet);
        mDb->exec(u"update cdn.KEVInwArkuszePom set aip_Opis = '%1' where aip_aipid = %2"_s.arg(text).arg(c.id));
    }
    auto window = openRegister(mSheet);
    QVERIFY(window);
    // The window must be shown and exposed before the filter editor can take focus.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->cxGrid1->setFilterText(3, u"abc"_s);
    window->cxGrid1->applyFilterNow();
    QCOMPARE(window->cxGrid1->dataset()->recordCount(), 2);

    // While the filter editor has focus, the edit and delete clicks do nothing: no message appears
    // and all three count sheets remain.
    QLineEdit *filter = window->cxGrid1->filterHeader()->editor(3);
    filter->setFocus();
    QTRY_VERIFY(filter->hasFocus());
    MessageService &ms = MessageService::instance();
    ms.takeShown();
    window->AdvGlowButton5->click();
    window->AdvGlowButton6->click();
    QVERIFY(ms.takeShown().isEmpty());
    QCOMPARE(numbers(mSheet).size(), 3);
    window->hide();
}

void TestCountSheetRegister::printExportAndClose()
{
    CountSheetStore::create(mDb->dm(), mSheet);
    int printed = 0;
    // Replaces the print action with a counter that also checks SheetId against aip_ianId of the
    // current count sheet.
    TFrmArkPom::defaultPrint() = [&printed](TFrmArkPom &window) {
        ++printed;
        QCOMPARE(window.SheetId, dm().ADQPomocnicze->asInteger(u"aip_ianId"_s));
    };
    auto window = openRegister(mSheet);
    QVERIFY(window);
    window->btnDrukujAkrPom->click();
    QCOMPARE(printed, 1);
    QCOMPARE(window->btnEksportXLS->toolTip(), u"Eksport listy do Excel-a"_s);
    const QString file = mDb->dir() + u"/pomocnicze.xls"_s;
    // Supplies the path the save dialog would ask for. The export must then create that file.
    MessageService::instance().pushFileName(file);
    window->btnEksportXLS->click();
    QVERIFY(QFile::exists(file));
    window->show();
    // AdvGlowButton7 hides the window without accepting it.
    window->AdvGlowButton7->click();
    QVERIFY(!window->isVisible());
    QVERIFY(window->result() != QDialog::Accepted);
}

void TestCountSheetRegister::abandonKeepsOtherUsersWork_data()
{
    Test::CountConflictCases::addAbandonData();
}

void TestCountSheetRegister::abandonKeepsOtherUsersWork()
try {
    // Runs the shared conflict cases on the sheet's first asset. value(0) gives 0 if the sheet has
    // no asset.
    Test::CountConflictCases::runAbandon(*mDb, mDb->params(), mSheet, mDb->sheetItems(mSheet, 1).value(0));
}
SPISARKA_TEST_CATCH

void TestCountSheetRegister::closedNewCountSheetKeptWithReason_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("reason");
    // The reason text depends on whether the other user also confirmed the sheet after saving
    // rows.
    QTest::newRow("rows saved by another user")
        << false << u"Arkusz pomocniczy nie został usunięty: inny użytkownik zapisał w nim w międzyczasie pozycje."_s;
    QTest::newRow("rows saved, then the sheet confirmed")
        << true
        << u"Arkusz pomocniczy nie został usunięty: arkusz inwentaryzacyjny został w międzyczasie zatwierdzony"
           " przez innego użytkownika."_s;
}

// While this user's new count sheet is open, another user saves 20 pieces into it (and confirms
// the sheet): closing the editor unsaved keeps the count sheet, its rows and the counted
// quantity, says why and lists it.
void TestCountSheetRegister::closedNewCountSheetKeptWithReason()
try {
    QFETCH(bool, confirmed);
    QFETCH(QString, reason);
    const int item = mDb->sheetItems(mSheet, 1).value(0);
    auto window = openRegister(mSheet);
    QVERIFY(window);
    int countSheet = 0;
    MessageService &ms = MessageService::instance();
    // While the new count sheet's editor is open, another user's connection saves 20 pieces into
    // it and, in the second row, also confirms the sheet. The handler then closes the editor
    // unsaved.
    ms.pushDialogHandler([&](QDialog *dialog) {
        auto *editor = qobject_cast<TfrmArkPomElem *>(dialog);
        if (!editor)
            return int(QDialog::Rejected);
        countSheet = editor->CountSheetId;
        Test::OtherUser other(mDb->params());
        other.exec(u"insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                   " values (%1, 1, 20, %2)"_s.arg(countSheet)
                       .arg(item));
        if (confirmed)
            other.exec(u"update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = %1"_s.arg(mSheet));
        editor->AdvGlowButton1Click();
        return editor->result();
    });
    ms.takeShown();
    window->btnDodajArkuszPom->click();
    QVERIFY(countSheet > 0);

    const QList<MessageService::Shown> shown = ms.takeShown();
    QCOMPARE(shown.size(), 2); // the editor, then the reason
    QCOMPARE(shown[1].text, reason);
    QCOMPARE(shown[1].caption, u"Uwaga!"_s);
    QCOMPARE(shown[1].icon, MessageService::Icon::Warning);
    // The count sheet stays as number 1 with its one row, and the counted quantity is 20. The grid
    // lists it as the current record.
    QCOMPARE(numbers(mSheet), QStringList{u"1"_s});
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"_s.arg(countSheet)), 1);
    QCOMPARE(scalarInt(u"select aie_IloscWgSpisu from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_itemId = %2"_s
                           .arg(mSheet)
                           .arg(item)),
             20);
    QCOMPARE(window->cxGrid1->dataset()->recordCount(), 1);
    QCOMPARE(dm().ADQPomocnicze->asInteger(u"aip_aipId"_s), countSheet);
}
SPISARKA_TEST_CATCH

QTEST_MAIN(TestCountSheetRegister)
#include "tst_countsheetregister.moc"
