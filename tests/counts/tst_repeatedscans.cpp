/*
 * Tests how repeated scans are folded into one counted row. find reports each item read more than
 * once in the imported part of a working copy, also counting its readings from before the import.
 * rowsToDrop then picks imported rows, sorted and never before the first imported row, and
 * removeRows deletes them and renumbers the rest. The log-line and hint texts are checked
 * separately.
 */
#include "counts/repeatedscans.h"

#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

// A working copy from item ids ("5 7") before the import, then the imported ones, numbered from 1
// on as the editor numbers them; each row's code names its item and position ("C5#0").
std::vector<CountRow> workingCopy(const QString &before, const QString &imported, int *firstImported)
{
    std::vector<CountRow> rows;
    const QStringList all = (before + u' ' + imported).split(u' ', Qt::SkipEmptyParts);
    *firstImported = int(before.split(u' ', Qt::SkipEmptyParts).size());
    for (const QString &entry : all) {
        CountRow row;
        row.itemId = entry.toInt();
        row.lp = int(rows.size()) + 1;
        // The code includes the row's index, so a scan shows which reading's code it kept.
        row.code = u"C%1#%2"_s.arg(row.itemId).arg(rows.size());
        row.name = u"N%1"_s.arg(row.itemId);
        row.quantity = 1;
        rows.push_back(row);
    }
    return rows;
}

QString describe(const QList<RepeatedScan> &scans)
{
    QStringList out;
    for (const RepeatedScan &s : scans)
        out.append(u"%1:%2x(%3) %4 %5"_s.arg(s.itemId).arg(s.times).arg(s.earlier).arg(s.code, s.name));
    return out.join(u", "_s);
}

// "item@lp" per row.
QString describe(const std::vector<CountRow> &rows)
{
    QStringList out;
    for (const CountRow &r : rows)
        out.append(u"%1@%2"_s.arg(r.itemId).arg(r.lp));
    return out.join(u' ');
}

} // namespace

class TestRepeatedScans : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countOnce_data();
    void countOnce();
    void logAndMarks();
};

void TestRepeatedScans::countOnce_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("imported");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("afterOnce");

    QTest::newRow("nothing repeated") << u"1 2"_s << u"3 4"_s << QString() << u"1@1 2@2 3@3 4@4"_s;
    QTest::newRow("nothing imported") << u"1 1"_s << QString() << QString() << u"1@1 1@2"_s;
    QTest::newRow("repeats only before the import are not this import's")
        << u"1 1"_s << u"2"_s << QString() << u"1@1 1@2 2@3"_s;
    QTest::newRow("read three times: the first reading stays")
        << QString() << u"7 8 7 7 9"_s << u"7:3x(0) C7#0 N7"_s << u"7@1 8@2 9@3"_s;
    // Before "5 6" and imported "7 5 8" give first = 2. Item 5 is read twice with one earlier
    // reading, and the code comes from the imported row at index 3. That imported row is dropped
    // because the earlier row already counts the item.
    QTest::newRow("already in the working copy: no new row")
        << u"5 6"_s << u"7 5 8"_s << u"5:2x(1) C5#3 N5"_s << u"5@1 6@2 7@3 8@4"_s;
    QTest::newRow("twice before, once now") << u"5 5"_s << u"5"_s << u"5:3x(2) C5#2 N5"_s << u"5@1 5@2"_s;
    QTest::newRow("in the order first read")
        << QString() << u"3 1 3 2 1 1"_s << u"3:2x(0) C3#0 N3, 1:3x(0) C1#1 N1"_s << u"3@1 1@2 2@3"_s;
    // Two 4s are imported and one sits in the copy before the import, so both imported 4s are
    // dropped. Rows 2 and 3 then move up to lp 3 and 4.
    QTest::newRow("rows after a dropped one move up")
        << u"4 9"_s << u"4 2 4 3"_s << u"4:3x(1) C4#2 N4"_s << u"4@1 9@2 2@3 3@4"_s;
}

void TestRepeatedScans::countOnce()
{
    QFETCH(QString, before);
    QFETCH(QString, imported);
    QFETCH(QString, repeated);
    QFETCH(QString, afterOnce);
    int first = 0;
    std::vector<CountRow> rows = workingCopy(before, imported, &first);
    const QList<RepeatedScan> scans = RepeatedScans::find(rows, first);
    QCOMPARE(describe(scans), repeated);
    const std::vector<int> drop = RepeatedScans::rowsToDrop(rows, first, scans);
    // Drops must be sorted and never touch rows from before the import.
    QVERIFY(std::is_sorted(drop.begin(), drop.end()));
    QVERIFY(drop.empty() || drop.front() >= first);
    RepeatedScans::removeRows(&rows, drop);
    QCOMPARE(describe(rows), afterOnce);
}

void TestRepeatedScans::logAndMarks()
{
    // The code holds "%2", and the expected lines keep it unchanged, so the text formatting must
    // not substitute into the code.
    const RepeatedScan scan{7, u"ST/%2/1"_s, u"Biurko"_s, 3, 1};
    QCOMPARE(RepeatedScans::countedOnceLine(scan, 2),
             u"INFO: Numer inwentarzowy ST/%2/1 odczytano 3 razy i policzono raz (usunięte wiersze: 2)."_s);
    QCOMPARE(RepeatedScans::countedAsReadLine(scan),
             u"INFO: Numer inwentarzowy ST/%2/1 odczytano 3 razy i policzono każdy odczyt."_s);
    QCOMPARE(RepeatedScans::markHint(scan, true), u"Odczytano 3 razy, policzono raz"_s);
    QVERIFY(RepeatedScans::appliesTo(1) && RepeatedScans::appliesTo(3) && !RepeatedScans::appliesTo(2));
}

QTEST_APPLESS_MAIN(TestRepeatedScans)
#include "tst_repeatedscans.moc"
