#pragma once
#include "counts/countsheetstore.h"
#include "db/datamodule.h"
#include "sheets/offsheetsurplus.h"
#include "sheets/sheeteditorsql.h"
#include "sheets/sheetgenerator.h"
#include "sheets/sheetlist.h"
#include "sheets/sheetprogress.h"
#include "support/enginesql.h"
#include "support/generationcases.h"
#include "users/userstore.h"

#include <QtTest>

namespace Spisarka::Test {

// What the sheet windows show from the database, shared by the embedded-engine tests and the SQL
// Server suite so that both engines give the same: the order of the lists, the progress of a
// sheet, the surplus off it, and the assets of a new sheet already on other open sheets. The
// checks run on a fixture of either engine with the program's and the ERP tables.
namespace ScreensCases {

// Cards whose keys, inventory numbers and insertion order all disagree: a list in the order of
// the key, of the storage or of the insertion shows itself. Three sheets are inserted out of the
// order of their numbers; "AI/2/2026" has elements inserted neither in Lp nor in card order.
inline const QStringList Rows = {
    QStringLiteral("insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
                   " (1, 11, 'ST/3', 'Wiata', 'Budynki', 0), (2, 11, 'ST/1', 'Hala', 'Budynki', 0),"
                   " (3, 11, 'ST/2', 'Płot', 'Budynki', 0), (4, 11, 'ST/4', 'Brama', 'Budynki', 0)"),
    QStringLiteral("insert into cdn.Wyposazenie(wyp_wypId, wyp_NrInwent, wyp_Nazwa, wyp_JednostkaMiary, wyp_Ilosc,"
                   " wyp_Stan) values (1, 'W/2', 'Krzesło', 'szt', 1, 0), (2, 'W/1', 'Biurko', 'szt', 1, 0)"),
    QStringLiteral("insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status,"
                   " ian_DataWyst, ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_OsobaOdpowiedzialna,"
                   " ian_MiejsceUzytkowania) values"
                   " (1, 2026, 2, 'AI/2/2026', 1, '2026-02-01', 'roczna', 'spis z natury', 'Anna Nowak', 'Hala A')"),
    QStringLiteral("insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status,"
                   " ian_DataWyst, ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_OsobaOdpowiedzialna,"
                   " ian_MiejsceUzytkowania) values"
                   " (1, 2027, 1, 'AI/1/2027', 1, '2027-01-05', 'roczna', 'spis z natury', 'Jan Kowalski', 'Biuro')"),
    QStringLiteral("insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status,"
                   " ian_DataWyst, ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_OsobaOdpowiedzialna,"
                   " ian_MiejsceUzytkowania) values"
                   " (2, 2026, 1, 'AI/1/2026', 0, '2026-01-10', 'roczna', 'spis z natury', 'Ewa Zielińska',"
                   " 'Magazyn')"),
};

template <class Fixture> int sheetId(Fixture &db, const QString &fullNumber)
{
    return db
        .scalar(QStringLiteral("select ian_ianId from cdn.KEVInwArkusze where ian_NumerPelny = '%1'").arg(fullNumber))
        .toInt();
}

// A count sheet of the sheet with the number and rows (card, quantity); returns its id.
template <class Fixture> int addCountSheet(Fixture &db, int sheet, int number, const QList<QPair<int, int>> &rows)
{
    db.exec(QStringLiteral("insert into cdn.KEVInwArkuszePom(aip_ianId, aip_Numer, aip_userId, aip_Opis)"
                           " values (%1, %2, 1, '')")
                .arg(sheet)
                .arg(number));
    const int id = db.scalar(QStringLiteral("select aip_aipId from cdn.KEVInwArkuszePom where aip_ianId = %1"
                                            " and aip_Numer = %2")
                                 .arg(sheet)
                                 .arg(number))
                       .toInt();
    int lp = 0;
    for (const auto &[item, quantity] : rows)
        db.exec(QStringLiteral("insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                               " values (%1, %2, %3, %4)")
                    .arg(id)
                    .arg(++lp)
                    .arg(quantity)
                    .arg(item));
    return id;
}

// Empties the program's documents and the register and writes Rows; the elements of "AI/2/2026"
// are Lp 3, 1, 2 for the cards 1, 3, 2, each with book quantity 1.
template <class Fixture> void fill(Fixture &db)
{
    db.exec(QStringLiteral("delete from cdn.KEVInwArkuszePomElem"));
    db.exec(QStringLiteral("delete from cdn.KEVInwArkuszePom"));
    db.exec(QStringLiteral("delete from cdn.KEVInwArkuszeElem"));
    db.exec(QStringLiteral("delete from cdn.KEVInwArkusze"));
    GenerationCases::fillRegister(db, Rows.mid(0, 2));
    EngineSql::execAll(db, Rows.mid(2));
    const int sheet = sheetId(db, QStringLiteral("AI/2/2026"));
    for (const auto &[lp, item] : QList<QPair<int, int>>{{3, 1}, {1, 3}, {2, 2}})
        db.exec(QStringLiteral("insert into cdn.KEVInwArkuszeElem(aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu,"
                               " aie_IloscBiezaca, aie_Roznica) values (%1, %2, %3, 0, 1, -1)")
                    .arg(sheet)
                    .arg(lp)
                    .arg(item));
}

inline QStringList column(const Dataset &ds, const QString &field)
{
    QStringList out;
    const int c = ds.fieldIndex(field);
    for (int r = 0; r < ds.recordCount(); ++r)
        out.append(Dataset::displayText(ds.cell(r, c)));
    return out;
}

// The sheet register by year and number, also after a row was updated (a server may move an
// updated row to the end of its storage).
template <class Fixture> void registerInNumberOrder(Fixture &db)
{
    Tdm &data = db.dm();
    const QStringList expected{QStringLiteral("AI/1/2026"), QStringLiteral("AI/2/2026"), QStringLiteral("AI/1/2027")};
    SheetList::load(data, 0);
    QCOMPARE(column(*data.ADQArkusze, QStringLiteral("ian_NumerPelny")), expected);
    db.exec(
        QStringLiteral("update cdn.KEVInwArkusze set ian_RodzajInwentaryzacji = 'zmieniona' where ian_numerNr = 1"));
    data.ADQArkusze->refresh();
    QCOMPARE(column(*data.ADQArkusze, QStringLiteral("ian_NumerPelny")), expected);
    SheetList::load(data, 1);
    QCOMPARE(column(*data.ADQArkusze, QStringLiteral("ian_NumerPelny")),
             (QStringList{QStringLiteral("AI/2/2026"), QStringLiteral("AI/1/2027")}));
}

// The elements by Lp, also after their rows were updated the way counting updates them.
template <class Fixture> void elementsInLpOrder(Fixture &db)
{
    Tdm &data = db.dm();
    const int sheet = sheetId(db, QStringLiteral("AI/2/2026"));
    const QStringList expected{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    SheetEditorSql::openElements(data, QStringLiteral("1"), sheet);
    QCOMPARE(column(*data.ADQElem, QStringLiteral("aie_Lp")), expected);
    QCOMPARE(column(*data.ADQElem, QStringLiteral("srt_NrInwent")),
             (QStringList{QStringLiteral("ST/2"), QStringLiteral("ST/1"), QStringLiteral("ST/3")}));
    db.exec(QStringLiteral("update cdn.KEVInwArkuszeElem set aie_IloscWgSpisu = 1, aie_Roznica = 0"
                           " where aie_ainId = %1 and aie_Lp in (1, 2)")
                .arg(sheet));
    addCountSheet(db, sheet, 1, {{3, 1}});
    data.ADQElem->refresh();
    QCOMPARE(column(*data.ADQElem, QStringLiteral("aie_Lp")), expected);

    // The user's own order holds over a reload; without it the list is back in Lp order.
    SqlQuery &list = *data.ADQElem;
    list.sortBy(list.fieldIndex(QStringLiteral("srt_Nazwa")), Qt::AscendingOrder);
    list.refresh();
    QCOMPARE(column(list, QStringLiteral("srt_Nazwa")),
             (QStringList{QStringLiteral("Hala"), QStringLiteral("Płot"), QStringLiteral("Wiata")}));
    list.sortBy(-1, Qt::AscendingOrder);
    QCOMPARE(column(list, QStringLiteral("aie_Lp")), expected);

    // The card of Lp 1 leaves the register and comes back: recalculated in place, the list shows
    // it where a reload does, at its Lp.
    db.exec(QStringLiteral("delete from cdn.Trwale where srt_srtId = 3"));
    QVERIFY(SheetEditorSql::recalculateList(data, QStringLiteral("1"), sheet));
    QCOMPARE(column(list, QStringLiteral("aie_Lp")), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    EngineSql::execAll(db, {QStringLiteral("insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa,"
                                           " srt_Grupa, SrT_Stan) values (3, 11, 'ST/2', 'Płot', 'Budynki', 0)")});
    QVERIFY(SheetEditorSql::recalculateList(data, QStringLiteral("1"), sheet));
    QCOMPARE(column(list, QStringLiteral("aie_Lp")), expected);
}

// Both asset pickers by inventory number, and the count sheets of a sheet by number.
template <class Fixture> void pickersAndCountSheetsInNumberOrder(Fixture &db)
{
    Tdm &data = db.dm();
    const QStringList fixed{QStringLiteral("ST/1"), QStringLiteral("ST/2"), QStringLiteral("ST/3"),
                            QStringLiteral("ST/4")};
    SheetEditorSql::openPicker(data, QStringLiteral("1"), sheetId(db, QStringLiteral("AI/1/2027")));
    QCOMPARE(column(*data.ADQItems, QStringLiteral("NrInwent")), fixed);
    SheetEditorSql::openPicker(data, QStringLiteral("2"), sheetId(db, QStringLiteral("AI/1/2026")));
    QCOMPARE(column(*data.ADQItems, QStringLiteral("NrInwent")),
             (QStringList{QStringLiteral("W/1"), QStringLiteral("W/2")}));
    CountSheetStore::openPicker(data, QStringLiteral("1"));
    QCOMPARE(column(*data.ADQItems, QStringLiteral("NrInwent")), fixed);
    CountSheetStore::openPicker(data, QStringLiteral("2"));
    QCOMPARE(column(*data.ADQItems, QStringLiteral("NrInwent")),
             (QStringList{QStringLiteral("W/1"), QStringLiteral("W/2")}));

    const int sheet = sheetId(db, QStringLiteral("AI/2/2026"));
    addCountSheet(db, sheet, 3, {});
    addCountSheet(db, sheet, 1, {});
    addCountSheet(db, sheet, 2, {});
    db.exec(QStringLiteral("update cdn.KEVInwArkuszePom set aip_Opis = 'zmieniony' where aip_Numer = 1"));
    CountSheetStore::load(data, sheet);
    QCOMPARE(column(*data.ADQPomocnicze, QStringLiteral("aip_Numer")),
             (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

// The user list by code, also after an account was changed.
template <class Fixture> void usersInCodeOrder(Fixture &db)
{
    db.exec(QStringLiteral("delete from cdn.KEVInwUsers where user_kod <> 'ADMIN'"));
    db.exec(QStringLiteral("insert into cdn.KEVInwUsers(user_kod, user_Nazwisko, user_pass, user_dostep)"
                           " values ('ZENON', 'Zenon', '', 1)"));
    db.exec(QStringLiteral("insert into cdn.KEVInwUsers(user_kod, user_Nazwisko, user_pass, user_dostep)"
                           " values ('BASIA', 'Basia', '', 1)"));
    db.exec(QStringLiteral("update cdn.KEVInwUsers set user_Nazwisko = 'Administrator' where user_kod = 'ADMIN'"));
    UserStore::openList(*db.dm().usersADOQuery);
    QCOMPARE(column(*db.dm().usersADOQuery, QStringLiteral("Kod")),
             (QStringList{QStringLiteral("ADMIN"), QStringLiteral("BASIA"), QStringLiteral("ZENON")}));
}

// "AI/2/2026" counted on two count sheets: card 1 once (on the sheet), card 2 with a count of 0
// (on the sheet: counted all the same), card 4 twice (not on the sheet), and a card gone from the
// register (not on the sheet); card 3 is not counted.
template <class Fixture> int countTheSheet(Fixture &db)
{
    const int sheet = sheetId(db, QStringLiteral("AI/2/2026"));
    addCountSheet(db, sheet, 1, {{1, 1}, {4, 2}});
    addCountSheet(db, sheet, 2, {{4, 1}, {2, 0}, {99, 1}});
    return sheet;
}

// The progress line of a sheet as its editor shows it on opening.
inline QString progressText(Tdm &data, const QString &kind, int sheet)
{
    SheetEditorSql::openElements(data, kind, sheet);
    return SheetProgress::of(*data.ADQElem, SheetProgress::elementsOnCountSheets(data, sheet)).text();
}

template <class Fixture> void progressAndSurplus(Fixture &db)
{
    Tdm &data = db.dm();
    const int sheet = countTheSheet(db);
    const QString kind = QStringLiteral("1");
    QCOMPARE(progressText(data, kind, sheet), QStringLiteral("Policzono 2 z 3 pozycji, różnice: 2"));

    SqlQuery surplus(&data.ADConnection1, QStringLiteral("surplus"));
    OffSheetSurplus::open(surplus, kind, sheet);
    QStringList rows;
    for (int r = 0; r < surplus.recordCount(); ++r) {
        QStringList cells;
        for (const char *field : {"itemId", "NrInwent", "Nazwa", "Ilosc", "jm", "ArkuszPom"})
            cells.append(Dataset::displayText(surplus.cell(r, surplus.fieldIndex(QLatin1String(field)))));
        rows.append(cells.join(QLatin1Char('|')));
    }
    // The card gone from the register has no number: it comes first.
    QCOMPARE(rows, (QStringList{QStringLiteral("99||(karty nie ma w ewidencji)|1|SZT|2"),
                                QStringLiteral("4|ST/4|Brama|3|SZT|1")}));

    // The surplus card put on the sheet: it takes its counted quantity and leaves the surplus.
    QVERIFY(SheetEditorSql::addElement(data, sheet, 4, 1));
    QCOMPARE(progressText(data, kind, sheet), QStringLiteral("Policzono 3 z 4 pozycji, różnice: 3"));
    surplus.refresh();
    QCOMPARE(surplus.recordCount(), 1);
    // A typed count on the uncounted card ends its difference.
    db.exec(QStringLiteral("update cdn.KEVInwArkuszeElem set aie_IloscWgSpisu = 1, aie_Roznica = 0"
                           " where aie_ainId = %1 and aie_itemId = 3")
                .arg(sheet));
    QCOMPARE(progressText(data, kind, sheet), QStringLiteral("Policzono 4 z 4 pozycji, różnice: 2"));
}

// Equipment: the unit comes from the register.
template <class Fixture> void equipmentSurplus(Fixture &db)
{
    Tdm &data = db.dm();
    const int sheet = sheetId(db, QStringLiteral("AI/1/2026"));
    addCountSheet(db, sheet, 1, {{2, 4}});
    SqlQuery surplus(&data.ADConnection1, QStringLiteral("surplus"));
    OffSheetSurplus::open(surplus, QStringLiteral("2"), sheet);
    QCOMPARE(surplus.recordCount(), 1);
    QCOMPARE(surplus.asString(QStringLiteral("NrInwent")), QStringLiteral("W/1"));
    QCOMPARE(surplus.asInteger(QStringLiteral("Ilosc")), 4);
    QCOMPARE(surplus.asString(QStringLiteral("jm")), QStringLiteral("szt"));
    QCOMPARE(progressText(data, QStringLiteral("2"), sheet), QStringLiteral("Policzono 0 z 0 pozycji, różnice: 0"));
}

// A new fixed-asset sheet of the register of GenerationCases, whose cards 1 and 6 stand on two
// open sheets of the kind (one of them twice over), while an intangibles sheet and a confirmed
// sheet hold them or others too. Only the open sheets of the kind count, and nothing is stored
// until what the caller accepted covers what is found under the write lock.
template <class Fixture> void generationOverlap(Fixture &db)
{
    Tdm &data = db.dm();
    db.exec(QStringLiteral("delete from cdn.KEVInwArkuszePomElem"));
    db.exec(QStringLiteral("delete from cdn.KEVInwArkuszePom"));
    db.exec(QStringLiteral("delete from cdn.KEVInwArkusze"));
    GenerationCases::fillRegister(db);
    const GenerationRequest all = GenerationCases::request(1);
    GenerationRequest office = all;
    office.place = QStringLiteral("Biuro");
    const GeneratedSheet first = SheetGenerator::generate(data, all);     // cards 1 and 6
    const GeneratedSheet second = SheetGenerator::generate(data, office); // card 6
    const GeneratedSheet confirmed = SheetGenerator::generate(data, all);
    db.exec(QStringLiteral("update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = %1").arg(confirmed.id));
    SheetGenerator::generate(data, GenerationCases::request(3));
    QCOMPARE(GenerationCases::itemsOf(db, first), (QList<int>{1, 6}));
    QCOMPARE(GenerationCases::itemsOf(db, second), (QList<int>{6}));

    const QString headers = QStringLiteral("select count(*) from cdn.KEVInwArkusze");
    const QString elements = QStringLiteral("select count(*) from cdn.KEVInwArkuszeElem");
    const int headersBefore = db.scalar(headers).toInt(), elementsBefore = db.scalar(elements).toInt();

    // Asked whenever there is an overlap: nothing stored, the overlap said.
    const GeneratedSheet asked = SheetGenerator::generate(data, all, SheetOverlap());
    QCOMPARE(asked.id, 0);
    QCOMPARE(asked.overlap.assets, 2);
    QCOMPARE(asked.overlap.sheetIds, (QList<int>{first.id, second.id}));
    QCOMPARE(asked.overlap.sheets, (QStringList{SheetGenerator::fullNumber(first.number, first.year),
                                                SheetGenerator::fullNumber(second.number, second.year)}));
    QVERIFY(asked.overlap.question().contains(QStringLiteral(": 2 (AI/1/2026, AI/2/2026)")));
    QCOMPARE(db.scalar(headers).toInt(), headersBefore);
    QCOMPARE(db.scalar(elements).toInt(), elementsBefore);

    // Consent to less than what is there now (another sheet took the card meanwhile): still nothing.
    SheetOverlap less;
    less.assets = 2;
    less.sheetIds = {first.id};
    QCOMPARE(SheetGenerator::generate(data, all, less).id, 0);
    QCOMPARE(db.scalar(headers).toInt(), headersBefore);

    // Consent to what is there: stored as always.
    const GeneratedSheet stored = SheetGenerator::generate(data, all, asked.overlap);
    QVERIFY(stored.id > 0);
    QCOMPARE(GenerationCases::itemsOf(db, stored), (QList<int>{1, 6}));

    // Equipment: no open sheet of the kind, no question.
    const GeneratedSheet equipment = SheetGenerator::generate(data, GenerationCases::request(2), SheetOverlap());
    QVERIFY(equipment.id > 0);
    QVERIFY(equipment.overlap.isEmpty());
}

} // namespace ScreensCases

} // namespace Spisarka::Test
