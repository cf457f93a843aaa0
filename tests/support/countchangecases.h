#pragma once
#include "common/dberror.h"
#include "db/schemainstaller.h"
#include "enginesql.h"
#include "pdfpages.h"
#include "reportcases.h"
#include "sheets/countedquantitychanges.h"

#include <QtTest>

namespace Spisarka::Test {

// Counted quantities changed by hand on a confirmed sheet, shared by the embedded-engine and the
// SQL Server suites: the change and its record are written together or not at all, and the
// differences sheets say how many elements were changed. The checks run on a fixture of either
// engine (Test::TestDatabase, Test::MssqlDatabase) with the program's tables installed.
namespace CountChangeCases {

template <class Fixture>
QStringList records(Fixture &db, int sheetId)
{
    return db.texts(QStringLiteral("select aiez_aieId, aiez_IloscPrzed, aiez_IloscPo, aiez_UserKod"
                                   " from cdn.KEVInwArkuszeZmiany where aiez_ianId = %1 order by aiez_aiezId")
                        .arg(sheetId));
}

template <class Fixture>
QString element(Fixture &db, int elementId)
{
    return db.texts(QStringLiteral("select aie_IloscWgSpisu, aie_Roznica from cdn.KEVInwArkuszeElem where aie_aieId = %1")
                        .arg(elementId))
        .value(0);
}

// sheetId: a confirmed sheet; elementId: its element of Lp `lp`, card `number` and `name`, counted
// 0 with book quantity 1.
template <class Fixture>
void writtenTogether(Fixture &db, int sheetId, int elementId, int lp, const QString &number, const QString &name)
{
    using Result = CountedQuantityChanges::Result;
    Tdm &data = db.dm();
    const QString e = QString::number(elementId);
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);

    QCOMPARE(CountedQuantityChanges::write(data, elementId, 3, QStringLiteral("JAN")), Result::Written);
    QCOMPARE(element(db, elementId), QStringLiteral("3|2"));
    QCOMPARE(records(db, sheetId), QStringList{e + QStringLiteral("|0|3|JAN")});
    // The same quantity again changes nothing, so there is nothing to record.
    QCOMPARE(CountedQuantityChanges::write(data, elementId, 3, QStringLiteral("EWA")), Result::Unchanged);
    QCOMPARE(records(db, sheetId).size(), 1);
    QCOMPARE(CountedQuantityChanges::write(data, elementId, 0, QStringLiteral("EWA")), Result::Written);
    QCOMPARE(element(db, elementId), QStringLiteral("0|-1"));

    const QList<CountedQuantityChange> listed = CountedQuantityChanges::list(data, QStringLiteral("1"), sheetId);
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed[0].lp, lp);
    QCOMPARE(listed[0].nrInwent, number);
    QCOMPARE(listed[0].nazwa, name);
    QCOMPARE(listed[0].before, 0);
    QCOMPARE(listed[0].after, 3);
    QCOMPARE(listed[0].userCode, QStringLiteral("JAN"));
    QVERIFY2(listed[0].at >= start && listed[0].at <= QDateTime::currentDateTime(),
             qPrintable(listed[0].at.toString(Qt::ISODate)));
    QCOMPARE(listed[1].before, 3);
    QCOMPARE(listed[1].after, 0);
    QCOMPARE(listed[1].userCode, QStringLiteral("EWA"));

    // The record cannot be written: the change goes with it.
    db.exec(QStringLiteral("drop table cdn.KEVInwArkuszeZmiany"));
    try {
        CountedQuantityChanges::write(data, elementId, 7, QStringLiteral("JAN"));
        QFAIL("the change was written without its record");
    } catch (const DbError &) {
    }
    QCOMPARE(element(db, elementId), QStringLiteral("0|-1"));
    QCOMPARE(SchemaInstaller(data).InstallSchema(), QStringList());
    QCOMPARE(records(db, sheetId), QStringList());

    // The sheet is back in the buffer (or gone): neither the change nor a record.
    db.exec(QStringLiteral("update cdn.KEVInwArkusze set ian_Status = 1 where ian_ianId = %1").arg(sheetId));
    QCOMPARE(CountedQuantityChanges::write(data, elementId, 4, QStringLiteral("JAN")), Result::NotConfirmed);
    QCOMPARE(element(db, elementId), QStringLiteral("0|-1"));
    QCOMPARE(records(db, sheetId), QStringList());
    db.exec(QStringLiteral("update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = %1").arg(sheetId));
}

// Columns: the differences template, the changes recorded on the fixed-asset sheet of ReportCases
// (Lp of the element changed, one per change), the line expected ("" when none).
inline void reportLine_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<int>>("changed");
    QTest::addColumn<QString>("line");
    const QString line = QStringLiteral("Po zatwierdzeniu arkusza zmieniono ilość wg spisu %1 pozycji");
    for (const char *file : {"arkusz_roznic.rpt", "arkusz_roznic_wzor2.rpt"}) {
        QTest::addRow("%s, no change", file) << QString::fromLatin1(file) << QList<int>{} << QString();
        QTest::addRow("%s, one change", file) << QString::fromLatin1(file) << QList<int>{2} << line.arg(1);
        // Three changes of two elements: each element counts once.
        QTest::addRow("%s, two elements changed three times", file)
            << QString::fromLatin1(file) << QList<int>{1, 2, 1} << line.arg(2);
    }
}

// The line in the PDF as pdftotext reads it, only when something was changed.
template <class Fixture>
void reportLine(Fixture &db, const ReportCases::Records &r, const QString &pdfFolder)
{
    QFETCH(QString, file);
    QFETCH(QList<int>, changed);
    QFETCH(QString, line);
    db.exec(QStringLiteral("delete from cdn.KEVInwArkuszeZmiany"));
    for (int lp : changed)
        EngineSql::execAll(db, {QStringLiteral("insert into cdn.KEVInwArkuszeZmiany(aiez_ianId, aiez_aieId, aiez_IloscPrzed,"
                                               " aiez_IloscPo, aiez_UserKod, aiez_Data) select aie_ainId, aie_aieId, 0, 1,"
                                               " 'TSTDRUK', '2026-12-12' from cdn.KEVInwArkuszeElem"
                                               " where aie_ainId = %1 and aie_Lp = %2")
                                    .arg(r.fixedSheet)
                                    .arg(lp)});
    ReportEngine engine;
    engine.openReport(shippedTemplate(file));
    engine.setParameter(QStringLiteral("id"), r.fixedSheet);
    engine.setParameter(QStringLiteral("KodOper"), QStringLiteral("TSTDRUK"));
    const QString pdf = pdfFolder + QStringLiteral("/zmiany_") + QString::number(changed.size()) + file + QStringLiteral(".pdf");
    engine.exportPdf(pdf);
    const QString text = pdfText(pdf);
    db.exec(QStringLiteral("delete from cdn.KEVInwArkuszeZmiany"));
    QVERIFY2(text.contains(QStringLiteral("Spis zakończono na pozycji nr")), qPrintable(text));
    if (line.isEmpty())
        QVERIFY2(!text.contains(QStringLiteral("Po zatwierdzeniu")), qPrintable(text));
    else
        QVERIFY2(text.contains(line), qPrintable(text));
}

} // namespace CountChangeCases

} // namespace Spisarka::Test
