/*
 * Shared data-driven cases that check that a template's data sources can only read, run by both
 * the embedded-engine and the SQL Server suites. Each report case writes a template with one
 * source into a directory and runs it through ReportEngine with the fixed sheet as parameter id.
 * It then compares snapshots of counts and sums taken before and after the run. Each add function
 * declares the columns that its check fetches, so it must serve as that check's data function. The
 * Fixture type only needs texts, exec, scalar and dm.
 */
#pragma once
#include "db/readonlytransaction.h"
#include "db/writetransaction.h"
#include "enginesql.h"
#include "reportcases.h"
#include "reports/preparedreport.h"
#include "reports/reportengine.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace Spisarka::Test {

// A template's data sources may only read, on both engines: statements that would change
// anything are refused before they reach the server, statements that only read run as before,
// and whatever runs is undone afterwards without touching a transaction the caller has open.
// Shared by the embedded-engine and the SQL Server suites; the fixed sheet of ReportCases (two
// elements) is the data.
namespace ReadOnlySourceCases {

// Builds a template with one integer parameter id and one source named dane. The header band
// prints the source's wynik column in brackets, so a check compares the page text with "[2]" and
// not "2". The SQL is HTML-escaped so that quotes, < and & stay text inside the XML element.
inline QByteArray templateReading(const QString &sql)
{
    return QStringLiteral("<spisarka-report>\n<parameter name=\"id\" type=\"integer\"/>\n"
                          "<datasource name=\"dane\">%1</datasource>\n"
                          "<band kind=\"reportHeader\" height=\"5\"><text x=\"0\" y=\"0\" width=\"150\" height=\"5\">"
                          "[{dane.wynik}]</text></band>\n</spisarka-report>\n")
        .arg(sql.toHtmlEscaped())
        .toUtf8();
}

// Every call uses the same file name, so each case overwrites the template of the one before.
// Returns an empty path when the file cannot be opened for writing.
inline QString write(const QString &dir, const QByteArray &content)
{
    const QString path = QDir(dir).filePath(QStringLiteral("zrodlo danych.rpt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(content);
    return path;
}

// What a write would change: the elements, their counted quantities, the users, the sheets.
template <class Fixture> QStringList snapshot(Fixture &db)
{
    // One row of four values joined by "|". A delete or insert changes a count, and an update of
    // quantities changes the sum, so any write that reached the server makes the text differ.
    return db.texts(QStringLiteral("select (select count(*) from cdn.KEVInwArkuszeElem),"
                                   " (select sum(aie_IloscWgSpisu) from cdn.KEVInwArkuszeElem),"
                                   " (select count(*) from cdn.KEVInwUsers),"
                                   " (select count(*) from cdn.KEVInwArkusze)"));
}

inline void addRefused()
{
    // The reason is a fragment of the engine's Polish message that names the rule which refused
    // the statement; checkRefused looks for it inside the error text.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("reason");
    const QString deleteAll = QStringLiteral("delete from cdn.KEVInwArkuszeElem");
    QTest::newRow("delete") << deleteAll << "zaczyna się od DELETE";
    QTest::newRow("insert") << "insert into cdn.KEVInwUsers (user_kod, user_Nazwisko, user_pass, user_dostep)"
                               " values ('WLAMANIE', 'x', '', 0)"
                            << "zaczyna się od INSERT";
    QTest::newRow("update") << "update cdn.KEVInwArkuszeElem set aie_IloscWgSpisu = 99"
                            << "zaczyna się od UPDATE";
    QTest::newRow("a second statement after ;") << "select 1 as wynik; " + deleteAll << "zawiera kilka poleceń";
    // Without the semicolon the text still holds a live DELETE after the select, so it is refused
    // for the keyword and not for the count of statements.
    QTest::newRow("a second statement without ;") << "select 1 as wynik " + deleteAll << "zawiera DELETE";
    QTest::newRow("a second select without ;")
        << QStringLiteral("select 1 as wynik select 2 as wynik") << "zawiera kilka poleceń";
    QTest::newRow("select into") << QStringLiteral("select * into cdn.Kopia from cdn.KEVInwArkuszeElem")
                                 << "zawiera INTO";
    QTest::newRow("with ... delete") << "with e as (select aie_aieId from cdn.KEVInwArkuszeElem) " + deleteAll +
                                            " where aie_aieId in (select aie_aieId from e)"
                                     << "zawiera DELETE";
    // The carriage return ends the line comment, so the DELETE after it is live SQL.
    QTest::newRow("behind a line comment ended by a carriage return")
        << "select 1 as wynik -- komentarz\r" + deleteAll << "zawiera DELETE";
    // SQL Server reads the nested comment to its end and runs the DELETE; SQLite would not.
    QTest::newRow("behind a comment inside a comment") << "select 1 as wynik /* /* */ ' */ " + deleteAll + " --'"
                                                       << "ma komentarz wewnątrz komentarza";
    // The opening quote is never closed, so everything after it, the DELETE included, is inside
    // the text.
    QTest::newRow("inside an unclosed text") << "select 'x as wynik " + deleteAll << "niezamknięty tekst";
    QTest::newRow("procedure") << QStringLiteral("exec sp_who") << "zaczyna się od EXEC";
    QTest::newRow("procedure after a select") << "select 1 as wynik exec('" + deleteAll + "')"
                                              << "zawiera EXEC";
    QTest::newRow("ODBC procedure call") << QStringLiteral("select 1 as wynik {call sp_who}") << "zawiera CALL";
    QTest::newRow("transaction ended") << QStringLiteral("select 1 as wynik; commit") << "zawiera kilka poleceń";
    QTest::newRow("transaction ended without ;") << QStringLiteral("select 1 as wynik commit") << "zawiera COMMIT";
    QTest::newRow("engine setting") << QStringLiteral("pragma query_only = 0") << "zaczyna się od PRAGMA";
    QTest::newRow("sequence taken") << QStringLiteral("select next value for cdn.Licznik as wynik")
                                    << "zawiera NEXT VALUE FOR";
    // A text holding only a comment has no statement left, so it is refused as empty.
    QTest::newRow("nothing but a comment") << QStringLiteral("-- select 1") << "jest puste";
}

template <class Fixture> void checkRefused(Fixture &db, const QString &dir, const ReportCases::Records &records)
{
    QFETCH(QString, sql);
    QFETCH(QString, reason);
    const QStringList before = snapshot(db);
    const QString path = write(dir, templateReading(sql));
    QString error;
    // Only ReportError is caught. When nothing throws, error stays empty and the first QVERIFY2
    // fails, so a statement that got through counts as a failure.
    try {
        ReportEngine engine;
        engine.openReport(path);
        engine.setParameter(QStringLiteral("id"), records.fixedSheet);
        engine.preparePages();
    } catch (const ReportError &e) {
        error = e.message();
    }
    // The message names the file with native separators, so on Windows it shows backslashes.
    QVERIFY2(error.contains(QStringLiteral("Błąd w pliku wydruku „%1”").arg(QDir::toNativeSeparators(path))),
             qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("źródło danych „dane” może tylko odczytywać dane")), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // The snapshot must equal the earlier one, so no refused statement reached the server.
    QCOMPARE(snapshot(db), before);
}

inline void addAccepted()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // The fixed sheet has two elements, so count(*) over its elements gives 2. The delete and
    // insert after -- sit in a comment that ends at the newline.
    QTest::newRow("words of writes in a comment")
        << "select count(*) as wynik from cdn.KEVInwArkuszeElem where aie_ainId = :id -- delete; insert into x\n"
        << "2";
    QTest::newRow("words of writes in a text")
        << QStringLiteral("select 'delete; drop table x' as wynik") << "delete; drop table x";
    QTest::newRow("with ... select")
        << "with e as (select aie_Lp from cdn.KEVInwArkuszeElem where aie_ainId = :id) select count(*) as wynik from e"
        << "2";
    // The two branches give 2 and 0; order by 1 desc puts 2 first, so the band shows 2 and the
    // trailing semicolon is accepted.
    QTest::newRow("union and a closing ;")
        << "select max(aie_Lp) as wynik from cdn.KEVInwArkuszeElem where aie_ainId = :id union all select 0 order by 1"
           " desc;"
        << "2";
    QTest::newRow("quoted names and a block comment")
        << "select [aie_Lp] as \"wynik\" from cdn.KEVInwArkuszeElem /* update; insert */ where aie_ainId = :id and"
           " aie_Lp = 2"
        << "2";
    QTest::newRow("a query inside")
        << "select (select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = :id) as wynik"
        << "2";
}

template <class Fixture> void checkAccepted(Fixture &db, const QString &dir, const ReportCases::Records &records)
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    const QStringList before = snapshot(db);
    try {
        ReportEngine engine;
        engine.openReport(write(dir, templateReading(sql)));
        engine.setParameter(QStringLiteral("id"), records.fixedSheet);
        // Any ReportError fails the case with the engine's message, and preparePages's first page
        // must show the expected value in brackets.
        QCOMPARE(engine.preparePages()->pageText(0), QStringLiteral("[%1]").arg(expected));
    } catch (const ReportError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(snapshot(db), before);
}

// Whatever a statement in the read-only span did is gone afterwards (SQLite refuses it at once),
// and the connection writes again as before once the span has ended.
template <class Fixture> void checkWritesUndone(Fixture &db, const ReportCases::Records &records)
{
    // Works on the data module's connection itself, without the report engine, to test the
    // read-only span directly.
    DbConnection &connection = db.dm().ADConnection1;
    const QStringList before = snapshot(db);
    // On SQLite both writes fail inside the span. On SQL Server they succeed and must be undone
    // when the span ends, so the expected result of each exec is the opposite of sqlite.
    const bool sqlite = connection.engine() == SqlDialect::Engine::SQLite;
    {
        ReadOnlyTransaction readOnly(connection);
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        const bool deleted =
            q.exec(QStringLiteral("delete from cdn.KEVInwArkuszeElem where aie_ainId = %1").arg(records.fixedSheet));
        QVERIFY2(deleted != sqlite, qPrintable(q.lastError().text()));
        const bool inserted = q.exec(QStringLiteral("insert into cdn.KEVInwUsers (user_kod, user_Nazwisko, user_pass,"
                                                    " user_dostep) values ('WLAMANIE', 'x', '', 0)"));
        QVERIFY2(inserted != sqlite, qPrintable(q.lastError().text()));
        // The statement's result is released before the span is ended on the same connection.
        q.finish();
        readOnly.end();
    }
    // An unchanged snapshot shows that the server's delete and insert were rolled back.
    QCOMPARE(snapshot(db), before);
    // Adding 1 to each quantity of the fixed sheet changes the sum by 2, which shows the
    // connection writes again. Subtracting 1 afterwards restores the data, so the last snapshot
    // must equal the first.
    db.exec(QStringLiteral("update cdn.KEVInwArkuszeElem set aie_IloscWgSpisu = aie_IloscWgSpisu + 1"
                           " where aie_ainId = %1")
                .arg(records.fixedSheet));
    QVERIFY(snapshot(db) != before);
    db.exec(QStringLiteral("update cdn.KEVInwArkuszeElem set aie_IloscWgSpisu = aie_IloscWgSpisu - 1"
                           " where aie_ainId = %1")
                .arg(records.fixedSheet));
    QCOMPARE(snapshot(db), before);
}

// A report read inside a transaction of the caller's sees its changes and leaves it open with
// them: what the caller writes after the report is committed together with what it wrote before.
template <class Fixture> void checkCallerTransactionKept(Fixture &db, const QString &dir)
{
    DbConnection &connection = db.dm().ADConnection1;
    const QString path =
        write(dir, templateReading(QStringLiteral(
                       "select user_Nazwisko as wynik from cdn.KEVInwUsers where user_kod = 'TSTOTWARTA'")));
    // Removes any row left by an earlier run, so the insert starts from no such user.
    db.exec(QStringLiteral("delete from cdn.KEVInwUsers where user_kod = 'TSTOTWARTA'"));
    try {
        WriteTransaction tx(connection);
        QSqlQuery q(tx.db());
        q.setForwardOnly(true);
        QVERIFY2(q.exec(QStringLiteral("insert into cdn.KEVInwUsers (user_kod, user_Nazwisko, user_pass, user_dostep)"
                                       " values ('TSTOTWARTA', 'Przed wydrukiem', '', 0)")),
                 qPrintable(q.lastError().text()));
        ReportEngine engine;
        engine.openReport(path);
        // The report sees the uncommitted insert, so it reads within the caller's open transaction
        // on the same connection.
        QCOMPARE(engine.preparePages()->pageText(0), QStringLiteral("[Przed wydrukiem]"));
        // The update and commit after the report only succeed if the report left the transaction
        // open.
        QVERIFY2(q.exec(QStringLiteral("update cdn.KEVInwUsers set user_Nazwisko = 'Po wydruku'"
                                       " where user_kod = 'TSTOTWARTA'")),
                 qPrintable(q.lastError().text()));
        q.finish();
        tx.commit();
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
    // The committed name is the one written after the report, so both writes were committed
    // together.
    QCOMPARE(db.scalar(QStringLiteral("select user_Nazwisko from cdn.KEVInwUsers where user_kod = 'TSTOTWARTA'")),
             QVariant(QStringLiteral("Po wydruku")));
    // Removes the row so that later cases see the users table as before.
    db.exec(QStringLiteral("delete from cdn.KEVInwUsers where user_kod = 'TSTOTWARTA'"));
}

} // namespace ReadOnlySourceCases

} // namespace Spisarka::Test
