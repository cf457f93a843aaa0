/*
 * Checks the shipped report templates end to end against a test database: the page texts, the
 * exported PDFs read back as text, the closing bands kept with their last rows, and the absence of
 * texts painted over one another. initTestCase builds the database and the records that most other
 * slots use, so it must run first. The sheets with many rows and long texts are created lazily by
 * the first slot that needs them and then shared by the later data rows. inkOf and overlaps turn
 * the prepared items into painted rectangles and compare them pairwise, and setValues feeds each
 * data row's "name=value" strings into an open engine.
 */
#include "reports/preparedreport.h"
#include "reports/reportengine.h"
#include "support/countchangecases.h"
#include "reports/reportfontmetrics.h"
#include "support/longsheet.h"
#include "support/pdfpages.h"
#include "support/reportcases.h"
#include "support/reporttemplates.h"
#include "support/testdatabase.h"

#include <QtTest>

using namespace Spisarka;

namespace {

// Long enough to wrap to several lines in any header box; the test later looks for each of its
// space-separated words in the PDF text.
const QString longCompany = QStringLiteral(
    "Przedsiębiorstwo Produkcyjno-Handlowo-Usługowe „Wielkopolskie Zakłady Mechaniczne i Elektrotechniczne "
    "KEVTECH-POL” spółka z ograniczoną odpowiedzialnością spółka komandytowa");
// Also split on spaces and searched word by word in the PDF, so wrapping may break it anywhere
// between words.
const QString longRegistry = QStringLiteral(
    "NIP 781-000-00-00, REGON 630000000, KRS 0000000000 – Sąd Rejonowy Poznań-Nowe Miasto i Wilda w Poznaniu, "
    "VIII Wydział Gospodarczy Krajowego Rejestru Sądowego");

// Where a text item's letters land on the page, as the painter puts them (alignment included).
QRectF inkOf(const PreparedItem &item, const ReportFontMetrics &fm)
{
    // Each line of the prepared text is one painted line, all sharing the font's line spacing.
    const QStringList lines = item.text.split(QLatin1Char('\n'));
    // Three lines with a spacing of 10 pt give 30 pt of ink, whatever the item's own height.
    const qreal height = lines.size() * fm.lineSpacing();
    qreal top = item.rect.top();
    // Vertical alignment moves the block inside the item: 30 pt of ink in a 40 pt centred box
    // starts 5 pt below the box's top.
    if (item.alignment & Qt::AlignVCenter)
        top += (item.rect.height() - height) / 2;
    else if (item.alignment & Qt::AlignBottom)
        top += item.rect.height() - height;
    // Starting inverted (left at the right edge, right at the left edge) lets the first line's min
    // and max set both bounds.
    qreal left = item.rect.right();
    qreal right = item.rect.left();
    for (const QString &line : lines) {
        const qreal w = fm.width(line);
        qreal x = item.rect.left();
        if (item.alignment & Qt::AlignRight)
            x += item.rect.width() - w;
        else if (item.alignment & Qt::AlignHCenter)
            x += (item.rect.width() - w) / 2;
        left = std::min(left, x);
        right = std::max(right, x + w);
    }
    // Glyphs of neighbouring lines may touch at the line spacing; a quarter point is no overlap.
    return QRectF(QPointF(left, top), QPointF(right, top + height)).adjusted(0.25, 0.25, -0.25, -0.25);
}

// Texts of a page painted over one another, as "a" / "b"; empty when none.
QStringList overlaps(const PreparedReport &report, int page)
{
    // One metrics object per report font, in the same order, so an item's fontIndex picks its own.
    std::vector<ReportFontMetrics> metrics;
    for (const QFont &font : report.fonts())
        metrics.emplace_back(font);
    // Texts that are empty or only whitespace paint nothing, so they cannot overlap anything and
    // are left out.
    std::vector<std::pair<QRectF, QString>> inks;
    for (const PreparedItem &item : report.page(page).items)
        if (item.kind == PreparedItem::Kind::Text && !item.text.trimmed().isEmpty())
            inks.emplace_back(inkOf(item, metrics[size_t(item.fontIndex)]), item.text);
    // Every pair is compared once (j starts after i); a page of n texts costs n(n-1)/2
    // intersection tests.
    QStringList found;
    for (size_t i = 0; i < inks.size(); ++i)
        for (size_t j = i + 1; j < inks.size(); ++j)
            if (inks[i].first.intersects(inks[j].first))
                found << QStringLiteral("\"%1\" / \"%2\"").arg(inks[i].second, inks[j].second);
    return found;
}

// Sets "name=value" and "#position=value" values on an open report.
void setValues(ReportEngine &engine, const QStringList &values)
{
    // Splits on the first '=' only, so "CDNFirma4=a=b" sets CDNFirma4 to "a=b".
    for (const QString &value : values) {
        const QString name = value.section(QLatin1Char('='), 0, 0);
        const QString text = value.section(QLatin1Char('='), 1);
        // A leading '#' sets a parameter by position ("#2=x" sets position 2), a leading '@' sets
        // the text of the named formula, and any other name sets the parameter of that name.
        if (name.startsWith(QLatin1Char('#')))
            engine.setParameter(name.mid(1).toInt(), text);
        else if (name.startsWith(QLatin1Char('@')))
            engine.setFormulaText(name.mid(1), text);
        else
            engine.setParameter(name, text);
    }
}

} // namespace

// The five shipped templates on the embedded engine: what their pages say, and their PDFs as
// pdftotext reads them back.
class TestReportTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The database lives for the whole test case and is dropped in cleanupTestCase.
        mDb = std::make_unique<Test::TestDatabase>(60);
        QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
        // Building the records throws DbError on a failed statement; the message is turned into a
        // test failure, so later slots never run against half-built data.
        try {
            mRecords = Test::ReportCases::create(*mDb);
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    // Rows and checks come from the shared report cases; check needs the records created in
    // initTestCase.
    void pages_data() { Test::ReportCases::addData(); }
    void pages() { Test::ReportCases::check(mRecords); }

    // Every template as a PDF of several pages: Polish letters searchable, the document's number on
    // every page with "Strona N z M", the closing line and the totals, the signatures on the last page.
    void pdfs_data()
    {
        // Each row names the template, the document number expected on every page, texts expected
        // on some page, and a text expected on the last page.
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
        // The 70-row sheet is built once, on the first data row, and reused by the rows after it.
        if (mLongSheet == 0) {
            QString error;
            mLongSheet = Test::createLongSheet(mDb->dm(), 70, &error);
            QVERIFY2(mLongSheet > 0, qPrintable(error));
        }
        ReportEngine engine;
        engine.openReport(Test::shippedTemplate(file));
        // The count sheet template reads a count sheet id, not the sheet id of the other four, so
        // its rows print the record made in initTestCase.
        const bool countSheet = file.startsWith(QLatin1String("arkusz_pomocniczy"));
        engine.setParameter(QStringLiteral("id"), countSheet ? mRecords.countSheet : mLongSheet);
        engine.setParameter(QStringLiteral("CDNFirma4"), QStringLiteral("Zakład Usług Łączności „Żuraw” Sp. z o.o."));
        engine.setParameter(QStringLiteral("KodOper"), QStringLiteral("ADMIN"));
        // The PDF goes into the test database's directory, one file per template.
        const QString pdf = mDb->dir() + QStringLiteral("/") + file + QStringLiteral(".pdf");
        const int pages = engine.exportPdf(pdf);
        // The page count read back from the file must match what the engine reports, so the loop
        // below can index page texts by page number.
        QCOMPARE(Test::pdfPageCount(pdf), pages);
        if (!countSheet)
            QVERIFY2(pages >= 2, "the long sheet must take several pages");
        // The PDF text is split on form feeds, one piece per page; empty pieces are skipped so
        // that a trailing form feed does not add a page.
        const QStringList texts = Test::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(texts.size(), pages);
        for (int i = 0; i < pages; ++i) {
            const QString &page = texts[i];
            QVERIFY2(page.contains(number), qPrintable(QStringLiteral("page %1 without the number").arg(i + 1)));
            QVERIFY2(page.contains(QStringLiteral("Strona %1 z %2").arg(i + 1).arg(pages)), qPrintable(page));
            QVERIFY2(page.contains(QStringLiteral("Zakład Usług Łączności „Żuraw” Sp. z o.o.")), qPrintable(page));
        }
        // Texts expected "somewhere" may fall on any page, so they are searched in the joined
        // text.
        const QString all = texts.join(QLatin1Char('\f'));
        for (const QString &text : somewhere)
            QVERIFY2(all.contains(text), qPrintable(QStringLiteral("\"%1\" missing:\n%2").arg(text, all)));
        // The signatures are checked on the last page only.
        QVERIFY2(texts.last().contains(signature), qPrintable(texts.last()));
    }

    // Counted quantities changed after the confirmation are named on both differences sheets.
    void changesAfterConfirmation_data() { Test::CountChangeCases::reportLine_data(); }
    // Runs the shared count-change cases against the same database and records, writing into its
    // directory.
    void changesAfterConfirmation() { Test::CountChangeCases::reportLine(*mDb, mRecords, mDb->dir()); }
    // Whatever the number of rows, the totals and the closing line never stand on a page without a
    // row of their table, and the signatures (one block) never without the end of the document
    // before them: the last rows move to the next page with them.
    void closingKeptWithTheLastRows_data()
    {
        // Each row names the template, the text of the last section that must share the signature
        // page, and the first and last texts of the signature block.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("last");      // the last section's text that must stay with the signatures
        QTest::addColumn<QStringList>("block"); // the signature block, first and last text
        QTest::newRow("underlay") << "podkladka.rpt" << "Spis zakończono na pozycji nr"
                                  << QStringList{"Uwagi:", "data i podpis"};
        QTest::newRow("underlay, layout 2") << "podkladka_wzor2.rpt" << "Spis zakończono na pozycji nr"
                                            << QStringList{"Uwagi:", "data i podpis"};
        // The summary heads the signature block; the sheet has no surplus off the sheet.
        QTest::newRow("differences") << "arkusz_roznic.rpt" << "Brak – wszystkie składniki"
                                     << QStringList{"Podsumowanie różnic", "Główny księgowy"};
        QTest::newRow("differences, layout 2") << "arkusz_roznic_wzor2.rpt" << "Brak – wszystkie składniki"
                                               << QStringList{"Podsumowanie różnic", "Główny księgowy"};
    }

    void closingKeptWithTheLastRows()
    {
        QFETCH(QString, file);
        QFETCH(QString, last);
        QFETCH(QStringList, block);
        QString error;
        // A fresh 70-row sheet per data row, because the loop below deletes its rows.
        const int sheet = Test::createLongSheet(mDb->dm(), 70, &error);
        QVERIFY2(sheet > 0, qPrintable(error));
        // The right edge of the Lp cell in points: 25 mm is about 70.9 pt; a text wholly left of
        // it holding only digits counts as a row number.
        const qreal lpCellRight = (14 + 11) * 72 / 25.4; // the left margin and the Lp column
        // Every row count from 70 down to 1 is tried, so each possible page break before the
        // closing bands is met.
        for (int rows = 70; rows >= 1; --rows) {
            // Deleting rows numbered above the count leaves rows 1 to rows; each pass removes one
            // more row from the end.
            mDb->exec(QStringLiteral("delete from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_Lp > %2").arg(sheet).arg(rows));
            ReportEngine engine;
            engine.openReport(Test::shippedTemplate(file));
            engine.setParameter(QStringLiteral("id"), sheet);
            // Only the prepared pages are checked here; no PDF is written.
            const auto report = engine.preparePages();
            int signaturePage = -1;
            for (int page = 0; page < report->pageCount(); ++page) {
                const QString text = report->pageText(page);
                const QString where = QStringLiteral("%1 rows, page %2:\n%3").arg(rows).arg(page + 1).arg(text);
                // Becomes true once any item on the page is a row number, i.e. at least one table
                // row stands on it.
                bool tableRow = false;
                for (const PreparedItem &item : report->page(page).items)
                    tableRow = tableRow || (item.kind == PreparedItem::Kind::Text && item.rect.right() < lpCellRight
                                            && QRegularExpression(QStringLiteral("^\\d+$")).match(item.text).hasMatch());
                // A page with the closing line or a line starting "Razem" (the totals) fails when
                // it holds no table row.
                if (text.contains(QStringLiteral("Spis zakończono na pozycji nr")) || text.contains(QStringLiteral("\nRazem")))
                    QVERIFY2(tableRow, qPrintable(where));
                // The block's first text marks the signature page: its last text and the last
                // section must be on the same page.
                if (text.contains(block.first())) {
                    QVERIFY2(text.contains(block.last()), qPrintable(where));
                    QVERIFY2(text.contains(last), qPrintable(where));
                    signaturePage = page;
                }
            }
            // Fails too when no page held the block, since signaturePage then stays -1.
            QCOMPARE(signaturePage, report->pageCount() - 1);
        }
    }

    // Long texts (a company name of several lines, long header values, a long count sheet
    // description) push what lies below them or are cut to their boxes: on no page of the five
    // documents is a text painted over another, and the PDF holds the company's name and address.
    void longTextsNeverPaintedOverOthers_data()
    {
        // Each row names a template and the values to set; "%...%" placeholders in them stand for
        // record ids filled in later.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("values");
        // Long company and address values shared by all rows, set through setValues by name.
        const QStringList company{"CDNFirma4=" + longCompany, "CDNFirma5=" + longRegistry,
                                  "CDNFUlica2=ul. Wielkopolska 123/125 lok. 4", "CDNFMiasto2=60-123 Poznań",
                                  "CDNAplikacja=Spisarka by KEV -  wer. 1.0.0.1", "KodOper=TSTDRUK"};
        const QStringList pairL{"RodzajInwentaryzacji=okresowa (roczna) na dzień 31.12.2026 r. według zarządzenia nr "
                                "15/2026 kierownika jednostki z dnia 1 grudnia 2026 r.",
                                "SposobPrzeprowadzenia=spis z natury z porównaniem z danymi ewidencji księgowej"};
        // Each template runs twice: on the sheet with mixed units and on the sheet with long
        // texts.
        for (const char *sheet : {"mixed", "long"}) {
            // The id is set as "id=%mixed%" or "id=%long%", replaced by the real id before the
            // values are set.
            const QString id = QStringLiteral("id=%") + QLatin1String(sheet) + QLatin1Char('%');
            QTest::addRow("underlay, %s", sheet) << "podkladka.rpt" << (company + QStringList{id});
            QTest::addRow("underlay 2, %s", sheet) << "podkladka_wzor2.rpt" << (company + QStringList{id} + pairL);
            QTest::addRow("differences, %s", sheet) << "arkusz_roznic.rpt"
                                                   << (company + QStringList{id, "pokazWszystkie=true"});
            QTest::addRow("differences 2, %s", sheet)
                << "arkusz_roznic_wzor2.rpt" << (company + QStringList{id, "pokazWszystkie=false"} + pairL);
            // The count sheet template takes a count sheet id, so its placeholder is the "%count
            // ...%" one, and it also sets the text of a formula.
            QTest::addRow("count sheet, %s", sheet)
                << "arkusz_pomocniczy.rpt" << (company + QStringList{QStringLiteral("id=%count ") + QLatin1String(sheet) + QLatin1Char('%'),
                                                                     "@CDN_DataNaWydruku=78897"});
        }
    }

    void longTextsNeverPaintedOverOthers()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, values);
        // The long sheet is built once, on the first data row; a non-empty map marks it done.
        if (mLongTexts.isEmpty())
            createLongTexts();
        // Each placeholder is replaced by its id; the four keys differ as substrings, so the order
        // of replacement does not matter.
        for (QString &value : values)
            for (auto it = mLongTexts.cbegin(); it != mLongTexts.cend(); ++it)
                value.replace(it.key(), QString::number(it.value()));
        ReportEngine engine;
        engine.openReport(Test::shippedTemplate(file));
        setValues(engine, values);
        const auto report = engine.preparePages();
        for (int page = 0; page < report->pageCount(); ++page) {
            // Any overlapping pair fails the row, listing the pairs with the whole page text.
            const QStringList found = overlaps(*report, page);
            QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("page %1: %2\n%3")
                                                     .arg(page + 1)
                                                     .arg(found.join(QLatin1Char('\n')), report->pageText(page))));
        }
        // The file takes its name from the data row's tag, so each row keeps its own PDF.
        const QString pdf = mDb->dir() + QStringLiteral("/") + QString::fromLatin1(QTest::currentDataTag())
                            + QStringLiteral(".pdf");
        engine.exportPdf(pdf);
        const QString text = Test::pdfText(pdf);
        // Every word of the long name and registry line must come back from the PDF, wherever the
        // lines broke.
        for (const QString &word : (longCompany + QLatin1Char(' ') + longRegistry).split(QLatin1Char(' ')))
            QVERIFY2(text.contains(word), qPrintable(word));
        // The street and the city must come out as two separate lines, one after the other.
        QVERIFY(QRegularExpression(QStringLiteral("\\n\\s*ul\\. Wielkopolska 123/125 lok\\. 4\\s*\\n\\s*60-123 Poznań\\s"))
                    .match(text)
                    .hasMatch());
        // Pictures of the pages for a human to look at, when asked for.
        const QString keep = qEnvironmentVariable("SPISARKA_KEEP_REPORTS");
        // The PDF is copied into the directory given in SPISARKA_KEEP_REPORTS; when it is unset
        // nothing is kept.
        if (!keep.isEmpty())
            QFile::copy(pdf, QDir(keep).filePath(QFileInfo(pdf).fileName()));
    }

    // Releases the test database after the last slot.
    void cleanupTestCase() { mDb.reset(); }

private:
    // A sheet "AI/94/2026" whose place, person, kinds and count sheet description run long, beside
    // the sheet of mixed units; the tags of the test data name their ids.
    void createLongTexts()
    {
        // The sheet's place, person and kinds are long enough to wrap in their header boxes.
        mDb->exec(QStringLiteral(
            "insert into cdn.KEVInwArkusze (ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst,"
            " ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_MiejsceUzytkowania, ian_OsobaOdpowiedzialna)"
            " values (2, 2026, 94, 'AI/94/2026', 1, '2026-12-14',"
            " 'okresowa (roczna) na dzień 31.12.2026 r. według zarządzenia nr 15/2026 kierownika jednostki',"
            " 'spis z natury z porównaniem z danymi ewidencji księgowej i kartoteką magazynową',"
            " 'Hala produkcyjna nr 3 – antresola, pomieszczenia 301–318, magazyn wyrobów gotowych i materiałów',"
            " 'Katarzyna Wiśniewska-Zielińska, kierownik magazynu, i Bartłomiej Grzegorzewski-Szczepański')"));
        // The new sheet's id is read back by its full number, which the insert above sets.
        const int sheet = mDb->scalar(QStringLiteral("select ian_ianId from cdn.KEVInwArkusze where ian_NumerPelny = 'AI/94/2026'")).toInt();
        // Ten equipment rows with ids 990010 to 990019 become positions 1 to 10 (id minus 990009),
        // counted as 0 with the current quantity as a shortage.
        mDb->exec(QStringLiteral("insert into cdn.KEVInwArkuszeElem (aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu,"
                                 " aie_IloscBiezaca, aie_Roznica) select %1, wyp_wypId - 990009, wyp_wypId, 0, wyp_Ilosc,"
                                 " -wyp_Ilosc from cdn.Wyposazenie where wyp_wypId between 990010 and 990019").arg(sheet));
        mDb->exec(QStringLiteral("insert into cdn.KEVInwArkuszePom (aip_ianId, aip_userId, aip_numer, aip_Opis) values (%1, 1, 1,"
                                 " 'Hala produkcyjna nr 3, antresola: regały wysokiego składowania R1–R12, półki od 1 do 8,"
                                 " strefa kompletacji zamówień przy rampie rozładunkowej nr 2 oraz pomieszczenie socjalne 317')")
                      .arg(sheet));
        // The id of the count sheet just inserted, found through its sheet.
        const int countSheet = mDb->scalar(QStringLiteral("select aip_aipid from cdn.KEVInwArkuszePom where aip_ianId = %1").arg(sheet)).toInt();
        mDb->exec(QStringLiteral("insert into cdn.KEVInwArkuszePomElem (aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                                 " values (%1, 1, 48, 990010), (%1, 2, 7, 990012)").arg(countSheet));
        // Placeholder to id, used by longTextsNeverPaintedOverOthers; the mixed entries come from
        // the records built in initTestCase.
        mLongTexts = {{QStringLiteral("%mixed%"), mRecords.mixedSheet},
                      {QStringLiteral("%count mixed%"), mRecords.mixedCountSheet},
                      {QStringLiteral("%long%"), sheet},
                      {QStringLiteral("%count long%"), countSheet}};
    }

    // Created in initTestCase and reset in cleanupTestCase; every other slot uses it.
    std::unique_ptr<Test::TestDatabase> mDb;
    // Empty until createLongTexts has run.
    QMap<QString, int> mLongTexts;
    Test::ReportCases::Records mRecords;
    // Zero until pdfs first creates the 70-row sheet.
    int mLongSheet = 0;
};

QTEST_MAIN(TestReportTemplates)
#include "tst_reporttemplates.moc"
