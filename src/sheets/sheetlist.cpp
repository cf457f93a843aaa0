#include "sheetlist.h"

#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/writetransaction.h"

#include <QSqlError>
#include <optional>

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
    // Without an order the server's own decides, and an updated row may move to the end.
    sql += QStringLiteral("\n order by ian_Rok, ian_numerNr, ian_ianId");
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

bool SheetList::lockInBuffer(Tdm &data, int sheetId)
{
    SqlQuery &q = *data.ADQtmp;
    q.setSql(QStringLiteral("select ian_Status from cdn.KEVInwArkusze%1 where ian_ianId = %2")
                 .arg(data.dialect().lockingReadHint())
                 .arg(sheetId));
    q.open();
    const bool inBuffer = !q.isEmpty() && q.asInteger(QStringLiteral("ian_Status")) == 1;
    q.close();
    return inBuffer;
}

QString SheetList::changedElsewhereText()
{
    return QStringLiteral("Arkusz został w międzyczasie zatwierdzony lub usunięty przez innego użytkownika.");
}

bool SheetList::deleteSheet(Tdm &data, int sheetId)
{
    WriteTransaction tx(data.ADConnection1);
    if (!lockInBuffer(data, sheetId)) {
        tx.rollback();
        return false;
    }
    // Count-sheet elements go before their count sheets: the counting trigger finds the sheet
    // through the count sheet.
    const QString id = QString::number(sheetId);
    SqlQuery &q = *data.ADQtmp;
    const QStringList statements{
        QStringLiteral("delete from cdn.KEVInwArkuszeElem where aie_ainId=") + id,
        QStringLiteral("delete from cdn.KEVInwArkuszePomElem where aipe_aipId in (select aip_aipid from"
                       " cdn.KEVInwArkuszePom where aip_ianId = ")
            + id + QLatin1Char(')'),
        QStringLiteral("delete from cdn.KEVInwArkuszePom where aip_ianId=") + id,
    };
    for (const QString &statement : statements) {
        q.setSql(statement);
        q.execSql();
    }
    // The status is part of the header's own delete as well: without the row lock of the
    // check above (an engine without row hints) the header still goes only from the buffer.
    q.setSql(QStringLiteral("delete from cdn.KEVInwArkusze where ian_ianId=") + id
             + QStringLiteral(" and ian_Status = 1"));
    q.execSql();
    if (q.rowsAffected() != 1) {
        tx.rollback();
        return false;
    }
    tx.commit();
    return true;
}

SheetList::Abandoned SheetList::abandonNew(Tdm &data, int sheetId)
{
    WriteTransaction tx(data.ADConnection1);
    const QString hint = data.dialect().lockingReadHint();
    SqlQuery &q = *data.ADQtmp;
    // Why the sheet has to stay, read under the write lock (and the row locks of the hint).
    const auto refusal = [&]() -> std::optional<Abandoned> {
        q.setSql(QStringLiteral("select ian_Status from cdn.KEVInwArkusze%1 where ian_ianId = :arkusz").arg(hint));
        q.bindValue(QStringLiteral(":arkusz"), sheetId);
        q.open();
        const bool exists = !q.isEmpty();
        const bool inBuffer = exists && q.asInteger(QStringLiteral("ian_Status")) == 1;
        q.close();
        if (!exists)
            return Abandoned::Gone;
        if (!inBuffer)
            return Abandoned::Confirmed;
        q.setSql(
            QStringLiteral("select count(*) as n from cdn.KEVInwArkuszePom%1 where aip_ianId = :arkusz").arg(hint));
        q.bindValue(QStringLiteral(":arkusz"), sheetId);
        q.open();
        const bool counted = q.asInteger(QStringLiteral("n")) > 0;
        q.close();
        if (counted)
            return Abandoned::HasCountSheets;
        return std::nullopt;
    };
    if (const std::optional<Abandoned> kept = refusal()) {
        tx.rollback();
        return *kept;
    }
    // The elements by themselves, not by the cascade of the header's delete: that one would also
    // take count sheets, and the header goes only without any.
    q.setSql(QStringLiteral("delete from cdn.KEVInwArkuszeElem where aie_ainId = :arkusz"));
    q.bindValue(QStringLiteral(":arkusz"), sheetId);
    q.execSql();
    // The conditions once more in the statement itself: on an engine whose locking hints do not
    // hold other writers off, a count sheet made since the check keeps the sheet all the same.
    q.setSql(QStringLiteral("delete from cdn.KEVInwArkusze where ian_ianId = :arkusz and ian_Status = 1"
                            " and not exists (select 1 from cdn.KEVInwArkuszePom where aip_ianId = :pom)"));
    q.bindValue(QStringLiteral(":arkusz"), sheetId);
    q.bindValue(QStringLiteral(":pom"), sheetId);
    q.execSql();
    if (q.rowsAffected() != 1) {
        const Abandoned kept = refusal().value_or(Abandoned::HasCountSheets);
        tx.rollback();
        return kept;
    }
    tx.commit();
    return Abandoned::Deleted;
}

QString SheetList::keptText(Abandoned abandoned)
{
    switch (abandoned) {
    case Abandoned::Confirmed:
        return QStringLiteral("Nowy arkusz nie został usunięty: inny użytkownik zatwierdził go w międzyczasie.");
    case Abandoned::HasCountSheets:
        return QStringLiteral("Nowy arkusz nie został usunięty: inny użytkownik dodał do niego w międzyczasie"
                              " arkusze pomocnicze.");
    case Abandoned::Deleted:
    case Abandoned::Gone:
        break;
    }
    return {};
}

} // namespace Spisarka
