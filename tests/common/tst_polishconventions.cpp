/*
 * Checks PolishConventions::sort and the Dataset behaviour built on the same rules: Polish
 * alphabetical order with embedded numbers compared by value, and dates shown as day.month.year.
 * The last test loads a Dataset with rows, filters the date column by the text each cell shows and
 * sorts by name. It shows that filtering matches displayText, not the stored QDateTime.
 */
#include "common/polishconventions.h"
#include "db/dataset.h"

#include <QtTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// Polish order and Polish dates, as the grids, the lists and the exports use them.
class TestPolishConventions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void polishOrder()
    {
        // The input mixes letter case, Polish letters that a plain code-point order would place
        // after z, and numbered names.
        QStringList texts{u"Urządzenia techniczne"_s, u"Środki transportu"_s, u"Zestaw 10"_s, u"budynki"_s,
                          u"łódź"_s, u"Łańcuch"_s, u"Lampa"_s, u"Maszyny"_s, u"Zestaw 2"_s, u"Sprzęt"_s};
        PolishConventions::sort(texts);
        // Letter case does not decide the order (budynki comes before Lampa). Ł follows L and Ś
        // follows S. "Zestaw 2" precedes "Zestaw 10", so digits compare as numbers.
        QCOMPARE(texts, (QStringList{u"budynki"_s, u"Lampa"_s, u"Łańcuch"_s, u"łódź"_s, u"Maszyny"_s, u"Sprzęt"_s,
                                     u"Środki transportu"_s, u"Urządzenia techniczne"_s, u"Zestaw 2"_s,
                                     u"Zestaw 10"_s}));
    }

    void datesReadAsPolish_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date") << QVariant(QDate(2026, 12, 12)) << u"12.12.2026"_s;
        // A QDateTime at midnight is shown as a bare date, so a date stored with a zero time reads
        // like a QDate.
        QTest::newRow("midnight") << QVariant(QDateTime(QDate(2026, 1, 5), QTime(0, 0))) << u"05.01.2026"_s;
        // Any other time adds hours, minutes and seconds after a space.
        QTest::newRow("with a time") << QVariant(QDateTime(QDate(2026, 1, 5), QTime(8, 30))) << u"05.01.2026 08:30:00"_s;
    }

    void datesReadAsPolish()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QCOMPARE(Dataset::displayText(value), shown);
    }

    // The filter row matches what the cell shows; the grid sorts texts in Polish order.
    void datasetFiltersAndSortsAsShown()
    {
        Dataset ds;
        std::vector<std::vector<QVariant>> rows;
        const QStringList names{u"Urządzenia techniczne"_s, u"Środki transportu"_s, u"Budynki"_s};
        const QList<QDate> dates{QDate(2026, 12, 12), QDate(2026, 11, 12), QDate(2025, 12, 12)};
        for (int i = 0; i < 3; ++i)
            rows.push_back({names[i], QDateTime(dates[i], QTime(0, 0))});
        ds.setData({u"nazwa"_s, u"data"_s}, rows);

        // The filter matches part of the shown text. "12.12" is found in 12.12.2026 and 12.12.2025
        // but not in 12.11.2026, leaving two rows.
        ds.setColumnFilter(1, u"12.12"_s);
        QCOMPARE(ds.recordCount(), 2);
        ds.setColumnFilter(1, u"12.12.2026"_s);
        QCOMPARE(ds.recordCount(), 1);
        // Row numbers count only the rows the filter lets through, so row 0 is the single
        // remaining one.
        QCOMPARE(ds.displayText(0, 0), u"Urządzenia techniczne"_s);
        // The ISO form of the date matches nothing, so the filter never looks at the stored
        // value's own text form.
        ds.setColumnFilter(1, u"2026-12"_s);
        QCOMPARE(ds.recordCount(), 0);
        // Clearing the filter brings back all three rows before the sort.
        ds.clearFilter();

        // Sorting by the name column uses the Polish order, so "Środki" lands between "Budynki"
        // and "Urządzenia".
        ds.sortBy(0, Qt::AscendingOrder);
        QStringList sorted;
        for (int row = 0; row < ds.recordCount(); ++row)
            sorted << ds.displayText(row, 0);
        QCOMPARE(sorted, (QStringList{u"Budynki"_s, u"Środki transportu"_s, u"Urządzenia techniczne"_s}));
    }
};

QTEST_GUILESS_MAIN(TestPolishConventions)
#include "tst_polishconventions.moc"
