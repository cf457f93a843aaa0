/*
 * Qt Test cases for the sheet register page, run against a test database seeded from SheetRows.
 * They cover the kind filter, how the focused row drives the edit caption and the delete button,
 * rights checks, the filter row, opening and adding sheets, and deletion. Each test gets a fresh
 * database and page from init(), and cleanup() deletes both. Dialogs and message boxes go through
 * messages(). Handlers and button answers are pushed before the click that shows a dialog, and
 * takeShown() or shown() then returns what appeared.
 */
#include "app/userrights.h"
#include "sheets/ui/dodajpozycje.h"
#include "sheets/ui/sheetregister.h"
#include "sheets/ui/unitarkusz.h"
#include "support/countconflictcases.h"
#include "support/otheruser.h"
#include "support/testdatabase.h"
#include "support/testguard.h"
#include "widgets/dbgrid.h"
#include "widgets/filterheader.h"
#include "widgets/messageservice.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QVBoxLayout>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// Three sheets: 1 fixed assets in the buffer, 2 equipment confirmed, 3 equipment in the buffer.
// Sheets 1 and 3 have elements and a count sheet with elements of its own.
static const QStringList SheetRows = {
    u"insert into cdn.KEVInwArkusze(ian_ianId, ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status,"
    " ian_DataWyst) values (1, 1, 2026, 1, 'AI/1/2026', 1, '2026-01-10'), (2, 2, 2026, 2, 'AI/2/2026', 0,"
    " '2026-02-10'), (3, 2, 2026, 3, 'AI/3/2026', 1, '2026-03-10')"_s,
    u"insert into cdn.KEVInwArkuszeElem(aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca, aie_Roznica)"
    " values (1, 1, 11, 0, 1, -1), (1, 2, 12, 0, 1, -1), (3, 1, 11, 0, 2, -2)"_s,
    u"insert into cdn.KEVInwArkuszePom(aip_aipid, aip_ianId, aip_userId, aip_numer) values (1, 1, 1, 1), (2, 3, 1, 1)"_s,
    u"insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId) values (1, 1, 1, 11),"
    " (1, 2, 1, 12), (2, 1, 2, 11)"_s,
    u"insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
    " (101, 11, 'ST/101', 'Hala', 'Budynki', 0), (102, 11, 'ST/102', 'Wiata', 'Budynki', 0)"_s,
};

// Grants every AI and AP right. rightsAndRowChecks then clears exactly one of them through
// rightNamed.
static UserRights allRights()
{
    UserRights r;
    r.user_AIPodglad = r.user_AIDodawanie = r.user_AIEdycja = r.user_AIUsuwanie = true;
    r.user_APPodglad = r.user_APDodawanie = r.user_APEdycja = r.user_APUsuwanie = true;
    return r;
}

// Turns a data row's right name into a pointer-to-member so the test can clear that field. Any
// name not matched here, including "user_APPodglad" itself, falls through to user_APPodglad.
static bool UserRights::*rightNamed(const QString &name)
{
    if (name == u"user_AIDodawanie")
        return &UserRights::user_AIDodawanie;
    if (name == u"user_AIEdycja")
        return &UserRights::user_AIEdycja;
    if (name == u"user_AIUsuwanie")
        return &UserRights::user_AIUsuwanie;
    return &UserRights::user_APPodglad;
}

class TestSheetRegister : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void kindFilterListsItsSheets_data();
    void kindFilterListsItsSheets();
    void focusedRowSetsCaptionAndDelete();
    void rightsAndRowChecks_data();
    void rightsAndRowChecks();
    void filterRowFocusLeavesRowButtonsIdle();
    void editOpensTheSelectedSheet_data();
    void editOpensTheSelectedSheet();
    void deleteRemovesChildrenFirst();
    void deleteIsAllOrNothing();
    void deleteRechecksTheStatus_data();
    void deleteRechecksTheStatus();
    void filterRowHoldsOverReloads_data();
    void filterRowHoldsOverReloads();
    void addStoresOnlyASavedSheet_data();
    void addStoresOnlyASavedSheet();
    void exportAndClose();
    void abandoningANewSheet_data();
    void abandoningANewSheet();
    void closedNewSheetKeptWithReason_data();
    void closedNewSheetKeptWithReason();

private:
    QPushButton *button(const char *name) const { return mPage->findChild<QPushButton *>(QLatin1String(name)); }
    QList<int> listedIds() const;
    int count(const QString &sql) const { return mDb->scalar(sql).toInt(); }
    void select(int sheetId);

    // Owns the test database. cleanup() resets it only after the page is gone.
    std::unique_ptr<Test::TestDatabase> mDb;
    // The register is given this field's address. A right cleared after init() is therefore seen
    // by the register's checks, as rightsAndRowChecks relies on.
    UserRights mRights;
    // Parent of the register. Deleting it in cleanup() also frees mRegister.
    QWidget *mPage = nullptr;
    SheetRegister *mRegister = nullptr;
};

void TestSheetRegister::init()
{
    mDb = std::make_unique<Test::TestDatabase>(0);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    // Empties the asset table first, so the register's generation sees only assets 101 and 102
    // from SheetRows.
    mDb->exec(u"delete from cdn.Trwale"_s);
    for (const QString &sql : SheetRows)
        mDb->exec(sql);
    mRights = allRights();
    mPage = new QWidget;
    mPage->resize(900, 500);
    mRegister = new SheetRegister(mPage, &mRights, mPage);
    // Loads every kind, so each test starts with sheets 1, 2 and 3 listed.
    mRegister->setKindFilter(0);
    messages().resetScript();
}

void TestSheetRegister::cleanup()
{
    // The page, and with it the register, is deleted while the database it reads is still open.
    delete mPage;
    mDb.reset();
}

// Reads the ids from the ADQArkusze dataset rather than the grid. The result is sorted, so
// comparisons don't depend on the list's order.
QList<int> TestSheetRegister::listedIds() const
{
    const SqlQuery &list = *mDb->dm().ADQArkusze;
    QList<int> ids;
    for (int row = 0; row < list.recordCount(); ++row)
        ids.append(list.cell(row, list.fieldIndex(u"ian_ianId"_s)).toInt());
    std::sort(ids.begin(), ids.end());
    return ids;
}

void TestSheetRegister::select(int sheetId)
{
    // Moving the dataset's current row is what the register reacts to. A failed locate ends only
    // this helper, because QVERIFY returns from the current function.
    QVERIFY(mDb->dm().ADQArkusze->locate(u"ian_ianId"_s, sheetId));
}

void TestSheetRegister::kindFilterListsItsSheets_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("ids");
    // The row data is the combo index, and it matches ian_Typ. Index 0 lists all three sheets, and
    // index 3 matches no seeded sheet.
    QTest::newRow("<wszystkie>") << 0 << QList<int>{1, 2, 3};
    QTest::newRow("środków trwałych") << 1 << QList<int>{1};
    QTest::newRow("wyposażenia") << 2 << QList<int>{2, 3};
    QTest::newRow("wartości niematerialnych i prawnych") << 3 << QList<int>{};
}

void TestSheetRegister::kindFilterListsItsSheets()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, ids);
    // The combo is driven as a user would drive it, so its change handler reloads the list.
    mPage->findChild<QComboBox *>(u"AdvOfficeComboBox1"_s)->setCurrentIndex(kind);
    QCOMPARE(listedIds(), ids);

    // Back to all kinds, so that sheets 1 and 2 can be located for the display checks below.
    mRegister->setKindFilter(0);
    select(1);
    const SqlQuery &list = *mDb->dm().ADQArkusze;
    // Sheet 1 has ian_Typ 1 and ian_Status 1, shown as "ŚT" and "Bufor". Its date 2026-01-10 is
    // shown as 10.01.2026.
    QCOMPARE(list.asString(u"Typ"_s), u"ŚT"_s);
    QCOMPARE(list.asString(u"Status"_s), u"Bufor"_s);
    QCOMPARE(list.asString(u"ian_DataWyst"_s), u"10.01.2026"_s);
    select(2);
    QCOMPARE(list.asString(u"Typ"_s), u"WYP"_s);
    // Sheet 2 has ian_Typ 2 and status 0, shown as "WYP" and "Zatwierdzony".
    QCOMPARE(list.asString(u"Status"_s), u"Zatwierdzony"_s);
    QCOMPARE(mRegister->grid()->model()->headerData(0, Qt::Horizontal).toString(), u"Numer dokumentu"_s);
}

void TestSheetRegister::focusedRowSetsCaptionAndDelete()
{
    QPushButton *edit = button("AdvGlowButton5");
    QPushButton *remove = button("AdvGlowButton6");
    select(1);
    // The mnemonic '&' is stripped before comparing. The buffer sheet 1 gets "Edycja" and the
    // delete button enabled.
    QCOMPARE(QString(edit->text()).remove(u'&'), u"Edycja"_s);
    QVERIFY(remove->isEnabled());
    select(2);
    // Confirmed sheet 2 can only be viewed and not deleted.
    QCOMPARE(QString(edit->text()).remove(u'&'), u"Podgląd"_s);
    QVERIFY(!remove->isEnabled());
    select(3);
    QCOMPARE(QString(edit->text()).remove(u'&'), u"Edycja"_s);
    // Kind 3 leaves the list empty. With no row, the caption falls back to "Podgląd" and delete
    // stays disabled.
    mRegister->setKindFilter(3);
    QCOMPARE(QString(edit->text()).remove(u'&'), u"Podgląd"_s);
    QVERIFY(!remove->isEnabled());
}

// The right is tested before the row for "Dodaj" and "Edytuj", after it for "Usuń" and
// "Arkusze pomocnicze".
void TestSheetRegister::rightsAndRowChecks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("missingRight");
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<bool>("refused");

    // withRow false means an empty list (kind 3). The refused column says whether the "no rights"
    // error must appear. For "Usuń" and "Arkusze pomocnicze" with no row, nothing at all is shown.
    QTest::newRow("Dodaj without the right") << u"btnDodajArkusz"_s << u"user_AIDodawanie"_s << false << true;
    QTest::newRow("Edytuj without the right, no row") << u"AdvGlowButton5"_s << u"user_AIEdycja"_s << false << true;
    QTest::newRow("Edytuj on a confirmed sheet without the right")
        << u"AdvGlowButton5"_s << u"user_AIEdycja"_s << true << true;
    QTest::newRow("Usuń without the right, no row") << u"AdvGlowButton6"_s << u"user_AIUsuwanie"_s << false << false;
    QTest::newRow("Usuń without the right") << u"AdvGlowButton6"_s << u"user_AIUsuwanie"_s << true << true;
    QTest::newRow("Arkusze pomocnicze without the right, no row")
        << u"AdvGlowButton8"_s << u"user_APPodglad"_s << false << false;
    QTest::newRow("Arkusze pomocnicze without the right") << u"AdvGlowButton8"_s << u"user_APPodglad"_s << true << true;
}

void TestSheetRegister::rightsAndRowChecks()
{
    QFETCH(QString, button);
    QFETCH(QString, missingRight);
    QFETCH(bool, withRow);
    QFETCH(bool, refused);

    // Cleared after the register was built, which works only because the register reads mRights
    // through its pointer.
    mRights.*rightNamed(missingRight) = false;
    if (!withRow)
        mRegister->setKindFilter(3);
    else
        select(button == u"AdvGlowButton6" ? 1 : 2); // "Usuń" is enabled on buffer sheets only
    QSignalSpy countSheets(mRegister, &SheetRegister::countSheetsRequested);
    // "Usuń" is disabled on an empty list: its handler must hold its own checks.
    if (button == u"AdvGlowButton6")
        mRegister->AdvGlowButton6Click();
    else
        this->button(button.toLatin1().constData())->click();

    const QList<MessageService::Shown> shown = messages().takeShown();
    if (refused) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, u"Nie masz uprawnień do wykonania tej operacji."_s);
        QCOMPARE(shown[0].caption, u"Brak uprawnień"_s);
        QCOMPARE(shown[0].icon, MessageService::Icon::Error);
    } else {
        QVERIFY(shown.isEmpty());
    }
    // Whether refused or silently ignored, no count sheet window is requested and no sheet is
    // deleted.
    QCOMPARE(countSheets.count(), 0);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkusze"_s), 3);
}

void TestSheetRegister::filterRowFocusLeavesRowButtonsIdle()
{
    // The window must be active before keyboard focus can move into the filter editor below.
    mPage->show();
    mPage->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mPage));
    select(1);
    QSignalSpy countSheets(mRegister, &SheetRegister::countSheetsRequested);
    button("AdvGlowButton8")->click();
    QCOMPARE(countSheets.count(), 1);
    // With sheet 1 current, the count sheet request carries the sheet id 1 followed by true, and a
    // dialog captioned "Arkusze pomocnicze" is shown.
    QCOMPARE(countSheets.at(0), (QVariantList{1, true}));
    const QList<MessageService::Shown> opened = messages().takeShown();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].kind, MessageService::Kind::Dialog);
    QCOMPARE(opened[0].caption, u"Arkusze pomocnicze"_s);

    QLineEdit *filter = mRegister->grid()->filterHeader()->editor(0);
    filter->setFocus();
    // Waits for the focus change to be processed.
    QTRY_VERIFY(filter->hasFocus());
    // With focus in the filter row, none of the three row buttons may show anything, emit anything
    // or delete anything.
    for (const char *name : {"AdvGlowButton5", "AdvGlowButton6", "AdvGlowButton8"})
        button(name)->click();
    QVERIFY(messages().takeShown().isEmpty());
    QCOMPARE(countSheets.count(), 1);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkusze"_s), 3);
}

void TestSheetRegister::editOpensTheSelectedSheet_data()
{
    QTest::addColumn<int>("sheetId");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("byDoubleClick");
    QTest::newRow("buffer sheet") << 1 << true << false;
    QTest::newRow("confirmed sheet, viewed") << 2 << false << false;
    QTest::newRow("double-click") << 3 << true << true;
}

void TestSheetRegister::editOpensTheSelectedSheet()
{
    QFETCH(int, sheetId);
    QFETCH(bool, editable);
    QFETCH(bool, byDoubleClick);
    select(sheetId);

    // Each flag starts at the opposite of what the test expects, so a handler that never runs
    // makes the checks fail.
    bool editMode = false, numberPending = true, flagEditable = !editable;
    int shownId = 0;
    const auto open = [&](int result) {
        // The handler runs when the register shows the editor. It records how the editor was set
        // up and simulates a save of a new number before returning the chosen result.
        messages().pushDialogHandler([&, result](QDialog *dialog) {
            auto *editor = qobject_cast<TfrmArkusz *>(dialog);
            if (!editor)
                return int(QDialog::Rejected);
            editMode = editor->EditMode;
            numberPending = editor->NumberPending;
            flagEditable = editor->Editable;
            shownId = editor->SheetId;
            // A save elsewhere in the editor: the list must show it after OK.
            mDb->exec(u"update cdn.KEVInwArkusze set ian_NumerPelny = 'AI/99/2026' where ian_ianId = %1"_s.arg(sheetId));
            return result;
        });
        if (byDoubleClick)
            Q_EMIT mRegister->grid()->dataRowDoubleClicked(mDb->dm().ADQArkusze->currentRow());
        else
            button("AdvGlowButton5")->click();
    };

    open(QDialog::Rejected);
    QVERIFY(editMode);
    QVERIFY(!numberPending);
    QCOMPARE(flagEditable, editable);
    QCOMPARE(shownId, sheetId);
    // After Rejected the list keeps showing the old number, even though the database now holds
    // AI/99/2026.
    QCOMPARE(mDb->dm().ADQArkusze->asString(u"ian_NumerPelny"_s), u"AI/%1/2026"_s.arg(sheetId));

    open(QDialog::Accepted);
    // After Accepted the list shows the saved number, and the same sheet is still current.
    QCOMPARE(mDb->dm().ADQArkusze->asInteger(u"ian_ianId"_s), sheetId);
    QCOMPARE(mDb->dm().ADQArkusze->asString(u"ian_NumerPelny"_s), u"AI/99/2026"_s);
}

void TestSheetRegister::deleteRemovesChildrenFirst()
{
    // Triggers on the four tables log each deleted row into this table. The autoincrement id
    // records the order in which the tables were deleted from.
    mDb->exec(u"create table cdn.tst_log (id integer primary key autoincrement, tabela text)"_s);
    for (const char *table : {"KEVInwArkuszeElem", "KEVInwArkuszePomElem", "KEVInwArkuszePom", "KEVInwArkusze"})
        mDb->exec(u"create trigger cdn.tst_log_%1 after delete on %1 begin insert into tst_log(tabela) values ('%1'); end"_s
                      .arg(QLatin1String(table)));
    select(1);

    // Answering No to the confirmation must delete nothing, so no trigger fires.
    messages().pushButton(QMessageBox::No);
    button("AdvGlowButton6")->click();
    QCOMPARE(count(u"select count(*) from cdn.tst_log"_s), 0);

    messages().pushButton(QMessageBox::Yes);
    button("AdvGlowButton6")->click();
    const QList<MessageService::Shown> shown = messages().takeShown();
    // Both confirmations are recorded: the first answered No, the second Yes.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].text, u"Czy na pewno chcesz usunąć arkusz inwentaryzacyjny o numerze AI/1/2026?"_s);
    QCOMPARE(shown[1].caption, u"Potwierdź usunięcie arkusza"_s);
    QCOMPARE(shown[1].icon, MessageService::Icon::Question);

    QStringList order;
    QSqlQuery q(mDb->dm().ADConnection1.database());
    QVERIFY(q.exec(u"select tabela from cdn.tst_log order by id"_s));
    // Consecutive names are merged. For example, sheet 1's two elements log KEVInwArkuszeElem
    // twice, and that becomes one entry, leaving the four table names in order.
    while (q.next())
        if (order.isEmpty() || order.last() != q.value(0).toString())
            order.append(q.value(0).toString());
    QCOMPARE(order, (QStringList{u"KEVInwArkuszeElem"_s, u"KEVInwArkuszePomElem"_s, u"KEVInwArkuszePom"_s,
                                 u"KEVInwArkusze"_s}));
    QCOMPARE(listedIds(), (QList<int>{2, 3}));
    // Sheet 3 keeps everything.
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkuszeElem"_s), 1);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkuszePom"_s), 1);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkuszePomElem"_s), 1);
}

void TestSheetRegister::deleteIsAllOrNothing()
{
    // The abort fires on the header, which is the last table deleted. Child rows already removed
    // must come back.
    mDb->exec(u"create trigger cdn.tst_awaria before delete on KEVInwArkusze"
              " begin select raise(abort, 'arkusz zablokowany'); end"_s);
    select(1);
    messages().pushButton(QMessageBox::Yes);
    button("AdvGlowButton6")->click();
    const QList<MessageService::Shown> shown = messages().takeShown();
    QCOMPARE(shown.size(), 2);
    // The database error text reaches the user in an error box.
    QVERIFY(shown[1].text.contains(u"arkusz zablokowany"_s));
    QCOMPARE(shown[1].icon, MessageService::Icon::Error);
    // Sheet 1 still has its 2 elements and 2 count rows, so all the deletes were undone.
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = 1"_s), 2);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkuszePomElem where aipe_aipId = 1"_s), 2);
    QCOMPARE(listedIds(), (QList<int>{1, 2, 3}));
}

void TestSheetRegister::filterRowHoldsOverReloads_data()
{
    QTest::addColumn<QString>("reload");
    QTest::newRow("kind changed") << u"kind"_s;
    QTest::newRow("login") << u"login"_s;
    QTest::newRow("reconnection") << u"reconnection"_s;
}

// The filter row keeps its text over a reload of the list, and the grid keeps showing only the
// rows that match it: what the screen shows is what an export writes.
void TestSheetRegister::filterRowHoldsOverReloads()
{
    QFETCH(QString, reload);
    DbGrid *grid = mRegister->grid();
    // The lower-case "ai/3" matches AI/3/2026 only, so the filter ignores case.
    grid->setFilterText(0, u"ai/3"_s);
    grid->applyFilterNow();
    QCOMPARE(grid->model()->rowCount(), 1);

    if (reload == u"kind") {
        mPage->findChild<QComboBox *>(u"AdvOfficeComboBox1"_s)->setCurrentIndex(2);
    } else if (reload == u"login") {
        mRegister->setKindFilter(0);
    } else {
        // A closed dataset followed by the change handler is the reconnection path. The filter
        // text must survive even while the list is closed.
        mDb->dm().ADQArkusze->close();
        QCOMPARE(grid->filterText(0), u"ai/3"_s);
        mRegister->AdvOfficeComboBox1Change();
    }
    // Lets queued reload and filter work run before the checks.
    QCoreApplication::processEvents();
    QCOMPARE(grid->filterText(0), u"ai/3"_s);
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, 0).data().toString(), u"AI/3/2026"_s);
    // The dataset itself holds one record, not just the grid view. The export reads this dataset.
    QCOMPARE(mDb->dm().ADQArkusze->recordCount(), 1);
}

void TestSheetRegister::deleteRechecksTheStatus_data()
{
    QTest::addColumn<QString>("otherUser");
    QTest::addColumn<QList<int>>("listedAfter");
    QTest::addColumn<QString>("statusAfter");
    QTest::newRow("confirmed meanwhile") << u"update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = 1"_s
                                         << QList<int>{1, 2, 3} << u"Zatwierdzony"_s;
    QTest::newRow("deleted meanwhile") << u"delete from cdn.KEVInwArkusze where ian_ianId = 1"_s << QList<int>{2, 3}
                                       << QString();
}

// The list was loaded while sheet 1 was in the buffer; another workstation then changed it. The
// delete must go by the sheet's state in the database, not by the list.
void TestSheetRegister::deleteRechecksTheStatus()
{
    QFETCH(QString, otherUser);
    QFETCH(QList<int>, listedAfter);
    QFETCH(QString, statusAfter);
    select(1);
    // The list loaded before the other user's change still enables delete for sheet 1.
    QVERIFY(button("AdvGlowButton6")->isEnabled());
    // A separate connection changes the sheet behind the register's loaded list.
    Test::OtherUser other(mDb->params());
    other.exec(otherUser);
    // Counted after the other user's change, so the checks below see only what this delete did.
    const int elementsBefore = count(u"select count(*) from cdn.KEVInwArkuszeElem"_s);
    const int countRowsBefore = count(u"select count(*) from cdn.KEVInwArkuszePomElem"_s);

    messages().pushButton(QMessageBox::Yes);
    button("AdvGlowButton6")->click();
    const QList<MessageService::Shown> shown = messages().takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].text, u"Arkusz został w międzyczasie zatwierdzony lub usunięty przez innego użytkownika."_s);
    QCOMPARE(shown[1].icon, MessageService::Icon::Warning);
    // Nothing of any sheet was deleted, and the list shows the sheets as they are now.
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkuszeElem"_s), elementsBefore);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkuszePomElem"_s), countRowsBefore);
    QCOMPARE(listedIds(), listedAfter);
    // An empty statusAfter marks the deleted case, where there is no row left to check.
    if (!statusAfter.isEmpty()) {
        select(1);
        QCOMPARE(mDb->dm().ADQArkusze->asString(u"Status"_s), statusAfter);
        QVERIFY(!button("AdvGlowButton6")->isEnabled());
    }
}

void TestSheetRegister::addStoresOnlyASavedSheet_data()
{
    QTest::addColumn<bool>("generate");
    QTest::addColumn<int>("editorResult");
    QTest::addColumn<int>("sheetsAfter");
    QTest::newRow("generation cancelled") << false << int(QDialog::Rejected) << 3;
    QTest::newRow("editor closed without saving") << true << int(QDialog::Rejected) << 3;
    QTest::newRow("editor saved") << true << int(QDialog::Accepted) << 4;
}

void TestSheetRegister::addStoresOnlyASavedSheet()
{
    QFETCH(bool, generate);
    QFETCH(int, editorResult);
    QFETCH(int, sheetsAfter);

    int generatedId = 0, elementsWhileEditing = 0;
    bool editorShown = false;
    // The first handler serves the generation dialog. Type index 1 generates from the two seeded
    // fixed assets, 101 and 102.
    messages().pushDialogHandler([&](QDialog *dialog) {
        auto *generation = qobject_cast<TfrmDodajPozycje *>(dialog);
        if (!generation || !generate)
            return int(QDialog::Rejected);
        generation->cbTyp->setCurrentIndex(1);
        generation->AdvGlowButton1Click();
        return generation->result();
    });
    // The second handler serves the sheet editor. It records the new sheet's id and how many
    // elements exist while the editor is open.
    messages().pushDialogHandler([&](QDialog *dialog) {
        auto *editor = qobject_cast<TfrmArkusz *>(dialog);
        editorShown = editor != nullptr;
        if (editor) {
            generatedId = editor->SheetId;
            elementsWhileEditing = count(u"select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(generatedId));
        }
        return editorResult;
    });
    button("btnDodajArkusz")->click();

    QCOMPARE(editorShown, generate);
    // The generated sheet's two elements exist during editing, even when the editor is later
    // closed without saving.
    QCOMPARE(elementsWhileEditing, generate ? 2 : 0);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkusze"_s), sheetsAfter);
    // There are 3 seeded elements plus 2 per kept sheet: 5 after a save, otherwise 3.
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkuszeElem"_s), 3 + (sheetsAfter - 3) * 2);
    // generatedId stays 0 when no editor was shown, and 0 is never listed.
    QCOMPARE(listedIds().contains(generatedId), editorResult == QDialog::Accepted);
}

void TestSheetRegister::exportAndClose()
{
    QPushButton *exportButton = button("btnEksportXLS");
    // The export button is icon-only, so its tooltip carries the text.
    QVERIFY(exportButton->text().isEmpty());
    QCOMPARE(exportButton->toolTip(), u"Eksport listy do Excel-a"_s);
    exportButton->click();
    const QList<MessageService::Shown> shown = messages().takeShown();
    QCOMPARE(shown.size(), 1);
    // Exporting opens a save-file dialog through the message service.
    QCOMPARE(shown[0].kind, MessageService::Kind::SaveFile);

    QSignalSpy closing(mRegister, &SheetRegister::closeRequested);
    button("AdvGlowButton7")->click();
    QCOMPARE(closing.count(), 1);
}

void TestSheetRegister::abandoningANewSheet_data()
{
    Test::CountConflictCases::addNewSheetAbandonData();
}

void TestSheetRegister::abandoningANewSheet()
try {
    // Generates a fixed-asset sheet and hands it, with its first item, to the shared abandonment
    // cases.
    const int sheet = mDb->generateSheet(1);
    Test::CountConflictCases::runNewSheetAbandon(*mDb, mDb->params(), sheet, mDb->sheetItems(sheet, 1).value(0));
}
SPISARKA_TEST_CATCH

void TestSheetRegister::closedNewSheetKeptWithReason_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("count sheet made by another user")
        << false
        << u"Nowy arkusz nie został usunięty: inny użytkownik dodał do niego w międzyczasie arkusze pomocnicze."_s;
    QTest::newRow("counted and confirmed by another user")
        << true << u"Nowy arkusz nie został usunięty: inny użytkownik zatwierdził go w międzyczasie."_s;
}

// While this user's new sheet is open in its editor, another user (who sees it in the register)
// counts 20 pieces on a count sheet of it (and confirms it): closing the editor with "Nie" keeps
// the sheet, its elements, the count sheet and its rows, says why and lists the sheet.
void TestSheetRegister::closedNewSheetKeptWithReason()
try {
    QFETCH(bool, confirmed);
    QFETCH(QString, reason);
    // Generates a fixed-asset sheet from the register's Add button, as in
    // addStoresOnlyASavedSheet.
    messages().pushDialogHandler([](QDialog *dialog) {
        auto *generation = qobject_cast<TfrmDodajPozycje *>(dialog);
        if (!generation)
            return int(QDialog::Rejected);
        generation->cbTyp->setCurrentIndex(1);
        generation->AdvGlowButton1Click();
        return generation->result();
    });
    int sheet = 0;
    // While the editor is open, the other connection adds a count sheet for the new sheet with 20
    // of item 101, and confirms the sheet when the row asks for it. Then "Nie" answers the save
    // question as the editor is closed.
    messages().pushDialogHandler([&](QDialog *dialog) {
        auto *editor = qobject_cast<TfrmArkusz *>(dialog);
        if (!editor)
            return int(QDialog::Rejected);
        sheet = editor->SheetId;
        Test::OtherUser other(mDb->params());
        other.exec(
            u"insert into cdn.KEVInwArkuszePom(aip_ianId, aip_userId, aip_numer) values (%1, 1, 1)"_s.arg(sheet));
        other.exec(u"insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId) select"
                   " aip_aipid, 1, 20, 101 from cdn.KEVInwArkuszePom where aip_ianId = %1"_s.arg(sheet));
        if (confirmed)
            other.exec(u"update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = %1"_s.arg(sheet));
        messages().pushButton(QMessageBox::No);
        editor->AdvGlowButton1Click();
        return editor->result();
    });
    const int elements = count(u"select count(*) from cdn.KEVInwArkuszeElem"_s);
    button("btnDodajArkusz")->click();
    QVERIFY(sheet > 0);

    // Keeps only message boxes, dropping the dialogs that were shown, so that the save question
    // and the reason can be indexed.
    const QList<MessageService::Shown> boxes = [] {
        QList<MessageService::Shown> out;
        for (const MessageService::Shown &s : messages().shown())
            if (s.kind == MessageService::Kind::Message)
                out << s;
        return out;
    }();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0].text, u"Zapisać zmiany?"_s);
    QCOMPARE(boxes[1].text, reason);
    QCOMPARE(boxes[1].caption, u"Uwaga!"_s);
    QCOMPARE(boxes[1].icon, MessageService::Icon::Warning);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(sheet)), 1);
    // The new sheet's two generated elements survive.
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkuszeElem"_s), elements + 2);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkuszePomElem join cdn.KEVInwArkuszePom on aip_aipid = aipe_aipId"
                   " where aip_ianId = %1"_s.arg(sheet)),
             1);
    // The element for item 101 carries the 20 pieces counted on the other user's count sheet.
    QCOMPARE(
        count(u"select aie_IloscWgSpisu from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_itemId = 101"_s.arg(
            sheet)),
        20);
    QVERIFY(listedIds().contains(sheet));
    // The kept sheet is listed and current in the register.
    QCOMPARE(mDb->dm().ADQArkusze->asInteger(u"ian_ianId"_s), sheet);
}
SPISARKA_TEST_CATCH

QTEST_MAIN(TestSheetRegister)
#include "tst_sheetregister.moc"
