/*
 * Checks xlsExportFileName, which turns the name a user picked into the name the export writes. An
 * exact lower-case .xls is kept and an exact lower-case .xlsx is cut to .xls. Any other name,
 * including one with another or an upper-case extension, gets .xls appended.
 */
#include "common/xlsfilename.h"

#include <QtTest>

using namespace Spisarka;

class TestXlsFileName : public QObject
{
    Q_OBJECT

private slots:
    void exportName_data();
    void exportName();
};

void TestXlsFileName::exportName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");

    QTest::newRow("no extension") << "lista" << "lista.xls";
    QTest::newRow("xls") << "lista.xls" << "lista.xls";
    QTest::newRow("xlsx becomes xls") << "lista.xlsx" << "lista.xls";
    // The extension check is case-sensitive: .XLS is not recognised, so .xls is added after it.
    QTest::newRow("upper-case XLS is foreign") << "lista.XLS" << "lista.XLS.xls";
    QTest::newRow("mixed-case Xlsx is foreign") << "lista.Xlsx" << "lista.Xlsx.xls";
    QTest::newRow("txt") << "lista.txt" << "lista.txt.xls";
    // Only the text after the last dot is compared, so a name ending in a date keeps it whole and
    // gets .xls added.
    QTest::newRow("date-like tail") << "spis z dnia 01.02" << "spis z dnia 01.02.xls";
    // Earlier dots don't matter: only the final .xlsx is replaced.
    QTest::newRow("several dots") << "raport.2024.xlsx" << "raport.2024.xls";
    // A trailing dot is kept, which gives two dots in a row.
    QTest::newRow("trailing dot") << "lista." << "lista..xls";
    QTest::newRow("dotted folder") << "/tmp/a.b/lista" << "/tmp/a.b/lista.xls";
    QTest::newRow("dotted folder, xlsx") << "/tmp/a.b/lista.xlsx" << "/tmp/a.b/lista.xls";
    QTest::newRow("dotted folder, backslashes") << "C:\\Dane.2024\\lista" << "C:\\Dane.2024\\lista.xls";
    // Polish letters pass through unchanged.
    QTest::newRow("Polish letters") << "/tmp/spis/Łódź.xlsx" << "/tmp/spis/Łódź.xls";
}

void TestXlsFileName::exportName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(xlsExportFileName(chosen), written);
}

// Creates no application object, as the function under test needs none.
QTEST_APPLESS_MAIN(TestXlsFileName)
#include "tst_xlsfilename.moc"
