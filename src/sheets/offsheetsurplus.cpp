#include "offsheetsurplus.h"

#include "db/sqlquery.h"
#include "sheets/sheeteditorsql.h"

namespace Spisarka {

QString OffSheetSurplus::sql(const QString &kind, int sheetId)
{
    const bool trwale = SheetEditorSql::readsTrwale(kind);
    const QString number = trwale ? QStringLiteral("srt_NrInwent") : QStringLiteral("wyp_NrInwent");
    const QString name = trwale ? QStringLiteral("srt_Nazwa") : QStringLiteral("wyp_Nazwa");
    const QString unit = trwale ? QStringLiteral("'SZT'") : QStringLiteral("wyp_JednostkaMiary");
    // An outer join: a card gone from the register was still counted, and is still a surplus.
    const QString join = trwale ? QStringLiteral("left outer join cdn.Trwale on srt_srtId = aipe_itemId")
                                : QStringLiteral("left outer join cdn.Wyposazenie on wyp_wypId = aipe_itemId");
    const QString unitGroup = trwale ? QString() : QStringLiteral(", wyp_JednostkaMiary");
    // A card gone from the register has no number and no name: it says so instead of a blank row.
    return QStringLiteral("select aipe_itemId as itemId, %1 as NrInwent, coalesce(%2, :brakKarty) as Nazwa,"
                          " coalesce(sum(aipe_Ilosc), 0) as Ilosc, %3 as jm, min(aip_Numer) as ArkuszPom"
                          " from cdn.KEVInwArkuszePomElem"
                          " inner join cdn.KEVInwArkuszePom on aip_aipId = aipe_aipId %4"
                          " where aip_ianId = %5 and not exists (select 1 from cdn.KEVInwArkuszeElem"
                          " where aie_ainId = %5 and aie_itemId = aipe_itemId)"
                          " group by aipe_itemId, %1, %2%6"
                          " order by %1, aipe_itemId")
        .arg(number, name, unit, join)
        .arg(sheetId)
        .arg(unitGroup);
}

QString OffSheetSurplus::missingCardText()
{
    return QStringLiteral("(karty nie ma w ewidencji)");
}

void OffSheetSurplus::open(SqlQuery &query, const QString &kind, int sheetId)
{
    query.setSql(sql(kind, sheetId));
    query.bindValue(QStringLiteral(":brakKarty"), missingCardText());
    query.setKeyField(QStringLiteral("itemId"));
    query.open();
}

} // namespace Spisarka
