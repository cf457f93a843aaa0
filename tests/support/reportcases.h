#pragma once
#include "enginesql.h"
#include "reports/preparedreport.h"
#include "reports/reportengine.h"
#include "reporttemplates.h"

#include <QtTest>

namespace Spisarka::Test {

// The shipped templates run on a small stocktaking of test cards (ids 990001 on), shared by the
// embedded-engine and the SQL Server suites so that both engines answer the templates' statements
// alike. A fixed-asset sheet "AI/91/2026" with two elements, one of them counted on count sheet 1,
// which also counts a card the sheet does not list; an equipment sheet "AI/92/2026".
namespace ReportCases {

struct Records
{
    int fixedSheet = 0;
    int equipmentSheet = 0;
    int countSheet = 0;
};

template <class Fixture>
void remove(Fixture &db)
{
    EngineSql::execAll(db, {QStringLiteral("delete from cdn.Trwale where srt_srtId between 990001 and 990099"),
                            QStringLiteral("delete from cdn.Wyposazenie where wyp_wypId between 990001 and 990099"),
                            QStringLiteral("delete from cdn.KEVInwUsers where user_kod = 'TSTDRUK'"),
                            QStringLiteral("delete from cdn.KEVInwArkusze where ian_NumerPelny in ('AI/91/2026', 'AI/92/2026')")});
}

template <class Fixture>
Records create(Fixture &db)
{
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
    Records r;
    r.fixedSheet = db.scalar(QStringLiteral("select ian_ianId from cdn.KEVInwArkusze where ian_NumerPelny = 'AI/91/2026'")).toInt();
    r.equipmentSheet = db.scalar(QStringLiteral("select ian_ianId from cdn.KEVInwArkusze where ian_NumerPelny = 'AI/92/2026'")).toInt();
    const int user = db.scalar(QStringLiteral("select user_id from cdn.KEVInwUsers where user_kod = 'TSTDRUK'")).toInt();
    EngineSql::execAll(db, {
        QStringLiteral("insert into cdn.KEVInwArkuszeElem (aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca,"
                       " aie_Roznica) values (%1, 1, 990001, 0, 1, -1), (%1, 2, 990002, 0, 1, -1)").arg(r.fixedSheet),
        QStringLiteral("insert into cdn.KEVInwArkuszeElem (aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu, aie_IloscBiezaca,"
                       " aie_Roznica) values (%1, 1, 990001, 0, 25, -25), (%1, 2, 990002, 0, 4, -4)").arg(r.equipmentSheet),
        QStringLiteral("insert into cdn.KEVInwArkuszePom (aip_ianId, aip_userId, aip_numer, aip_Opis) values"
                       " (%1, %2, 1, 'Regał A – półka 2')").arg(r.fixedSheet).arg(user),
    });
    r.countSheet = db.scalar(QStringLiteral("select aip_aipid from cdn.KEVInwArkuszePom where aip_ianId = %1").arg(r.fixedSheet)).toInt();
    // The count trigger sets the counted quantity of the sheet's element 990001.
    EngineSql::execAll(db, {QStringLiteral("insert into cdn.KEVInwArkuszePomElem (aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                                           " values (%1, 1, 1, 990001)").arg(r.countSheet),
                            QStringLiteral("insert into cdn.KEVInwArkuszePomElem (aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId)"
                                           " values (%1, 2, 1, 990003)").arg(r.countSheet)});
    return r;
}

// Columns: the template file, the values ("name=value", "#position=value", "@formula=text";
// %FIXED%, %EQUIPMENT% and %COUNT% stand for the records' ids), texts the pages must hold, texts
// they must not hold.
inline void addData()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");
    const QStringList setA{QStringLiteral("CDNAplikacja=Spisarka"), QStringLiteral("CDNFUlica2=ul. Długa 5"),
                           QStringLiteral("CDNFMiasto2=60-123 Poznań"), QStringLiteral("CDNFirma5=NIP 1"),
                           QStringLiteral("CDNFirma4=Firma \"Ząb\" O'Brien & Syn"), QStringLiteral("KodOper=TSTDRUK")};
    QTest::newRow("underlay") << QStringLiteral("podkladka.rpt") << (setA + QStringList{"id=%FIXED%"})
                              << QStringList{"PODKŁADKA DO INWENTARYZACJI", "Arkusz nr AI/91/2026", "TST/ST/1",
                                             "Biurko dębowe", "Szafa aktowa Żubr", "Pokój 12 – księgowość",
                                             "Jan Kowalski", "Spis zakończono na pozycji nr 2",
                                             "Wydrukował(a): Zofia Łęcka (TSTDRUK)", "Firma \"Ząb\" O'Brien & Syn",
                                             "Strona 1 z 1", "Zespół spisowy:"}
                              << QStringList{"ewidencji", "Krzesło obrotowe"};
    QTest::newRow("underlay of equipment, layout 2")
        << QStringLiteral("podkladka_wzor2.rpt")
        << (setA + QStringList{"id=%EQUIPMENT%", "RodzajInwentaryzacji=roczna", "SposobPrzeprowadzenia=spis z natury"})
        << QStringList{"Arkusz nr AI/92/2026", "wyposażenie", "Kabel miedziany", "mb", "Rodzaj inwentaryzacji:", "roczna",
                       "ewidencji", "29", "Spis zakończono na pozycji nr 2"}
        << QStringList{"TST/ST/1"};
    const QStringList setB{QStringLiteral("#1=%FIXED%"), QStringLiteral("#2=TSTDRUK"), QStringLiteral("#3=Firma"),
                           QStringLiteral("#4=NIP 1"), QStringLiteral("#5=60-123 Poznań"),
                           QStringLiteral("#6=ul. Długa 5"), QStringLiteral("#7=Spisarka")};
    QTest::newRow("differences, only rows with a difference")
        << QStringLiteral("arkusz_roznic.rpt") << (setB + QStringList{"#8=false"})
        << QStringList{"ARKUSZ RÓŻNIC INWENTARYZACYJNYCH", "TST/ST/2", "Szafa aktowa Żubr", "tylko pozycje z różnicą",
                       "Sprawdzono pozycji arkusza: 2, w tym z różnicą: 1", "Spis zakończono na pozycji nr 1",
                       "Krzesło obrotowe", "TST/ST/3", "Razem nadwyżki spoza arkusza"}
        << QStringList{"Biurko dębowe"};
    QTest::newRow("differences, all rows")
        << QStringLiteral("arkusz_roznic.rpt") << (setB + QStringList{"#8=true"})
        << QStringList{"Biurko dębowe", "Szafa aktowa Żubr", "wszystkie pozycje arkusza",
                       "Spis zakończono na pozycji nr 2", "Krzesło obrotowe"}
        << QStringList{};
    QTest::newRow("differences, layout 2, by name as the preview sets them")
        << QStringLiteral("arkusz_roznic_wzor2.rpt")
        << QStringList{"CDNAplikacja=Spisarka", "CDNFUlica2=ul. Długa 5", "CDNFMiasto2=60-123 Poznań",
                       "CDNFirma5=NIP 1", "CDNFirma4=Firma", "KodOper=TSTDRUK", "id=%FIXED%", "pokazWszystkie=true",
                       "RodzajInwentaryzacji=roczna", "SposobPrzeprowadzenia=spis z natury"}
        << QStringList{"Rodzaj inwentaryzacji:", "Sposób przeprowadzenia:", "Biurko dębowe", "Osoba materialnie odpowiedzialna"}
        << QStringList{};
    QTest::newRow("count sheet")
        << QStringLiteral("arkusz_pomocniczy.rpt")
        << QStringList{"id=%COUNT%", "KodOper=TSTDRUK", "CDNFirma4=Firma", "CDNFirma5=", "CDNFMiasto2=",
                       "CDNFUlica2=", "CDNAplikacja=Spisarka", "@CDN_DataNaWydruku=78897"}
        << QStringList{"ARKUSZ POMOCNICZY NR 1", "do arkusza nr AI/91/2026", "Regał A – półka 2",
                       "Zofia Łęcka (TSTDRUK)", "01.01.2017", "Biurko dębowe", "Krzesło obrotowe", "Razem ilość",
                       "Spis zakończono na pozycji nr 2"}
        << QStringList{"Szafa aktowa Żubr"};
    QTest::newRow("operator code bound, not spliced")
        << QStringLiteral("podkladka.rpt") << QStringList{"id=%FIXED%", "KodOper=x' or '1'='1"}
        << QStringList{"Wydrukował(a): x' or '1'='1"} << QStringList{"Zofia Łęcka", "Administrator"};
}

// All pages' texts, pages separated by a form feed.
inline QString render(const QString &file, const QStringList &values, const Records &r)
{
    ReportEngine engine;
    engine.openReport(shippedTemplate(file), 0);
    engine.discardSavedData();
    engine.openSubreport(QStringLiteral("operator")).discardSavedData();
    for (QString value : values) {
        value.replace(QStringLiteral("%FIXED%"), QString::number(r.fixedSheet));
        value.replace(QStringLiteral("%EQUIPMENT%"), QString::number(r.equipmentSheet));
        value.replace(QStringLiteral("%COUNT%"), QString::number(r.countSheet));
        const qsizetype eq = value.indexOf(QLatin1Char('='));
        const QString name = value.left(eq);
        const QString text = value.mid(eq + 1);
        if (name.startsWith(QLatin1Char('#')))
            engine.setParameter(name.mid(1).toInt(), text);
        else if (name.startsWith(QLatin1Char('@')))
            engine.setFormulaText(name.mid(1), text);
        else
            engine.setParameter(name, text);
    }
    const auto pages = engine.preparePages();
    QStringList texts;
    for (int i = 0; i < pages->pageCount(); ++i)
        texts << pages->pageText(i);
    return texts.join(QStringLiteral("\n\f\n"));
}

inline void check(const Records &r)
{
    QFETCH(QString, file);
    QFETCH(QStringList, values);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    QString text;
    try {
        text = render(file, values, r);
    } catch (const ReportError &e) {
        QFAIL(qPrintable(e.message()));
    }
    for (const QString &e : expected)
        QVERIFY2(text.contains(e), qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(e, text)));
    for (const QString &a : absent)
        QVERIFY2(!text.contains(a), qPrintable(QStringLiteral("unexpected \"%1\"").arg(a)));
}

} // namespace ReportCases

} // namespace Spisarka::Test
