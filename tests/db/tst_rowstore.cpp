/*
 * Exercises the compact row store directly and, through Dataset, the in-place row changes, sorting
 * and filtering built on it. The RowStore tests fill a store cell by cell and read the cells back,
 * through nulls, type changes, UTF-8 bytes, row removals and ISO date conversion. Most Dataset
 * tests change one dataset in place and build a second one from the same rows with setData, sortBy
 * and setColumnFilter. The two views must then match, and any signal the change must or must not
 * emit is checked as well. The last test runs typed filters on a worker thread and waits for them
 * with QTRY_VERIFY.
 */
#include "db/dataset.h"
#include "db/rowstore.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// The compact row store under every query object, and the in-place row changes of the dataset
// (insert, remove, update by key) that must leave the view as a reload would.
class TestRowStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesComeBackAsStored_data();
    void valuesComeBackAsStored();
    void mixedColumnKeepsEveryValue();
    void utf8TextsReadAsQtReadsThem();
    void removingRowsKeepsTheOthers();
    void isoTextsBecomeDates();

    void insertedRowTakesItsPlace_data();
    void insertedRowTakesItsPlace();
    void removedRowLeavesSelectionInPlace();
    void removingManyRowsAtOnce();
    void updateByKeyChangesOnlyThoseRows();
    void sortIsStableAndPolish();
    void narrowingFilterGivesWhatAFullFilterGives();
    void typedFilterShowsOnlyTheLatestTexts();
    void filterFoldsEveryLetterAndSkipsNulls();

private:
    // Reads the shown text of one column for every visible row, so that a comparison covers both
    // which rows the filter lets through and the order the sort gives them.
    static QStringList viewColumn(const Dataset &ds, int column);
};

QStringList TestRowStore::viewColumn(const Dataset &ds, int column)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out.append(ds.displayText(r, column));
    return out;
}

void TestRowStore::valuesComeBackAsStored_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("int") << QVariant(42);
    // This value lies below the 32-bit range, so it only comes back unchanged if the column keeps
    // 64-bit integers and reports the long type.
    QTest::newRow("negative long") << QVariant(qlonglong(-5000000000LL));
    QTest::newRow("double") << QVariant(12.75);
    QTest::newRow("empty text") << QVariant(u""_s);
    QTest::newRow("Polish text") << QVariant(u"Zażółć gęślą jaźń ŁÓDŹ"_s);
    QTest::newRow("date") << QVariant(QDate(2026, 2, 28));
    // The milliseconds check that sub-second time survives the store; the midnight row below
    // checks that a QDateTime with a zero time still reads back as a QDateTime rather than a
    // QDate.
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 120)));
    QTest::newRow("midnight") << QVariant(QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
    // The size is given explicitly so that the leading zero byte is part of the value; a C-string
    // length would stop there and give an empty array.
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01\xff", 3));
    QTest::newRow("bool") << QVariant(true);
}

// Only every third row of column 0 holds the value; the rest hold a null of the same meta type.
// The value must come back with the same type id, and a stored empty text must not read as null.
// Column 1 holds the row number, which shows that the null marks of one column leave the other
// column alone.
void TestRowStore::valuesComeBackAsStored()
{
    QFETCH(QVariant, value);
    RowStore store;
    store.reset(2);
    for (int r = 0; r < 70; ++r) { // across a word of null bits
        store.appendRow();
        if (r % 3 == 0)
            store.setValue(r, 0, value);
        else
            store.setValue(r, 0, QVariant(value.metaType())); // a typed null, as drivers give them
        store.setValue(r, 1, r);
    }
    for (int r = 0; r < 70; ++r) {
        const QVariant v = store.value(r, 0);
        if (r % 3 == 0) {
            QVERIFY2(!store.isNull(r, 0), qPrintable(QString::number(r)));
            QCOMPARE(v.typeId(), value.typeId());
            QCOMPARE(v, value);
        } else {
            QVERIFY(store.isNull(r, 0));
            QVERIFY(v.isNull());
        }
        QCOMPARE(store.value(r, 1), QVariant(r));
    }
}

// A single column receives an int, a text, a double, an invalid QVariant and a date, in that
// order. The test expects the column kind to end as Variant, with every value still equal to what
// was stored and row 3 reading as null.
void TestRowStore::mixedColumnKeepsEveryValue()
{
    RowStore store;
    store.reset(1);
    const QVariantList values = {QVariant(1), QVariant(u"dwa"_s), QVariant(3.5), QVariant(), QVariant(QDate(2020, 1, 1))};
    for (const QVariant &v : values)
        store.setValue(store.appendRow(), 0, v);
    QCOMPARE(store.kind(0), RowStore::Kind::Variant);
    for (int r = 0; r < values.size(); ++r)
        QCOMPARE(store.value(r, 0), values.at(r));
    QVERIFY(store.isNull(3, 0));
}

// Texts come from SQLite as UTF-8 bytes, widened without a QString in between: whatever the bytes,
// the cell reads as QString::fromUtf8 reads them.
void TestRowStore::utf8TextsReadAsQtReadsThem()
{
    // The list includes a four-byte UTF-8 sequence, a byte that is not valid UTF-8 and a
    // multi-byte sequence cut off at the end. Since the expected value is QString::fromUtf8 of the
    // same bytes, the store must replace bad bytes exactly as Qt does.
    const QList<QByteArray> texts = {"", "ST/0001", "Zażółć gęślą jaźń", "Biurko ż", "Ł", "kod \xF0\x9F\x98\x80 znak",
                                     "zły \xFF bajt", "urwany \xC5"};
    RowStore store;
    store.reset(1);
    for (const QByteArray &t : texts)
        store.setUtf8Text(store.appendRow(), 0, t.constData(), t.size());
    for (int r = 0; r < texts.size(); ++r)
        QCOMPARE(store.text(r, 0).toString(), QString::fromUtf8(texts.at(r)));
}

// Every fifth row leaves column 0 unset, so it stays null; column 1 holds the original row number
// for checking where each row ended up.
void TestRowStore::removingRowsKeepsTheOthers()
{
    RowStore store;
    store.reset(2);
    for (int r = 0; r < 200; ++r) {
        store.appendRow();
        if (r % 5)
            store.setValue(r, 0, QStringLiteral("wiersz %1").arg(r));
        store.setValue(r, 1, r);
    }
    // First, inside a word, at a word's edge, last.
    for (int removed : {0, 37, 63, 63, 195})
        store.removeRow(removed);
    QCOMPARE(store.rowCount(), 195);
    std::vector<int> expected;
    for (int r = 0; r < 200; ++r)
        expected.push_back(r);
    // The indices are erased one after another, as removeRow did, so they shift with each removal.
    // Traced, the originals removed are 0, 38, 65, 66 and 199: the two removals at index 63 take
    // neighbouring rows 65 and 66.
    for (int removed : {0, 37, 63, 63, 195})
        expected.erase(expected.begin() + removed);
    for (int r = 0; r < store.rowCount(); ++r) {
        const int original = expected[r];
        QCOMPARE(store.value(r, 1).toInt(), original);
        QCOMPARE(store.isNull(r, 0), original % 5 == 0);
        if (original % 5)
            QCOMPARE(store.value(r, 0).toString(), QStringLiteral("wiersz %1").arg(original));
    }
    // The new row lands at index 195, where a removed row's null mark or text could be left
    // behind; column 0 must read as null there.
    store.setValue(store.appendRow(), 1, 999);
    QVERIFY(store.isNull(195, 0));
    QCOMPARE(store.value(195, 1).toInt(), 999);
}

// Each column is converted separately. The expectations are as follows. Column 0 holds only ISO
// texts, and date-only texts become midnight. Both a space and a T separator are accepted, and
// ".5" becomes 500 ms. In column 1 the parsable cells convert and "nie data" stays text. Column 2
// begins with a non-date, and its ISO text in row 1 stays a string.
void TestRowStore::isoTextsBecomeDates()
{
    RowStore store;
    store.reset(3);
    const QStringList dates = {u"2026-12-12"_s, u"2026-01-02 10:20:30"_s, u"2026-01-02T10:20:30.5"_s};
    const QStringList mixed = {u"2026-12-12"_s, u"nie data"_s, u"2026-01-02"_s};
    const QStringList texts = {u"AI/1/2026"_s, u"2026-01-02"_s, u"x"_s};
    for (int r = 0; r < 3; ++r) {
        store.appendRow();
        store.setText(r, 0, dates.at(r));
        store.setText(r, 1, mixed.at(r));
        store.setText(r, 2, texts.at(r));
    }
    for (int c = 0; c < 3; ++c)
        store.convertIsoDateColumn(c);
    QCOMPARE(store.value(0, 0), QVariant(QDateTime(QDate(2026, 12, 12), QTime(0, 0))));
    QCOMPARE(store.value(1, 0), QVariant(QDateTime(QDate(2026, 1, 2), QTime(10, 20, 30))));
    QCOMPARE(store.value(2, 0), QVariant(QDateTime(QDate(2026, 1, 2), QTime(10, 20, 30, 500))));
    QCOMPARE(store.value(1, 1), QVariant(u"nie data"_s));
    QCOMPARE(store.value(2, 1), QVariant(QDateTime(QDate(2026, 1, 2), QTime(0, 0))));
    QCOMPARE(store.value(1, 2), QVariant(u"2026-01-02"_s));
}

// Each data row pairs a sort column, with -1 meaning source order, a sort order and an optional
// filter on the name column. The "hidden" row uses a filter that the new row Łopata does not pass.
void TestRowStore::insertedRowTakesItsPlace_data()
{
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("filter");
    QTest::newRow("source order") << -1 << int(Qt::AscendingOrder) << QString();
    QTest::newRow("by name") << 1 << int(Qt::AscendingOrder) << QString();
    QTest::newRow("by name, descending") << 1 << int(Qt::DescendingOrder) << QString();
    QTest::newRow("by quantity") << 2 << int(Qt::AscendingOrder) << QString();
    QTest::newRow("filtered, passes") << 1 << int(Qt::AscendingOrder) << u"ło"_s;
    QTest::newRow("filtered, hidden") << -1 << int(Qt::AscendingOrder) << u"szafa"_s;
}

// Whatever the order and filter, the view after an insert is the view of a reload of all rows.
void TestRowStore::insertedRowTakesItsPlace()
{
    QFETCH(int, sortColumn);
    QFETCH(int, order);
    QFETCH(QString, filter);
    const QStringList fields = {u"id"_s, u"nazwa"_s, u"ilosc"_s};
    std::vector<std::vector<QVariant>> rows = {{1, u"Łódka"_s, 3}, {2, u"lodówka"_s, 1}, {3, u"Żuraw"_s, 2},
                                               {4, u"łom"_s, 1},   {5, u"Szafa"_s, QVariant()}};
    const std::vector<QVariant> added = {6, u"Łopata"_s, 1};

    Dataset live;
    live.setData(fields, rows);
    live.sortBy(sortColumn, Qt::SortOrder(order));
    if (!filter.isEmpty())
        live.setColumnFilter(1, filter);
    // The id of the current row is captured before the insert so that the test can check the
    // selection still sits on the same record afterwards, whatever position the new row takes.
    live.setCurrentRow(0);
    const QVariant selected = live.recordCount() ? live.value(u"id"_s) : QVariant();
    QSignalSpy resets(&live, &Dataset::reset);
    QSignalSpy inserts(&live, &Dataset::rowInserted);
    // insertRow returns the view position of the new row, or a negative value when the filter
    // hides it. In the hidden case no rowInserted is expected, and in every case no reset is
    // expected.
    const int position = live.insertRow(fields, added);

    rows.push_back(added);
    Dataset reloaded;
    reloaded.setData(fields, rows);
    reloaded.sortBy(sortColumn, Qt::SortOrder(order));
    if (!filter.isEmpty())
        reloaded.setColumnFilter(1, filter);
    QCOMPARE(viewColumn(live, 0), viewColumn(reloaded, 0));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserts.count(), position >= 0 ? 1 : 0);
    if (position >= 0)
        QCOMPARE(live.cell(position, 1).toString(), u"Łopata"_s);
    if (selected.isValid())
        QCOMPARE(live.value(u"id"_s), selected); // the selection stays on its row
}

// Trace: the current row is id 20. Removing it moves the current row to id 30, the row that
// followed. Removing 30 leaves id 10, which is now last. A second removal of key 30 finds nothing
// and returns false. Removing 10 empties the dataset, and the current row becomes -1.
void TestRowStore::removedRowLeavesSelectionInPlace()
{
    Dataset ds;
    ds.setData({u"id"_s, u"nazwa"_s}, {{10, u"a"_s}, {20, u"b"_s}, {30, u"c"_s}});
    ds.setCurrentRow(1);
    QSignalSpy removals(&ds, &Dataset::rowRemoved);
    QVERIFY(ds.removeRow(u"id"_s, 20));
    QCOMPARE(removals.count(), 1);
    QCOMPARE(ds.value(u"id"_s).toInt(), 30); // the row that followed
    QVERIFY(ds.removeRow(u"id"_s, 30));
    QCOMPARE(ds.value(u"id"_s).toInt(), 10); // no row follows: the new last one
    QVERIFY(!ds.removeRow(u"id"_s, 30));
    QVERIFY(ds.removeRow(u"id"_s, 10));
    QCOMPARE(ds.currentRow(), -1);
    QVERIFY(ds.isEmpty());
}

void TestRowStore::removingManyRowsAtOnce()
{
    const QStringList fields = {u"id"_s, u"nazwa"_s};
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 100; ++i)
        rows.push_back({i, QStringLiteral("poz %1").arg(i % 7)});
    Dataset ds;
    ds.setData(fields, rows);
    // Ties keep source order, so the descending view begins with the names "poz 6": ids 6, 13, 20
    // and onward in steps of 7. Row 10 is therefore id 76 and row 11 is id 83. The filter "poz"
    // matches every row, which is why the reload below does not filter.
    ds.sortBy(1, Qt::DescendingOrder);
    ds.setColumnFilter(1, u"poz"_s);
    ds.setCurrentRow(10);
    const int removedCurrent = ds.value(u"id"_s).toInt();
    // Key 1000 matches no row, so 4 of the 5 keys are removed. One of them is the current row, and
    // the test expects the current row to move to the row that followed it (id 83).
    const QList<qint64> keys = {3, 64, qint64(removedCurrent), 99, 1000};
    const QVariant following = ds.cell(11, 0);
    QCOMPARE(ds.removeRows(u"id"_s, keys), 4);

    std::vector<std::vector<QVariant>> left;
    for (const auto &row : rows)
        if (!keys.contains(row[0].toInt()))
            left.push_back(row);
    Dataset reloaded;
    reloaded.setData(fields, left);
    reloaded.sortBy(1, Qt::DescendingOrder);
    QCOMPARE(viewColumn(ds, 0), viewColumn(reloaded, 0));
    QCOMPARE(ds.value(u"id"_s), following);
    QCOMPARE(ds.cell(0, 1).toString(), u"poz 6"_s);
}

// The name column is absent from the change set, so only the columns named in it may change,
// matched by the key column.
void TestRowStore::updateByKeyChangesOnlyThoseRows()
{
    const QStringList fields = {u"aie_aieId"_s, u"nazwa"_s, u"biezaca"_s, u"roznica"_s};
    Dataset ds;
    std::vector<std::vector<QVariant>> rows;
    // Keys out of order, more than a handful of changes: the lookup by hash.
    for (int i = 0; i < 300; ++i)
        rows.push_back({(i * 7919) % 1000, QStringLiteral("poz %1").arg(i), 1, -1});
    ds.setData(fields, rows);
    ds.setCurrentRow(5);
    Dataset changes;
    std::vector<std::vector<QVariant>> changed;
    for (int i = 0; i < 300; i += 3)
        changed.push_back({(i * 7919) % 1000, 0, 0});
    changed.push_back({5000, 0, 0}); // not in the list
    changes.setData({u"aie_aieId"_s, u"biezaca"_s, u"roznica"_s}, changed);
    QSignalSpy resets(&ds, &Dataset::reset);
    // Every third row, 100 in all, matches a key, and key 5000 matches none. The rows must change
    // in place with no reset, and the current row must stay at 5.
    QCOMPARE(ds.updateRows(u"aie_aieId"_s, changes), 100);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(ds.currentRow(), 5);
    for (int r = 0; r < 300; ++r) {
        QCOMPARE(ds.cell(r, 2).toInt(), r % 3 == 0 ? 0 : 1);
        QCOMPARE(ds.cell(r, 3).toInt(), r % 3 == 0 ? 0 : -1);
        QCOMPARE(ds.cell(r, 1).toString(), QStringLiteral("poz %1").arg(r));
    }
    // A changed value under a filter of its column: the view follows.
    ds.setColumnFilter(2, u"0"_s);
    QCOMPARE(ds.recordCount(), 100);
    Dataset more;
    more.setData({u"aie_aieId"_s, u"biezaca"_s}, {{(1 * 7919) % 1000, 0}});
    // Key 919 belongs to row 1, whose column 2 was still 1. Setting it to 0 makes the row pass the
    // active filter "0", so the view grows from 100 to 101.
    ds.updateRows(u"aie_aieId"_s, more);
    QCOMPARE(ds.recordCount(), 101);
}

void TestRowStore::sortIsStableAndPolish()
{
    Dataset ds;
    ds.setData({u"id"_s, u"nazwa"_s},
               {{1, u"Żuraw"_s}, {2, u"łom"_s}, {3, u"Lampa"_s}, {4, u"Łom"_s}, {5, QVariant()}, {6, u"lampa"_s},
                {7, u"Ćma"_s}, {8, u"Czajnik"_s}, {9, u"biurko 10"_s}, {10, u"biurko 9"_s}});
    // The expected ascending order shows the comparison rules. The null comes first. "biurko 9"
    // sorts before "biurko 10", so numbers are compared by value. C sorts before Ć and l before ł,
    // with Ż last. Equal names that differ only in case, such as Lampa/lampa and łom/Łom, keep
    // source order in both directions. Descending puts the null last.
    ds.sortBy(1, Qt::AscendingOrder);
    QCOMPARE(viewColumn(ds, 0), (QStringList{u"5"_s, u"10"_s, u"9"_s, u"8"_s, u"7"_s, u"3"_s, u"6"_s, u"2"_s,
                                             u"4"_s, u"1"_s}));
    ds.sortBy(1, Qt::DescendingOrder);
    QCOMPARE(viewColumn(ds, 0), (QStringList{u"1"_s, u"2"_s, u"4"_s, u"3"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s,
                                             u"10"_s, u"5"_s}));
    // A changed name is sorted anew.
    ds.setCurrentRow(0);
    // View row 0 in the descending order is id 1 (Żuraw). Renamed to Abażur, it must move to row 1
    // when sorted ascending, just after the null.
    ds.setCell(0, 1, u"Abażur"_s);
    ds.sortBy(1, Qt::AscendingOrder);
    QCOMPARE(ds.cell(1, 1).toString(), u"Abażur"_s);
}

void TestRowStore::narrowingFilterGivesWhatAFullFilterGives()
{
    std::vector<std::vector<QVariant>> rows;
    const QStringList names = {u"Krzesło"_s, u"KRZESŁO obrotowe"_s, u"Stół"_s, u"Szafa kartotekowa"_s, u"krzak"_s};
    for (int i = 0; i < 50; ++i)
        rows.push_back({i, names.at(i % names.size()), QDate(2026, 1, 1 + i % 28)});
    Dataset typed, direct;
    typed.setData({u"id"_s, u"nazwa"_s, u"data"_s}, rows);
    direct.setData({u"id"_s, u"nazwa"_s, u"data"_s}, rows);
    typed.sortBy(1, Qt::DescendingOrder);
    direct.sortBy(1, Qt::DescendingOrder);
    // The "typed" dataset narrows an active filter one letter at a time, while "direct" clears the
    // filter and applies each text to all rows. Both must show the same rows.
    for (const QString &text : {u"k"_s, u"kr"_s, u"krz"_s, u"krze"_s, u"krzes"_s, u"krzesł"_s}) {
        typed.setColumnFilter(1, text);
        direct.clearFilter();
        direct.setColumnFilter(1, text);
        QCOMPARE(viewColumn(typed, 0), viewColumn(direct, 0));
    }
    // "krzesł" matches Krzesło and KRZESŁO obrotowe, the names of i%5 equal to 0 or 1, which is 20
    // of 50 rows.
    QCOMPARE(typed.recordCount(), 20);
    // Filters on two columns combine. Among those 20 rows, the day 1+i%28 is 1, 11 or 21 only for
    // i = 0, 10 and 20, which gives 3.
    typed.setColumnFilter(2, u"1.01"_s); // the 1st, 11th and 21st of January
    QCOMPARE(typed.recordCount(), 3);
}

// The filter folds a whole column at once: letters of every script, cells emptied after loading and
// texts changed after folding must all be found as they read now.
void TestRowStore::filterFoldsEveryLetterAndSkipsNulls()
{
    Dataset ds;
    ds.setData({u"id"_s, u"nazwa"_s}, {{1, u"ŻÓŁTA Szafa"_s}, {2, u"ΣΚΑΜΝΊ"_s}, {3, u"Krzesło"_s}, {4, u"Стол"_s},
                                      {5, u"żółta lampa"_s}});
    // View row 2 is Krzesło; once nulled, the filter below must skip it and not match the text it
    // had at load.
    ds.setCell(2, 1, QVariant()); // emptied before the column is folded
    const auto shown = [&](const QString &text) {
        ds.setColumnFilter(1, text);
        return viewColumn(ds, 0);
    };
    QCOMPARE(shown(u"żółta"_s), (QStringList{u"1"_s, u"5"_s}));
    QCOMPARE(shown(u"σκαμν"_s), QStringList{u"2"_s});
    QCOMPARE(shown(u"СТОЛ"_s), QStringList{u"4"_s});
    QCOMPARE(shown(u"krzes"_s), QStringList());
    ds.clearFilter();
    // Row 0 was "ŻÓŁTA Szafa". After this change, "biur" must find it and "szafa" must not, so
    // filtering uses the current text rather than one folded earlier.
    ds.setCell(0, 1, u"Biurko"_s); // changed after folding
    QCOMPARE(shown(u"biur"_s), QStringList{u"1"_s});
    QCOMPARE(shown(u"szafa"_s), QStringList());
}

// Typed texts searched on a worker thread: a search overtaken by newer texts never shows, and
// whatever happens to the rows meanwhile, the view ends up as the plain filter would make it.
void TestRowStore::typedFilterShowsOnlyTheLatestTexts()
{
    // Sets the background threshold to 0 so that every filter in this test goes to the worker
    // thread. The destructor restores the old value when the function returns, including when a
    // failed check returns early.
    struct Threshold {
        int old = Dataset::backgroundFilterRows();
        Threshold() { Dataset::setBackgroundFilterRows(0); }
        ~Threshold() { Dataset::setBackgroundFilterRows(old); }
    } everyDatasetInTheBackground;

    const QStringList fields{u"id"_s, u"nazwa"_s};
    std::vector<std::vector<QVariant>> rows;
    const QStringList names = {u"Krzesło"_s, u"KRZESŁO obrotowe"_s, u"Stół"_s, u"Szafa kartotekowa"_s, u"krzak"_s};
    for (int i = 0; i < 5000; ++i)
        rows.push_back({i, names.at(i % names.size()) + QString::number(i % 7)});
    Dataset typed, direct;
    typed.setData(fields, rows);
    direct.setData(fields, rows);
    typed.sortBy(1, Qt::DescendingOrder);
    direct.sortBy(1, Qt::DescendingOrder);
    QSignalSpy applied(&typed, &Dataset::filterApplied);
    QSignalSpy resets(&typed, &Dataset::reset);

    // Three texts in a row: the two earlier searches are overtaken, so the test expects one
    // filterApplied and one reset in total. "krz" matches three of the five name stems, which
    // gives 3000 of 5000 rows.
    typed.typeColumnFilters({{1, u"k"_s}});
    typed.typeColumnFilters({{1, u"kr"_s}});
    typed.typeColumnFilters({{1, u"KRZ"_s}});
    QVERIFY(typed.isFiltering());
    QTRY_VERIFY(!typed.isFiltering());
    QCOMPARE(applied.count(), 1);
    QCOMPARE(resets.count(), 1);
    direct.setColumnFilter(1, u"krz"_s);
    QCOMPARE(viewColumn(typed, 0), viewColumn(direct, 0));
    QCOMPARE(typed.recordCount(), 3000);

    // Typed on: only the rows shown are searched, the order stays.
    typed.typeColumnFilters({{1, u"krzesło"_s}});
    QTRY_VERIFY(!typed.isFiltering());
    direct.setColumnFilter(1, u"krzesło"_s);
    QCOMPARE(viewColumn(typed, 0), viewColumn(direct, 0));

    // A row removed while a search runs: the typed text applies first, then the row goes.
    typed.typeColumnFilters({{1, u"krzesło3"_s}});
    // Removing a row while a search runs applies the pending text first, so isFiltering is false
    // straight after. The result must then equal filtering followed by removing.
    QVERIFY(typed.removeRow(u"id"_s, 10));
    QVERIFY(!typed.isFiltering());
    QCOMPARE(typed.columnFilters(), (QMap<int, QString>{{1, u"krzesło3"_s}}));
    direct.setColumnFilter(1, u"krzesło3"_s);
    QVERIFY(direct.removeRow(u"id"_s, 10));
    QCOMPARE(viewColumn(typed, 0), viewColumn(direct, 0));

    // Rows read anew while a search runs are filtered by the typed text.
    typed.typeColumnFilters({{1, u"stół"_s}});
    // Reloading the rows during a search keeps the typed text as the filter. Stół is the stem for
    // i%5 equal to 2, which gives 1000 rows.
    typed.setData(fields, rows);
    QVERIFY(!typed.isFiltering());
    QCOMPARE(typed.columnFilters(), (QMap<int, QString>{{1, u"stół"_s}}));
    QCOMPARE(typed.recordCount(), 1000);

    // A dropped search leaves the filter shown.
    applied.clear();
    typed.typeColumnFilters({{1, u"szafa"_s}});
    // After cancelling, no filterApplied may arrive within the wait, and the earlier "stół" result
    // of 1000 rows stays shown.
    typed.cancelTypedFilter();
    QTest::qWait(20);
    QCOMPARE(applied.count(), 0);
    QCOMPARE(typed.recordCount(), 1000);
}

QTEST_GUILESS_MAIN(TestRowStore)
#include "tst_rowstore.moc"
