#pragma once
#include "db/datamodule.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace Spisarka::Test {

// A fixed-asset sheet "AI/7/2016" of `elements` elements in the buffer, the elements taken round
// and round from the fixed-asset cards of the register (so a small register makes a long sheet).
// Returns the sheet's id; 0 with *error set when a statement failed.
inline int createLongSheet(Tdm &data, int elements, QString *error)
{
    QSqlQuery q(data.ADConnection1.database());
    auto run = [&](const QString &sql) {
        if (q.exec(sql))
            return true;
        *error = q.lastError().text();
        return false;
    };
    if (!run(QStringLiteral("insert into cdn.KEVInwArkusze (ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status,"
                            " ian_DataWyst, ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia) values (1, 2016, 7,"
                            " 'AI/7/2016', 1, '2016-10-20', 'okresowa', 'spis z natury')"))
        || !run(QStringLiteral("select max(ian_ianId) from cdn.KEVInwArkusze")) || !q.next())
        return 0;
    const int id = q.value(0).toInt();
    if (!run(QStringLiteral("create temporary table karty (nr integer primary key, id integer)"))
        || !run(QStringLiteral("insert into karty (id) select srt_srtId from cdn.Trwale where srt_Typ = 11"
                               " order by srt_srtId"))
        || !run(QStringLiteral("insert into cdn.KEVInwArkuszeElem (aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu,"
                               " aie_IloscBiezaca, aie_Roznica)"
                               " with recursive n(i) as (select 1 union all select i + 1 from n where i < %2)"
                               " select %1, i, (select id from karty where nr = 1 + (i - 1) % (select count(*) from karty)),"
                               " 0, 1, -1 from n")
                    .arg(id)
                    .arg(elements))
        || !run(QStringLiteral("drop table karty")))
        return 0;
    return id;
}

} // namespace Spisarka::Test
