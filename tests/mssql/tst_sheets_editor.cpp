/*
 * Runs the sheet editor's and register's SQL against SQL Server. Each test makes its own buffer
 * sheet through createSheet, which records the id in mSheets; cleanup then removes that sheet with
 * its elements and count sheets after every test. The ERP cards inserted once in initTestCase are
 * shared by all tests and deleted in cleanupTestCase, so a test that changes a card's quantity
 * sets it back. Tests call SheetEditorSql and SheetList on the data module and then check the
 * stored rows with scalar or texts queries. An OtherUser connection acts as another workstation
 * that confirms or deletes a sheet between this one's read and write.
 */
#include "common/dberror.h"
#include "db/datamodule.h"
#include "sheets/sheeteditorsql.h"
#include "sheets/sheetlist.h"
#include "support/countconflictcases.h"
#include "support/countchangecases.h"
#include "support/inplacecases.h"
#include "support/mssqldatabase.h"
#include "support/otheruser.h"
#include "support/testguard.h"
#include "widgets/messageservice.h"

#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// The sheet editor's and the sheet register's statements against a real SQL Server (opt-in, see
// tests/support/mssqldatabase.h), on freshly installed program tables. The test's ERP cards carry
// ids from 990001 on and are removed at the end.
namespace {

// Ids of the ERP cards inserted in initTestCase. Fixed assets and intangibles go to cdn.Trwale and
// equipment to cdn.Wyposazenie, so the equipment names reuse the same three ids. Missing lies
// inside the cleaned 990001–990099 range but is never inserted.
enum Card : int {
    FixedA = 990001,   // fixed asset in use
    FixedSold = 990002, // fixed asset, sold
    Intangible = 990003,
    EquipHalf = 990001, // equipment, 2.5 pieces
    EquipLow = 990002,  // equipment, 1.4 pieces
    EquipMore = 990003, // equipment, 6 pieces
    Missing = 990099,   // no such card
};

} // namespace

class TestMssqlSheetsEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void addElementTakesNextLp();
    void elementListJoinsRegister_data();
    void elementListJoinsRegister();
    void pickerListsMissingCardsOfKind();
    void saveHeaderBindsTexts();
    void recalculation_data();
    void recalculation();
    void registerListAndDeletion();
    void inPlaceChangesMatchReload();
    void writesRecheckTheSheet_data();
    void writesRecheckTheSheet();
    void typedCountRechecksTheSheet();
    void addedElementTakesCountedQuantity();
    void abandoningANewSheet_data();
    void abandoningANewSheet();
    void countChangeWrittenWithItsRecord();

private:
    void exec(const QString &sql) { mDb.exec(sql); }
    QVariant scalar(const QString &sql) { return mDb.scalar(sql); }
    int createSheet(int kind);
    QList<int> column(SqlQuery &q, const QString &field) const;

    Test::MssqlDatabase mDb;
    // Sheets created by the current test; cleanup deletes them with their child rows and then
    // empties the list.
    QList<int> mSheets;
};

// Collects one integer field from every row of an open query and sorts it, so comparisons do not
// depend on the order in which the server returns rows.
QList<int> TestMssqlSheetsEditor::column(SqlQuery &q, const QString &field) const
{
    QList<int> out;
    for (int row = 0; row < q.recordCount(); ++row)
        out.append(q.cell(row, q.fieldIndex(field)).toInt());
    std::sort(out.begin(), out.end());
    return out;
}

void TestMssqlSheetsEditor::initTestCase()
try {
    SPISARKA_MSSQL_OPEN(mDb, Test::MssqlDatabase::ProgramTables | Test::MssqlDatabase::ErpTables);
    try {
        // Test cards left by an earlier run are removed first, so each table holds exactly the
        // three cards inserted below.
        exec(u"delete from cdn.Trwale where srt_srtId between 990001 and 990099"_s);
        exec(u"delete from cdn.Wyposazenie where wyp_wypId between 990001 and 990099"_s);
        // Two fixed assets of srt_Typ 11, the second with SrT_Stan 2, and one intangible of
        // srt_Typ 12; the picker and recalculation tests rely on these types and states.
        exec(u"insert into cdn.Trwale (srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
             " (990001, 11, 'TST/ST/1', 'Biurko', 'Meble', 0), (990002, 11, 'TST/ST/2', 'Szafa', 'Meble', 2),"
             " (990003, 12, 'TST/WNP/1', 'Licencja', 'Oprogramowanie', 0)"_s);
        // The fractional quantities 2.5 and 1.4 exercise rounding: the tests expect book
        // quantities of 3 and 1 for them.
        exec(u"insert into cdn.Wyposazenie (wyp_wypId, wyp_NrInwent, wyp_Nazwa, wyp_JednostkaMiary, wyp_Ilosc, wyp_Stan)"
             " values (990001, 'TST/WYP/1', 'Kabel', 'mb', 2.5, 0), (990002, 'TST/WYP/2', 'Farba', 'l', 1.4, 1),"
             " (990003, 'TST/WYP/3', 'Łopata', 'szt', 6, 0)"_s);
    } catch (const DbError &e) {
        // A failed setup statement fails the whole case with the server's message.
        QFAIL(qPrintable(e.message()));
    }
}
SPISARKA_TEST_CATCH

void TestMssqlSheetsEditor::cleanupTestCase()
try {
    MessageService &ms = MessageService::instance();
    // The deletes run only when the database opened and both ERP tables exist, so a setup that
    // failed early only closes the connection here.
    if (mDb.isOpen() && mDb.hasTable(u"Trwale"_s) && mDb.hasTable(u"Wyposazenie"_s)) {
        ms.guarded([this] { exec(u"delete from cdn.Trwale where srt_srtId between 990001 and 990099"_s); });
        ms.guarded([this] { exec(u"delete from cdn.Wyposazenie where wyp_wypId between 990001 and 990099"_s); });
    }
    mDb.close();
}
SPISARKA_TEST_CATCH

void TestMssqlSheetsEditor::init()
try {
    MessageService::instance().resetScript();
}
SPISARKA_TEST_CATCH

void TestMssqlSheetsEditor::cleanup()
try {
    // Each sheet is removed child rows first: count sheet elements through their count sheets,
    // then the count sheets and elements, and the header last.
    for (int id : std::as_const(mSheets)) {
        MessageService::instance().guarded([&] {
            exec(u"delete from cdn.KEVInwArkuszePomElem where aipe_aipId in (select aip_aipid from"
                 " cdn.KEVInwArkuszePom where aip_ianId = %1)"_s.arg(id));
            exec(u"delete from cdn.KEVInwArkuszePom where aip_ianId = %1"_s.arg(id));
            exec(u"delete from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(id));
            exec(u"delete from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(id));
        });
    }
    // Emptied so that the next test's cleanup does not revisit ids that are already deleted.
    mSheets.clear();
}
SPISARKA_TEST_CATCH

// An empty buffer sheet of the kind in year 2990, where no real sheet lives.
int TestMssqlSheetsEditor::createSheet(int kind)
{
    // Uses the shared temp query; the dialect wraps the insert so that it yields the new key in a
    // column named ID.
    SqlQuery &q = *mDb.dm().ADQtemp2;
    q.setSql(mDb.dm().dialect().insertReturningId(
        u"insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst,"
        " ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_MiejsceUzytkowania, ian_OsobaOdpowiedzialna)"
        " values (%1, 2990, 5, 'AI/5/2990', 1, '29900102', '', '', '<wszystkie>', '<wszystkie>')"_s.arg(kind),
        u"ian_ianId"_s));
    q.open();
    const int id = q.asInteger(u"ID"_s);
    // The id is recorded before it is returned, so cleanup removes the sheet even if the test
    // fails right after creating it.
    mSheets.append(id);
    return id;
}

// Lp is one more than the highest Lp on the sheet, not the row count. Rows 1–3 minus Lp 2 leave
// two rows, yet the next element gets Lp 4. The quantity passed becomes the book quantity, the
// counted quantity starts at 0, and the difference is counted minus book: 3 gives −3, and −2 gives
// 2.
void TestMssqlSheetsEditor::addElementTakesNextLp()
try {
    const int sheet = createSheet(2);
    Tdm &data = mDb.dm();
    QCOMPARE(SheetEditorSql::addElement(data, sheet, EquipHalf, 3).value_or(0), 1);
    QCOMPARE(SheetEditorSql::addElement(data, sheet, EquipLow, 1).value_or(0), 2);
    // A negative quantity must not turn the difference into a comment.
    QCOMPARE(SheetEditorSql::addElement(data, sheet, Missing, -2).value_or(0), 3);
    const QString elem = u" from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_Lp = %2"_s;
    QCOMPARE(scalar(u"select aie_Roznica"_s + elem.arg(sheet).arg(3)).toInt(), 2);
    QCOMPARE(scalar(u"select aie_IloscBiezaca"_s + elem.arg(sheet).arg(1)).toInt(), 3);
    QCOMPARE(scalar(u"select aie_Roznica"_s + elem.arg(sheet).arg(1)).toInt(), -3);
    QCOMPARE(scalar(u"select aie_IloscWgSpisu"_s + elem.arg(sheet).arg(1)).toInt(), 0);

    // Removes the Lp 2 element by its aie_aieId, which leaves a gap between Lp 1 and Lp 3.
    QVERIFY(SheetEditorSql::removeElement(data, sheet, scalar(u"select aie_aieId"_s + elem.arg(sheet).arg(2)).toInt()));
    QCOMPARE(SheetEditorSql::addElement(data, sheet, EquipLow, 1).value_or(0), 4);
    QCOMPARE(scalar(u"select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheet)).toInt(), 3);
}
SPISARKA_TEST_CATCH

void TestMssqlSheetsEditor::elementListJoinsRegister_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("jm");
    // Kind per row: 1 for fixed assets, 2 for equipment, 3 for intangibles. Only equipment takes
    // its unit from the card; the other kinds expect SZT.
    QTest::newRow("fixed assets") << 1 << int(FixedA) << u"TST/ST/1"_s << u"SZT"_s;
    QTest::newRow("equipment") << 2 << int(EquipHalf) << u"TST/WYP/1"_s << u"mb"_s;
    QTest::newRow("intangibles") << 3 << int(Intangible) << u"TST/WNP/1"_s << u"SZT"_s;
}

void TestMssqlSheetsEditor::elementListJoinsRegister()
try {
    QFETCH(int, kind);
    QFETCH(int, card);
    QFETCH(QString, number);
    QFETCH(QString, jm);
    const int sheet = createSheet(kind);
    SheetEditorSql::addElement(mDb.dm(), sheet, card, 1);
    SheetEditorSql::addElement(mDb.dm(), sheet, Missing, 1);
    const QString kindText = QString::number(kind);
    // The kind is passed as text; the list joins the sheet's elements to the register of that
    // kind.
    SheetEditorSql::openElements(mDb.dm(), kindText, sheet);
    SqlQuery &list = *mDb.dm().ADQElem;
    QCOMPARE(list.fieldNames(), QStringList({u"aie_aieId"_s, u"aie_Lp"_s, u"srt_NrInwent"_s, u"srt_Nazwa"_s,
                                             u"aie_IloscWgSpisu"_s, u"aie_IloscBiezaca"_s, u"aie_Roznica"_s, u"jm"_s}));
    // Only one of the two elements is listed, because the Missing card has no register row to
    // join.
    QCOMPARE(list.recordCount(), 1);
    QCOMPARE(list.asString(u"srt_NrInwent"_s), number);
    QCOMPARE(list.asString(u"jm"_s), jm);
    // No count sheet rows exist for this sheet yet.
    QVERIFY(!SheetEditorSql::hasCountSheets(mDb.dm(), sheet));

    // A counted quantity typed in the grid (of a confirmed sheet) is posted with its difference.
    exec(u"update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = %1"_s.arg(sheet));
    // Posting a counted 4 against a book 1 stores the difference 4 − 1 = 3.
    list.setFieldValue(u"aie_IloscWgSpisu"_s, 4);
    list.post();
    const QString where = u" from cdn.KEVInwArkuszeElem where aie_aieId = %1"_s.arg(list.asInteger(u"aie_aieId"_s));
    QCOMPARE(scalar(u"select aie_IloscWgSpisu"_s + where).toInt(), 4);
    QCOMPARE(scalar(u"select aie_Roznica"_s + where).toInt(), 3);
}
SPISARKA_TEST_CATCH

void TestMssqlSheetsEditor::pickerListsMissingCardsOfKind()
try {
    const int fixed = createSheet(1);
    SheetEditorSql::addElement(mDb.dm(), fixed, FixedA, 1);
    SheetEditorSql::openPicker(mDb.dm(), u"1"_s, fixed);
    SqlQuery &items = *mDb.dm().ADQItems;
    QList<int> ours;
    // The server may hold other cards too, so only the test's id range is compared. FixedA is
    // already on the sheet and the intangible card is of another type, which leaves FixedSold; it
    // is listed despite its SrT_Stan 2.
    for (int id : column(items, u"ID"_s))
        if (id >= 990001 && id <= 990099)
            ours.append(id);
    QCOMPARE(ours, QList<int>({FixedSold}));

    const int equipment = createSheet(2);
    SheetEditorSql::openPicker(mDb.dm(), u"2"_s, equipment);
    // Equipment quantities come rounded, 2.5 to 3 and 1.4 to 1, with the card's unit in jm.
    QVERIFY(items.locate(u"ID"_s, int(EquipHalf)));
    QCOMPARE(items.asInteger(u"Ilosc"_s), 3);
    QCOMPARE(items.asString(u"jm"_s), u"mb"_s);
    QVERIFY(items.locate(u"ID"_s, int(EquipLow)));
    QCOMPARE(items.asInteger(u"Ilosc"_s), 1);
}
SPISARKA_TEST_CATCH

void TestMssqlSheetsEditor::saveHeaderBindsTexts()
try {
    const int sheet = createSheet(3);
    // The highest number in year 2990 is the 5 written by createSheet; a year with no sheets gives
    // a null string.
    QCOMPARE(SheetEditorSql::highestNumberText(mDb.dm(), 2990), u"5"_s);
    QCOMPARE(SheetEditorSql::highestNumberText(mDb.dm(), 2989), QString());
    SheetHeaderUpdate header;
    header.sheetId = sheet;
    header.status = 0;
    header.number = 12;
    header.fullNumber = u"AI/12/2991"_s;
    header.issueDate = QDate(2991, 3, 4);
    // Quotes, a semicolon followed by a comment marker, and Polish letters must come back
    // unchanged from the stored row.
    header.rodzajInwentaryzacji = u"roczna 'pełna'"_s;
    header.sposobPrzeprowadzenia = u"spis z natury; --"_s;
    header.osobaOdpowiedzialna = u"Zażółć O'Gęślą"_s;
    QVERIFY(SheetEditorSql::saveHeader(mDb.dm(), header));
    const QString where = u" from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(sheet);
    QCOMPARE(scalar(u"select ian_Status"_s + where).toInt(), 0);
    QCOMPARE(scalar(u"select ian_numerNr"_s + where).toInt(), 12);
    QCOMPARE(scalar(u"select ian_NumerPelny"_s + where).toString(), header.fullNumber);
    QCOMPARE(scalar(u"select ian_DataWyst"_s + where).toDate(), header.issueDate);
    // The year and the place are not part of the update: they keep createSheet's 2990 and
    // <wszystkie>, although the new number and date name 2991.
    QCOMPARE(scalar(u"select ian_Rok"_s + where).toInt(), 2990);
    QCOMPARE(scalar(u"select ian_MiejsceUzytkowania"_s + where).toString(), u"<wszystkie>"_s);
    QCOMPARE(scalar(u"select ian_RodzajInwentaryzacji"_s + where).toString(), header.rodzajInwentaryzacji);
    QCOMPARE(scalar(u"select ian_SposobPrzeprowadzenia"_s + where).toString(), header.sposobPrzeprowadzenia);
    QCOMPARE(scalar(u"select ian_OsobaOdpowiedzialna"_s + where).toString(), header.osobaOdpowiedzialna);
    // The saved person becomes one of the texts offered for that header field.
    QVERIFY(SheetEditorSql::usedTexts(mDb.dm(), SheetEditorSql::HeaderText::OsobaOdpowiedzialna)
                .contains(header.osobaOdpowiedzialna));
}
SPISARKA_TEST_CATCH

void TestMssqlSheetsEditor::recalculation_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("book");
    // Book quantity per card after recalculation: 1 for each fixed or intangible asset, sold or
    // not, and the equipment quantity rounded, 2.5 to 3 and 1.4 to 1.
    QTest::newRow("fixed assets") << 1 << int(FixedSold) << 1;
    QTest::newRow("equipment, half up") << 2 << int(EquipHalf) << 3;
    QTest::newRow("equipment, down") << 2 << int(EquipLow) << 1;
    QTest::newRow("intangibles") << 3 << int(Intangible) << 1;
}

void TestMssqlSheetsEditor::recalculation()
try {
    QFETCH(int, kind);
    QFETCH(int, card);
    QFETCH(int, book);
    const int sheet = createSheet(kind);
    // Both elements start with book 7, so recalculate must replace that value.
    SheetEditorSql::addElement(mDb.dm(), sheet, card, 7);
    SheetEditorSql::addElement(mDb.dm(), sheet, Missing, 7);
    // A counted 2 on every element makes each expected difference equal to 2 − book.
    exec(u"update cdn.KEVInwArkuszeElem set aie_IloscWgSpisu = 2 where aie_ainId = %1"_s.arg(sheet));
    QVERIFY(SheetEditorSql::recalculate(mDb.dm(), QString::number(kind), sheet));
    const QString elem = u" from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_Lp = %2"_s;
    QCOMPARE(scalar(u"select aie_IloscBiezaca"_s + elem.arg(sheet).arg(1)).toInt(), book);
    QCOMPARE(scalar(u"select aie_Roznica"_s + elem.arg(sheet).arg(1)).toInt(), 2 - book);
    // The Missing card's element falls to book 0, so its difference is the whole counted 2.
    QCOMPARE(scalar(u"select aie_IloscBiezaca"_s + elem.arg(sheet).arg(2)).toInt(), 0);
    QCOMPARE(scalar(u"select aie_Roznica"_s + elem.arg(sheet).arg(2)).toInt(), 2);
}
SPISARKA_TEST_CATCH

// The register's list with its bound texts ("ŚT" needs the Polish code page), and the four
// deletions of one batch.
void TestMssqlSheetsEditor::registerListAndDeletion()
try {
    const int sheet = createSheet(1);
    SheetEditorSql::addElement(mDb.dm(), sheet, FixedA, 1);
    // A count sheet with one row for FixedA turns this into a sheet with count sheets.
    exec(u"insert into cdn.KEVInwArkuszePom(aip_ianId, aip_userId, aip_numer) values (%1, 1, 1)"_s.arg(sheet));
    const int countSheet = scalar(u"select max(aip_aipid) from cdn.KEVInwArkuszePom where aip_ianId = %1"_s.arg(sheet)).toInt();
    exec(u"insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId) values (%1, 1, 1, %2)"_s
             .arg(countSheet)
             .arg(int(FixedA)));
    QVERIFY(SheetEditorSql::hasCountSheets(mDb.dm(), sheet));
    // The element's counted quantity now reads 1, the aipe_Ilosc of the count sheet row.
    QCOMPARE(scalar(u"select aie_IloscWgSpisu from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheet)).toInt(), 1);

    // Loads the kind 1 register into ADQArkusze. The same query is reloaded for kind 2 below,
    // where this sheet must not appear.
    SheetList::load(mDb.dm(), 1);
    SqlQuery &list = *mDb.dm().ADQArkusze;
    QVERIFY(list.locate(u"ian_ianId"_s, sheet));
    QCOMPARE(list.asString(u"Typ"_s), u"ŚT"_s);
    // Status 1, as written by createSheet, is shown as Bufor.
    QCOMPARE(list.asString(u"Status"_s), u"Bufor"_s);
    QCOMPARE(list.asDateTime(u"ian_DataWyst"_s).date(), QDate(2990, 1, 2));
    SheetList::load(mDb.dm(), 2);
    QVERIFY(!list.locate(u"ian_ianId"_s, sheet));

    // One call removes the header, its elements, its count sheets and their rows, each checked
    // table by table below.
    QVERIFY(SheetList::deleteSheet(mDb.dm(), sheet));
    QCOMPARE(scalar(u"select count(*) from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(sheet)).toInt(), 0);
    QCOMPARE(scalar(u"select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheet)).toInt(), 0);
    QCOMPARE(scalar(u"select count(*) from cdn.KEVInwArkuszePom where aip_ianId = %1"_s.arg(sheet)).toInt(), 0);
    QCOMPARE(scalar(u"select count(*) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"_s.arg(countSheet)).toInt(), 0);
}
SPISARKA_TEST_CATCH

// Recalculation (through OUTPUT), adding and removing change the open list in place: the rows
// stay what a reload would read.
void TestMssqlSheetsEditor::inPlaceChangesMatchReload()
{
    const int sheet = createSheet(2);
    Test::InPlaceCases::inPlaceMatchesReload(mDb, sheet, u"2"_s, {int(EquipHalf), int(EquipLow)}, int(EquipMore),
                                             u"update cdn.Wyposazenie set wyp_Ilosc = 4 where wyp_wypId = 990002"_s);
    // The shared case changed card 990002's quantity to 4; it is set back to 1.4 because the other
    // tests expect the value from initTestCase.
    exec(u"update cdn.Wyposazenie set wyp_Ilosc = 1.4 where wyp_wypId = 990002"_s);
}

// Another workstation confirmed or deleted the sheet after this one read it: none of the editor's
// or the register's writes goes through, and each says so.
void TestMssqlSheetsEditor::writesRecheckTheSheet_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("confirmed meanwhile") << false;
    QTest::newRow("deleted meanwhile") << true;
}

void TestMssqlSheetsEditor::writesRecheckTheSheet()
try {
    QFETCH(bool, deleted);
    Tdm &data = mDb.dm();
    const int sheet = createSheet(2);
    // The element is written while the sheet is still a buffer, so a real row exists for the later
    // removal to be refused on.
    QVERIFY(SheetEditorSql::addElement(data, sheet, EquipHalf, 3));
    const int element = scalar(u"select aie_aieId from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheet)).toInt();
    // A second connection changes the sheet after this one already holds its id and element.
    Test::OtherUser other(Test::MssqlDatabase::params());
    if (deleted)
        other.exec(u"delete from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(sheet));
    else
        other.exec(u"update cdn.KEVInwArkusze set ian_Status = 0, ian_RodzajInwentaryzacji = 'cudzy'"
                   " where ian_ianId = %1"_s.arg(sheet));
    const QString header = u"select ian_Status, ian_RodzajInwentaryzacji from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(sheet);
    const QString elements = u"select aie_aieId, aie_Lp, aie_IloscWgSpisu, aie_IloscBiezaca, aie_Roznica"
                             " from cdn.KEVInwArkuszeElem where aie_ainId = %1 order by aie_aieId"_s.arg(sheet);
    // The header and element rows as text before the attempts, compared with the same rows after
    // them.
    const QStringList headerBefore = mDb.texts(header);
    const QStringList elementsBefore = mDb.texts(elements);

    SheetHeaderUpdate update;
    update.sheetId = sheet;
    update.status = 1;
    update.number = 5;
    update.fullNumber = u"AI/5/2990"_s;
    update.issueDate = QDate(2990, 1, 2);
    update.rodzajInwentaryzacji = u"mój"_s;
    // Every write below is refused: saving the header, adding, removing, recalculating and
    // deleting the sheet.
    QVERIFY(!SheetEditorSql::saveHeader(data, update));
    QVERIFY(!SheetEditorSql::addElement(data, sheet, EquipLow, 1));
    QVERIFY(!SheetEditorSql::removeElement(data, sheet, element));
    // The card's quantity is raised to 7 so that a recalculation would have something to change.
    // It is set back to 2.5 before the check, since a failing QVERIFY returns at once and would
    // leave 7 for the other tests.
    exec(u"update cdn.Wyposazenie set wyp_Ilosc = 7 where wyp_wypId = %1"_s.arg(int(EquipHalf)));
    const bool recalculated = SheetEditorSql::recalculate(data, u"2"_s, sheet).has_value();
    exec(u"update cdn.Wyposazenie set wyp_Ilosc = 2.5 where wyp_wypId = %1"_s.arg(int(EquipHalf)));
    QVERIFY(!recalculated);
    QVERIFY(!SheetList::deleteSheet(data, sheet));
    QCOMPARE(mDb.texts(header), headerBefore);
    QCOMPARE(mDb.texts(elements), elementsBefore);
    // None of the refused writes leaves a transaction open.
    QCOMPARE(scalar(u"select @@TRANCOUNT"_s).toInt(), 0);
}
SPISARKA_TEST_CATCH

// A counted quantity typed on a confirmed sheet is posted while the sheet is still there.
void TestMssqlSheetsEditor::typedCountRechecksTheSheet()
try {
    Tdm &data = mDb.dm();
    const int sheet = createSheet(1);
    QVERIFY(SheetEditorSql::addElement(data, sheet, FixedA, 1));
    exec(u"update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = %1"_s.arg(sheet));
    SheetEditorSql::openElements(data, u"1"_s, sheet);
    SqlQuery &list = *data.ADQElem;
    QCOMPARE(list.recordCount(), 1);
    list.setFieldValue(u"aie_IloscWgSpisu"_s, 2);
    // The first post goes through while the sheet exists and stores 2.
    list.post();
    QCOMPARE(scalar(u"select aie_IloscWgSpisu from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheet)).toInt(), 2);

    Test::OtherUser other(Test::MssqlDatabase::params());
    // The other connection deletes the sheet; the next post must throw the register's
    // changed-elsewhere message instead of writing.
    other.exec(u"delete from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(sheet));
    list.setFieldValue(u"aie_IloscWgSpisu"_s, 3);
    try {
        list.post();
        QFAIL("posted");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), SheetList::changedElsewhereText());
    }
    // Drops the pending edit that the failed post left in the list.
    list.cancel();
}
SPISARKA_TEST_CATCH

// An asset already on the sheet's count sheets enters the sheet with their sum.
void TestMssqlSheetsEditor::addedElementTakesCountedQuantity()
try {
    Tdm &data = mDb.dm();
    const int sheet = createSheet(2);
    // Two count sheets, numbered 1 and 2. Each gets one row for EquipHalf with aipe_Ilosc =
    // aip_numer + 1, that is 2 and 3.
    exec(u"insert into cdn.KEVInwArkuszePom(aip_ianId, aip_userId, aip_numer) values (%1, 1, 1), (%1, 1, 2)"_s.arg(sheet));
    exec(u"insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
         " select aip_aipid, 1, aip_numer + 1, %1 from cdn.KEVInwArkuszePom where aip_ianId = %2"_s.arg(int(EquipHalf)).arg(sheet));
    // Added with book 3, the element takes counted 2 + 3 = 5 and the difference 5 − 3 = 2.
    QCOMPARE(SheetEditorSql::addElement(data, sheet, EquipHalf, 3).value_or(0), 1);
    QCOMPARE(mDb.texts(u"select aie_IloscWgSpisu, aie_IloscBiezaca, aie_Roznica from cdn.KEVInwArkuszeElem"
                       " where aie_ainId = %1"_s.arg(sheet)),
             QStringList{u"5|3|2"_s});
}
SPISARKA_TEST_CATCH

void TestMssqlSheetsEditor::abandoningANewSheet_data()
{
    Test::CountConflictCases::addNewSheetAbandonData();
}

void TestMssqlSheetsEditor::abandoningANewSheet()
try {
    const int sheet = createSheet(1);
    // The shared case gets a fresh buffer sheet holding two fixed assets, with FixedA as the card
    // it works on.
    QVERIFY(SheetEditorSql::addElement(mDb.dm(), sheet, FixedA, 1));
    QVERIFY(SheetEditorSql::addElement(mDb.dm(), sheet, FixedSold, 1));
    Test::CountConflictCases::runNewSheetAbandon(mDb, Test::MssqlDatabase::params(), sheet, FixedA);
}
SPISARKA_TEST_CATCH

// A counted quantity typed on a confirmed sheet and the record of that change: both or neither.
void TestMssqlSheetsEditor::countChangeWrittenWithItsRecord()
try {
    const int sheet = createSheet(1);
    QVERIFY(SheetEditorSql::addElement(mDb.dm(), sheet, FixedA, 1));
    exec(u"update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = %1"_s.arg(sheet));
    const int element = scalar(u"select aie_aieId from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheet)).toInt();
    // The sheet is confirmed first; the shared case gets the element and the card's number and
    // name as inserted in initTestCase.
    Test::CountChangeCases::writtenTogether(mDb, sheet, element, 1, u"TST/ST/1"_s, u"Biurko"_s);
    // Neither the written change nor a refused one leaves a transaction open.
    QCOMPARE(scalar(u"select @@TRANCOUNT"_s).toInt(), 0);
}
SPISARKA_TEST_CATCH

QTEST_MAIN(TestMssqlSheetsEditor)
#include "tst_sheets_editor.moc"
