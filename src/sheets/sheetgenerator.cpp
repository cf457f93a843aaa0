#include "sheetgenerator.h"

#include "common/dberror.h"
#include "common/polishconventions.h"
#include "db/datamodule.h"
#include "db/dbconnection.h"
#include "db/sqlquery.h"
#include "db/writetransaction.h"

#include <QSqlError>
#include <optional>

namespace Spisarka {

namespace {

QStringList firstColumn(SqlQuery &q, const QString &sql)
{
    q.clearSql();
    q.addSql(sql);
    q.open();
    QStringList values;
    values.reserve(q.recordCount());
    for (int row = 0; row < q.recordCount(); ++row)
        values.append(q.displayText(row, 0));
    // The SQL order is the engine's collation (bytes on SQLite); the user reads Polish order.
    PolishConventions::sort(values);
    return values;
}

// A null text would be bound as NULL: the header's text columns are not null, and an empty
// filter value must compare equal to ''.
QString notNull(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

bool readsTrwale(int kind) { return kind == 1 || kind == 3; }

// The card-state conditions of cdn.Trwale, shared by the group, place and person lists.
QString trwaleStates(const GenerationRequest &f)
{
    QString sql;
    if (f.bezKartZbytych)
        sql += QStringLiteral(" and SrT_Stan <> 2");
    if (f.bezKartZlikwidowanych)
        sql += QStringLiteral(" and SrT_Stan <> 1");
    return sql;
}

// Places and persons read the assignment tables over all periods. The card join (and with it the
// kind and the card states) applies only while a box narrows the cards; without one the lists
// cover the cards of both cdn.Trwale kinds.
QString assignmentListSql(const GenerationRequest &f, const char *trwaleTable, const char *trwaleColumn,
                          const char *trwaleKey, const char *wypTable, const char *wypColumn, const char *wypKey)
{
    QString sql;
    if (readsTrwale(f.kind)) {
        sql = QStringLiteral("select distinct %1 from cdn.%2").arg(QLatin1String(trwaleColumn), QLatin1String(trwaleTable));
        if (f.bezKartZbytych || f.bezKartZlikwidowanych)
            sql += QStringLiteral(" inner join cdn.Trwale on srt_srtId = %1 and srt_Typ = %2")
                       .arg(QLatin1String(trwaleKey))
                       .arg(SheetGenerator::erpCode(f.kind))
                + trwaleStates(f);
        return sql + QStringLiteral(" order by ") + QLatin1String(trwaleColumn);
    }
    sql = QStringLiteral("select distinct %1 from cdn.%2").arg(QLatin1String(wypColumn), QLatin1String(wypTable));
    if (f.bezKartZbytych || f.bezKartZlikwidowanych || f.bezStanowZerowych) {
        sql += QStringLiteral(" inner join cdn.Wyposazenie on %1 = wyp_wypId").arg(QLatin1String(wypKey));
        if (f.bezKartZbytych)
            sql += QStringLiteral(" and wyp_Stan <> 2");
        if (f.bezKartZlikwidowanych)
            sql += QStringLiteral(" and wyp_Stan <> 1");
        if (f.bezStanowZerowych)
            sql += QStringLiteral(" and wyp_Ilosc > 0");
    }
    return sql + QStringLiteral(" order by ") + QLatin1String(wypColumn);
}

// The card's assignment in force on the bound day, from `table` joined by `key` = `card`. `tag`
// tells the date placeholders of a second use apart (no name may begin another).
QString inForce(const char *table, const char *key, const char *card, const char *prefix, const QString &param,
                const QString &tag)
{
    return QStringLiteral("select 1 from cdn.%1 where %2 = %3 and :dzis%5 between coalesce(%4_DataOd, :od%5)"
                          " and coalesce(%4_DataDo, :do%5)")
        .arg(QLatin1String(table), QLatin1String(key), QLatin1String(card), QLatin1String(prefix), tag + param);
}

// An assignment of the card in force on the bound day whose name (NULL read as '') is the bound
// value. EXISTS rather than a join: several assignments in force at once must not repeat a card.
// A card without an assignment in force has an empty name, as the outer join gives it; so an
// empty value also keeps such cards. The open ends are bound dates too: a date written as text
// would depend on the server's date format for datetime columns.
QString assignmentInForce(const char *table, const char *key, const char *card, const char *prefix,
                          const char *nameColumn, const QString &param, bool emptyValue)
{
    QString sql = QStringLiteral(" and (exists (") + inForce(table, key, card, prefix, param, QString())
        + QStringLiteral(" and coalesce(%1, '') = :%2)").arg(QLatin1String(nameColumn), param);
    if (emptyValue)
        sql += QStringLiteral(" or not exists (") + inForce(table, key, card, prefix, param, QStringLiteral("brak"))
            + QLatin1Char(')');
    return sql + QLatin1Char(')');
}

void bindAssignment(SqlQuery &q, const QString &param, const QString &value, const QDate &today)
{
    for (const QString &tag : {QString(), QStringLiteral("brak")}) {
        q.bindValue(QStringLiteral(":dzis") + tag + param, today);
        q.bindValue(QStringLiteral(":od") + tag + param, QDate(1900, 1, 1));
        q.bindValue(QStringLiteral(":do") + tag + param, QDate(2999, 12, 31));
    }
    q.bindValue(QLatin1Char(':') + param, notNull(value));
}

} // namespace

int SheetGenerator::erpCode(int kind)
{
    switch (kind) {
    case 1: return 11;
    case 3: return 12;
    default: return 0;
    }
}

QString SheetGenerator::fullNumber(int number, int year)
{
    return QStringLiteral("AI/%1/%2").arg(number).arg(year);
}

namespace {

QStringList groupList(SqlQuery &q, const GenerationRequest &f)
{
    if (!readsTrwale(f.kind))
        return {};
    QString sql = QStringLiteral("select distinct srt_Grupa from cdn.Trwale");
    if (f.bezKartZbytych || f.bezKartZlikwidowanych)
        sql += QStringLiteral(" where 1=1  and srt_Typ = %1").arg(SheetGenerator::erpCode(f.kind)) + trwaleStates(f);
    sql += QStringLiteral(" order by srt_Grupa");
    return firstColumn(q, sql);
}

QStringList placeList(SqlQuery &q, const GenerationRequest &f)
{
    if (f.kind < 1 || f.kind > 3)
        return {};
    return firstColumn(q, assignmentListSql(f, "TrwaleMiejscaUzytkowania", "srMU_Nazwa", "srMU_srtId",
                                            "WyposazenieMiejscaUzytkowania", "wyMU_Nazwa", "wyMU_wypId"));
}

QStringList personList(SqlQuery &q, const GenerationRequest &f)
{
    if (f.kind < 1 || f.kind > 3)
        return {};
    return firstColumn(q, assignmentListSql(f, "TrwaleOsobyOdpowiedzialne", "srOO_PrcImieNazwisko", "srOO_srtId",
                                            "WyposazenieOsobyOdpowiedzialne", "WyOO_PrcImieNazwisko", "wyOO_wypId"));
}

} // namespace

QStringList SheetGenerator::groups(Tdm &data, const GenerationRequest &f) { return groupList(*data.ADQtmp, f); }

QStringList SheetGenerator::places(Tdm &data, const GenerationRequest &f) { return placeList(*data.ADQtmp, f); }

QStringList SheetGenerator::persons(Tdm &data, const GenerationRequest &f) { return personList(*data.ADQtmp, f); }

GenerationLists SheetGenerator::lists(SqlQuery &query, const GenerationRequest &f)
{
    GenerationLists lists;
    lists.groups = groupList(query, f);
    lists.places = placeList(query, f);
    lists.persons = personList(query, f);
    query.close();
    return lists;
}

GenerationLists SheetGenerator::listsOnOwnConnection(const QStringList &connectionParams, const GenerationRequest &f)
{
    DbConnection connection;
    connection.params() = connectionParams;
    connection.connect();
    GenerationLists read;
    {
        SqlQuery query(&connection, QStringLiteral("ADQLists"));
        read = lists(query, f);
    }
    connection.disconnect();
    return read;
}

QStringList SheetGenerator::usedKindsOfInventory(Tdm &data)
{
    return firstColumn(*data.ADQtmp, QStringLiteral("select distinct ian_RodzajInwentaryzacji from cdn.KEVInwArkusze"
                                                    " order by ian_RodzajInwentaryzacji"));
}

QStringList SheetGenerator::usedWaysOfConducting(Tdm &data)
{
    return firstColumn(*data.ADQtmp, QStringLiteral("select distinct ian_SposobPrzeprowadzenia from cdn.KEVInwArkusze"
                                                    " order by ian_SposobPrzeprowadzenia"));
}

// The FROM and WHERE of the assets a request selects, with their values bound: one card of the
// kind's table per asset (cdn.Trwale or cdn.Wyposazenie), whose key is assetKey(kind).
void SheetGenerator::addAssetSelection(SqlQuery &q, const GenerationRequest &r)
{
    const QString place = QStringLiteral("miejsce"), person = QStringLiteral("osoba");
    if (readsTrwale(r.kind)) {
        const int code = erpCode(r.kind);
        q.addSql(QStringLiteral("from cdn.Trwale where srt_Typ = %1").arg(code));
        if (r.group) {
            // The group as the outer join to cdn.Grupy gives it: empty when the card's group is
            // not among the groups of the kind.
            const QString match =
                QStringLiteral("select 1 from cdn.Grupy where gru_Typ = %1 and gru_Nazwa = srt_Grupa").arg(code);
            QString sql = QStringLiteral(" and (exists (") + match + QStringLiteral(" and gru_Nazwa = :grupa)");
            if (r.group->isEmpty())
                sql += QStringLiteral(" or not exists (") + match + QLatin1Char(')');
            q.addSql(sql + QLatin1Char(')'));
            q.bindValue(QStringLiteral(":grupa"), notNull(*r.group));
        }
        if (r.place)
            q.addSql(assignmentInForce("TrwaleMiejscaUzytkowania", "srMU_srtId", "srt_srtId", "srMU", "srMU_Nazwa", place,
                                       r.place->isEmpty()));
        if (r.person)
            q.addSql(assignmentInForce("TrwaleOsobyOdpowiedzialne", "srOO_srtId", "srt_srtId", "srOO",
                                       "srOO_PrcImieNazwisko", person, r.person->isEmpty()));
        if (r.bezKartZbytych)
            q.addSql(QStringLiteral(" and SrT_Stan <> 2"));
        if (r.bezKartZlikwidowanych)
            q.addSql(QStringLiteral(" and SrT_Stan <> 1"));
    } else {
        q.addSql(QStringLiteral("from cdn.Wyposazenie where 1=1"));
        if (r.place)
            q.addSql(assignmentInForce("WyposazenieMiejscaUzytkowania", "wyMU_wypId", "wyp_wypId", "wyMU", "wyMU_Nazwa",
                                       place, r.place->isEmpty()));
        if (r.person)
            q.addSql(assignmentInForce("WyposazenieOsobyOdpowiedzialne", "wyOO_wypId", "wyp_wypId", "wyOO",
                                       "WyOO_PrcImieNazwisko", person, r.person->isEmpty()));
        if (r.bezStanowZerowych)
            q.addSql(QStringLiteral(" and wyp_Ilosc > 0"));
        if (r.bezKartZbytych)
            q.addSql(QStringLiteral(" and wyp_Stan <> 2"));
        if (r.bezKartZlikwidowanych)
            q.addSql(QStringLiteral(" and wyp_Stan <> 1"));
    }
    if (r.place)
        bindAssignment(q, place, *r.place, r.today);
    if (r.person)
        bindAssignment(q, person, *r.person, r.today);
}

QString SheetGenerator::assetKey(int kind)
{
    return readsTrwale(kind) ? QStringLiteral("srt_srtId") : QStringLiteral("wyp_wypId");
}

// One INSERT ... SELECT: a sheet of 100,000 assets is stored in one statement. Lp follows the card
// key so that the same register always gives the same positions on both engines. An equipment
// quantity with decimals goes into the integer columns rounded, halves away from zero.
void SheetGenerator::prepareElements(SqlQuery &q, const GenerationRequest &r, int sheetId)
{
    q.clearSql();
    q.addSql(QStringLiteral("insert into cdn.KEVInwArkuszeElem(aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu,"
                            " aie_IloscBiezaca, aie_Roznica)"));
    if (readsTrwale(r.kind))
        q.addSql(QStringLiteral("select %1, row_number() over (order by srt_srtId), srt_srtId, 0, 1, -1").arg(sheetId));
    else
        q.addSql(QStringLiteral("select %1, row_number() over (order by wyp_wypId), wyp_wypId, 0,"
                                " cast(round(wyp_Ilosc, 0) as int), -cast(round(wyp_Ilosc, 0) as int)")
                     .arg(sheetId));
    addAssetSelection(q, r);
}

namespace {

// The elements of the open sheets of the request's kind whose asset the request selects.
void prepareOverlap(SqlQuery &q, const GenerationRequest &r, const QString &columns, const QString &tail)
{
    q.clearSql();
    q.addSql(QStringLiteral("select %1 from cdn.KEVInwArkusze inner join cdn.KEVInwArkuszeElem on aie_ainId = ian_ianId"
                            " where ian_Typ = %2 and ian_Status = 1 and aie_itemId in (select %3")
                 .arg(columns)
                 .arg(r.kind)
                 .arg(SheetGenerator::assetKey(r.kind)));
    SheetGenerator::addAssetSelection(q, r);
    q.addSql(QStringLiteral(")") + tail);
}

} // namespace

SheetOverlap SheetGenerator::overlap(SqlQuery &q, const GenerationRequest &request)
{
    SheetOverlap found;
    prepareOverlap(q, request, QStringLiteral("ian_ianId, ian_NumerPelny"),
                   QStringLiteral(" group by ian_ianId, ian_NumerPelny, ian_Rok, ian_numerNr"
                                  " order by ian_Rok, ian_numerNr, ian_ianId"));
    q.open();
    for (int row = 0; row < q.recordCount(); ++row) {
        found.sheetIds.append(q.cell(row, 0).toInt());
        found.sheets.append(q.displayText(row, 1));
    }
    q.close();
    if (found.sheetIds.isEmpty())
        return found;
    // An asset may stand on several of them: it is one asset counted twice or more.
    prepareOverlap(q, request, QStringLiteral("count(distinct aie_itemId) as n"), QString());
    q.open();
    found.assets = q.asInteger(QStringLiteral("n"));
    q.close();
    return found;
}

GeneratedSheet SheetGenerator::generate(Tdm &data, const GenerationRequest &request,
                                        const std::optional<SheetOverlap> &accepted)
{
    const QString notStored = QStringLiteral("Nie zapisano arkusza: ");
    if (request.kind < 1 || request.kind > 3)
        throw DbError(notStored + QStringLiteral("nie wybrano typu arkusza."));
    // The write lock is taken before the highest number is read: two generations at the same
    // moment queue up here instead of drawing the same number.
    std::optional<WriteTransaction> tx;
    try {
        tx.emplace(data.ADConnection1);
    } catch (const DbError &e) {
        throw DbError(notStored + e.message());
    }

    GeneratedSheet sheet;
    sheet.year = request.today.year();
    try {
        SqlQuery &q = *data.ADQtmp;
        q.clearSql();
        q.addSql(QStringLiteral("select coalesce(max(ian_numerNr), 0) + 1 as nr from cdn.KEVInwArkusze%1 where ian_Rok = %2")
                     .arg(data.dialect().lockingReadHint())
                     .arg(sheet.year));
        q.open();
        sheet.number = q.asInteger(QStringLiteral("nr"));

        // Counted under the write lock, before anything is stored: what the user agreed to still
        // holds when the sheet is written, or nothing is written and he is asked again.
        if (accepted) {
            sheet.overlap = overlap(q, request);
            if (!sheet.overlap.coveredBy(*accepted)) {
                tx->rollback();
                sheet.number = 0;
                return sheet;
            }
        }

        q.clearSql();
        q.addSql(data.dialect().insertReturningId(
            QStringLiteral("insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status,"
                           " ian_DataWyst, ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia, ian_MiejsceUzytkowania,"
                           " ian_OsobaOdpowiedzialna) values (%1, %2, %3, :numerPelny, 1, :dataWyst, :rodzaj, :sposob,"
                           " :miejsce, :osoba)")
                .arg(request.kind)
                .arg(sheet.year)
                .arg(sheet.number),
            QStringLiteral("ian_ianId")));
        q.bindValue(QStringLiteral(":numerPelny"), fullNumber(sheet.number, sheet.year));
        q.bindValue(QStringLiteral(":dataWyst"), request.today);
        q.bindValue(QStringLiteral(":rodzaj"), notNull(request.rodzajInwentaryzacji));
        q.bindValue(QStringLiteral(":sposob"), notNull(request.sposobPrzeprowadzenia));
        q.bindValue(QStringLiteral(":miejsce"), notNull(request.placeText));
        q.bindValue(QStringLiteral(":osoba"), notNull(request.personText));
        q.open();
        sheet.id = q.asInteger(QStringLiteral("ID"));
        q.close();

        SqlQuery &elements = *data.ADQtemp2;
        prepareElements(elements, request, sheet.id);
        elements.execSql();
        elements.clearSql();

        tx->commit();
    } catch (const DbError &e) {
        tx.reset();
        throw DbError(notStored + e.message());
    }
    return sheet;
}

} // namespace Spisarka
