#include "countedquantitychanges.h"

#include "db/datamodule.h"
#include "db/writetransaction.h"
#include "sheets/sheeteditorsql.h"

namespace Spisarka {

CountedQuantityChanges::Result CountedQuantityChanges::write(Tdm &data, int elementId, int quantity,
                                                             const QString &userCode)
{
    WriteTransaction tx(data.ADConnection1);
    SqlQuery &q = *data.ADQtmp;
    // The quantity recorded as "before" is the one this change replaces: read under the lock the
    // change is written with, so that two users changing one element record each other's values.
    q.setSql(QStringLiteral("select aie_ainId, aie_IloscWgSpisu from cdn.KEVInwArkuszeElem%1 where aie_aieId = %2"
                            " and exists (select 1 from cdn.KEVInwArkusze where ian_ianId = aie_ainId"
                            " and ian_Status <> 1)")
                 .arg(data.dialect().lockingReadHint())
                 .arg(elementId));
    q.open();
    if (q.isEmpty()) {
        q.close();
        tx.rollback();
        return Result::NotConfirmed;
    }
    const int sheetId = q.asInteger(QStringLiteral("aie_ainId"));
    const int before = q.asInteger(QStringLiteral("aie_IloscWgSpisu"));
    q.close();
    if (before == quantity) {
        tx.rollback();
        return Result::Unchanged;
    }
    q.setSql(QStringLiteral("update cdn.KEVInwArkuszeElem set aie_IloscWgSpisu = :ilosc,"
                            " aie_Roznica = :spis - aie_IloscBiezaca where aie_aieId = %1")
                 .arg(elementId));
    q.bindValue(QStringLiteral(":ilosc"), quantity);
    q.bindValue(QStringLiteral(":spis"), quantity);
    q.execSql();
    q.setSql(QStringLiteral("insert into cdn.KEVInwArkuszeZmiany(aiez_ianId, aiez_aieId, aiez_IloscPrzed, aiez_IloscPo,"
                            " aiez_UserKod, aiez_Data) values (:arkusz, :element, :przed, :po, :kod, :data)"));
    q.bindValue(QStringLiteral(":arkusz"), sheetId);
    q.bindValue(QStringLiteral(":element"), elementId);
    q.bindValue(QStringLiteral(":przed"), before);
    q.bindValue(QStringLiteral(":po"), quantity);
    // A null text would be bound as NULL; nobody logged in is still somebody, just without a code.
    q.bindValue(QStringLiteral(":kod"), userCode.isNull() ? QString::fromLatin1("") : userCode);
    // To the second: the list shows minutes, and a sub-second part only makes the engines differ.
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    q.bindValue(QStringLiteral(":data"), now);
    q.execSql();
    tx.commit();
    return Result::Written;
}

QList<CountedQuantityChange> CountedQuantityChanges::list(Tdm &data, const QString &kind, int sheetId)
{
    // Left joins: a change stays listed when its element's card has left the register.
    const bool trwale = SheetEditorSql::readsTrwale(kind);
    const QString number = trwale ? QStringLiteral("srt_NrInwent") : QStringLiteral("wyp_NrInwent");
    const QString name = trwale ? QStringLiteral("srt_Nazwa") : QStringLiteral("wyp_Nazwa");
    const QString erpJoin =
        trwale ? QStringLiteral("left outer join cdn.Trwale on srt_srtId = aie_itemId and srt_Typ = %1")
                     .arg(SheetEditorSql::erpCode(kind))
               : QStringLiteral("left outer join cdn.Wyposazenie on wyp_wypId = aie_itemId");
    SqlQuery &q = *data.ADQtmp;
    q.setSql(QStringLiteral("select aie_Lp, %1 as NrInwent, %2 as Nazwa, aiez_IloscPrzed, aiez_IloscPo, aiez_UserKod,"
                            " aiez_Data from cdn.KEVInwArkuszeZmiany"
                            " inner join cdn.KEVInwArkuszeElem on aie_aieId = aiez_aieId %3"
                            " where aiez_ianId = %4 order by aiez_aiezId")
                 .arg(number, name, erpJoin)
                 .arg(sheetId));
    q.open();
    QList<CountedQuantityChange> changes;
    changes.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        CountedQuantityChange c;
        c.lp = q.asInteger(QStringLiteral("aie_Lp"));
        c.nrInwent = q.asString(QStringLiteral("NrInwent"));
        c.nazwa = q.asString(QStringLiteral("Nazwa"));
        c.before = q.asInteger(QStringLiteral("aiez_IloscPrzed"));
        c.after = q.asInteger(QStringLiteral("aiez_IloscPo"));
        c.userCode = q.asString(QStringLiteral("aiez_UserKod"));
        c.at = q.asDateTime(QStringLiteral("aiez_Data"));
        changes.append(c);
    }
    q.close();
    return changes;
}

} // namespace Spisarka
