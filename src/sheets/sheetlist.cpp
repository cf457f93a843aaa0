#include "sheetlist.h"

#include "db/datamodule.h"

namespace Spisarka {

QString SheetList::listSql(int kind)
{
    QString sql = QStringLiteral(
        " select ian_ianId, ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny,"
        " case when ian_Status = 1 then :bufor else :zatwierdzony end as Status,"
        " case ian_Typ when 1 then :typSt when 3 then :typWnp else :typWyp end as Typ,"
        " ian_Status, ian_DataWyst, ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_OsobaOdpowiedzialna,"
        " ian_MiejsceUzytkowania\n from cdn.KEVInwArkusze");
    if (kind > 0)
        sql += QStringLiteral("\n where ian_Typ = %1").arg(kind);
    return sql;
}

void SheetList::load(Tdm &data, int kind)
{
    SqlQuery &q = *data.ADQArkusze;
    q.clearSql();
    q.setSql(listSql(kind));
    // Bound rather than written as literals: "ŚT" must reach the list unchanged whatever the
    // server's code page for literals is.
    q.bindValue(QStringLiteral(":bufor"), QStringLiteral("Bufor"));
    q.bindValue(QStringLiteral(":zatwierdzony"), QStringLiteral("Zatwierdzony"));
    q.bindValue(QStringLiteral(":typSt"), QStringLiteral("ŚT"));
    q.bindValue(QStringLiteral(":typWnp"), QStringLiteral("WNP"));
    q.bindValue(QStringLiteral(":typWyp"), QStringLiteral("WYP"));
    q.open();
}

void SheetList::deleteSheet(Tdm &data, int sheetId)
{
    // Count-sheet elements go before their count sheets: the counting trigger finds the sheet
    // through the count sheet.
    const QString id = QString::number(sheetId);
    SqlQuery &q = *data.ADQtmp;
    q.clearSql();
    q.addSql(QStringLiteral("delete from cdn.KEVInwArkuszeElem where aie_ainId=") + id + QLatin1Char(';'));
    q.addSql(QStringLiteral("delete from cdn.KEVInwArkuszePomElem where aipe_aipId in (select aip_aipid from"
                            " cdn.KEVInwArkuszePom where aip_ianId = ")
             + id + QStringLiteral(");"));
    q.addSql(QStringLiteral("delete from cdn.KEVInwArkuszePom where aip_ianId=") + id + QLatin1Char(';'));
    q.addSql(QStringLiteral("delete from cdn.KEVInwArkusze where ian_ianId=") + id);
    q.execBatch();
}

void SheetList::deleteHeader(Tdm &data, int sheetId)
{
    SqlQuery &q = *data.ADQtmp;
    q.clearSql();
    q.addSql(QStringLiteral("delete from cdn.KEVInwArkusze where ian_ianId=") + QString::number(sheetId));
    q.execSql();
}

} // namespace Spisarka
