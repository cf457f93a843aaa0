#pragma once
// The Polish order of the lists filled from the database, shared by the embedded-engine test
// (tests/sheets/tst_listorder.cpp) and the SQL Server suite (tests/mssql/tst_listorder.cpp): the
// same rows must come back in the same order whatever the engine's collation.
#include "sheets/sheeteditorsql.h"
#include "sheets/sheetgenerator.h"

#include <QStringList>
#include <QTest>

namespace Spisarka::Test::ListOrderCases {

// Fills cdn.Trwale and the sheet headers (both emptied first) with texts whose byte order,
// case-sensitive order and digit-by-digit order all differ from the Polish one.
template <class Fixture>
void fill(Fixture &db)
{
    db.exec(QStringLiteral("delete from cdn.KEVInwArkuszeElem"));
    db.exec(QStringLiteral("delete from cdn.KEVInwArkusze"));
    db.exec(QStringLiteral("delete from cdn.Trwale"));
    db.exec(QStringLiteral(
        "insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
        " (1, 11, 'ST/1', 'Wózek', 'Urządzenia techniczne', 0), (2, 11, 'ST/2', 'Auto', 'Środki transportu', 0),"
        " (3, 11, 'ST/3', 'Hala', 'budynki', 0), (4, 11, 'ST/4', 'Wiata', 'Zestaw 10', 0),"
        " (5, 11, 'ST/5', 'Płot', 'Zestaw 2', 0)"));
    db.exec(QStringLiteral(
        "insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst,"
        " ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_OsobaOdpowiedzialna) values"
        " (1, 2026, 1, 'AI/1/2026', 1, '20260110', 'zdawczo-odbiorcza', 'spis z natury', 'Żaneta Wójcik'),"
        " (1, 2026, 2, 'AI/2/2026', 1, '20260111', 'Śródroczna', 'potwierdzenie sald', 'Łucja Nowak'),"
        " (1, 2026, 3, 'AI/3/2026', 1, '20260112', 'roczna', 'Ścisła kontrola', 'Adam Zięba')"));
}

template <class Fixture>
void groupsOfTheRegister(Fixture &db)
{
    GenerationRequest request;
    request.kind = 1;
    request.bezKartZbytych = request.bezKartZlikwidowanych = false;
    QCOMPARE(SheetGenerator::groups(db.dm(), request),
             (QStringList{QStringLiteral("budynki"), QStringLiteral("Środki transportu"),
                          QStringLiteral("Urządzenia techniczne"), QStringLiteral("Zestaw 2"),
                          QStringLiteral("Zestaw 10")}));
}

template <class Fixture>
void textsUsedOnSheets(Fixture &db)
{
    QCOMPARE(SheetGenerator::usedKindsOfInventory(db.dm()),
             (QStringList{QStringLiteral("roczna"), QStringLiteral("Śródroczna"), QStringLiteral("zdawczo-odbiorcza")}));
    QCOMPARE(SheetGenerator::usedWaysOfConducting(db.dm()),
             (QStringList{QStringLiteral("potwierdzenie sald"), QStringLiteral("spis z natury"),
                          QStringLiteral("Ścisła kontrola")}));
    QCOMPARE(SheetEditorSql::usedTexts(db.dm(), SheetEditorSql::HeaderText::OsobaOdpowiedzialna),
             (QStringList{QStringLiteral("Adam Zięba"), QStringLiteral("Łucja Nowak"), QStringLiteral("Żaneta Wójcik")}));
}

} // namespace Spisarka::Test::ListOrderCases
