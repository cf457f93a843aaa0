/*
 * Drives CountSheetStore against SQL Server. Count sheets, the KEVInwArkuszePom rows of a buffer
 * sheet, are created, numbered, saved with their rows, reloaded and removed, and each test then
 * checks the tables directly. initTestCase inserts 300 fixed-asset cards and one equipment card.
 * createSheet adds a buffer sheet per test, optionally with the first 290 cards as its elements,
 * and records its id so cleanup can delete it. wrongSums checks the counted totals that the
 * trigger keeps on the sheet elements. The conflicts between two users come from the shared
 * CountConflictCases.
 */
#include "common/dberror.h"
#include "common/failuretext.h"
#include "counts/countsheetstore.h"
#include "db/datamodule.h"
#include "db/schemainstaller.h"
#include "db/sqldialect.h"
#include "support/countconflictcases.h"
#include "support/mssqldatabase.h"
#include "support/testguard.h"
#include "widgets/messageservice.h"

#include <QTest>
#include <QThread>
#include <thread>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// The count sheet register's and editor's statements against a real SQL Server (opt-in, see
// tests/support/mssqldatabase.h), on freshly installed program tables with the trigger. The
// test's ERP cards carry ids from 991001 on and are removed at the end.
namespace {

constexpr int FirstCard = 991001;
constexpr int Cards = 300;        // fixed assets 991001..991300
constexpr int OnSheet = 290;      // the first 290 stand on the test sheet
// This id lies in the equipment table, so it does not collide with the fixed-asset card of the
// same number.
constexpr int Equipment = 991001; // one equipment card

} // namespace

class TestMssqlCountSheets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void createListAndRemoveRenumber();
    void saveKeepsTriggerSums();
    void failingRowKeepsNothing();
    void saveBrokenMidwayKeepsNothing();
    void writesRecheckWhatWasRead();
    void rowsJoinTheRegister();
    void indexesAreInstalled();
    void saveAgainstAnotherUser_data();
    void saveAgainstAnotherUser();
    void abandonKeepsOtherUsersWork_data();
    void abandonKeepsOtherUsersWork();

private:
    void exec(const QString &sql) { mDb.exec(sql); }
    int scalarInt(const QString &sql) { return mDb.scalar(sql).toInt(); }
    int createSheet(int kind, bool withElements);
    QStringList numbers(int sheetId)
    {
        return mDb.texts(
            u"select aip_Numer from cdn.KEVInwArkuszePom where aip_ianId = %1 order by aip_Numer"_s.arg(sheetId));
    }
    // Counts the sheet's elements whose aie_IloscWgSpisu differs from the sum of aipe_Ilosc over
    // all count sheets of that sheet for the same card, or whose aie_Roznica is not counted minus
    // current. coalesce makes a card with no counted rows expect 0. A result of 0 means every sum
    // agrees.
    int wrongSums(int sheetId)
    {
        return scalarInt(u"select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = %1 and (aie_IloscWgSpisu <>"
                         " (select coalesce(sum(aipe_Ilosc), 0) from cdn.KEVInwArkuszePomElem join cdn.KEVInwArkuszePom"
                         " on aip_aipid = aipe_aipId where aip_ianId = aie_ainId and aipe_itemId = aie_itemId)"
                         " or aie_Roznica <> aie_IloscWgSpisu - aie_IloscBiezaca)"_s.arg(sheetId));
    }
    CountRow row(int item, int lp, int quantity, int id = 0) const
    {
        CountRow r;
        r.id = id;
        r.itemId = item;
        r.lp = lp;
        r.quantity = quantity;
        return r;
    }

    Test::MssqlDatabase mDb;
    QList<int> mSheets;
};

void TestMssqlCountSheets::initTestCase()
{
    SPISARKA_MSSQL_OPEN(mDb, Test::MssqlDatabase::ProgramTables | Test::MssqlDatabase::ErpTables);
    try {
        // The range runs to FirstCard + Cards, one past the last card, so leftovers are cleared
        // before the fixed ids are inserted again.
        exec(u"delete from cdn.Trwale where srt_srtId between %1 and %2"_s.arg(FirstCard).arg(FirstCard + Cards));
        exec(u"delete from cdn.Wyposazenie where wyp_wypId = %1"_s.arg(Equipment));
        QStringList values;
        // Card i gets the number CS/i+1 and the name Krzesło i+1, so FirstCard is CS/1 / Krzesło
        // 1, which rowsJoinTheRegister reads back.
        for (int i = 0; i < Cards; ++i)
            values << u"(%1, 11, 'CS/%2', 'Krzesło %2', 'Meble', 0)"_s.arg(FirstCard + i).arg(i + 1);
        exec(u"insert into cdn.Trwale (srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values "_s +
             values.join(u','));
        exec(
            u"insert into cdn.Wyposazenie (wyp_wypId, wyp_NrInwent, wyp_Nazwa, wyp_JednostkaMiary, wyp_Ilosc, wyp_Stan)"
            " values (%1, 'CS/WYP/1', 'Przedłużacz', 'mb', 3, 0)"_s.arg(Equipment));
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestMssqlCountSheets::cleanupTestCase()
{
    MessageService &ms = MessageService::instance();
    // The deletes run only when the connection is open and both ERP tables exist.
    if (mDb.isOpen() && mDb.hasTable(u"Trwale"_s) && mDb.hasTable(u"Wyposazenie"_s)) {
        ms.guarded([this] {
            exec(u"delete from cdn.Trwale where srt_srtId between %1 and %2"_s.arg(FirstCard).arg(FirstCard + Cards));
        });
        ms.guarded([this] { exec(u"delete from cdn.Wyposazenie where wyp_wypId = %1"_s.arg(Equipment)); });
    }
    mDb.close();
}

void TestMssqlCountSheets::init()
{
    MessageService::instance().resetScript();
}

void TestMssqlCountSheets::cleanup()
{
    // QtTest runs cleanup after every test, failed ones included, so no test sees the sheets of an
    // earlier one. The rows of the count sheets go first, then the count sheets, the sheet
    // elements and the sheet itself.
    for (int id : std::as_const(mSheets)) {
        MessageService::instance().guarded([&] {
            exec(u"delete from cdn.KEVInwArkuszePomElem where aipe_aipId in (select aip_aipid from"
                 " cdn.KEVInwArkuszePom where aip_ianId = %1)"_s.arg(id));
            exec(u"delete from cdn.KEVInwArkuszePom where aip_ianId = %1"_s.arg(id));
            exec(u"delete from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(id));
            exec(u"delete from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(id));
        });
    }
    mSheets.clear();
}

// A buffer sheet of the kind in year 2990; with elements: the first OnSheet cards, book 1.
int TestMssqlCountSheets::createSheet(int kind, bool withElements)
{
    SqlQuery &q = *mDb.dm().ADQtemp2;
    // The dialect wraps the insert so that the query yields the new id in a column named ID, which
    // is read next.
    q.setSql(mDb.dm().dialect().insertReturningId(
        u"insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst,"
        " ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_MiejsceUzytkowania, ian_OsobaOdpowiedzialna)"
        " values (%1, 2990, 7, 'AI/7/2990', 1, '29900102', '', '', '<wszystkie>', '<wszystkie>')"_s.arg(kind),
        u"ian_ianId"_s));
    q.open();
    const int id = q.asInteger(u"ID"_s);
    q.close();
    mSheets.append(id);
    if (withElements) {
        QStringList values;
        for (int i = 0; i < OnSheet; ++i)
            values << u"(%1, %2, %3, 0, 1, -1)"_s.arg(id).arg(i + 1).arg(FirstCard + i);
        exec(u"insert into cdn.KEVInwArkuszeElem(aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca,"
             " aie_Roznica) values "_s +
             values.join(u','));
    }
    return id;
}

void TestMssqlCountSheets::createListAndRemoveRenumber()
{
    Tdm &data = mDb.dm();
    const int sheet = createSheet(1, false);
    const int other = createSheet(1, false);
    QList<int> ids;
    // Numbers start at 1 on each sheet and rise by one. The other sheet's first count sheet is
    // numbered 1 on its own.
    for (int i = 0; i < 3; ++i) {
        const NewCountSheet c = CountSheetStore::create(data, sheet);
        QCOMPARE(c.check, CountSheetCheck::Ok);
        QCOMPARE(c.number, i + 1);
        ids << c.id;
    }
    QCOMPARE(CountSheetStore::create(data, other).number, 1);
    // New count sheets are expected to belong to user 1 and to have an empty description.
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePom where aip_ianId = %1 and aip_userId = 1"
                       " and aip_Opis = ''"_s.arg(sheet)),
             3);

    CountSheetStore::load(data, sheet);
    SqlQuery &list = *data.ADQPomocnicze;
    QCOMPARE(list.recordCount(), 3);
    QCOMPARE(list.asString(u"user_Kod"_s), u"ADMIN"_s);
    QCOMPARE(list.fieldNames(), (QStringList{u"aip_Numer"_s, u"user_Kod"_s, u"user_Nazwisko"_s, u"aip_aipId"_s,
                                             u"aip_ianId"_s, u"aip_Opis"_s}));

    // Removing the middle count sheet renumbers the third from 3 to 2 and leaves the other sheet
    // alone. The next create takes number 3.
    QCOMPARE(CountSheetStore::remove(data, ids[1]), CountSheetCheck::Ok);
    QCOMPARE(numbers(sheet), (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(scalarInt(u"select aip_Numer from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(ids[2])), 2);
    QCOMPARE(numbers(other), QStringList{u"1"_s});
    QCOMPARE(CountSheetStore::create(data, sheet).number, 3);
}

void TestMssqlCountSheets::saveKeepsTriggerSums()
{
    Tdm &data = mDb.dm();
    const int sheet = createSheet(1, true);
    const NewCountSheet first = CountSheetStore::create(data, sheet);
    // More rows than one statement takes, each card once or twice, and a card not on the sheet.
    std::vector<CountRow> rows;
    // Card i gets quantity 1 + i % 3, and FirstCard appears again with 4, so its counted total is
    // 1 + 4 = 5, as checked below. The cards past the first 290 are counted but are not elements
    // of the sheet.
    for (int i = 0; i < Cards; ++i)
        rows.push_back(row(FirstCard + i, i + 1, 1 + i % 3));
    rows.push_back(row(FirstCard, Cards + 1, 4));
    CountSheetSave save;
    save.sheetId = sheet;
    save.countSheetId = first.id;
    save.number = 1;
    // The apostrophe, the dash and the Polish letters must be stored exactly as given.
    save.description = u"Sala 'A' – zażółć"_s;
    save.rows = &rows;
    QCOMPARE(CountSheetStore::save(data, save).check, CountSheetCheck::Ok);
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"_s.arg(first.id)),
             Cards + 1);
    QCOMPARE(mDb.scalar(u"select aip_Opis from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(first.id)).toString(),
             save.description);
    QCOMPARE(wrongSums(sheet), 0);
    QCOMPARE(scalarInt(u"select aie_IloscWgSpisu from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_itemId = %2"_s
                           .arg(sheet)
                           .arg(FirstCard)),
             5);

    // A second count sheet, then the first saved again as the editor reads it back: quantities
    // changed, rows removed (the others renumbered), one row added.
    const NewCountSheet second = CountSheetStore::create(data, sheet);
    std::vector<CountRow> more = {row(FirstCard + 1, 1, 10)};
    save.countSheetId = second.id;
    save.number = 2;
    save.description.clear();
    save.rows = &more;
    QCOMPARE(CountSheetStore::save(data, save).check, CountSheetCheck::Ok);
    QCOMPARE(wrongSums(sheet), 0);

    std::vector<CountRow> stored = CountSheetStore::loadRows(data, u"1"_s, sheet, first.id);
    QCOMPARE(int(stored.size()), Cards + 1);
    CountSheetSave again;
    again.sheetId = sheet;
    again.countSheetId = first.id;
    again.number = 1;
    // again.stored holds each loaded row's lp and quantity under its row id. The rows then differ
    // from it by ten removed rows, renumbering, some changed quantities and one new row that has
    // no id.
    for (const CountRow &r : stored)
        again.stored.insert(r.id, {r.lp, r.quantity});
    // This drops the rows at indexes 5 to 14. Every 50th remaining row is then set to quantity 7.
    stored.erase(stored.begin() + 5, stored.begin() + 15);
    for (size_t i = 0; i < stored.size(); ++i) {
        stored[i].lp = int(i) + 1;
        if (i % 50 == 0)
            stored[i].quantity = 7;
    }
    stored.push_back(row(FirstCard + 2, int(stored.size()) + 1, 2));
    again.rows = &stored;
    QCOMPARE(CountSheetStore::save(data, again).check, CountSheetCheck::Ok);
    // 301 - 10 + 1 = 292 rows. Because max(aipe_Lp) is also 292, the rows are numbered 1 to 292
    // without gaps.
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"_s.arg(first.id)),
             Cards + 1 - 10 + 1);
    QCOMPARE(scalarInt(u"select max(aipe_Lp) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"_s.arg(first.id)),
             Cards + 1 - 10 + 1);
    QCOMPARE(wrongSums(sheet), 0);

    // Deleting the first count sheet leaves only the second one's counts.
    QCOMPARE(CountSheetStore::remove(data, first.id), CountSheetCheck::Ok);
    QCOMPARE(wrongSums(sheet), 0);
    // Only the second count sheet remains, with 10 of FirstCard + 1, so the sheet's total is 10.
    QCOMPARE(scalarInt(u"select sum(aie_IloscWgSpisu) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheet)),
             10);
    QCOMPARE(numbers(sheet), QStringList{u"1"_s});
}

void TestMssqlCountSheets::failingRowKeepsNothing()
{
    Tdm &data = mDb.dm();
    const int sheet = createSheet(1, true);
    const NewCountSheet c = CountSheetStore::create(data, sheet);
    // The check constraint makes the second row, with quantity 5000, fail when it is inserted.
    exec(u"alter table cdn.KEVInwArkuszePomElem add constraint CK_test_quantity check (aipe_Ilosc < 1000)"_s);
    std::vector<CountRow> rows = {row(FirstCard, 1, 2), row(FirstCard + 1, 2, 5000)};
    CountSheetSave save;
    save.sheetId = sheet;
    save.countSheetId = c.id;
    save.number = 4;
    save.description = u"nowy"_s;
    save.rows = &rows;
    QString error;
    try {
        CountSheetStore::save(data, save);
    } catch (const DbError &e) {
        error = e.message();
    }
    // The constraint is dropped before the assertions, because a failing QVERIFY returns at once
    // and would leave it in place for later tests.
    exec(u"alter table cdn.KEVInwArkuszePomElem drop constraint CK_test_quantity"_s);
    QVERIFY2(error.startsWith(u"Błąd zapisywania pozycji arkusza pomocniczego: "_s), qPrintable(error));
    // The failed save kept nothing. The number is still 1, not 4, the description is empty, there
    // are no rows, and the sheet total is 0.
    QCOMPARE(mDb.texts(u"select aip_Numer, aip_Opis from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(c.id)),
             QStringList{u"1|"_s});
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"_s.arg(c.id)), 0);
    QCOMPARE(scalarInt(u"select sum(aie_IloscWgSpisu) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheet)),
             0);
    // The connection is fit for the next save.
    rows[1].quantity = 5;
    // With 5 in place of 5000, the same save goes through and the sheet totals 2 + 5 = 7.
    QCOMPARE(CountSheetStore::save(data, save).check, CountSheetCheck::Ok);
    QCOMPARE(scalarInt(u"select sum(aie_IloscWgSpisu) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheet)),
             7);
}

// The connection breaks in the middle of a save (a server restart while the save waits for
// another user's lock, inside its transaction): nothing of the save is kept, the user reads in
// Polish that nothing was saved, and the same save, still in the window, goes through when tried
// again over the connection opened anew.
void TestMssqlCountSheets::saveBrokenMidwayKeepsNothing()
{
    const int sheet = createSheet(1, true);
    const NewCountSheet c = CountSheetStore::create(mDb.dm(), sheet);
    // program's server session is the one the breaker thread ends. holder keeps an uncommitted
    // update on the count sheet row, so program's save must wait for that lock inside its
    // transaction.
    Tdm program;
    program.connectWith(Test::MssqlDatabase::params());
    const int session = Test::MssqlDatabase::sessionOf(program);
    Tdm holder;
    holder.connectWith(Test::MssqlDatabase::params());
    holder.ADConnection1.beginTransaction();
    holder.ADQtmp->setSql(u"update cdn.KEVInwArkuszePom set aip_Opis = 'trzyma' where aip_aipid = %1"_s.arg(c.id));
    holder.ADQtmp->execSql();

    std::vector<CountRow> rows = {row(FirstCard, 1, 2), row(FirstCard + 1, 2, 3)};
    CountSheetSave save;
    save.sheetId = sheet;
    save.countSheetId = c.id;
    save.number = 1;
    save.description = u"zapis"_s;
    save.rows = &rows;
    QString broken;
    // After 1.5 s, while the save is waiting on holder's lock, the session is broken from another
    // thread. The check below expects breakSession to return an empty text when it succeeds.
    std::thread breaker([&broken, session] {
        QThread::msleep(1500);
        broken = Test::MssqlDatabase::breakSession(session);
    });
    QString text;
    try {
        CountSheetStore::save(program, save);
    } catch (const DbError &e) {
        text = e.message();
    }
    breaker.join();
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
    // The rollback frees the lock and undoes holder's 'trzyma' description, so the checks below
    // see the row as it was before.
    holder.ADConnection1.rollback();
    // When a restart command is configured, the test's own connection is opened again before it is
    // used below.
    if (!Test::MssqlDatabase::restartCommand().isEmpty())
        mDb.reconnect();

    // The message must contain the lead text that FailureText gives for a lost transaction.
    QVERIFY2(text.contains(FailureText::lead(FailureText::Kind::TransactionLost)), qPrintable(text));
    QCOMPARE(mDb.texts(u"select aip_Numer, aip_Opis from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(c.id)),
             QStringList{u"1|"_s});
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"_s.arg(c.id)), 0);

    // The same save over program now succeeds, and the rows 2 + 3 give a sheet total of 5.
    QCOMPARE(CountSheetStore::save(program, save).check, CountSheetCheck::Ok);
    QCOMPARE(mDb.texts(u"select aip_Opis from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(c.id)),
             QStringList{u"zapis"_s});
    QCOMPARE(scalarInt(u"select sum(aie_IloscWgSpisu) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheet)),
             5);
}

void TestMssqlCountSheets::writesRecheckWhatWasRead()
{
    Tdm &data = mDb.dm();
    const int sheet = createSheet(1, true);
    const int other = createSheet(1, false);
    const NewCountSheet a = CountSheetStore::create(data, sheet);
    const NewCountSheet b = CountSheetStore::create(data, sheet);
    const NewCountSheet elsewhere = CountSheetStore::create(data, other);
    std::vector<CountRow> rows = {row(FirstCard, 1, 1)};
    CountSheetSave save;
    save.sheetId = sheet;
    save.countSheetId = b.id;
    // b's save reports DuplicateNumber because a already holds number 1. The same number on
    // another sheet is accepted.
    save.number = 1; // a's number
    save.rows = &rows;
    QCOMPARE(CountSheetStore::save(data, save).check, CountSheetCheck::DuplicateNumber);
    save.sheetId = other;
    save.countSheetId = elsewhere.id;
    QCOMPARE(CountSheetStore::save(data, save).check, CountSheetCheck::Ok);

    // Status 0 takes the sheet out of the buffer. Save, create and remove then each report
    // SheetNotInBuffer, and the counts that follow show nothing changed.
    exec(u"update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = %1"_s.arg(sheet));
    save.sheetId = sheet;
    save.countSheetId = a.id;
    QCOMPARE(CountSheetStore::save(data, save).check, CountSheetCheck::SheetNotInBuffer);
    QCOMPARE(CountSheetStore::create(data, sheet).check, CountSheetCheck::SheetNotInBuffer);
    QCOMPARE(CountSheetStore::remove(data, a.id), CountSheetCheck::SheetNotInBuffer);
    QCOMPARE(scalarInt(u"select count(*) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"_s.arg(a.id)), 0);
    QCOMPARE(numbers(sheet), (QStringList{u"1"_s, u"2"_s}));
    exec(u"update cdn.KEVInwArkusze set ian_Status = 1 where ian_ianId = %1"_s.arg(sheet));
    // With a's row deleted directly, both save and remove report CountSheetGone.
    exec(u"delete from cdn.KEVInwArkuszePom where aip_aipid = %1"_s.arg(a.id));
    QCOMPARE(CountSheetStore::save(data, save).check, CountSheetCheck::CountSheetGone);
    QCOMPARE(CountSheetStore::remove(data, a.id), CountSheetCheck::CountSheetGone);
}

void TestMssqlCountSheets::rowsJoinTheRegister()
{
    Tdm &data = mDb.dm();
    const int sheet = createSheet(1, true);
    const NewCountSheet c = CountSheetStore::create(data, sheet);
    // The rows are inserted directly and out of lp order, and loadRows is expected to return them
    // by lp, joined to the card data. The second row's card, FirstCard + 299, lies beyond the 290
    // cards on the sheet, so its onSheet is false.
    exec(u"insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId) values"
         " (%1, 2, 3, %2), (%1, 1, 1, %3)"_s.arg(c.id)
             .arg(FirstCard + Cards - 1)
             .arg(FirstCard));
    const std::vector<CountRow> rows = CountSheetStore::loadRows(data, u"1"_s, sheet, c.id);
    QCOMPARE(int(rows.size()), 2);
    QCOMPARE(rows[0].code, u"CS/1"_s);
    QCOMPARE(rows[0].name, u"Krzesło 1"_s);
    QCOMPARE(rows[0].unit, u"szt"_s);
    QVERIFY(rows[0].onSheet);
    QCOMPARE(rows[1].lp, 2);
    QCOMPARE(rows[1].quantity, 3);
    QVERIFY(!rows[1].onSheet);
    QVERIFY(CountSheetStore::isOnSheet(data, sheet, FirstCard));
    QVERIFY(!CountSheetStore::isOnSheet(data, sheet, FirstCard + Cards - 1));
    QCOMPARE(CountSheetStore::itemsOnSheet(data, sheet).size(), OnSheet);

    // Equipment lists from its own table with its unit.
    const int equipmentSheet = createSheet(2, false);
    const NewCountSheet e = CountSheetStore::create(data, equipmentSheet);
    exec(u"insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId) values (%1, 1, 2, %2)"_s
             .arg(e.id)
             .arg(Equipment));
    // The equipment sheet was created without elements, so its row's onSheet is false, and the
    // unit mb comes from the equipment card.
    const std::vector<CountRow> equipment = CountSheetStore::loadRows(data, u"2"_s, equipmentSheet, e.id);
    QCOMPARE(int(equipment.size()), 1);
    QCOMPARE(equipment[0].name, u"Przedłużacz"_s);
    QCOMPARE(equipment[0].unit, u"mb"_s);
    QVERIFY(!equipment[0].onSheet);

    // Each of the three kinds' pickers must yield the same four columns.
    for (const QString &kind : {u"1"_s, u"2"_s, u"3"_s}) {
        CountSheetStore::openPicker(data, kind);
        QCOMPARE(data.ADQItems->fieldNames(), (QStringList{u"ID"_s, u"NrInwent"_s, u"Nazwa"_s, u"jm"_s}));
    }
}

void TestMssqlCountSheets::indexesAreInstalled()
{
    // Found by their key columns, as the installation looks for them: the test server keeps index
    // names only in a form of its own.
    const SqlDialect &dialect = mDb.dm().dialect();
    // Counts how many of the four expected indexes exist, found by table and key columns through
    // the dialect's query.
    const auto indexes = [&] {
        int n = 0;
        const std::pair<QString, QStringList> expected[] = {{u"KEVInwArkuszePomElem"_s, {u"aipe_aipId"_s}},
                                                            {u"KEVInwArkuszePomElem"_s, {u"aipe_itemId"_s}},
                                                            {u"KEVInwArkuszeElem"_s, {u"aie_ainId"_s, u"aie_itemId"_s}},
                                                            {u"KEVInwArkuszePom"_s, {u"aip_ianId"_s}}};
        for (const auto &[table, columns] : expected)
            n += mDb.rows(dialect.indexExistsSql(table, QString(), columns)).isEmpty() ? 0 : 1;
        return n;
    };
    QCOMPARE(indexes(), 4);
    exec(u"drop index IX_KEVInwArkuszePomElem_Item on cdn.KEVInwArkuszePomElem"_s);
    exec(u"drop index IX_KEVInwArkuszeElem_Item on cdn.KEVInwArkuszeElem"_s);
    QCOMPARE(indexes(), 2);
    // The next start of an older installation adds them, and the start after that changes nothing.
    QCOMPARE(SchemaInstaller(mDb.dm()).InstallSchema(), QStringList());
    QCOMPARE(indexes(), 4);
    QCOMPARE(SchemaInstaller(mDb.dm()).InstallSchema(), QStringList());
    QCOMPARE(indexes(), 4);
}

void TestMssqlCountSheets::saveAgainstAnotherUser_data()
{
    Test::CountConflictCases::addSaveData();
}

void TestMssqlCountSheets::saveAgainstAnotherUser()
try {
    const int sheet = createSheet(1, true);
    // The shared conflict cases work on the first five cards of the sheet.
    Test::CountConflictCases::runSave(mDb, Test::MssqlDatabase::params(), sheet,
                                      {FirstCard, FirstCard + 1, FirstCard + 2, FirstCard + 3, FirstCard + 4});
}
SPISARKA_TEST_CATCH

void TestMssqlCountSheets::abandonKeepsOtherUsersWork_data()
{
    Test::CountConflictCases::addAbandonData();
}

void TestMssqlCountSheets::abandonKeepsOtherUsersWork()
try {
    const int sheet = createSheet(1, true);
    Test::CountConflictCases::runAbandon(mDb, Test::MssqlDatabase::params(), sheet, FirstCard);
}
SPISARKA_TEST_CATCH

QTEST_MAIN(TestMssqlCountSheets)
#include "tst_countsheets.moc"
