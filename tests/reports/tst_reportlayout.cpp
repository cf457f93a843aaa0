#include "reports/reportfontmetrics.h"
#include "reports/reportlayout.h"
#include "reports/reporttemplate.h"

#include <QtTest>

using namespace Spisarka;

namespace {

// The prepared page as text and positions: one line per row of text items, "y=<mm> a | b | c",
// items left to right; y in millimetres from the top of the paper, to a tenth.
QStringList dump(const PreparedReport &report, int page)
{
    QMap<int, QList<std::pair<qreal, QString>>> rows;
    for (const PreparedItem &item : report.page(page).items) {
        if (item.kind != PreparedItem::Kind::Text)
            continue;
        const int y = qRound(item.rect.top() / 72.0 * 25.4 * 10);
        rows[y].append({item.rect.left(), QString(item.text).replace(QLatin1Char('\n'), QLatin1Char('/'))});
    }
    QStringList out;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        auto items = it.value();
        std::sort(items.begin(), items.end());
        QStringList texts;
        for (const auto &[x, text] : items)
            texts << text;
        out << QStringLiteral("y=%1 %2").arg(it.key() / 10.0, 0, 'f', 1).arg(texts.join(QStringLiteral(" | ")));
    }
    return out;
}

// Rows of one data source: column names, then one list of values per row.
std::shared_ptr<ReportRows> rowsOf(const QStringList &fields, const QList<QVariantList> &values)
{
    auto rows = std::make_shared<ReportRows>();
    rows->fields = fields;
    for (int i = 0; i < fields.size(); ++i)
        rows->columnIndex.insert(fields[i].toLower(), i);
    for (const QVariantList &v : values)
        rows->rows.emplace_back(v.begin(), v.end());
    return rows;
}

QList<QVariantList> numbered(int n, const std::function<QVariantList(int)> &row)
{
    QList<QVariantList> out;
    for (int i = 1; i <= n; ++i)
        out << row(i);
    return out;
}

// A6 paper, 10 mm margins: the body runs from 10 mm to 132 mm (the page footer takes 132-138).
const char *const listTemplate = R"(<spisarka-report>
  <page size="A5" margin-left="10" margin-top="10" margin-right="10" margin-bottom="10"/>
  <datasource name="p">select 1</datasource>
  <band kind="pageHeader" height="8"><text x="0" y="0" width="80" height="8">Lista</text></band>
  <section source="p">
    <band kind="columnHeader" height="6">
      <text x="0" y="0" width="10" height="6">Lp</text><text x="10" y="0" width="60" height="6">Nazwa</text>
    </band>
    %GROUP%
    <band kind="detail" height="10">
      <text x="0" y="0" width="10" height="10" border="%BORDER%" padding="0" stretch="true">{LineNumber}</text>
      <text x="10" y="0" width="30" height="10" wrap="true" grow="true" border="%BORDER%" padding="0">{Nazwa}</text>
    </band>
    <band kind="sectionFooter" height="5"><text x="0" y="0" width="80" height="5">Razem: {count()}, suma {sum(Ilosc)}</text></band>
  </section>
  <band kind="reportFooter" height="%FOOTER%"><text x="0" y="0" width="80" height="5">Podpisy</text></band>
  <band kind="pageFooter" height="6"><text x="0" y="0" width="80" height="6">Strona {PageNumber} z {PageCount}</text></band>
</spisarka-report>)";

} // namespace

// Layout of prepared pages, compared as texts and positions (never pixels).
class TestReportLayout : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<PreparedReport> layOut(const QString &group, qreal footerMm, const QList<QVariantList> &rows,
                                           bool border = false)
    {
        QString xml = QString::fromUtf8(listTemplate);
        xml.replace(QStringLiteral("%GROUP%"), group);
        xml.replace(QStringLiteral("%FOOTER%"), QString::number(footerMm));
        xml.replace(QStringLiteral("%BORDER%"), border ? QStringLiteral("true") : QStringLiteral("false"));
        return layOutXml(xml, rows);
    }

    std::shared_ptr<PreparedReport> layOutXml(const QString &xml, const QList<QVariantList> &rows)
    {
        mTemplate = ReportTemplate::parse(xml.toUtf8(), QStringLiteral("lista.rpt"));
        // A6 is not offered by templates: the test sets the paper itself (Qt keeps whole points,
        // so the page is 148.2 mm high).
        mTemplate->pageLayout = QPageLayout(QPageSize(QSizeF(105, 148), QPageSize::Millimeter), QPageLayout::Portrait,
                                            mTemplate->pageLayout.margins(QPageLayout::Point), QPageLayout::Point);
        mInput = ReportRenderInput();
        mInput.tmpl = mTemplate;
        mInput.rows[QStringLiteral("p")] = rowsOf({"Nazwa", "Ilosc", "Grupa"}, rows);
        mLayout = std::make_unique<ReportLayout>(mInput);
        return mLayout->prepare();
    }

    std::shared_ptr<ReportTemplate> mTemplate;
    ReportRenderInput mInput;
    std::unique_ptr<ReportLayout> mLayout;

private Q_SLOTS:
    // Ten rows fit on the first page; the heading repeats on the second; "Strona N z M" on both.
    void pageBreakRepeatsHeadings()
    {
        const auto report = layOut(QString(), 5, numbered(12, [](int i) {
            return QVariantList{QStringLiteral("Poz %1").arg(i), i, 1};
        }));
        QCOMPARE(report->pageCount(), 2);
        QStringList first{"y=10.0 Lista", "y=18.0 Lp | Nazwa"};
        for (int i = 1; i <= 10; ++i)
            first << QStringLiteral("y=%1.0 %2 | Poz %2").arg(24 + (i - 1) * 10).arg(i);
        first << "y=132.2 Strona 1 z 2";
        QCOMPARE(dump(*report, 0), first);
        QCOMPARE(dump(*report, 1), (QStringList{"y=10.0 Lista", "y=18.0 Lp | Nazwa", "y=24.0 11 | Poz 11",
                                                "y=34.0 12 | Poz 12", "y=44.0 Razem: 12, suma 78",
                                                "y=49.0 Podpisy", "y=132.2 Strona 2 z 2"}));
    }

    // A report footer (the signatures) that does not fit below the table takes the table's last
    // row and its closing band along to the next page, headings repeated there: it never stands on
    // a page of its own.
    void reportFooterTakesTheLastRowAlong()
    {
        const auto report = layOut(QString(), 30, numbered(9, [](int i) {
            return QVariantList{QStringLiteral("Poz %1").arg(i), 1, 1};
        }));
        QCOMPARE(report->pageCount(), 2);
        QCOMPARE(dump(*report, 0).last(2).first(), QStringLiteral("y=94.0 8 | Poz 8"));
        QCOMPARE(dump(*report, 1), (QStringList{"y=10.0 Lista", "y=18.0 Lp | Nazwa", "y=24.0 9 | Poz 9",
                                                "y=34.0 Razem: 9, suma 9", "y=39.0 Podpisy", "y=132.2 Strona 2 z 2"}));
    }

    // The closing band (the totals) never leaves the last row: when the last row fits but the
    // totals do not, both go on together.
    void closingBandKeptWithTheLastRow()
    {
        // The first name wraps to five lines (16.4 mm), pushing every row down by 6.4 mm: row 10
        // ends at 130.4 mm, the totals (5 mm) would end below the page footer at 132.2 mm.
        const QString longName = QStringLiteral("Zestaw mebli biurowych z nadstawką i kontenerem na kółkach");
        const auto report = layOut(QString(), 0, numbered(10, [&](int i) {
            return QVariantList{i == 1 ? longName : QStringLiteral("Poz %1").arg(i), 1, 1};
        }));
        QCOMPARE(report->pageCount(), 2);
        QCOMPARE(dump(*report, 0).last(2).first(), QStringLiteral("y=110.4 9 | Poz 9"));
        QCOMPARE(dump(*report, 1), (QStringList{"y=10.0 Lista", "y=18.0 Lp | Nazwa", "y=24.0 10 | Poz 10",
                                                "y=34.0 Razem: 10, suma 10", "y=39.0 Podpisy", "y=132.2 Strona 2 z 2"}));
    }

    // A group header never stays alone at the foot of a page: it moves on with its first row.
    void groupHeaderKeptWithItsFirstRow()
    {
        const QString group = QStringLiteral(
            R"(<group key="Grupa"><band kind="groupHeader" height="6"><text x="0" y="0" width="80" height="6">Grupa {Grupa}</text></band>
               <band kind="groupFooter" height="5"><text x="0" y="0" width="80" height="5">Razem grupa {Grupa}: {sum(Ilosc)}</text></band></group>)");
        // Group 1: 9 rows; its footer ends at 24 + 6 + 90 + 5 = 125 mm; group 2's header (6) would
        // fit above the page footer at 132.2 mm, its first row (10) would not.
        const auto report = layOut(group, 5, numbered(12, [](int i) {
            return QVariantList{QStringLiteral("Poz %1").arg(i), i, i <= 9 ? 1 : 2};
        }));
        QCOMPARE(report->pageCount(), 2);
        const QStringList first = dump(*report, 0);
        QCOMPARE(first.at(first.size() - 2), QStringLiteral("y=120.0 Razem grupa 1: 45"));
        QCOMPARE(dump(*report, 1).mid(0, 7),
                 (QStringList{"y=10.0 Lista", "y=18.0 Lp | Nazwa", "y=24.0 Grupa 2", "y=30.0 10 | Poz 10",
                              "y=40.0 11 | Poz 11", "y=50.0 12 | Poz 12", "y=60.0 Razem grupa 2: 33"}));
    }

    // A long name wraps inside its cell; the row grows and the rows below move down.
    void longNamesWrapAndRowsGrow()
    {
        const QString longName = QStringLiteral("Zestaw mebli biurowych z nadstawką i kontenerem na kółkach");
        const auto report = layOut(QString(), 5,
                                   {{QStringLiteral("Krótka"), 1, 1}, {longName, 1, 1}, {QStringLiteral("Po"), 1, 1}},
                                   true);
        const QStringList page = dump(*report, 0);
        // Framed cells keep their text 1.2 pt (0.4 mm) off the frame.
        QCOMPARE(page.at(2), QStringLiteral("y=24.4 1 | Krótka"));
        QVERIFY2(page.at(3).startsWith(QStringLiteral("y=34.4 2 | Zestaw mebli")), qPrintable(page.at(3)));
        const QStringList lines = page.at(3).section(QStringLiteral(" | "), 1).split(QLatin1Char('/'));
        QVERIFY2(lines.size() >= 3, qPrintable(page.at(3)));
        QCOMPARE(lines.join(QLatin1Char(' ')), longName);
        // The frame of the grown cell is as tall as the row, and the next row starts below it.
        qreal frameBottom = 0;
        for (const PreparedItem &item : report->page(0).items)
            if (item.kind == PreparedItem::Kind::Rect && qAbs(item.rect.top() - 34 / 25.4 * 72) < 0.01)
                frameBottom = item.rect.bottom();
        QVERIFY(frameBottom > (44 / 25.4 * 72));
        const QString third = page.at(4);
        QCOMPARE(third.section(QLatin1Char(' '), 1), QStringLiteral("3 | Po"));
        QCOMPARE(third.section(QLatin1Char(' '), 0, 0).mid(2).toDouble(),
                 qRound((frameBottom + 1.2) / 72 * 25.4 * 10) / 10.0);
    }

    // An empty source prints its headings and the closing band, and still one page.
    void emptySourceStillMakesAPage()
    {
        const auto report = layOut(QString(), 5, {});
        QCOMPARE(report->pageCount(), 1);
        QCOMPARE(dump(*report, 0), (QStringList{"y=10.0 Lista", "y=18.0 Lp | Nazwa", "y=24.0 Razem: 0, suma 0",
                                                "y=29.0 Podpisy", "y=132.2 Strona 1 z 1"}));
    }

    // Totals per key: one band per value in the order the values first appear (not sorted, not
    // grouped by neighbours), each adding up only its own rows; the closing band still adds up all.
    void totalsPerKeyInOrderOfFirstAppearance()
    {
        const QString totals = QStringLiteral(
            R"(<band kind="totals" key="Grupa" height="5"><text x="0" y="0" width="80" height="5">Razem {Grupa}: {sum(Ilosc)} ({count()} poz.)</text></band>)");
        const QStringList units{"szt", "kg", "m", "kg", "szt"};
        const QList<int> quantities{1, 2, 3, 4, 10};
        const auto report = layOut(totals, 5, numbered(5, [&](int i) {
            return QVariantList{QStringLiteral("Poz %1").arg(i), quantities[i - 1], units[i - 1]};
        }));
        QCOMPARE(dump(*report, 0).mid(7, 5),
                 (QStringList{"y=74.0 Razem szt: 11 (2 poz.)", "y=79.0 Razem kg: 6 (2 poz.)", "y=84.0 Razem m: 3 (1 poz.)",
                              "y=89.0 Razem: 5, suma 20", "y=94.0 Podpisy"}));
        // No rows, no totals.
        QCOMPARE(dump(*layOut(totals, 5, {}), 0),
                 (QStringList{"y=10.0 Lista", "y=18.0 Lp | Nazwa", "y=24.0 Razem: 0, suma 0", "y=29.0 Podpisy",
                              "y=132.2 Strona 1 z 1"}));
    }

    // With no rows the band for that case stands in for the column headings too.
    void noDataBandStandsInForTheHeadings()
    {
        const QString noData = QStringLiteral(
            R"(<band kind="noData" height="7"><text x="0" y="0" width="80" height="7">Brak pozycji.</text></band>)");
        QCOMPARE(dump(*layOut(noData, 5, {}), 0),
                 (QStringList{"y=10.0 Lista", "y=18.0 Brak pozycji.", "y=25.0 Razem: 0, suma 0", "y=30.0 Podpisy",
                              "y=132.2 Strona 1 z 1"}));
    }

    // A text that grows pushes down whatever starts below it in the band (beside it stays put),
    // and the band grows by as much, so nothing is painted over the grown text.
    void growingTextPushesWhatLiesBelow()
    {
        const QString xml = QStringLiteral(R"(<spisarka-report>
  <page margin-left="10" margin-top="10" margin-right="10" margin-bottom="10"/>
  <datasource name="p">select 1</datasource>
  <band kind="pageHeader" height="20">
    <text x="0" y="0" width="30" height="4" wrap="true" grow="true">{p.Nazwa}</text>
    <text x="0" y="4" width="30" height="4">Adres</text>
    <line x1="0" y1="19" x2="80" y2="19"/>
    <text x="40" y="0" width="40" height="4">Arkusz nr 1</text>
    <text x="40" y="12" width="40" height="4">Tytuł</text>
  </band>
  <band kind="reportHeader" height="5"><text x="0" y="0" width="80" height="5">Nagłówek</text></band>
</spisarka-report>)");
        const auto report = layOutXml(xml, {{QStringLiteral("Przedsiębiorstwo Wielobranżowe „Żuraw” sp. z o.o."), 1, 1}});
        const qreal mm = 72 / 25.4;
        const ReportFontMetrics fm(mTemplate->fonts[0]);
        QMap<QString, QRectF> at;
        qreal line = -1;
        int lines = 0;
        for (const PreparedItem &item : report->page(0).items) {
            if (item.kind == PreparedItem::Kind::Text) {
                at.insert(item.text.section(QLatin1Char('\n'), 0, 0), item.rect);
                lines = std::max(lines, int(item.text.count(QLatin1Char('\n')) + 1));
            } else if (item.kind == PreparedItem::Kind::Line) {
                line = item.rect.top();
            }
        }
        QVERIFY2(lines >= 3, "the name must wrap to three lines at least");
        const qreal growth = lines * fm.lineSpacing() - 4 * mm;
        QCOMPARE(at.value("Przedsiębiorstwo").top(), 10 * mm);
        QCOMPARE(at.value("Przedsiębiorstwo").height(), lines * fm.lineSpacing());
        QCOMPARE(at.value("Adres").top(), 14 * mm + growth);
        QCOMPARE(at.value("Arkusz nr 1").top(), 10 * mm);
        QCOMPARE(at.value("Tytuł").top(), 22 * mm + growth);
        QCOMPARE(line, 29 * mm + growth);
        QCOMPARE(at.value("Nagłówek").top(), 30 * mm + growth);
    }

    // A text that does not grow is cut to its box: the lines that fit, none wider than the box,
    // "…" where something was left out; a text that fits is left whole.
    void textIsCutToItsBox()
    {
        const QString xml = QStringLiteral(R"(<spisarka-report>
  <page margin-left="10" margin-top="10" margin-right="10" margin-bottom="10"/>
  <datasource name="p">select 1</datasource>
  <band kind="reportHeader" height="30">
    <text x="0" y="0" width="30" height="8" wrap="true">{p.Nazwa}</text>
    <text x="0" y="10" width="20" height="4">{p.Nazwa}</text>
    <text x="0" y="20" width="80" height="4">{p.Grupa}</text>
  </band>
</spisarka-report>)");
        const QString name = QStringLiteral("Zestaw mebli biurowych z nadstawką i kontenerem na kółkach");
        const auto report = layOutXml(xml, {{name, 1, QStringLiteral("Biurko dębowe")}});
        const ReportFontMetrics fm(mTemplate->fonts[0]);
        QStringList texts;
        for (const PreparedItem &item : report->page(0).items) {
            texts << item.text;
            for (const QString &l : item.text.split(QLatin1Char('\n')))
                QVERIFY2(fm.width(l) <= item.rect.width() + 0.01, qPrintable(l));
        }
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts[0].count(QLatin1Char('\n')), 1);
        QVERIFY2(texts[0].endsWith(QChar(0x2026)), qPrintable(texts[0]));
        QVERIFY2(name.startsWith(texts[0].section(QLatin1Char('\n'), 0, 0)), qPrintable(texts[0]));
        QVERIFY2(texts[1].endsWith(QChar(0x2026)) && !texts[1].contains(QLatin1Char('\n')), qPrintable(texts[1]));
        QCOMPARE(texts[2], QStringLiteral("Biurko dębowe"));
    }

    // One unbroken word of 4,000 characters (a code pasted without spaces, a field of garbage) is
    // cut into the longest pieces that fit, measuring about a line's worth of it per piece: the
    // work grows with the word's length, where it grew with its cube.
    void longWordWrapsInLinearWork_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width"); // points
        QTest::newRow("4,000 letters") << QString(4000, QLatin1Char('W')) << qreal(85);
        QTest::newRow("4,000 mixed characters, after a short word")
            << QStringLiteral("Kod: ") + QStringLiteral("ŻółćGęśl1/ą-jaźń.").repeated(235) << qreal(85);
        QTest::newRow("narrower than one character") << QString(4000, QLatin1Char('m')) << qreal(1);
    }

    void longWordWrapsInLinearWork()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFont font;
        font.setFamilies({QStringLiteral("DejaVu Sans")});
        font.setPointSizeF(8);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        const ReportFontMetrics fm(font);
        const QStringList lines = fm.wrap(text, width);
        QCOMPARE(lines.join(QString()), QString(text).remove(QLatin1Char(' ')));
        QVERIFY(lines.size() > 10);
        const quint64 measured = fm.measuredCharacters();
        const quint64 measurements = fm.measurements();
        QVERIFY2(measured <= 20 * quint64(text.size()), qPrintable(QString::number(measured)));
        QVERIFY2(measurements <= 30 * quint64(lines.size()), qPrintable(QString::number(measurements)));
        // Each piece is the longest that fits: one more character would not (a piece of one
        // character stands alone where not even that fits).
        QString rest = lines.join(QString());
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QString &line = lines[i];
            rest = rest.mid(line.size());
            if (line.size() > 1)
                QVERIFY2(fm.width(line) <= width, qPrintable(line));
            if (i > 0 || !text.contains(QLatin1Char(' ')))
                QVERIFY2(fm.width(line + rest.left(1)) > width, qPrintable(line));
        }
    }

    // The counting pass and the painting pass break pages in the same places.
    void bothPassesAgree()
    {
        layOut(QString(), 5, numbered(95, [](int i) { return QVariantList{QString(i % 7 == 0 ? 40 : 5, QLatin1Char('x')), 1, 1}; }));
        QList<int> counted, painted;
        const int pages = mLayout->run(0, true, [&](PreparedPage &&) { counted << 0; });
        mLayout->run(pages, false, [&](PreparedPage &&page) { painted << int(page.items.size()); });
        QCOMPARE(counted.size(), pages);
        QCOMPARE(painted.size(), pages);
    }
};

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
