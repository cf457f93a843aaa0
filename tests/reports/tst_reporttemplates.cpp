#include "reports/reportengine.h"
#include "support/countchangecases.h"
#include "support/longsheet.h"
#include "support/pdfpages.h"
#include "support/reportcases.h"
#include "support/reporttemplates.h"
#include "support/testdatabase.h"

#include <QtTest>

using namespace Spisarka;

// The five shipped templates on the embedded engine: what their pages say, and their PDFs as
// pdftotext reads them back.
class TestReportTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        mDb = std::make_unique<Test::TestDatabase>(60);
        QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
        try {
            mRecords = Test::ReportCases::create(*mDb);
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void pages_data() { Test::ReportCases::addData(); }
    void pages() { Test::ReportCases::check(mRecords); }

    // Every template as a PDF of several pages: Polish letters searchable, the document's number on
    // every page with "Strona N z M", the closing line and the totals, the signatures on the last page.
    void pdfs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("number"); // on every page
        QTest::addColumn<QStringList>("somewhere");
        QTest::addColumn<QString>("signature"); // on the last page
        QTest::newRow("underlay") << "podkladka.rpt" << "AI/7/2016"
                                  << QStringList{"Spis zakończono na pozycji nr 70", "Liczba pozycji na arkuszu: 70"}
                                  << "Osoba materialnie odpowiedzialna:";
        QTest::newRow("underlay, layout 2") << "podkladka_wzor2.rpt" << "AI/7/2016"
                                            << QStringList{"Razem", "Spis zakończono na pozycji nr 70"}
                                            << "Zespół spisowy:";
        QTest::newRow("differences") << "arkusz_roznic.rpt" << "AI/7/2016"
                                     << QStringList{"Sprawdzono pozycji arkusza: 70, w tym z różnicą: 70",
                                                    "Niedobory razem: 70", "Spis zakończono na pozycji nr 70"}
                                     << "Przewodniczący komisji inwentaryzacyjnej";
        QTest::newRow("differences, layout 2") << "arkusz_roznic_wzor2.rpt" << "AI/7/2016"
                                               << QStringList{"Spis zakończono na pozycji nr 70", "Rodzaj inwentaryzacji:"}
                                               << "Główny księgowy";
        QTest::newRow("count sheet") << "arkusz_pomocniczy.rpt" << "AI/91/2026"
                                     << QStringList{"Razem ilość", "Spis zakończono na pozycji nr 2"} << "Zespół spisowy:";
    }

    void pdfs()
    {
        QFETCH(QString, file);
        QFETCH(QString, number);
        QFETCH(QStringList, somewhere);
        QFETCH(QString, signature);
        if (mLongSheet == 0) {
            QString error;
            mLongSheet = Test::createLongSheet(mDb->dm(), 70, &error);
            QVERIFY2(mLongSheet > 0, qPrintable(error));
        }
        ReportEngine engine;
        engine.openReport(Test::shippedTemplate(file));
        const bool countSheet = file.startsWith(QLatin1String("arkusz_pomocniczy"));
        engine.setParameter(QStringLiteral("id"), countSheet ? mRecords.countSheet : mLongSheet);
        engine.setParameter(QStringLiteral("CDNFirma4"), QStringLiteral("Zakład Usług Łączności „Żuraw” Sp. z o.o."));
        engine.setParameter(QStringLiteral("KodOper"), QStringLiteral("ADMIN"));
        const QString pdf = mDb->dir() + QStringLiteral("/") + file + QStringLiteral(".pdf");
        const int pages = engine.exportPdf(pdf);
        QCOMPARE(Test::pdfPageCount(pdf), pages);
        if (!countSheet)
            QVERIFY2(pages >= 2, "the long sheet must take several pages");
        const QStringList texts = Test::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(texts.size(), pages);
        for (int i = 0; i < pages; ++i) {
            const QString &page = texts[i];
            QVERIFY2(page.contains(number), qPrintable(QStringLiteral("page %1 without the number").arg(i + 1)));
            QVERIFY2(page.contains(QStringLiteral("Strona %1 z %2").arg(i + 1).arg(pages)), qPrintable(page));
            QVERIFY2(page.contains(QStringLiteral("Zakład Usług Łączności „Żuraw” Sp. z o.o.")), qPrintable(page));
        }
        const QString all = texts.join(QLatin1Char('\f'));
        for (const QString &text : somewhere)
            QVERIFY2(all.contains(text), qPrintable(QStringLiteral("\"%1\" missing:\n%2").arg(text, all)));
        QVERIFY2(texts.last().contains(signature), qPrintable(texts.last()));
    }

    // Counted quantities changed after the confirmation are named on both differences sheets.
    void changesAfterConfirmation_data() { Test::CountChangeCases::reportLine_data(); }
    void changesAfterConfirmation() { Test::CountChangeCases::reportLine(*mDb, mRecords, mDb->dir()); }

    void cleanupTestCase() { mDb.reset(); }

private:
    std::unique_ptr<Test::TestDatabase> mDb;
    Test::ReportCases::Records mRecords;
    int mLongSheet = 0;
};

QTEST_MAIN(TestReportTemplates)
#include "tst_reporttemplates.moc"
