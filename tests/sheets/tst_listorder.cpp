#include "sheets/sheeteditorsql.h"
#include "sheets/sheetgenerator.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// The lists filled from the database come in Polish alphabetical order, whatever order the
// engine's collation gives (SQLite compares bytes: "Ś" after "U").
class TestListOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(mDb.isValid(), qPrintable(mDb.errorString()));
        mDb.exec(u"delete from cdn.Trwale"_s);
        mDb.exec(u"insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
                 " (1, 11, 'ST/1', 'Wózek', 'Urządzenia techniczne', 0), (2, 11, 'ST/2', 'Auto', 'Środki transportu', 0),"
                 " (3, 11, 'ST/3', 'Hala', 'Budynki', 0), (4, 11, 'ST/4', 'Wiata', 'Zestaw 10', 0),"
                 " (5, 11, 'ST/5', 'Płot', 'Zestaw 2', 0)"_s);
        mDb.exec(u"insert into cdn.KEVInwArkusze(ian_ianId, ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status,"
                 " ian_DataWyst, ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_OsobaOdpowiedzialna) values"
                 " (1, 1, 2026, 1, 'AI/1/2026', 1, '2026-01-10', 'zdawczo-odbiorcza', 'spis z natury', 'Żaneta Wójcik'),"
                 " (2, 1, 2026, 2, 'AI/2/2026', 1, '2026-01-11', 'Śródroczna', 'potwierdzenie sald', 'Łucja Nowak'),"
                 " (3, 1, 2026, 3, 'AI/3/2026', 1, '2026-01-12', 'roczna', 'Ścisła kontrola', 'Adam Zięba')"_s);
    }

    void groupsOfTheRegister()
    {
        GenerationRequest request;
        request.kind = 1;
        request.bezKartZbytych = request.bezKartZlikwidowanych = false;
        QCOMPARE(SheetGenerator::groups(mDb.dm(), request),
                 (QStringList{u"Budynki"_s, u"Środki transportu"_s, u"Urządzenia techniczne"_s, u"Zestaw 2"_s,
                              u"Zestaw 10"_s}));
    }

    void textsUsedOnSheets()
    {
        QCOMPARE(SheetGenerator::usedKindsOfInventory(mDb.dm()),
                 (QStringList{u"roczna"_s, u"Śródroczna"_s, u"zdawczo-odbiorcza"_s}));
        QCOMPARE(SheetGenerator::usedWaysOfConducting(mDb.dm()),
                 (QStringList{u"potwierdzenie sald"_s, u"spis z natury"_s, u"Ścisła kontrola"_s}));
        QCOMPARE(SheetEditorSql::usedTexts(mDb.dm(), SheetEditorSql::HeaderText::OsobaOdpowiedzialna),
                 (QStringList{u"Adam Zięba"_s, u"Łucja Nowak"_s, u"Żaneta Wójcik"_s}));
    }

private:
    Test::TestDatabase mDb{0};
};

QTEST_MAIN(TestListOrder)
#include "tst_listorder.moc"
