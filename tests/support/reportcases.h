/*
 * Builds a small stocktaking of test rows in a database fixture, renders the shipped report
 * templates over it to PDF and checks the text read back from each PDF. A test calls create once
 * on its fixture and keeps the returned Records. Its data function calls addData, which declares
 * the columns and one row per template and parameter set. Its test function calls check with those
 * Records: check fetches the row, has render replace the %…% placeholders with the record ids and
 * pass each value to the report engine, then tests each expected and absent text against the PDF
 * text.
 */
#pragma once
#include "enginesql.h"
#include "pdfpages.h"
#include "reports/preparedreport.h"
#include "reports/reportengine.h"
#include "reporttemplates.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace Spisarka::Test {

// The shipped templates run on a small stocktaking of test cards (ids 990001 on), shared by the
// embedded-engine and the SQL Server suites so that both engines answer the templates' statements
// alike. A fixed-asset sheet "AI/91/2026" with two elements, one of them counted on count sheet 1,
// which also counts a card the sheet does not list; an equipment sheet "AI/92/2026"; and an
// equipment sheet "AI/93/2026" of all places and persons ("<wszystkie>") in kg, m, szt, l, kpl and
// para, from which the elements Lp 3 and 7 were removed, counted on a count sheet (its row 9 removed)
// that also holds three cards the sheet does not list.
//
// AI/93/2026, book / counted: Lp 1 cement 50 / 48 kg, Lp 2 cable 100 / 100 m, Lp 4 chairs 12 / 13 szt,
// Lp 5 oil 20 / 0 l, Lp 6 spanner sets 3 / 3 kpl, Lp 8 gloves 40 / 38 para, Lp 9 plaster 25 / 25 kg;
// off the sheet: a measuring tape 2 szt, reinforcing bar 30 m, screws 4 opak.
namespace ReportCases {

// The ids the database assigned to the headers and count sheets inserted by create. All stay 0
// until create reads them back, and render puts them in place of the %…% placeholders.
struct Records
{
    int fixedSheet = 0;
    int equipmentSheet = 0;
    // Count sheet 1 of the fixed-asset sheet; it lists card 990001, which is on the sheet, and
    // card 990003, which is not.
    int countSheet = 0;
    int mixedSheet = 0;
    // Count sheet 1 of AI/93/2026. It has no row with Lp 9, it misses the oil 990013, and it holds
    // three cards that are not on the sheet.
    int mixedCountSheet = 0;
};

// Deletes the test cards by their id range, the test user by code and the three headers by full
// number. create runs it first so that a rerun does not insert the fixed ids and numbers next to
// the rows of an earlier run.
template <class Fixture>
void remove(Fixture &db)
{
    EngineSql::execAll(db, {QStringLiteral("delete from cdn.Trwale where srt_srtId between 990001 and 990099"),
                            QStringLiteral("delete from cdn.Wyposazenie where wyp_wypId between 990001 and 990099"),
                            QStringLiteral("delete from cdn.KEVInwUsers where user_kod = 'TSTDRUK'"),
                            QStringLiteral("delete from cdn.KEVInwArkusze where ian_NumerPelny in ('AI/91/2026', 'AI/92/2026',"
                                           " 'AI/93/2026')")});
}

// Adds sheet AI/93/2026 to the records. user must be the id of an existing user, which create
// reads before it calls this. Each element is stored with counted 0, the book quantity in
// aie_IloscBiezaca and the difference as minus the book quantity, for example 0, 50, -50 for
// cement. Lp 3 and 7 are left out so that the templates must print the stored Lp rather than a
// running number.
template <class Fixture>
void createMixed(Fixture &db, Records &r, int user)
{
    EngineSql::execAll(db, {
        QStringLiteral("insert into cdn.Wyposazenie (wyp_wypId, wyp_NrInwent, wyp_Nazwa, wyp_JednostkaMiary, wyp_Ilosc, wyp_Stan)"
                       " values (990010, 'TST/WYP/10', 'Cement portlandzki', 'kg', 50, 0),"
                       " (990011, 'TST/WYP/11', 'Przewód YDY 3x2,5', 'm', 100, 0),"
                       " (990012, 'TST/WYP/12', 'Krzesło konferencyjne', 'szt', 12, 0),"
                       " (990013, 'TST/WYP/13', 'Olej hydrauliczny', 'l', 20, 0),"
                       " (990014, 'TST/WYP/14', 'Zestaw kluczy nasadowych', 'kpl', 3, 0),"
                       " (990015, 'TST/WYP/15', 'Rękawice robocze', 'para', 40, 0),"
                       " (990016, 'TST/WYP/16', 'Gips szpachlowy', 'kg', 25, 0),"
                       " (990017, 'TST/WYP/17', 'Taśma miernicza', 'szt', 2, 0),"
                       " (990018, 'TST/WYP/18', 'Pręt zbrojeniowy', 'm', 30, 0),"
                       " (990019, 'TST/WYP/19', 'Wkręty do drewna', 'opak', 4, 0)"),
        QStringLiteral("insert into cdn.KEVInwArkusze (ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst,"
                       " ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_MiejsceUzytkowania, ian_OsobaOdpowiedzialna)"
                       " values (2, 2026, 93, 'AI/93/2026', 1, '2026-12-12', 'roczna', 'spis z natury',"
                       " '<wszystkie>', '<wszystkie>')"),
    });
    // The header id is assigned by the database, so it is read back by the sheet's full number.
    // That number is unique here because remove deleted any earlier copy.
    r.mixedSheet = db.scalar(QStringLiteral("select ian_ianId from cdn.KEVInwArkusze where ian_NumerPelny = 'AI/93/2026'")).toInt();
    EngineSql::execAll(db, {
        QStringLiteral("insert into cdn.KEVInwArkuszeElem (aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca,"
                       " aie_Roznica) values (%1, 1, 990010, 0, 50, -50), (%1, 2, 990011, 0, 100, -100),"
                       " (%1, 4, 990012, 0, 12, -12), (%1, 5, 990013, 0, 20, -20), (%1, 6, 990014, 0, 3, -3),"
                       " (%1, 8, 990015, 0, 40, -40), (%1, 9, 990016, 0, 25, -25)").arg(r.mixedSheet),
        QStringLiteral("insert into cdn.KEVInwArkuszePom (aip_ianId, aip_userId, aip_numer, aip_Opis) values"
                       " (%1, %2, 1, 'Magazyn główny – regał B, półki 1–4')").arg(r.mixedSheet).arg(user),
    });
    // The header has exactly one count sheet, so a lookup by header id returns a single id.
    r.mixedCountSheet = db.scalar(QStringLiteral("select aip_aipid from cdn.KEVInwArkuszePom where aip_ianId = %1")
                                      .arg(r.mixedSheet)).toInt();
    // Counted rows: cement 48 against 50 kg gives a shortage of 2, chairs 13 against 12 a surplus
    // of 1 and gloves 38 against 40 a shortage of 2. Oil has no row, so it stays at 0 of 20 l.
    // Cards 990017 to 990019 are not on the sheet and form the surplus off it. Lp 9 is missing, so
    // the last Lp is 10 while there are nine rows.
    EngineSql::execAll(db, {QStringLiteral("insert into cdn.KEVInwArkuszePomElem (aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                                           " values (%1, 1, 48, 990010), (%1, 2, 100, 990011), (%1, 3, 13, 990012),"
                                           " (%1, 4, 3, 990014), (%1, 5, 38, 990015), (%1, 6, 25, 990016),"
                                           " (%1, 7, 2, 990017), (%1, 8, 30, 990018), (%1, 10, 4, 990019)")
                                .arg(r.mixedCountSheet)});
}

// Returns the ids that check needs. The inserts run in this order because each later statement
// needs an id read back from an earlier one: headers before elements, the user before count
// sheets, and count sheets before their rows.
template <class Fixture>
Records create(Fixture &db)
{
    // Starts from a database without rows from an earlier run.
    remove(db);
    EngineSql::execAll(db, {
        QStringLiteral("insert into cdn.Trwale (srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
                       " (990001, 11, 'TST/ST/1', 'Biurko dębowe', 'Meble', 0),"
                       " (990002, 11, 'TST/ST/2', 'Szafa aktowa Żubr', 'Meble', 0),"
                       " (990003, 11, 'TST/ST/3', 'Krzesło obrotowe', 'Meble', 0)"),
        QStringLiteral("insert into cdn.Wyposazenie (wyp_wypId, wyp_NrInwent, wyp_Nazwa, wyp_JednostkaMiary, wyp_Ilosc, wyp_Stan)"
                       " values (990001, 'TST/WYP/1', 'Kabel miedziany', 'mb', 25, 0), (990002, 'TST/WYP/2', 'Farba biała', 'l', 4, 0)"),
        QStringLiteral("insert into cdn.KEVInwUsers (user_kod, user_Nazwisko, user_pass, user_dostep) values"
                       " ('TSTDRUK', 'Zofia Łęcka', '', 0)"),
        QStringLiteral("insert into cdn.KEVInwArkusze (ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst,"
                       " ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_MiejsceUzytkowania, ian_OsobaOdpowiedzialna)"
                       " values (1, 2026, 91, 'AI/91/2026', 1, '2026-12-10', 'roczna', 'spis z natury',"
                       " 'Pokój 12 – księgowość', 'Jan Kowalski')"),
        QStringLiteral("insert into cdn.KEVInwArkusze (ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst,"
                       " ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_MiejsceUzytkowania, ian_OsobaOdpowiedzialna)"
                       " values (2, 2026, 92, 'AI/92/2026', 1, '2026-12-11', 'zdawczo-odbiorcza', 'spis z natury',"
                       " 'Magazyn', 'Anna Nowak')"),
    });
    // All fields of r stay 0 until the ids are read back below.
    Records r;
    r.fixedSheet = db.scalar(QStringLiteral("select ian_ianId from cdn.KEVInwArkusze where ian_NumerPelny = 'AI/91/2026'")).toInt();
    r.equipmentSheet = db.scalar(QStringLiteral("select ian_ianId from cdn.KEVInwArkusze where ian_NumerPelny = 'AI/92/2026'")).toInt();
    // Both count sheets, here and in createMixed, belong to this user, whose name the templates
    // print as the person who printed.
    const int user = db.scalar(QStringLiteral("select user_id from cdn.KEVInwUsers where user_kod = 'TSTDRUK'")).toInt();
    // Each element starts with counted 0 and a difference of minus its book quantity. The
    // equipment sheet uses the register quantities 25 mb and 4 l, which the layout-2 underlay adds
    // up per unit.
    EngineSql::execAll(db, {
        QStringLiteral("insert into cdn.KEVInwArkuszeElem (aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca,"
                       " aie_Roznica) values (%1, 1, 990001, 0, 1, -1), (%1, 2, 990002, 0, 1, -1)").arg(r.fixedSheet),
        QStringLiteral("insert into cdn.KEVInwArkuszeElem (aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca,"
                       " aie_Roznica) values (%1, 1, 990001, 0, 25, -25), (%1, 2, 990002, 0, 4, -4)").arg(r.equipmentSheet),
        QStringLiteral("insert into cdn.KEVInwArkuszePom (aip_ianId, aip_userId, aip_numer, aip_Opis) values"
                       " (%1, %2, 1, 'Regał A – półka 2')").arg(r.fixedSheet).arg(user),
    });
    // The count sheet id is assigned by the database and is found through its header, which has
    // only this one count sheet.
    r.countSheet = db.scalar(QStringLiteral("select aip_aipid from cdn.KEVInwArkuszePom where aip_ianId = %1").arg(r.fixedSheet)).toInt();
    // The count trigger sets the counted quantity of the sheet's element 990001.
    EngineSql::execAll(db, {QStringLiteral("insert into cdn.KEVInwArkuszePomElem (aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                                           " values (%1, 1, 1, 990001)").arg(r.countSheet),
                            QStringLiteral("insert into cdn.KEVInwArkuszePomElem (aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                                           " values (%1, 2, 1, 990003)").arg(r.countSheet)});
    // Reuses the same user for the count sheet of AI/93/2026.
    createMixed(db, r, user);
    return r;
}

// Columns: the template file, the values ("name=value", "#position=value", "@formula=text";
// %FIXED%, %EQUIPMENT%, %COUNT%, %MIXED% and %MIXEDCOUNT% stand for the records' ids), texts the
// PDF must hold, texts it must not hold, as pdftotext reads them; "~" starts a regular expression.
inline void addData()
{
    // The columns are declared here, and each newRow below streams its values in this column
    // order: file, values, expected, absent.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");
    // Named parameters. The company name holds double quotes, an apostrophe and an ampersand, and
    // the underlay row expects it back letter for letter.
    const QStringList setA{QStringLiteral("CDNAplikacja=Spisarka"), QStringLiteral("CDNFUlica2=ul. Długa 5"),
                           QStringLiteral("CDNFMiasto2=60-123 Poznań"), QStringLiteral("CDNFirma5=NIP 1"),
                           QStringLiteral("CDNFirma4=Firma \"Ząb\" O'Brien & Syn"), QStringLiteral("KodOper=TSTDRUK")};
    // Card 990003 is counted only on the count sheet and is not on the sheet, so the underlay,
    // which lists the sheet, must not show "Krzesło obrotowe".
    QTest::newRow("underlay") << QStringLiteral("podkladka.rpt") << (setA + QStringList{"id=%FIXED%"})
                              << QStringList{"PODKŁADKA DO INWENTARYZACJI", "Arkusz nr AI/91/2026", "TST/ST/1",
                                             "Biurko dębowe", "Szafa aktowa Żubr", "Pokój 12 – księgowość",
                                             "Jan Kowalski", "Spis zakończono na pozycji nr 2",
                                             "Wydrukował(a): Zofia Łęcka (TSTDRUK)", "Firma \"Ząb\" O'Brien & Syn",
                                             "Strona 1 z 1", "Zespół spisowy:"}
                              << QStringList{"ewidencji", "Krzesło obrotowe"};
    // The equipment sheet holds 25 mb and 4 l. The absent pattern rejects a total of 29, which
    // would mean the two units were added together.
    QTest::newRow("underlay of equipment, layout 2")
        << QStringLiteral("podkladka_wzor2.rpt")
        << (setA + QStringList{"id=%EQUIPMENT%", "RodzajInwentaryzacji=roczna", "SposobPrzeprowadzenia=spis z natury"})
        << QStringList{"Arkusz nr AI/92/2026", "wyposażenie", "Kabel miedziany", "mb", "Rodzaj inwentaryzacji:", "roczna",
                       "ewidencji", "~Razem\\s+mb\\s+25\\s", "~Razem\\s+l\\s+4\\s", "Spis zakończono na pozycji nr 2"}
        << QStringList{"TST/ST/1", "~Razem\\s+\\S*\\s*29"};
    // The same kind of values passed by position, with #1 as the sheet id; #8 chooses between all
    // rows and only the rows with a difference.
    const QStringList setB{QStringLiteral("#1=%FIXED%"), QStringLiteral("#2=TSTDRUK"), QStringLiteral("#3=Firma"),
                           QStringLiteral("#4=NIP 1"), QStringLiteral("#5=60-123 Poznań"),
                           QStringLiteral("#6=ul. Długa 5"), QStringLiteral("#7=Spisarka")};
    // With #8=false, Biurko (counted 1 of 1) has no difference and is left out, while Szafa (0 of
    // 1) is listed. That gives 2 rows checked, 1 with a difference, 1 row shown. Krzesło, found
    // only on the count sheet, appears in the surplus off the sheet.
    QTest::newRow("differences, only rows with a difference")
        << QStringLiteral("arkusz_roznic.rpt") << (setB + QStringList{"#8=false"})
        << QStringList{"ARKUSZ RÓŻNIC INWENTARYZACYJNYCH", "TST/ST/2", "Szafa aktowa Żubr", "tylko pozycje z różnicą",
                       "Sprawdzono pozycji arkusza: 2, w tym z różnicą: 1",
                       "Spis zakończono na pozycji nr 2; na arkuszu różnic wykazano pozycji: 1.",
                       "Krzesło obrotowe", "TST/ST/3", "Razem nadwyżki spoza arkusza"}
        << QStringList{"Biurko dębowe"};
    // With #8=true both rows are listed, including Biurko, which has no difference.
    QTest::newRow("differences, all rows")
        << QStringLiteral("arkusz_roznic.rpt") << (setB + QStringList{"#8=true"})
        << QStringList{"Biurko dębowe", "Szafa aktowa Żubr", "wszystkie pozycje arkusza",
                       "Spis zakończono na pozycji nr 2", "Krzesło obrotowe"}
        << QStringList{};
    // Layout 2 takes its parameters by name, together with the kind and the manner of the
    // stocktaking.
    QTest::newRow("differences, layout 2, by name as the preview sets them")
        << QStringLiteral("arkusz_roznic_wzor2.rpt")
        << QStringList{"CDNAplikacja=Spisarka", "CDNFUlica2=ul. Długa 5", "CDNFMiasto2=60-123 Poznań",
                       "CDNFirma5=NIP 1", "CDNFirma4=Firma", "KodOper=TSTDRUK", "id=%FIXED%", "pokazWszystkie=true",
                       "RodzajInwentaryzacji=roczna", "SposobPrzeprowadzenia=spis z natury"}
        << QStringList{"Rodzaj inwentaryzacji:", "Sposób przeprowadzenia:", "Biurko dębowe", "Osoba materialnie odpowiedzialna"}
        << QStringList{};
    // The print-date formula gets a fixed text, so the date that this row expects does not depend
    // on the day of the run. The empty company values must not stop the rendering. Szafa is absent
    // because the count sheet lists only cards 990001 and 990003.
    QTest::newRow("count sheet")
        << QStringLiteral("arkusz_pomocniczy.rpt")
        << QStringList{"id=%COUNT%", "KodOper=TSTDRUK", "CDNFirma4=Firma", "CDNFirma5=", "CDNFMiasto2=",
                       "CDNFUlica2=", "CDNAplikacja=Spisarka", "@CDN_DataNaWydruku=78897"}
        << QStringList{"ARKUSZ POMOCNICZY NR 1", "do arkusza nr AI/91/2026", "Regał A – półka 2",
                       "Zofia Łęcka (TSTDRUK)", "01.01.2017", "Biurko dębowe", "Krzesło obrotowe", "Razem ilość",
                       "Spis zakończono na pozycji nr 2"}
        << QStringList{"Szafa aktowa Żubr"};
    // The operator code holds quotes and a condition that is always true. The printout must show
    // it verbatim and must name neither the test user nor "Administrator", which a condition
    // spliced into the statement could match.
    QTest::newRow("operator code bound, not spliced")
        << QStringLiteral("podkladka.rpt") << QStringList{"id=%FIXED%", "KodOper=x' or '1'='1"}
        << QStringList{"Wydrukował(a): x' or '1'='1"} << QStringList{"Zofia Łęcka", "Administrator"};

    // A sheet of all places and persons: dotted lines to fill in, never the filter's "<wszystkie>".
    const QStringList dotted{"~Pole spisowe \\(miejsce\\):\\s+\\.{30,}", "~Osoba odpowiedzialna:\\s+\\.{30,}"};
    // Named values for the underlays of AI/93/2026.
    const QStringList mixedA = setA + QStringList{"id=%MIXED%"};
    // Positional values for the difference sheets of AI/93/2026; #8 is added per row.
    const QStringList mixedB{"#1=%MIXED%", "#2=TSTDRUK", "#3=Firma", "#4=NIP 1", "#5=60-123 Poznań", "#6=ul. Długa 5",
                             "#7=Spisarka"};
    // Values for the count sheet of AI/93/2026, with the same fixed print-date formula as the
    // "count sheet" row.
    const QStringList mixedC{"id=%MIXEDCOUNT%", "KodOper=TSTDRUK", "CDNFirma4=Firma", "CDNFirma5=", "CDNFMiasto2=",
                             "CDNFUlica2=", "CDNAplikacja=Spisarka", "@CDN_DataNaWydruku=78897"};
    // The kind and the manner passed by name, which the layout-2 templates need.
    const QStringList pairL{"RodzajInwentaryzacji=roczna", "SposobPrzeprowadzenia=spis z natury"};
    // The absent text "wszystkie>" makes sure that the filter value stored in the header is never
    // printed.
    QTest::newRow("all places and persons, underlay") << QStringLiteral("podkladka.rpt") << mixedA << dotted
                                                      << QStringList{"wszystkie>"};
    QTest::newRow("all places and persons, underlay 2")
        << QStringLiteral("podkladka_wzor2.rpt") << (mixedA + pairL) << dotted << QStringList{"wszystkie>"};
    QTest::newRow("all places and persons, differences")
        << QStringLiteral("arkusz_roznic.rpt") << (mixedB + QStringList{"#8=true"}) << dotted
        << QStringList{"wszystkie>"};
    QTest::newRow("all places and persons, differences 2")
        << QStringLiteral("arkusz_roznic_wzor2.rpt") << (mixedB + QStringList{"#8=true"} + pairL) << dotted
        << QStringList{"wszystkie>"};
    QTest::newRow("all places and persons, count sheet")
        << QStringLiteral("arkusz_pomocniczy.rpt") << mixedC
        << QStringList{"~Pole spisowe arkusza:\\s+\\.{30,}", "~Osoba odpowiedzialna:\\s+\\.{30,}"}
        << QStringList{"wszystkie>"};

    // The kind and the manner of the stocktaking on every document; layout 2 takes them from pair
    // L, and an empty one is a dotted line there too.
    const QStringList kindAndManner{"~Rodzaj inwentaryzacji:\\s+roczna", "~Sposób przeprowadzenia:\\s+spis z natury"};
    // The named underlay takes the kind and the manner from the header "roczna" / "spis z natury",
    // because setA does not pass them.
    QTest::newRow("kind and manner, underlay") << QStringLiteral("podkladka.rpt") << (setA + QStringList{"id=%FIXED%"})
                                               << kindAndManner << QStringList{};
    // The positional difference sheet shows them without any parameter for them.
    QTest::newRow("kind and manner, differences")
        << QStringLiteral("arkusz_roznic.rpt") << (setB + QStringList{"#8=true"}) << kindAndManner << QStringList{};
    // The count sheet prints them too, taken from its header.
    QTest::newRow("kind and manner, count sheet")
        << QStringLiteral("arkusz_pomocniczy.rpt") << mixedC << kindAndManner << QStringList{};
    // An empty kind passed by name gives a dotted line of at least 30 dots, while the manner
    // passed next to it is still printed.
    QTest::newRow("kind and manner left empty, underlay 2")
        << QStringLiteral("podkladka_wzor2.rpt")
        << (mixedA + QStringList{"RodzajInwentaryzacji=", "SposobPrzeprowadzenia=spis z natury"})
        << QStringList{"~Rodzaj inwentaryzacji:\\s+\\.{30,}", "~Sposób przeprowadzenia:\\s+spis z natury"}
        << QStringList{};

    // The start and the end of counting, to be filled in, on the count sheet too.
    QTest::newRow("start and end of counting, count sheet")
        << QStringLiteral("arkusz_pomocniczy.rpt") << mixedC
        << QStringList{"~Spis rozpoczęto dnia \\.{10,} o godz\\. \\.{5,}", "~Spis zakończono dnia \\.{10,} o godz\\. \\.{5,}"}
        << QStringList{};

    // Quantities add up per unit of measure, units in the order they first appear on the document;
    // the element's own Lp (3 and 7 were removed), and the closing line with the sheet's last Lp.
    QTest::newRow("mixed units, underlay 2")
        << QStringLiteral("podkladka_wzor2.rpt") << (mixedA + pairL)
        << QStringList{"~(?s)Razem\\s+kg\\s+75\\s.*Razem\\s+m\\s+100\\s.*Razem\\s+szt\\s+12\\s.*Razem\\s+l\\s+20\\s"
                       ".*Razem\\s+kpl\\s+3\\s.*Razem\\s+para\\s+40\\s",
                       "~\\n\\s*4\\s+TST/WYP/12\\s+Krzesło", "~\\n\\s*9\\s+TST/WYP/16\\s+Gips",
                       "Spis zakończono na pozycji nr 9", "Liczba pozycji na arkuszu: 7"}
        << QStringList{"~\\n\\s*[37]\\s+TST/WYP/1[0-6]", "~Razem\\s+\\d", "~Razem\\s+kg\\s+50\\s"};
    // All rows per unit, as book, counted, shortage, surplus: kg 50+25=75, 48+25=73, 2, 0; m 100,
    // 100, 0, 0; szt 12, 13, 0, 1; l 20, 0, 20, 0. Cement, chairs, oil and gloves differ, so 4 of
    // 7 rows have a difference, and all 7 rows are listed. Lp 8 stays 8, and no row is printed
    // with Lp 3 or 7.
    QTest::newRow("mixed units, differences, all rows")
        << QStringLiteral("arkusz_roznic.rpt") << (mixedB + QStringList{"#8=true"})
        << QStringList{"~(?s)Razem\\s+kg\\s+75\\s+73\\s+2\\s+0\\s.*Razem\\s+m\\s+100\\s+100\\s+0\\s+0\\s"
                       ".*Razem\\s+szt\\s+12\\s+13\\s+0\\s+1\\s.*Razem\\s+l\\s+20\\s+0\\s+20\\s+0\\s"
                       ".*Razem\\s+kpl\\s+3\\s+3\\s+0\\s+0\\s.*Razem\\s+para\\s+40\\s+38\\s+2\\s+0\\s",
                       "Sprawdzono pozycji arkusza: 7, w tym z różnicą: 4.",
                       "Spis zakończono na pozycji nr 9; na arkuszu różnic wykazano pozycji: 7.",
                       "~\\n\\s*8\\s+TST/WYP/15\\s+Rękawice"}
        << QStringList{"~\\n\\s*[37]\\s+TST/WYP/1[0-6]"};
    // Only the rows with a difference: the totals of the rows listed, the sheet's last Lp and the
    // number of rows listed.
    QTest::newRow("mixed units, differences, rows with a difference")
        << QStringLiteral("arkusz_roznic_wzor2.rpt") << (mixedB + QStringList{"#8=false"} + pairL)
        << QStringList{"~(?s)Razem\\s+kg\\s+50\\s+48\\s+2\\s+0\\s.*Razem\\s+szt\\s+12\\s+13\\s+0\\s+1\\s"
                       ".*Razem\\s+l\\s+20\\s+0\\s+20\\s+0\\s.*Razem\\s+para\\s+40\\s+38\\s+2\\s+0\\s",
                       "Sprawdzono pozycji arkusza: 7, w tym z różnicą: 4.",
                       "Spis zakończono na pozycji nr 9; na arkuszu różnic wykazano pozycji: 4.",
                       "~\\n\\s*5\\s+TST/WYP/13\\s+Olej"}
        << QStringList{"~Razem\\s+m\\s+100", "~Razem\\s+kpl", "Gips szpachlowy"};
    // The surplus off the sheet: its table with totals per unit, and the summary per unit stating the
    // surplus on the sheet and off it.
    QTest::newRow("mixed units, surplus on and off the sheet")
        << QStringLiteral("arkusz_roznic.rpt") << (mixedB + QStringList{"#8=false"})
        << QStringList{"~(?s)Taśma miernicza.*Pręt zbrojeniowy.*Wkręty do drewna",
                       "~(?s)Razem nadwyżki spoza arkusza\\s+szt\\s+2\\s.*Razem nadwyżki spoza arkusza\\s+m\\s+30\\s"
                       ".*Razem nadwyżki spoza arkusza\\s+opak\\s+4\\s",
                       "~(?s)Podsumowanie różnic\\s+"
                       "Niedobory razem: 2 kg; nadwyżki razem: na arkuszu 0 kg, spoza arkusza 0 kg.\\s+"
                       "Niedobory razem: 0 m; nadwyżki razem: na arkuszu 0 m, spoza arkusza 30 m.\\s+"
                       "Niedobory razem: 0 szt; nadwyżki razem: na arkuszu 1 szt, spoza arkusza 2 szt.\\s+"
                       "Niedobory razem: 20 l; nadwyżki razem: na arkuszu 0 l, spoza arkusza 0 l.\\s+"
                       "Niedobory razem: 0 kpl; nadwyżki razem: na arkuszu 0 kpl, spoza arkusza 0 kpl.\\s+"
                       "Niedobory razem: 2 para; nadwyżki razem: na arkuszu 0 para, spoza arkusza 0 para.\\s+"
                       "Niedobory razem: 0 opak; nadwyżki razem: na arkuszu 0 opak, spoza arkusza 4 opak."}
        << QStringList{"Brak – wszystkie"};
    // Totals of the counted rows per unit: kg 48+25=73, m 100+30=130 (the bar off the sheet
    // included), szt 13+2=15, then kpl 3, para 38 and opak 4. There is no line for l because the
    // oil was never counted. There are nine rows, but the last Lp is 10 since row 9 is missing.
    QTest::newRow("mixed units, count sheet")
        << QStringLiteral("arkusz_pomocniczy.rpt") << mixedC
        << QStringList{"~(?s)Razem ilość\\s+kg\\s+73\\s.*Razem ilość\\s+m\\s+130\\s.*Razem ilość\\s+szt\\s+15\\s"
                       ".*Razem ilość\\s+kpl\\s+3\\s.*Razem ilość\\s+para\\s+38\\s.*Razem ilość\\s+opak\\s+4\\s",
                       "~\\n\\s*10\\s+TST/WYP/19\\s+Wkręty", "Spis zakończono na pozycji nr 10", "Liczba pozycji: 9"}
        << QStringList{"~Razem ilość\\s+\\d", "~Razem ilość\\s+l\\s"};
    // No surplus off the sheet: its heading once, with "Brak", and no empty table under it.
    QTest::newRow("no surplus off the sheet")
        << QStringLiteral("arkusz_roznic.rpt")
        << QStringList{"#1=%EQUIPMENT%", "#2=TSTDRUK", "#3=Firma", "#4=", "#5=", "#6=", "#7=Spisarka", "#8=true"}
        << QStringList{"~Nadwyżki: składniki stwierdzone na arkuszach pomocniczych, których nie ma na arkuszu\\s+"
                       "Brak – wszystkie składniki stwierdzone na arkuszach pomocniczych stoją na arkuszu.",
                       "Niedobory razem: 25 mb; nadwyżki razem: na arkuszu 0 mb, spoza arkusza 0 mb."}
        << QStringList{"~(?s)Nadwyżki: składniki.*Nadwyżki: składniki", "Arkusz pomocniczy nr",
                       "Razem nadwyżki spoza arkusza"};
}

// The text of the PDF file as pdftotext reads it, pages separated by a form feed.
inline QString render(const QString &file, const QStringList &values, const Records &r)
{
    // One engine per rendering, so values set for an earlier row never carry over.
    ReportEngine engine;
    engine.openReport(shippedTemplate(file), 0);
    // Drops the saved data of the report and of its subreport "operator", so that the printout is
    // built from the test records.
    engine.discardSavedData();
    engine.openSubreport(QStringLiteral("operator")).discardSavedData();
    // Each entry is taken by value, so the replacements below change a copy and leave the row's
    // list untouched.
    for (QString value : values) {
        value.replace(QStringLiteral("%FIXED%"), QString::number(r.fixedSheet));
        value.replace(QStringLiteral("%EQUIPMENT%"), QString::number(r.equipmentSheet));
        value.replace(QStringLiteral("%COUNT%"), QString::number(r.countSheet));
        value.replace(QStringLiteral("%MIXEDCOUNT%"), QString::number(r.mixedCountSheet));
        value.replace(QStringLiteral("%MIXED%"), QString::number(r.mixedSheet));
        // The entry is split at its first '=', so a value that itself contains '=', such as "x' or
        // '1'='1", is kept whole.
        const qsizetype eq = value.indexOf(QLatin1Char('='));
        const QString name = value.left(eq);
        const QString text = value.mid(eq + 1);
        // A "#" name sets the parameter at that position ("#8" gives 8), a "@" name sets the text
        // of the named formula, and any other name sets the parameter with that name.
        if (name.startsWith(QLatin1Char('#')))
            engine.setParameter(name.mid(1).toInt(), text);
        else if (name.startsWith(QLatin1Char('@')))
            engine.setFormulaText(name.mid(1), text);
        else
            engine.setParameter(name, text);
    }
    // The temporary folder and the PDF in it are removed when dir goes out of scope. By then
    // pdfText has already read the text.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("wydruk.pdf"));
    engine.exportPdf(pdf);
    return pdfText(pdf);
}

// Must run inside a data-driven test whose data function called addData, since QFETCH reads that
// row's columns. r must come from create on the same database.
inline void check(const Records &r)
{
    QFETCH(QString, file);
    QFETCH(QStringList, values);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    QString text;
    // A ReportError from opening or exporting fails the row with the engine's message, so the
    // exception does not escape the test function.
    try {
        text = render(file, values, r);
    } catch (const ReportError &e) {
        QFAIL(qPrintable(e.message()));
    }
    // Without this check an empty text would meet every absent check and fail only on the expected
    // ones, with a message that hides the cause.
    QVERIFY2(!text.isEmpty(), "no text read from the PDF");
    // An entry starting with "~" is a regular expression without options, so "." does not cross
    // lines unless the pattern begins with (?s). Any other entry is a plain substring.
    const auto holds = [&text](const QString &what) {
        return what.startsWith(QLatin1Char('~')) ? QRegularExpression(what.mid(1)).match(text).hasMatch()
                                                 : text.contains(what);
    };
    // Each failure message includes the whole PDF text, so a failing row shows what was actually
    // printed.
    for (const QString &e : expected)
        QVERIFY2(holds(e), qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(e, text)));
    for (const QString &a : absent)
        QVERIFY2(!holds(a), qPrintable(QStringLiteral("unexpected \"%1\" in:\n%2").arg(a, text)));
}

} // namespace ReportCases

} // namespace Spisarka::Test
