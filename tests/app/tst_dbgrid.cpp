/*
 * Widget tests for DbGrid bound to a Dataset of five fixed asset rows, shown in a real active
 * window. init() builds a fresh dataset, window and grid for each test, and cleanup() deletes
 * them. The tests drive the grid through its API and through simulated keys and mouse clicks. They
 * check that the per-column filter editors match case-insensitively anywhere in the text and apply
 * after a pause or on Enter. They also check sorting by header clicks, that the current record
 * stays in step between grid and dataset, where a double click counts, column widths, and that
 * model errors reach the message service.
 */
#include "db/dataset.h"
#include "widgets/dbgrid.h"
#include "widgets/filterheader.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace Spisarka;

namespace {

const QStringList Fields{QStringLiteral("numer"), QStringLiteral("nazwa"), QStringLiteral("miejsce"),
                         QStringLiteral("ilosc")};
// These indices match the order of Fields, so Nazwa is column 1 both in the dataset and in the
// grid.
enum { Numer, Nazwa, Miejsce, Ilosc };

std::vector<std::vector<QVariant>> assetRows()
{
    auto row = [](const char *numer, const char *nazwa, const char *miejsce, int ilosc) {
        return std::vector<QVariant>{QString::fromUtf8(numer), QString::fromUtf8(nazwa), QString::fromUtf8(miejsce),
                                     ilosc};
    };
    // Variants of "łódź" occur in the names of ŚT/1 and ŚT/3 and in the place of ŚT/2. ŚT/5's
    // place has "łódz" followed by "ka". The filter cases rely on these spellings.
    return {row("ŚT/1", "ŁÓDŹ – biurko", "Pokój 1", 1), row("ŚT/2", "Krzesło", "Łódź", 2),
            row("ŚT/3", "szafa łódź", "Magazyn", 3), row("ŚT/4", "Zestaw komputerowy", "Pokój 2", 1),
            row("ŚT/5", "Drukarka", "Sala łódzka", 5)};
}

QStringList shownColumn(const DbGrid &grid, int column)
{
    QStringList out;
    // Reads through the grid's model, so only rows that pass the filter are listed, in their
    // displayed order.
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        out.append(grid.model()->index(row, column).data().toString());
    return out;
}

// QTest::keyClicks knows ASCII only; the filter must take Polish letters as typed.
void typeText(QWidget *widget, const QString &text)
{
    // Each character goes as a key event with Qt::Key_unknown and the character as text, so the
    // editor inserts the letter as typed.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A real double click: QTest::mouseDClick alone lacks the first click.
void doubleClick(QWidget *widget, QPoint pos)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
}

QPoint sectionCenter(const QHeaderView *header, int section)
{
    // The x position is in viewport coordinates, so it already allows for the header's scroll
    // offset.
    return {header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
            header->viewport()->height() / 2};
}

} // namespace

class TestDbGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filterMatchesAnywhere_data();
    void filterMatchesAnywhere();
    void typedFilterAppliesAfterPauseOrEnter_data();
    void typedFilterAppliesAfterPauseOrEnter();
    void clearingFilterRestoresRows();
    void filterEditorsFollowColumns();
    void filterEditorsStayUnderSections();
    void headerClickSorts();
    void usableRow();
    void doubleClickOnlyOnDataRows();
    void currentRowFollowsBothWays();
    void columnsFitSampledContent();
    void modelErrorIsShown();

private:
    Dataset *mDataset = nullptr;
    QWidget *mWindow = nullptr;
    DbGrid *mGrid = nullptr;
};

void TestDbGrid::initTestCase()
{
    // Scripted mode records messages instead of showing dialogs, so modelErrorIsShown can read
    // them back.
    messages().setScripted(true);
}

void TestDbGrid::init()
{
    // The recorded messages are cleared before each test, so shown() holds only that test's
    // messages.
    messages().resetScript();
    mDataset = new Dataset;
    mDataset->setData(Fields, assetRows());
    // Inside a window, as on a page: the grid, not its filter row, is first in the focus chain.
    mWindow = new QWidget;
    // The grid belongs to the window, so deleting the window deletes it. The dataset is not owned
    // by either and is deleted separately.
    mGrid = new DbGrid(mDataset, mWindow);
    mWindow->resize(700, 400);
    mGrid->setGeometry(mWindow->rect());
    mWindow->show();
    mWindow->activateWindow();
    // Focus and click tests need the window to be active, not just shown.
    QVERIFY(QTest::qWaitForWindowActive(mWindow));
}

void TestDbGrid::cleanup()
{
    // The window, and with it the grid, goes first, so the grid never outlives the dataset it
    // shows.
    delete mWindow;
    delete mDataset;
}

void TestDbGrid::filterMatchesAnywhere_data()
{
    QTest::addColumn<QString>("nameFilter");
    QTest::addColumn<QString>("placeFilter");
    QTest::addColumn<QStringList>("numbers");

    const QStringList oneAndThree{QStringLiteral("ŚT/1"), QStringLiteral("ŚT/3")};
    // "łódź" in the name column keeps ŚT/1 ("ŁÓDŹ – biurko") and ŚT/3 ("szafa łódź"). ŚT/2 is not
    // kept, because its "Łódź" is in the place column.
    QTest::newRow("lower case finds upper case") << QStringLiteral("łódź") << QString() << oneAndThree;
    QTest::newRow("upper case finds lower case") << QStringLiteral("ŁÓDŹ") << QString() << oneAndThree;
    QTest::newRow("inside a word") << QStringLiteral("rzes") << QString() << QStringList{QStringLiteral("ŚT/2")};
    // A plain Z does not match Ź, so "Łódź" and "ŁÓDŹ" drop out. "ŁÓDZ" still matches the start of
    // "łódzka", which keeps only ŚT/5.
    QTest::newRow("Polish letters differ from plain ones")
        << QString() << QStringLiteral("ŁÓDZ") << QStringList{QStringLiteral("ŚT/5")};
    // Filters on two columns must both hold. "o" occurs in the name of ŚT/1, ŚT/2 and ŚT/4, but
    // only ŚT/1 and ŚT/4 are in a "Pokój".
    QTest::newRow("two columns together")
        << QStringLiteral("o") << QStringLiteral("pokój")
        << QStringList{QStringLiteral("ŚT/1"), QStringLiteral("ŚT/4")};
    QTest::newRow("nothing matches") << QStringLiteral("xyz") << QString() << QStringList();
}

void TestDbGrid::filterMatchesAnywhere()
{
    QFETCH(QString, nameFilter);
    QFETCH(QString, placeFilter);
    QFETCH(QStringList, numbers);

    QSignalSpy filtered(mGrid, &DbGrid::filterChanged);
    mGrid->setFilterText(Nazwa, nameFilter);
    mGrid->setFilterText(Miejsce, placeFilter);
    // Both texts are set before one applyFilterNow(), which skips the typing delay, so
    // filterChanged fires exactly once.
    mGrid->applyFilterNow();

    QCOMPARE(shownColumn(*mGrid, Numer), numbers);
    // The dataset itself must report the filtered count, not just the view.
    QCOMPARE(mDataset->recordCount(), numbers.size());
    QCOMPARE(filtered.count(), 1);
}

void TestDbGrid::typedFilterAppliesAfterPauseOrEnter_data()
{
    QTest::addColumn<int>("backgroundRows");
    // The usual threshold keeps five rows on the calling thread. A threshold of 0 sends even five
    // rows to the worker thread.
    QTest::newRow("searched at once") << Dataset::backgroundFilterRows();
    QTest::newRow("searched on a worker thread") << 0;
}

void TestDbGrid::typedFilterAppliesAfterPauseOrEnter()
{
    QFETCH(int, backgroundRows);
    const int usual = Dataset::backgroundFilterRows();
    Dataset::setBackgroundFilterRows(backgroundRows);
    // The scope guard restores the static threshold even when a failed check leaves the test
    // early.
    const auto restore = qScopeGuard([usual] { Dataset::setBackgroundFilterRows(usual); });
    QLineEdit *name = mGrid->findChild<QLineEdit *>(QStringLiteral("filter_nazwa"));
    QVERIFY(name);

    QSignalSpy filtered(mGrid, &DbGrid::filterChanged);
    typeText(name, QStringLiteral("łÓdŹ"));
    // QTRY waits for the pause or the worker thread. The mixed case "łÓdŹ" still finds ŚT/1 and
    // ŚT/3.
    QTRY_COMPARE(mDataset->recordCount(), 2);
    // Five keystrokes give a single filterChanged, so typing is applied once and not once per
    // letter.
    QCOMPARE(filtered.count(), 1);
    QCOMPARE(mGrid->filterText(Nazwa), QStringLiteral("łÓdŹ"));

    QLineEdit *place = mGrid->findChild<QLineEdit *>(QStringLiteral("filter_miejsce"));
    typeText(place, QStringLiteral("magazyn"));
    // Return applies the place filter at once. Together with the name filter only ŚT/3 ("szafa
    // łódź", Magazyn) remains.
    QTest::keyClick(place, Qt::Key_Return);
    QCOMPARE(shownColumn(*mGrid, Numer), QStringList{QStringLiteral("ŚT/3")});
}

void TestDbGrid::clearingFilterRestoresRows()
{
    mGrid->setFilterText(Nazwa, QStringLiteral("krzesło"));
    mGrid->applyFilterNow();
    QCOMPARE(mDataset->recordCount(), 1);

    QLineEdit *name = mGrid->findChild<QLineEdit *>(QStringLiteral("filter_nazwa"));
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    // Emptying the text and pressing Enter removes the column's filter entirely rather than
    // keeping an empty one, so all five rows return.
    QTest::keyClick(name, Qt::Key_Enter);
    QCOMPARE(mDataset->recordCount(), 5);
    QVERIFY(mDataset->columnFilters().isEmpty());

    // "1" in the quantity column keeps ŚT/1 and ŚT/4, the two rows whose quantity is 1.
    mGrid->setFilterText(Ilosc, QStringLiteral("1"));
    mGrid->applyFilterNow();
    QCOMPARE(mDataset->recordCount(), 2);
    mGrid->clearFilter();
    QCOMPARE(shownColumn(*mGrid, Numer).size(), 5);
    // clearFilter() also empties the editors, not just the dataset's filters.
    QCOMPARE(mGrid->filterText(Ilosc), QString());
}

void TestDbGrid::filterEditorsFollowColumns()
{
    // There is one editor per field, named "filter_" followed by the field name.
    for (const QString &field : Fields)
        QVERIFY2(mGrid->findChild<QLineEdit *>(QStringLiteral("filter_") + field), qPrintable(field));

    mGrid->setFilterText(Nazwa, QStringLiteral("biurko"));
    mGrid->applyFilterNow();
    // The grid gets two columns in a new order, which drops miejsce and ilosc.
    mGrid->setColumns({{QStringLiteral("nazwa"), QStringLiteral("Nazwa")},
                       {QStringLiteral("numer"), QStringLiteral("Numer")}});

    QVERIFY(!mGrid->findChild<QLineEdit *>(QStringLiteral("filter_miejsce")));
    QCOMPARE(mGrid->filterHeader()->filterCount(), 2);
    // The text stays with its field, which is now the first column, and still filters.
    QCOMPARE(mGrid->filterText(0), QStringLiteral("biurko"));
    // numer is now column 1, and the kept filter still leaves only ŚT/1.
    QCOMPARE(shownColumn(*mGrid, 1), QStringList{QStringLiteral("ŚT/1")});
    QCOMPARE(mGrid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nazwa"));
}

void TestDbGrid::filterEditorsStayUnderSections()
{
    FilterHeader *header = mGrid->filterHeader();
    // For each section, a hidden section's editor is hidden. A visible one must match the
    // section's x and width and lie below the captions, inside the header.
    auto checkAligned = [&] {
        for (int section = 0; section < header->count(); ++section) {
            const QLineEdit *edit = header->editor(section);
            if (header->isSectionHidden(section)) {
                QVERIFY(!edit->isVisible());
                continue;
            }
            QVERIFY(edit->isVisible());
            QCOMPARE(edit->x(), header->sectionViewportPosition(section));
            QCOMPARE(edit->width(), header->sectionSize(section));
            // Below the captions, inside the header.
            QVERIFY(edit->y() >= header->viewport()->geometry().bottom());
            QVERIFY(edit->geometry().bottom() <= header->height());
        }
    };
    checkAligned();
    // The alignment is checked again after a resize, a move, hiding a column and a horizontal
    // scroll, the events that shift sections.
    header->resizeSection(Nazwa, 260);
    checkAligned();
    header->moveSection(header->visualIndex(Ilosc), 0);
    checkAligned();
    mGrid->setColumnHidden(Miejsce, true);
    checkAligned();
    mGrid->resize(250, 300);
    mGrid->horizontalScrollBar()->setValue(mGrid->horizontalScrollBar()->maximum());
    // Narrowing the grid to 250 px and scrolling fully right ensures a non-zero offset, so the
    // last check runs with scrolled sections.
    QVERIFY(header->offset() > 0);
    checkAligned();
}

void TestDbGrid::headerClickSorts()
{
    // Krzesło is made current first, so that the test can check it stays current after the rows
    // are reordered.
    mDataset->setCurrentRow(1);   // Krzesło
    QHeaderView *header = mGrid->horizontalHeader();

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sectionCenter(header, Nazwa));
    QCOMPARE(mDataset->sortColumn(), Nazwa);
    QCOMPARE(header->sortIndicatorSection(), Nazwa);
    // The order is case-insensitive: lower-case "szafa" falls between "ŁÓDŹ" and "Zestaw", and Ł
    // sorts after K.
    QCOMPARE(shownColumn(*mGrid, Nazwa),
             QStringList({QStringLiteral("Drukarka"), QStringLiteral("Krzesło"), QStringLiteral("ŁÓDŹ – biurko"),
                          QStringLiteral("szafa łódź"), QStringLiteral("Zestaw komputerowy")}));
    QCOMPARE(mDataset->asString(QStringLiteral("nazwa")), QStringLiteral("Krzesło"));
    QCOMPARE(mGrid->currentIndex().row(), mDataset->currentRow());

    // A second click on the same section reverses the order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sectionCenter(header, Nazwa));
    QCOMPARE(mDataset->sortOrder(), Qt::DescendingOrder);
    QCOMPARE(shownColumn(*mGrid, Nazwa).first(), QStringLiteral("Zestaw komputerowy"));

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sectionCenter(header, Ilosc));
    // A new section sorts ascending, and quantities compare as numbers: 1, 1, 2, 3, 5.
    QCOMPARE(shownColumn(*mGrid, Ilosc), QStringList({"1", "1", "2", "3", "5"}));
}

void TestDbGrid::usableRow()
{
    QVERIFY(mGrid->hasUsableRow());

    QLineEdit *name = mGrid->findChild<QLineEdit *>(QStringLiteral("filter_nazwa"));
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    // With focus in a filter editor the grid reports no usable row, although rows exist.
    QVERIFY(!mGrid->hasUsableRow());

    // Arrow down leaves the filter row for the rows.
    QTest::keyClick(name, Qt::Key_Down);
    QTRY_VERIFY(mGrid->hasFocus());
    QVERIFY(mGrid->hasUsableRow());

    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    const QRect cell = mGrid->visualRect(mGrid->model()->index(2, Numer));
    // Clicking a cell brings focus back to the rows and makes row 2 current.
    QTest::mouseClick(mGrid->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(mGrid->hasUsableRow());
    QCOMPARE(mDataset->currentRow(), 2);

    mGrid->setFilterText(Nazwa, QStringLiteral("nie ma takiego"));
    mGrid->applyFilterNow();
    QVERIFY(!mGrid->hasUsableRow());

    mGrid->clearFilter();
    // Both a filter that matches nothing and an empty dataset leave no usable row.
    mDataset->setData(Fields, {});
    QVERIFY(!mGrid->hasUsableRow());
}

void TestDbGrid::doubleClickOnlyOnDataRows()
{
    QSignalSpy spy(mGrid, &DbGrid::dataRowDoubleClicked);
    const QRect cell = mGrid->visualRect(mGrid->model()->index(3, Nazwa));
    // The row index of the double-clicked row (3) is passed with the signal.
    doubleClick(mGrid->viewport(), cell.center());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toInt(), 3);

    QHeaderView *header = mGrid->horizontalHeader();
    // Double clicks on the header, on a filter editor and on empty space below the rows must not
    // emit.
    doubleClick(header->viewport(), sectionCenter(header, Nazwa));
    doubleClick(mGrid->filterHeader()->editor(Nazwa), QPoint(5, 5));
    // Below the last row.
    const QRect last = mGrid->visualRect(mGrid->model()->index(4, Nazwa));
    // The check ensures the point below the last row is still inside the viewport, so the click
    // really lands on empty grid area.
    QVERIFY(last.bottom() + 20 < mGrid->viewport()->height());
    doubleClick(mGrid->viewport(), QPoint(last.center().x(), last.bottom() + 20));
    QCOMPARE(spy.count(), 0);
}

void TestDbGrid::currentRowFollowsBothWays()
{
    QSignalSpy spy(mGrid, &DbGrid::currentRowChanged);
    QCOMPARE(mGrid->currentIndex().row(), 0);

    const QRect cell = mGrid->visualRect(mGrid->model()->index(2, Miejsce));
    QTest::mouseClick(mGrid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(mDataset->currentRow(), 2);
    QCOMPARE(mDataset->asString(QStringLiteral("numer")), QStringLiteral("ŚT/3"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).toInt(), 2);

    mDataset->setCurrentRow(4);
    QCOMPARE(mGrid->currentIndex().row(), 4);
    // Moving the current record from the dataset side selects exactly that one row in the grid.
    QVERIFY(mGrid->selectionModel()->isRowSelected(4, {}));
    QCOMPARE(mGrid->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(spy.last().at(0).toInt(), 4);

    // A filter that keeps the current record keeps it current, wherever it moves.
    mGrid->setFilterText(Miejsce, QStringLiteral("ł"));
    mGrid->applyFilterNow();
    QCOMPARE(mDataset->asString(QStringLiteral("numer")), QStringLiteral("ŚT/5"));
    QCOMPARE(mGrid->currentIndex().row(), mDataset->currentRow());

    // Up from ŚT/5 moves the dataset to ŚT/2, which shows that key moves reach the dataset.
    QTest::keyClick(mGrid, Qt::Key_Up);
    QCOMPARE(mDataset->currentRow(), mGrid->currentIndex().row());
    QCOMPARE(mDataset->asString(QStringLiteral("numer")), QStringLiteral("ŚT/2"));
}

void TestDbGrid::columnsFitSampledContent()
{
    const QString sampled = QStringLiteral("Zestaw komputerowy z monitorem");
    const QString unsampled = QStringLiteral("Nazwa bardzo długa, daleko za próbką wierszy");
    std::vector<std::vector<QVariant>> rows;
    // The 1000 rows put the medium-length name in row 0 and the longest one in row 900.
    for (int i = 0; i < 1000; ++i)
        rows.push_back({QStringLiteral("ŚT/%1").arg(i), i == 0 ? sampled : i == 900 ? unsampled : QStringLiteral("x"),
                        QString(), i});
    mDataset->setData(Fields, std::move(rows));

    // The width covers row 0's text but not row 900's, so it is fitted to a sample of the rows
    // that does not reach row 900.
    const int width = mGrid->columnWidth(Nazwa);
    QVERIFY(width > mGrid->fontMetrics().horizontalAdvance(sampled));
    QVERIFY(width < mGrid->fontMetrics().horizontalAdvance(unsampled));

    // A filter keeps the widths the user sees.
    mGrid->setColumnWidth(Nazwa, 333);
    mGrid->setFilterText(Numer, QStringLiteral("ŚT/9"));
    mGrid->applyFilterNow();
    QCOMPARE(mGrid->columnWidth(Nazwa), 333);
}

void TestDbGrid::modelErrorIsShown()
{
    // Emitting the model's signal directly must produce one Error message with the same text.
    Q_EMIT mGrid->model()->errorOccurred(QStringLiteral("Naruszenie ograniczenia klucza"));
    QCOMPARE(messages().shown().size(), 1);
    QCOMPARE(messages().shown().first().text, QStringLiteral("Naruszenie ograniczenia klucza"));
    QCOMPARE(messages().shown().first().icon, MessageService::Icon::Error);
}

QTEST_MAIN(TestDbGrid)
#include "tst_dbgrid.moc"
