/*
 * Exercises the report engine: opening templates and the Polish error each bad one yields, setting
 * parameters by name or position, building pages and exporting PDF, and compiling and evaluating
 * text expressions. Templates are written into one temporary folder by write(). The small template
 * is written once in initTestCase and opened afresh by each test that uses it. Tests that need
 * rows first create a TestDatabase, which the engine's data sources then read without it being
 * passed to the engine. Failures are caught as ReportError and checked by a fragment of their
 * message, while Constants gives fixed answers for expression cases.
 */
#include "reports/pdffile.h"
#include "reports/preparedreport.h"
#include "reports/reportengine.h"
#include "reports/reportexpression.h"
#include "support/reporttemplates.h"
#include "support/testdatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Spisarka;

namespace {

// A template with three parameters, a formula, one data source and the subreport "operator".
const char *const smallTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<spisarka-report version="1" title="Próba">
  <parameter name="id" type="integer"/>
  <parameter name="nazwa" type="text"/>
  <parameter name="wszystkie" type="boolean" default="true"/>
  <formula name="CDN_DataNaWydruku">78824</formula>
  <datasource name="dane">select :nazwa as Nazwa, :id as Id, :wszystkie as Wszystkie</datasource>
  <subreport name="operator">
    <band kind="reportHeader" height="4"><text x="0" y="0" width="50" height="4">op</text></band>
  </subreport>
  <section source="dane">
    <band kind="detail" height="5">
      <text x="0" y="0" width="100" height="5">{Nazwa}|{Id}|{Wszystkie}|{date(@CDN_DataNaWydruku)}</text>
    </band>
  </section>
</spisarka-report>
)";

// What a simple constant context answers, for expression cases.
class Constants : public ReportEvalContext
{
public:
    // Gives 3 for ilosc, "Biurko" for nazwa and a null for pusto; any other name comes back as
    // "source.name", so {arkusz.ian_NumerPelny} shows exactly that text.
    QVariant field(const QString &source, const QString &name) const override
    {
        if (name == QLatin1String("ilosc"))
            return 3;
        if (name == QLatin1String("nazwa"))
            return QStringLiteral("Biurko");
        if (name == QLatin1String("pusto"))
            return QVariant();
        return source + QLatin1Char('.') + name;
    }
    // Parameter tak is true and shows as "Tak"; every other parameter is 7.
    QVariant parameter(const QString &name) const override { return name == QLatin1String("tak") ? QVariant(true) : QVariant(7); }
    // Every formula answers 78897, the day number dayNumbers pairs with 1 January 2017, so
    // date(@CDN_DataNaWydruku) shows 01.01.2017.
    QVariant formula(const QString &) const override { return 78897; }
    // PageNumber is 2 and any other special, PageCount included, is 5, giving "Strona 2 z 5".
    QVariant special(const QString &name) const override { return name == QLatin1String("PageNumber") ? 2 : 5; }
    QVariant aggregate(int) const override { return 0; }
};

} // namespace

// The engine's operations and their failures, without a database where none is needed.
class TestReportEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        // The path is kept and reopened by each test; write() returns an empty string if the file
        // cannot be created.
        mSmall = write(QStringLiteral("maly.rpt"), smallTemplate);
    }

    void openFailures_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<dir>": a folder; "<none>": no file
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QByteArray("<none>") << "Nie znaleziono pliku wydruku";
        QTest::newRow("folder") << QByteArray("<dir>") << "jest folderem";
        // The first bytes of a compound file, as a template of another report program starts.
        QTest::newRow("template of another program")
            << QByteArray::fromHex("d0cf11e0a1b11ae1000000000000000000000000") << "nie jest szablonem wydruku";
        QTest::newRow("other XML") << QByteArray("<?xml version=\"1.0\"?><Report/>") << "nie jest szablonem wydruku";
        // A zero-byte file is refused the same way as foreign content, not as broken XML.
        QTest::newRow("empty file") << QByteArray() << "nie jest szablonem wydruku";
        // The band element is never closed, so this is malformed XML rather than a valid document
        // of the wrong kind.
        QTest::newRow("broken XML") << QByteArray("<spisarka-report><band kind=\"detail\"></spisarka-report>")
                                    << "Błąd w pliku wydruku";
        QTest::newRow("unknown band") << QByteArray("<spisarka-report><band kind=\"stopka\"/></spisarka-report>")
                                      << "nieznany rodzaj pasa „stopka”";
        // The statement uses :id but the template declares no parameter of that name; this is
        // caught when the file is opened, before any SQL runs.
        QTest::newRow("undeclared SQL parameter")
            << QByteArray("<spisarka-report><datasource name=\"d\">select 1 where 1 = :id</datasource></spisarka-report>")
            << "niezadeklarowanego parametru :id";
        QTest::newRow("section of unknown source")
            << QByteArray("<spisarka-report><section source=\"brak\"/></spisarka-report>") << "nieznane źródło danych";
        // A band places subreport "operator" that the template never defines.
        QTest::newRow("missing subreport placed")
            << QByteArray("<spisarka-report><band kind=\"pageFooter\" height=\"5\"><subreport name=\"operator\" x=\"0\" "
                          "y=\"0\" width=\"10\" height=\"5\"/></band></spisarka-report>")
            << "brak podraportu „operator”";
        // iif gets two arguments instead of three; text expressions are compiled at open time, so
        // this fails in openReport.
        QTest::newRow("bad expression")
            << QByteArray("<spisarka-report><band kind=\"reportHeader\" height=\"5\"><text x=\"0\" y=\"0\" width=\"9\" "
                          "height=\"5\">{iif(1, 2)}</text></band></spisarka-report>")
            << "zła liczba argumentów funkcji iif";
    }

    void openFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        // The data tag goes into the name so each row has its own file; the name contains a space,
        // which the message must show as it stands.
        QString path = mDir.filePath(QStringLiteral("zly %1.rpt").arg(QTest::currentDataTag()));
        if (content == "<dir>")
            QVERIFY(QDir(mDir.path()).mkpath(path));
        else if (content != "<none>")
            path = write(QFileInfo(path).fileName(), content);
        ReportEngine engine;
        try {
            // Reaching the next line means the open succeeded, which fails the row.
            engine.openReport(path);
            QFAIL("opened");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // Every message names the file, so the user knows which setting to mend.
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        }
        // A failed open must leave the engine closed, so later calls fail instead of using
        // half-read state.
        QVERIFY(!engine.isOpen());
    }

    void operationFailures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown parameter") << "param:nieznany" << "nie ma parametru „nieznany”";
        // The small template declares three parameters, so position 4 is past the end; positions
        // count from 1, which is why position 0 also fails.
        QTest::newRow("position beyond the declared ones") << "position:4" << "ma 3 parametrów, nie ma parametru nr 4";
        QTest::newRow("position 0") << "position:0" << "nie ma parametru nr 0";
        QTest::newRow("missing subreport") << "subreport:nagłówek" << "nie zawiera podraportu „nagłówek”";
        QTest::newRow("unknown formula") << "formula:Inna" << "nie ma formuły „Inna”";
        // The value rows split at '=': "id=abc" sets parameter id to the text "abc", which cannot
        // become an integer.
        QTest::newRow("integer parameter given text") << "value:id=abc" << "musi być liczbą całkowitą";
        QTest::newRow("boolean parameter given text") << "value:wszystkie=może" << "musi być wartością logiczną";
    }

    void operationFailures()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        ReportEngine engine;
        engine.openReport(mSmall);
        // Section 0 is the operation and sections 1 onward are its argument, so an argument
        // containing ':' stays whole.
        const QString what = operation.section(QLatin1Char(':'), 0, 0);
        const QString arg = operation.section(QLatin1Char(':'), 1);
        try {
            if (what == QLatin1String("param"))
                engine.setParameter(arg, 1);
            else if (what == QLatin1String("position"))
                engine.setParameter(arg.toInt(), 1);
            else if (what == QLatin1String("subreport"))
                engine.openSubreport(arg);
            else if (what == QLatin1String("formula"))
                engine.setFormulaText(arg, QStringLiteral("1"));
            else
                engine.setParameter(arg.section(QLatin1Char('='), 0, 0), arg.section(QLatin1Char('='), 1));
            // Reaching this line means the operation did not throw.
            QFAIL("no error");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    void notOpenIsAnError()
    {
        ReportEngine engine;
        // Each operation needs an open report and throws when there is none.
        QVERIFY_THROWS_EXCEPTION(ReportError, engine.discardSavedData());
        QVERIFY_THROWS_EXCEPTION(ReportError, engine.setParameter(1, 1));
        QVERIFY_THROWS_EXCEPTION(ReportError, engine.preparePages());
    }

    void parametersByNameAndPosition()
    {
        ReportEngine engine;
        engine.openReport(mSmall);
        // Names come in declaration order, which is also the order positions refer to.
        QCOMPARE(engine.parameterNames(), (QStringList{"id", "nazwa", "wszystkie"}));
        QCOMPARE(engine.parameterValue(QStringLiteral("wszystkie")), QVariant(true)); // declared default
        // Position 1 is id; the text "12" is converted to the integer 12 because id is declared
        // integer.
        engine.setParameter(1, QStringLiteral("12"));
        // Name lookup ignores case: "NAZWA" sets nazwa.
        engine.setParameter(QStringLiteral("NAZWA"), QStringLiteral("Firma"));
        engine.setParameter(3, false);
        QCOMPARE(engine.parameterValue(QStringLiteral("id")), QVariant(12));
        QCOMPARE(engine.parameterValue(QStringLiteral("nazwa")), QVariant(QStringLiteral("Firma")));
        QCOMPARE(engine.parameterValue(QStringLiteral("wszystkie")), QVariant(false));
        // The text "Nie" given to a boolean parameter becomes false.
        engine.setParameter(QStringLiteral("wszystkie"), QStringLiteral("Nie"));
        QCOMPARE(engine.parameterValue(QStringLiteral("wszystkie")), QVariant(false));
        // The subreport lookup also ignores case, and the returned object carries the name as
        // asked, "Operator", not as declared.
        QCOMPARE(engine.openSubreport(QStringLiteral("Operator")).name(), QStringLiteral("Operator"));
    }

    // Values reach the statement as bound parameters: a quote is text, not SQL.
    void parametersAreBoundNotSpliced_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quote") << QStringLiteral("Przedsiębiorstwo \"Żuraw\" O'Brien & Syn");
        QTest::newRow("injection attempt") << QStringLiteral("x' as Nazwa, 1 as Id, 1 as Wszystkie --");
        QTest::newRow("placeholder-looking text") << QStringLiteral(":id :nazwa {Nazwa}");
    }

    void parametersAreBoundNotSpliced()
    {
        QFETCH(QString, name);
        // The database is created before the engine so the template's data source has tables to
        // read.
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        ReportEngine engine;
        engine.openReport(mSmall);
        engine.setParameter(QStringLiteral("nazwa"), name);
        engine.setParameter(QStringLiteral("id"), 5);
        // The formula is set as text holding a day number, here 78897, which date() shows as
        // 01.01.2017.
        engine.setFormulaText(QStringLiteral("CDN_DataNaWydruku"), QString::number(ReportEngine::dayNumber(QDate(2017, 1, 1))));
        const auto pages = engine.preparePages();
        QCOMPARE(pages->pageCount(), 1);
        // The default true of wszystkie comes back from the statement as 1; each bound value shows
        // verbatim, so the quote and the injection text stay one field.
        QCOMPARE(pages->pageText(0), name + QStringLiteral("|5|1|01.01.2017"));
    }

    void savedDataIsKeptUntilDiscarded()
    {
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        const QString path = write(QStringLiteral("licznik.rpt"), R"(<spisarka-report>
  <datasource name="d">select count(*) as n from cdn.Firma</datasource>
  <band kind="reportHeader" height="5"><text x="0" y="0" width="50" height="5">{d.n}</text></band>
</spisarka-report>)");
        ReportEngine engine;
        engine.openReport(path);
        // The first preparation runs the data source and keeps its rows.
        const QString before = engine.preparePages()->pageText(0);
        db.exec(QStringLiteral("delete from cdn.Firma"));
        // The delete is not seen: the kept rows are reused until they are discarded.
        QCOMPARE(engine.preparePages()->pageText(0), before);
        engine.discardSavedData();
        // After discarding, the statement runs again and counts the now empty table.
        QCOMPARE(engine.preparePages()->pageText(0), QStringLiteral("0"));
    }

    void failingDataSourceNamesItself()
    {
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        const QString path = write(QStringLiteral("zlezrodlo.rpt"), R"(<spisarka-report>
  <datasource name="pozycje">select brak from cdn.NieMaTakiejTabeli</datasource>
</spisarka-report>)");
        ReportEngine engine;
        // Opening checks the template but does not run the statement; the bad table only fails
        // when rows are fetched for export.
        engine.openReport(path);
        try {
            engine.exportPdf(mDir.filePath(QStringLiteral("zle.pdf")));
            QFAIL("rendered");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Błąd źródła danych „pozycje”")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("NieMaTakiejTabeli")), qPrintable(e.message()));
        }
        // The failed export leaves no PDF behind.
        QVERIFY(!QFile::exists(mDir.filePath(QStringLiteral("zle.pdf"))));
    }

    void pdfThatCannotBeWritten()
    {
        ReportEngine engine;
        // A template with no data source, so nothing can fail except writing the file.
        engine.openReport(write(QStringLiteral("bezdanych.rpt"), "<spisarka-report/>"));
        // Neither folder exists, so the system refuses to create the file.
        const QString target = mDir.filePath(QStringLiteral("brak/folderu/plik.pdf"));
        try {
            engine.exportPdf(target);
            QFAIL("written");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Nie można zapisać pliku PDF")), qPrintable(e.message()));
            // The system's reason comes with a Polish sentence saying what it means.
            QVERIFY2(e.message().contains(QStringLiteral("Nie znaleziono pliku lub folderu. Sprawdź ścieżkę.")),
                     qPrintable(e.message()));
        }
    }

    // What the system says about a PDF it refuses to write comes with a Polish sentence saying
    // what it means for a file (not the database's sentence for a read-only medium).
    void pdfFailureTexts_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("disk full") << "No space left on device" << "Brak miejsca na dysku.";
        QTest::newRow("no rights") << "Permission denied" << "Brak uprawnień do pliku lub folderu.";
        QTest::newRow("no such folder") << "No such file or directory" << "Nie znaleziono pliku lub folderu.";
        QTest::newRow("read-only medium") << "Read-only file system" << "Folder albo dysk jest tylko do odczytu.";
        QTest::newRow("anything else") << "Input/output error" << "";
    }

    void pdfFailureTexts()
    {
        QFETCH(QString, reason);
        QFETCH(QString, sentence);
        // failure() builds lines: a heading naming the native path, then for known reasons a
        // Polish sentence, and last the system's reason unchanged.
        const QString text = PdfFile::failure(QStringLiteral("/wydruki/plik.pdf"), reason);
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("Nie można zapisać pliku PDF „%1”.")
                                    .arg(QDir::toNativeSeparators(QStringLiteral("/wydruki/plik.pdf"))));
        QCOMPARE(lines.last(), reason);
        // An unrecognised reason gets no sentence, leaving just heading and reason.
        if (sentence.isEmpty())
            QCOMPARE(lines.size(), 2);
        else
            QVERIFY2(lines.size() == 3 && lines.at(1).startsWith(sentence), qPrintable(text));
        // The database's wording for a read-only medium must not appear in file messages.
        QVERIFY(!text.contains(QStringLiteral("Bazy danych")));
    }

    // A render that fails half-way (the pages are painted already when an item names a field,
    // parameter or formula the template does not have) leaves a PDF of that name as it was, and
    // nothing beside it.
    void failedRenderKeepsExistingPdf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing field") << "{NieMaPola}"
                                       << "pola „NieMaPola”";
        QTest::newRow("missing parameter") << "{:nieMaParametru}"
                                           << "parametru „nieMaParametru”";
        QTest::newRow("missing formula") << "{@NieMaFormuly}"
                                         << "formuły „NieMaFormuly”";
    }

    void failedRenderKeepsExistingPdf()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Test::TestDatabase db(20, false);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("wydruk.pdf"));
        // Stands for an earlier printout at the same path that a failed export must not touch.
        const QByteArray previous = "%PDF-1.4 wczorajszy wydruk, który ma zostać";
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(previous);
        }
        // The item is only read when the pages are painted, after they were counted.
        const QString xml = QStringLiteral(R"(<spisarka-report>
  <datasource name="dane">select srt_srtId as Id from cdn.Trwale</datasource>
  <section source="dane"><band kind="detail" height="100">
    <text x="0" y="0" width="50" height="5">{Id}</text><text x="50" y="0" width="50" height="5">%1</text>
  </band></section>
</spisarka-report>)")
                                .arg(text);
        ReportEngine engine;
        // The bad item sits in the detail band beside a valid one, so the failure comes only when
        // pages are painted, after counting succeeded.
        engine.openReport(write(QStringLiteral("zlypole.rpt"), xml.toUtf8()));
        try {
            engine.exportPdf(target);
            QFAIL("rendered");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The old file is byte for byte unchanged, so the export never wrote over the target
        // directly.
        QCOMPARE(f.readAll(), previous);
        // Hidden files are listed too, so no partial or temporary file may remain beside the
        // target.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("wydruk.pdf")});
    }

    // A differences template declares its eight parameters in set B's order; one with fewer fails at
    // the position the print command sets.
    void differencesTemplateWithFewerThanEightParameters()
    {
        QFile shipped(Test::shippedTemplate(QStringLiteral("arkusz_roznic.rpt")));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QByteArray xml = shipped.readAll();
        // Removing the pokazWszystkie declaration and each use of it keeps the template valid with
        // one parameter fewer.
        xml.replace("<parameter name=\"pokazWszystkie\" type=\"boolean\" default=\"true\"/>", "");
        xml.replace(":pokazWszystkie = 1 or ", "");
        xml.replace("iif(:pokazWszystkie, ", "iif(true, ");
        ReportEngine engine;
        engine.openReport(write(QStringLiteral("siedem.rpt"), xml));
        QCOMPARE(engine.parameterCount(), 7);
        // Position 1 is the sheet id, an integer; positions 2 to 7 take text.
        for (int position = 1; position <= 7; ++position)
            engine.setParameter(position, position == 1 ? QVariant(1) : QVariant(QStringLiteral("x")));
        // Position 8 is past the seven declared, so this throws.
        QVERIFY_THROWS_EXCEPTION(ReportError, engine.setParameter(8, true));

        ReportEngine full;
        full.openReport(Test::shippedTemplate(QStringLiteral("arkusz_roznic.rpt")));
        // The shipped template declares these eight in this order, matching what the print command
        // sets by position.
        QCOMPARE(full.parameterNames(), (QStringList{"id", "KodOper", "CDNFirma4", "CDNFirma5", "CDNFMiasto2",
                                                     "CDNFUlica2", "CDNAplikacja", "pokazWszystkie"}));
    }

    void dayNumbers_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("days");
        QTest::newRow("20 October 2016") << QDate(2016, 10, 20) << 78824;
        QTest::newRow("1 January 2017") << QDate(2017, 1, 1) << 78897;
        // Day 0 is 28 December 1800, so 20 October 2016 is day 78824.
        QTest::newRow("the first day") << QDate(1800, 12, 28) << 0;
    }

    void dayNumbers()
    {
        QFETCH(QDate, date);
        QFETCH(int, days);
        QCOMPARE(ReportEngine::dayNumber(date), days);
        // Each row is checked both ways, so the two conversions stay inverses.
        QCOMPARE(ReportEngine::dateOfDayNumber(days), date);
    }

    void expressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("literal and field") << "Nr {nazwa}" << "Nr Biurko";
        // Doubled braces are literal braces, not an expression.
        QTest::newRow("braces escaped") << "{{x}}" << "{x}";
        QTest::newRow("arithmetic") << "{ilosc * 2 - 1}" << "5";
        // + with text on either side joins; 'Lp ' + 3 gives "Lp 3".
        QTest::newRow("text joined with number") << "{'Lp ' + ilosc}" << "Lp 3";
        QTest::newRow("page of pages") << "Strona {PageNumber} z {PageCount}" << "Strona 2 z 5";
        QTest::newRow("iif") << "{iif(ilosc > 2, 'dużo', 'mało')}" << "dużo";
        QTest::newRow("boolean parameter") << "{:tak}" << "Tak";
        QTest::newRow("day number as date") << "{date(@CDN_DataNaWydruku)}" << "01.01.2017";
        QTest::newRow("ISO text as date") << "{date('2016-10-20 00:00:00')}" << "20.10.2016";
        // A null field shows as nothing, so the brackets come out empty.
        QTest::newRow("null shown empty") << "[{pusto}]" << "[]";
        QTest::newRow("coalesce") << "{coalesce(pusto, '-')}" << "-";
        QTest::newRow("number with decimals") << "{number(1234.5, 2)}" << QLocale(QLocale::Polish).toString(1234.5, 'f', 2);
        QTest::newRow("quoted quote") << "{'O''Brien'}" << "O'Brien";
        QTest::newRow("field of another source") << "{arkusz.ian_NumerPelny}" << "arkusz.ian_NumerPelny";
        // Division by zero gives an empty result rather than an error.
        QTest::newRow("division by zero is empty") << "[{ilosc / 0}]" << "[]";
        // not (3 = 3) is false and 3 <> 3 is false, so the whole is false and shows as "Nie".
        QTest::newRow("not and or") << "{not (ilosc = 3) or ilosc <> 3}" << "Nie";
        // Sizes a template gives are capped: at most 10 decimals, none below 0, dates within
        // about 8,000 years of 1800.
        QTest::newRow("two billion decimals") << "{number(1, 2000000000)}"
                                              << "1,0000000000";
        // ilosc * 1000000000 is 3,000,000,000, beyond a 32-bit int, yet still capped to 10
        // decimals with the Polish comma.
        QTest::newRow("decimals from a field") << "{number(ilosc, ilosc * 1000000000)}"
                                               << "3,0000000000";
        // A negative count is raised to 0, so the number is rounded to a whole.
        QTest::newRow("negative decimals")
            << "{number(1234.25, -2000000000)}" << QLocale(QLocale::Polish).toString(1234.25, 'f', 0);
        // Counts past the calendar's range show empty; the negative one is written as a
        // subtraction from 0.
        QTest::newRow("a day count beyond any calendar") << "[{date(4000000)}|{date(0 - 4000000)}]"
                                                         << "[|]";
        // 2,900,000 days after day 0 is still a date the engine shows.
        QTest::newRow("the last day count of a calendar")
            << "{date(2900000)}" << QDate(1800, 12, 28).addDays(2900000).toString(QStringLiteral("dd.MM.yyyy"));
    }

    void expressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QString error;
        int ids = 0;
        // Compilation reports problems through error; an empty string means the text compiled.
        const ReportTextTemplate t = ReportTextTemplate::compile(text, &error, &ids);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(t.evaluate(Constants()), expected);
    }

private:
    // Writes content under the temporary folder and returns its path, or an empty string if the
    // file cannot be opened; the file is closed when f goes out of scope.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = mDir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(content);
        return path;
    }

    // Holds every template and file the tests write; it is removed with the test object.
    QTemporaryDir mDir;
    QString mSmall;
};

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
