/*
 * Tests the item picker that sits over dm().ADQItems, the shared query that
 * SheetEditorSql::openPicker fills. A double click on a data row accepts and leaves the query on
 * that row, while a click in the filter row or with no row chooses nothing. The filter row narrows
 * the same query the choice is read from. TForm4::collectCodes returns typed codes only when they
 * are saved. The database is built once, each test reopens the query and resets the
 * message-service script, and cleanup clears the filter so it does not carry over.
 */
#include "db/datamodule.h"
#include "sheets/sheeteditorsql.h"
#include "sheets/ui/dodajzeznakowego.h"
#include "sheets/ui/items.h"
#include "support/testdatabase.h"
#include "widgets/dbgrid.h"
#include "widgets/filterheader.h"
#include "widgets/messageservice.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

// A real double click: QTest::mouseDClick alone lacks the first click.
void doubleClick(QWidget *widget, QPoint pos)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
}

} // namespace

class TestItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void doubleClickOnDataRowChooses();
    void doubleClickOnFilterRowChoosesNothing();
    void chooseWithoutRowDoesNothing_data();
    void chooseWithoutRowDoesNothing();
    void filteredChoiceBelongsToFilter();
    void codeList_data();
    void codeList();

private:
    // Every fixed asset, as the sheet editor offers them for a sheet with no elements.
    void showPicker();

    std::unique_ptr<Test::TestDatabase> mDb;
    std::unique_ptr<TfrmItems> mPicker;
};

void TestItems::initTestCase()
{
    // One database serves every test; only the query is reopened per test.
    mDb = std::make_unique<Test::TestDatabase>(60);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
}

void TestItems::init()
{
    MessageService::instance().resetScript();
    SheetEditorSql::openPicker(mDb->dm(), u"1"_s, 0);
    // More than three rows are needed, because the tests use rows 2 and 3.
    QVERIFY(dm().ADQItems->recordCount() > 3);
}

void TestItems::cleanup()
{
    mPicker.reset();
    // The filter lives on the shared query, so it would otherwise narrow the next test's list.
    dm().ADQItems->clearFilter();
}

void TestItems::showPicker()
{
    mPicker = std::make_unique<TfrmItems>();
    mPicker->setWindowTitle(u"Lista środków trwałych"_s);
    mPicker->show();
    QVERIFY(QTest::qWaitForWindowExposed(mPicker.get()));
}

void TestItems::doubleClickOnDataRowChooses()
{
    showPicker();
    DbGrid *grid = mPicker->cxGrid1;
    const QModelIndex cell = grid->model()->index(2, TfrmItems::colNazwa);
    // The number is read before the click, so it can be compared with the query's current row
    // after acceptance.
    const QString number = grid->model()->index(2, TfrmItems::colNrInw).data().toString();
    doubleClick(grid->viewport(), grid->visualRect(cell).center());
    QCOMPARE(mPicker->result(), int(QDialog::Accepted));
    QVERIFY(!mPicker->isVisible());
    // Accepting moves the query to the clicked row.
    QCOMPARE(dm().ADQItems->currentRow(), 2);
    QCOMPARE(dm().ADQItems->asString(u"NrInwent"_s), number);
}

void TestItems::doubleClickOnFilterRowChoosesNothing()
{
    showPicker();
    // The point (5, 5) lies inside the filter editor of the name column.
    doubleClick(mPicker->cxGrid1->filterHeader()->editor(TfrmItems::colNazwa), QPoint(5, 5));
    QVERIFY(mPicker->isVisible());
    // A result of 0 means the picker has not been closed by either button.
    QCOMPARE(mPicker->result(), 0);
}

void TestItems::chooseWithoutRowDoesNothing_data()
{
    QTest::addColumn<bool>("emptyList");
    QTest::newRow("filter leaves no row") << false;
    QTest::newRow("empty list") << true;
}

// The right-hand button then still closes without a choice.
void TestItems::chooseWithoutRowDoesNothing()
{
    QFETCH(bool, emptyList);
    if (emptyList) {
        // The same column aliases with no matching row give an empty list of the same shape.
        dm().ADQItems->setSql(u"select srt_srtId as ID, srt_NrInwent as NrInwent, srt_Nazwa as Nazwa, 'szt' as jm"
                              " from cdn.Trwale where 1 = 0"_s);
        dm().ADQItems->open();
    }
    showPicker();
    if (!emptyList) {
        mPicker->cxGrid1->setFilterText(TfrmItems::colNazwa, u"nie ma takiej nazwy"_s);
        mPicker->cxGrid1->applyFilterNow();
    }
    QCOMPARE(dm().ADQItems->recordCount(), 0);
    // The choose button does nothing without a row. The other button then closes with ClosedResult
    // rather than Accepted.
    mPicker->AdvGlowButton3->click();
    QVERIFY(mPicker->isVisible());
    QCOMPARE(mPicker->result(), 0);

    mPicker->AdvGlowButton1->click();
    QVERIFY(!mPicker->isVisible());
    QCOMPARE(mPicker->result(), TfrmItems::ClosedResult);
}

// A fragment typed in the filter row matches inside the name in any letter case, and the choice
// is a row of the filtered list.
void TestItems::filteredChoiceBelongsToFilter()
{
    showPicker();
    const QString name = dm().ADQItems->cell(3, dm().ADQItems->fieldIndex(u"Nazwa"_s)).toString();
    QVERIFY(name.size() > 4);
    // The fragment is taken from inside the name and upper-cased, so the match must be both inside
    // the name and case-insensitive.
    const QString fragment = name.mid(1, 3).toUpper();
    QLineEdit *filter = mPicker->cxGrid1->filterHeader()->editor(TfrmItems::colNazwa);
    filter->setFocus();
    QTest::keyClicks(filter, fragment);
    mPicker->cxGrid1->applyFilterNow();
    QVERIFY(dm().ADQItems->recordCount() > 0);
    mPicker->AdvGlowButton3->click();
    QCOMPARE(mPicker->result(), int(QDialog::Accepted));
    // After acceptance, the query's current row is one that matches the filter.
    QVERIFY(dm().ADQItems->asString(u"Nazwa"_s).contains(fragment, Qt::CaseInsensitive));
}

void TestItems::codeList_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Anuluj with codes") << u"ST/000001\nWYP/000002\n"_s << false << QStringList();
    QTest::newRow("Zapisz, nothing typed") << QString() << true << QStringList();
    QTest::newRow("Zapisz with codes") << u"ST/000001\nWYP/000002\n"_s << true
                                       << QStringList{u"ST/000001"_s, u"WYP/000002"_s};
    // An empty line is kept as an empty code, and a last code without a newline is still
    // collected; a trailing newline adds no entry.
    QTest::newRow("Zapisz, last code without Enter") << u"A1\n\nB2"_s << true << QStringList{u"A1"_s, QString(), u"B2"_s};
}

void TestItems::codeList()
{
    QFETCH(QString, typed);
    QFETCH(bool, save);
    QFETCH(QStringList, expected);
    int result = -1;
    // The handler stands in for running TForm4: it types into Memo1, clicks Zapisz or Anuluj, and
    // returns that result as the dialog's outcome.
    MessageService::instance().pushDialogHandler([&](QDialog *dialog) {
        auto *window = qobject_cast<TForm4 *>(dialog);
        window->Memo1->setPlainText(typed);
        (save ? window->AdvGlowButton4 : window->AdvGlowButton7)->click();
        result = window->result();
        return result;
    });
    QCOMPARE(TForm4::collectCodes(), expected);
    QCOMPARE(result, save ? int(QDialog::Accepted) : TForm4::CancelResult);
    // The last message shown carries the "Dodawanie pozycji" caption.
    QCOMPARE(MessageService::instance().shown().constLast().caption, u"Dodawanie pozycji"_s);
}

QTEST_MAIN(TestItems)
#include "tst_items.moc"
