/*
 * Feeds the report engine templates built to be cyclic, too deep, too long or too costly, and
 * checks that each ends in a ReportError whose message names the file and the limit reached, while
 * templates just inside the limits still render. Small helpers build template XML as text: report
 * wraps one text in a header band, subreport and placing build nested subreport definitions,
 * formula adds named formulas, and repeated multiplies a piece. Each data row is written to a file
 * in a temporary directory and opened. Refused rows are then exported to PDF, which must fail and
 * leave no file. Accepted rows are laid out, and their first page text is compared.
 */
#include "reports/preparedreport.h"
#include "reports/reportengine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Spisarka;

namespace {

// A template around `inside` (elements after the parameters), with one text in the report header.
QByteArray report(const QString &text, const QString &inside = QString())
{
    // The two-argument arg fills %1 with inside and %2 with the escaped text in one pass, so a %
    // sequence inside the text is never substituted again. Escaping keeps expression characters
    // such as < or & inside the text element; inside goes in verbatim, ahead of the band.
    return QStringLiteral("<spisarka-report>\n<parameter name=\"id\" type=\"integer\"/>\n%1\n"
                          "<band kind=\"reportHeader\" height=\"5\"><text x=\"0\" y=\"0\" width=\"100\" height=\"5\">%2"
                          "</text></band>\n</spisarka-report>\n")
        .arg(inside, text.toHtmlEscaped())
        .toUtf8();
}

// Defines a subreport whose header band prints its own name and places each subreport listed in
// the comma-separated places. Empty parts are skipped, so an empty places gives a leaf. For
// example, subreport("a", "b") defines a, which places b once.
QString subreport(const QString &name, const QString &places)
{
    QString items;
    for (const QString &inner : places.split(QLatin1Char(','), Qt::SkipEmptyParts))
        items += QStringLiteral("<subreport name=\"%1\" x=\"0\" y=\"0\" width=\"50\" height=\"4\"/>").arg(inner);
    // %1 is used twice, as the name attribute and as the printed text, and %2 takes the
    // concatenated placements.
    return QStringLiteral("<subreport name=\"%1\"><band kind=\"reportHeader\" height=\"4\">"
                          "<text x=\"0\" y=\"0\" width=\"50\" height=\"4\">%1</text>%2</band></subreport>\n")
        .arg(name, items);
}

// Wraps the subreport definitions and places the one named placed in the report header, so
// rendering starts the nesting there.
QByteArray placing(const QString &subreports, const QString &placed)
{
    return QStringLiteral(
               "<spisarka-report>\n%1<band kind=\"reportHeader\" height=\"5\"><subreport name=\"%2\" x=\"0\" "
               "y=\"0\" width=\"50\" height=\"5\"/></band>\n</spisarka-report>\n")
        .arg(subreports, placed)
        .toUtf8();
}

// The formula text is escaped so that operators such as & and < do not break the XML.
QString formula(const QString &name, const QString &text)
{
    return QStringLiteral("<formula name=\"%1\">%2</formula>\n").arg(name, text.toHtmlEscaped());
}

QString repeated(const QString &piece, int times)
{
    QString s;
    // Reserving up front keeps the build of a million-piece string to one allocation.
    s.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

} // namespace

// Templates are files an administrator may edit or receive from anyone. However a template is
// made, opening and rendering it ends with a Polish message naming the file, never with a crash,
// a hang or memory used up. Each case runs in this process: a crash fails the suite.
class TestHostileTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // content holds the template bytes; message is a fragment that the error text must contain.
    void refusedWithAMessage_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");

        // The cycle path in the expected message lists each subreport from the placed one until
        // the name repeats.
        QTest::newRow("subreport placing itself")
            << placing(subreport(QStringLiteral("operator"), QStringLiteral("operator")), QStringLiteral("operator"))
            << "podraport „operator” zawiera sam siebie (operator → operator)";
        QTest::newRow("two subreports placing each other")
            << placing(subreport(QStringLiteral("a"), QStringLiteral("b")) +
                           subreport(QStringLiteral("b"), QStringLiteral("a")),
                       QStringLiteral("a"))
            << "zawiera sam siebie (a → b → a)";
        // arg(i, 2, 10, '0') pads to two digits, giving s01 to s12. s12 places nothing, so the
        // chain has no cycle and only its depth is refused.
        QString chain;
        for (int i = 1; i <= 12; ++i)
            chain += subreport(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')),
                               i < 12 ? QStringLiteral("s%1").arg(i + 1, 2, 10, QLatin1Char('0')) : QString());
        QTest::newRow("subreports twelve deep")
            << placing(chain, QStringLiteral("s01")) << "podraporty są zagnieżdżone zbyt głęboko";

        // Eight levels, each placing the next one ten times: 10^7 layouts of one placing.
        QString fanOut8;
        // QStringList(10, name) joined by commas lists w(i+1) ten times. w8 places nothing, so no
        // subreport repeats along a path, and only the count is refused.
        for (int i = 1; i <= 8; ++i)
            fanOut8 +=
                subreport(QStringLiteral("w%1").arg(i),
                          i < 8 ? QStringList(10, QStringLiteral("w%1").arg(i + 1)).join(QLatin1Char(',')) : QString());
        QTest::newRow("subreports placing many subreports")
            << placing(fanOut8, QStringLiteral("w1")) << "podraport „w1” zawiera zbyt wiele podraportów";
        // This row and the next three push brackets, not, unary minus and nested calls past the
        // nesting limit, so each construct is checked against it.
        QTest::newRow("10,000 nested brackets")
            << report(QStringLiteral("{") + repeated(QStringLiteral("("), 10000) + QStringLiteral("1") +
                      repeated(QStringLiteral(")"), 10000) + QStringLiteral("}"))
            << "zagnieżdżone zbyt głęboko";
        QTest::newRow("200,000 times not")
            << report(QStringLiteral("{") + repeated(QStringLiteral("not "), 200000) + QStringLiteral("true}"))
            << "zagnieżdżone zbyt głęboko";
        QTest::newRow("10,000 minus signs")
            << report(QStringLiteral("{") + repeated(QStringLiteral("-"), 10000) + QStringLiteral("1}"))
            << "zagnieżdżone zbyt głęboko";
        QTest::newRow("10,000 calls inside each other")
            << report(QStringLiteral("{") + repeated(QStringLiteral("upper("), 10000) + QStringLiteral("'x'") +
                      repeated(QStringLiteral(")"), 10000) + QStringLiteral("}"))
            << "zagnieżdżone zbyt głęboko";
        // A flat chain with no nesting: 999,999 additions, refused for length rather than depth.
        QTest::newRow("a sum of a million terms")
            << report(QStringLiteral("{1") + repeated(QStringLiteral("+1"), 999999) + QStringLiteral("}"))
            << "wyrażenie jest zbyt długie";
        // A million separate {1} expressions in one text; the expected fragment includes the limit
        // of 1000.
        QTest::newRow("a text of a million expressions")
            << report(repeated(QStringLiteral("{1}"), 1000000)) << "zawiera zbyt wiele wyrażeń (najwyżej 1000)";
        // The length limit must also hold inside a formula body, which the text reaches only
        // through {@suma}.
        QTest::newRow("the same in a formula")
            << report(QStringLiteral("{@suma}"),
                      formula(QStringLiteral("suma"), QStringLiteral("1") + repeated(QStringLiteral(" and 1"), 200000)))
            << "wyrażenie jest zbyt długie";
        // a reads itself four times; the path in the message stops at the first repeat, a → a.
        QTest::newRow("a formula reading itself")
            << report(QStringLiteral("{@a}"), formula(QStringLiteral("a"), QStringLiteral("@a + @a + @a + @a")))
            << "formuła „a” odwołuje się do samej siebie (a → a)";
        QTest::newRow("two formulas reading each other")
            << report(QStringLiteral("{@a}"), formula(QStringLiteral("a"), QStringLiteral("1 + @b")) +
                                                  formula(QStringLiteral("b"), QStringLiteral("@a * 2")))
            << "odwołuje się do samej siebie (a → b → a)";
        // No formula reads itself, but each reads the next four times: 4^15 evaluations.
        QString fanOut;
        // f0 to f14 each read the next formula four times, three times with " + " and once bare;
        // f15 ends the chain with 1.
        for (int i = 0; i < 15; ++i)
            fanOut += formula(QStringLiteral("f%1").arg(i),
                              repeated(QStringLiteral("@f%1 + ").arg(i + 1), 3) + QStringLiteral("@f%1").arg(i + 1));
        fanOut += formula(QStringLiteral("f15"), QStringLiteral("1"));
        QTest::newRow("formulas multiplying the work")
            << report(QStringLiteral("{@f0}"), fanOut) << "obliczenie wyrażenia jest zbyt długie";
        // Each formula nests 30 signs, within the limit; ten in a row go deeper than any evaluation
        // may.
        QString deep;
        // Each g(i) wraps the next formula, or 1 for g9, in 30 pairs of "-(" and ")".
        for (int i = 0; i < 10; ++i)
            deep += formula(QStringLiteral("g%1").arg(i),
                            repeated(QStringLiteral("-("), 30) +
                                (i < 9 ? QStringLiteral("@g%1").arg(i + 1) : QStringLiteral("1")) +
                                repeated(QStringLiteral(")"), 30));
        QTest::newRow("formulas nesting deeper together")
            << report(QStringLiteral("{@g0}"), deep) << "zagnieżdżone zbyt głęboko (także przez formuły";
        // A data source whose statement deletes rows is refused as one that does not only read
        // data.
        QTest::newRow("data source that deletes")
            << report(QStringLiteral("x"),
                      QStringLiteral("<datasource name=\"d\">delete from cdn.KEVInwArkuszeElem</datasource>"))
            << "źródło danych „d” może tylko odczytywać dane";
    }

    void refusedWithAMessage()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        // The data tag goes into the file name so each row writes its own file, and the message
        // must name that exact path.
        const QString path = mDir.filePath(QStringLiteral("wrogi %1.rpt").arg(QTest::currentDataTag()));
        {
            // The inner scope closes the file, flushing the content before the engine opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QString error;
        // A ReportError from either opening or exporting lands in error; if none is thrown, error
        // stays empty and the contains checks fail.
        try {
            ReportEngine engine;
            engine.openReport(path);
            engine.exportPdf(mDir.filePath(QStringLiteral("wrogi.pdf")));
        } catch (const ReportError &e) {
            error = e.message();
        }
        QVERIFY2(error.contains(message), qPrintable(error.left(1000)));
        // The file name is expected in native separators, as the user would see it.
        QVERIFY2(error.contains(QStringLiteral("Błąd w pliku wydruku „%1”").arg(QDir::toNativeSeparators(path))),
                 qPrintable(error.left(1000)));
        // A message box shows it: the expression is not quoted whole.
        QVERIFY2(error.size() < 1000, qPrintable(QString::number(error.size())));
        // Every row exports to the same wrogi.pdf, so a PDF left by any row would also fail the
        // rows after it.
        QVERIFY(!QFile::exists(mDir.filePath(QStringLiteral("wrogi.pdf"))));
    }

    // Expressions within the limits still work: long flat chains, nesting just inside, formulas
    // reading formulas.
    void withinTheLimits_data()
    {
        // text is the expected text of the first laid-out page.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        // 3999 added terms plus the first give 4000, far below the million refused above.
        QTest::newRow("a sum of 4,000 terms")
            << report(QStringLiteral("{1") + repeated(QStringLiteral(" + 1"), 3999) + QStringLiteral("}")) << "4000";
        // 60 nested "(1 + " and a final 1 sum to 61.
        QTest::newRow("60 nested brackets")
            << report(QStringLiteral("{") + repeated(QStringLiteral("(1 + "), 60) + QStringLiteral("1") +
                      repeated(QStringLiteral(")"), 60) + QStringLiteral("}"))
            << "61";
        // Subtraction runs left to right, 10 - 2 - 3 = 5, and 4 * 2 / 4 = 2 binds first, giving 7;
        // & then joins 'x' to give "7x". not false and true or false is true, which prints as
        // "Tak".
        QTest::newRow("mixed operators keep their order")
            << report(QStringLiteral("{10 - 2 - 3 + 4 * 2 / 4 & 'x'} {not false and true or false}")) << "7x Tak";
        // c is 2, b = 2 * 3 = 6, and a = 6 + 6 = 12.
        QTest::newRow("formulas reading formulas")
            << report(QStringLiteral("{@a}"), formula(QStringLiteral("a"), QStringLiteral("@b + @b")) +
                                                  formula(QStringLiteral("b"), QStringLiteral("@c * 3")) +
                                                  formula(QStringLiteral("c"), QStringLiteral("2")))
            << "12";
    }

    void withinTheLimits()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        const QString path = mDir.filePath(QStringLiteral("dobry.rpt"));
        {
            QFile f(path);
            // Every row reuses dobry.rpt, and Truncate stops a shorter template from keeping the
            // tail of a longer one.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        try {
            ReportEngine engine;
            engine.openReport(path);
            // preparePages lays the report out, and pageText(0) reads its first page.
            QCOMPARE(engine.preparePages()->pageText(0), text);
        } catch (const ReportError &e) {
            // Any ReportError fails the row and shows the engine's message.
            QFAIL(qPrintable(e.message()));
        }
    }

private:
    // Holds every template and PDF written; it is removed together with the test object.
    QTemporaryDir mDir;
};

QTEST_MAIN(TestHostileTemplates)
#include "tst_hostiletemplates.moc"
