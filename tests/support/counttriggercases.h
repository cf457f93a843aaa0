#pragma once
#include "db/datamodule.h"
#include "db/sqldialect.h"

#include <QList>
#include <QStringList>
#include <QtTest>

namespace Spisarka::Test {

// The cases of the trigger that adds count-sheet quantities up into the sheet elements, shared by
// the embedded-engine and the SQL Server suites so that both engines are held to the same results.
namespace CountTriggerCases {

struct FillStep
{
    QString table;     // cdn.<name> the statement writes
    bool explicitIds;  // the statement gives the identity column itself
    QString sql;
};

// Sheet 5 holds assets 17 (book 4) and 18 (book 1) and has count sheets 11 and 12; sheet 6 holds
// asset 17 (book 1) and has count sheet 21. Asset 17 is counted 2 on count sheet 11 (row 101)
// and 3 on count sheet 12 (row 102), inserted one at a time. Starts by emptying the tables.
inline QList<FillStep> fill()
{
    return {
        // Rows taken off their count sheets are not reached by the cascade.
        {QStringLiteral("cdn.KEVInwArkuszePomElem"), false, QStringLiteral("delete from cdn.KEVInwArkuszePomElem")},
        {QStringLiteral("cdn.KEVInwArkusze"), false, QStringLiteral("delete from cdn.KEVInwArkusze")},
        {QStringLiteral("cdn.KEVInwArkusze"), true,
         QStringLiteral("insert into cdn.KEVInwArkusze(ian_ianId, ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny,"
                        " ian_Status, ian_DataWyst) values (5, 2, 2024, 1, 'AI/1/2024', 1, '2024-03-01'),"
                        " (6, 2, 2024, 2, 'AI/2/2024', 1, '2024-03-02')")},
        {QStringLiteral("cdn.KEVInwArkuszeElem"), false,
         QStringLiteral("insert into cdn.KEVInwArkuszeElem(aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu,"
                        " aie_IloscBiezaca, aie_Roznica) values (5, 1, 17, 0, 4, -4), (5, 2, 18, 0, 1, -1),"
                        " (6, 1, 17, 0, 1, -1)")},
        {QStringLiteral("cdn.KEVInwArkuszePom"), true,
         QStringLiteral("insert into cdn.KEVInwArkuszePom(aip_aipid, aip_ianId, aip_userId, aip_numer)"
                        " values (11, 5, 1, 1), (12, 5, 1, 2), (21, 6, 1, 1)")},
        {QStringLiteral("cdn.KEVInwArkuszePomElem"), true,
         QStringLiteral("insert into cdn.KEVInwArkuszePomElem(aipe_aipeId, aipe_aipId, aipe_Lp, aipe_Ilosc,"
                        " aipe_itemId) values (101, 11, 1, 2, 17)")},
        {QStringLiteral("cdn.KEVInwArkuszePomElem"), true,
         QStringLiteral("insert into cdn.KEVInwArkuszePomElem(aipe_aipeId, aipe_aipId, aipe_Lp, aipe_Ilosc,"
                        " aipe_itemId) values (102, 12, 1, 3, 17)")},
    };
}

// Columns: the statements run after fill(), then "counted/difference" of the elements of asset
// 17 and 18 on sheet 5 and of asset 17 on sheet 6. No case adds or removes a sheet element.
inline void addData()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("sheet5asset17");
    QTest::addColumn<QString>("sheet5asset18");
    QTest::addColumn<QString>("sheet6asset17");

    const auto update = [](const char *set, int row) {
        return QStringLiteral("update cdn.KEVInwArkuszePomElem set %1 where aipe_aipeId = %2")
            .arg(QLatin1String(set))
            .arg(row);
    };
    const auto insert = [](const char *values) {
        return QStringLiteral("insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                              " values %1")
            .arg(QLatin1String(values));
    };
    const auto row = [](const char *name, const QStringList &statements, const char *a, const char *b,
                        const char *c) {
        QTest::newRow(name) << statements << QString::fromLatin1(a) << QString::fromLatin1(b)
                            << QString::fromLatin1(c);
    };

    row("two count sheets added up", {}, "5/1", "0/-1", "0/-1");
    row("one deleted", {QStringLiteral("delete from cdn.KEVInwArkuszePomElem where aipe_aipeId = 102")}, "2/-2",
        "0/-1", "0/-1");
    row("quantity changed", {update("aipe_Ilosc = 10", 101)}, "13/9", "0/-1", "0/-1");
    row("quantity set to NULL is ignored", {update("aipe_Ilosc = NULL", 102)}, "2/-2", "0/-1", "0/-1");
    row("all removed", {QStringLiteral("delete from cdn.KEVInwArkuszePomElem where aipe_itemId = 17")}, "0/-4",
        "0/-1", "0/-1");
    row("moved to another asset", {update("aipe_itemId = 18", 102)}, "2/-2", "3/2", "0/-1");
    row("moved to a count sheet of another sheet", {update("aipe_aipId = 21", 102)}, "2/-2", "0/-1", "3/2");
    row("several rows in one statement", {insert("(11, 2, 4, 17), (12, 2, 1, 18), (12, 3, 2, 18)")}, "9/5", "3/2",
        "0/-1");
    row("asset not on the sheet adds nothing", {insert("(11, 2, 4, 99)")}, "5/1", "0/-1", "0/-1");
    row("row without a count sheet is ignored", {insert("(NULL, 2, 4, 17)")}, "5/1", "0/-1", "0/-1");
    row("taken off its count sheet", {update("aipe_aipId = NULL", 101)}, "3/-1", "0/-1", "0/-1");
    // The cascade removes the rows after their count sheet: they no longer reach a sheet.
    row("count sheet deleted with its rows", {QStringLiteral("delete from cdn.KEVInwArkuszePom where aip_aipid = 12")},
        "5/1", "0/-1", "0/-1");
}

// The counted quantity and difference of the elements of an asset on a sheet.
inline QString elementSql(int sheet, int asset)
{
    return QStringLiteral("select aie_IloscWgSpisu, aie_Roznica from cdn.KEVInwArkuszeElem"
                          " where aie_ainId = %1 and aie_itemId = %2")
        .arg(sheet)
        .arg(asset);
}

// "counted/difference" from the rows of elementSql(); one element is expected.
inline QString elementText(const QList<QList<QVariant>> &rows)
{
    if (rows.size() != 1)
        return QStringLiteral("%1 rows").arg(rows.size());
    return QStringLiteral("%1/%2").arg(rows.first().value(0).toInt()).arg(rows.first().value(1).toInt());
}

// Runs fill() on a fixture of either engine (Test::TestDatabase, Test::MssqlDatabase); SQL Server
// takes identities given by the statement only while IDENTITY_INSERT is on for the table.
template <class Fixture>
void fillTables(Fixture &db)
{
    const bool mssql = db.dm().dialect().engine() == SqlDialect::Engine::MSSQL;
    const auto steps = fill();
    for (const FillStep &step : steps) {
        const bool identityInsert = mssql && step.explicitIds;
        if (identityInsert)
            db.exec(QStringLiteral("SET IDENTITY_INSERT %1 ON").arg(step.table));
        db.exec(step.sql);
        if (identityInsert)
            db.exec(QStringLiteral("SET IDENTITY_INSERT %1 OFF").arg(step.table));
    }
}

// One case of addData() on a fixture with the program's tables installed.
template <class Fixture>
void check(Fixture &db)
{
    QFETCH(QStringList, statements);
    QFETCH(QString, sheet5asset17);
    QFETCH(QString, sheet5asset18);
    QFETCH(QString, sheet6asset17);
    fillTables(db);
    for (const QString &statement : statements)
        db.exec(statement);
    QCOMPARE(elementText(db.rows(elementSql(5, 17))), sheet5asset17);
    QCOMPARE(elementText(db.rows(elementSql(5, 18))), sheet5asset18);
    QCOMPARE(elementText(db.rows(elementSql(6, 17))), sheet6asset17);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from cdn.KEVInwArkuszeElem")).toInt(), 3);
}

} // namespace CountTriggerCases

} // namespace Spisarka::Test
