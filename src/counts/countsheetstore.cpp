#include "countsheetstore.h"

#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/rowreader.h"
#include "db/writetransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <optional>

namespace Spisarka {

namespace {

const QString HeaderError = QStringLiteral("Błąd zapisywania arkusza pomocniczego: ");
const QString RowsError = QStringLiteral("Błąd zapisywania pozycji arkusza pomocniczego: ");

bool readsTrwale(const QString &kind)
{
    return kind == QLatin1String("1") || kind == QLatin1String("3");
}

// Through the connection's failure handling: a link lost in the middle of a save is reported as
// such, and the connection is ready again for the next try.
DbError failure(const QSqlQuery &q)
{
    return DbConnection::statementFailure(q, QStringLiteral("Błąd wykonania polecenia SQL"));
}

// Statements of the writes below run on the connection itself: they are prepared once and bound
// row by row inside the caller's transaction, never spliced.
QSqlQuery prepare(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    // Forward-only: another cursor type makes the ODBC drivers wrap statements in server cursors.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw failure(q);
    return q;
}

void execute(QSqlQuery &q)
{
    if (!q.exec())
        throw failure(q);
    // SQL Server reports a failure inside a trigger with a later result of the statement.
    while (q.nextResult()) {
    }
    if (q.lastError().isValid())
        throw failure(q);
}

// The rows of a query, each as its values in column order.
std::vector<QVariantList> select(QSqlQuery &q)
{
    if (!q.exec())
        throw failure(q);
    std::vector<QVariantList> rows;
    RowReader reader(q);
    while (q.next()) {
        const std::vector<QVariant> row = reader.readRow();
        rows.emplace_back(row.begin(), row.end());
    }
    if (q.lastError().isValid())
        throw failure(q);
    q.finish();
    return rows;
}

// The count sheet's number, sheet and the sheet's status, read under the write lock; empty when
// the count sheet (or its sheet) no longer exists.
QVariantList countSheetState(Tdm &data, const QSqlDatabase &db, int countSheetId)
{
    const QString hint = data.dialect().lockingReadHint();
    QSqlQuery q = prepare(db, QStringLiteral("select aip_Numer, aip_ianId, ian_Status from cdn.KEVInwArkuszePom%1"
                                             " inner join cdn.KEVInwArkusze%1 on ian_ianId = aip_ianId"
                                             " where aip_aipid = ?")
                                  .arg(hint));
    q.addBindValue(countSheetId);
    const std::vector<QVariantList> rows = select(q);
    return rows.empty() ? QVariantList() : rows.front();
}

CountSheetCheck checkState(const QVariantList &state, bool requireBuffer)
{
    if (state.isEmpty())
        return CountSheetCheck::CountSheetGone;
    if (requireBuffer && state.at(2).toInt() != 1)
        return CountSheetCheck::SheetNotInBuffer;
    return CountSheetCheck::Ok;
}

// "?,?,...,?" for n values.
QString marks(int n)
{
    QString s;
    s.reserve(n * 2);
    for (int i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

void recordReadingsFiles(const QSqlDatabase &db, int countSheetId, const QList<ReadingsFileRecord> &files)
{
    if (files.isEmpty())
        return;
    QSqlQuery q = prepare(db, QStringLiteral("insert into cdn.KEVInwArkuszePomPliki(aipp_aipId, aipp_Pobranie, aipp_Nazwa,"
                                             " aipp_Rozmiar, aipp_Skrot, aipp_Odczytow, aipp_Data)"
                                             " values (?, ?, ?, ?, ?, ?, ?)"));
    const QDateTime now = QDateTime::currentDateTime();
    for (const ReadingsFileRecord &f : files) {
        q.addBindValue(countSheetId);
        q.addBindValue(f.claim);
        q.addBindValue(f.name);
        q.addBindValue(f.size);
        q.addBindValue(f.checksum);
        q.addBindValue(f.readings);
        q.addBindValue(now);
        execute(q);
    }
}

} // namespace

QString CountSheetStore::listSql(int sheetId)
{
    return QStringLiteral(" select aip_Numer, user_Kod, user_Nazwisko, aip_aipId, aip_ianId, aip_Opis\n"
                          " from cdn.KEVInwArkuszePom \n"
                          " inner join cdn.KEVInwUsers on user_id = aip_userid \n"
                          " where aip_ianId = %1\n"
                          " order by aip_Numer")
        .arg(sheetId);
}

void CountSheetStore::load(Tdm &data, int sheetId)
{
    SqlQuery &q = *data.ADQPomocnicze;
    q.setSql(listSql(sheetId));
    q.setKeyField(QStringLiteral("aip_aipId"));
    q.open();
}

NewCountSheet CountSheetStore::create(Tdm &data, int sheetId)
{
    NewCountSheet created;
    WriteTransaction tx(data.ADConnection1);
    const QString hint = data.dialect().lockingReadHint();
    {
        QSqlQuery q = prepare(
            tx.db(), QStringLiteral("select ian_Status from cdn.KEVInwArkusze%1 where ian_ianId = ?").arg(hint));
        q.addBindValue(sheetId);
        const std::vector<QVariantList> rows = select(q);
        if (rows.empty() || rows.front().at(0).toInt() != 1) {
            tx.rollback();
            created.check = CountSheetCheck::SheetNotInBuffer;
            return created;
        }
    }
    {
        // Read under the write lock taken above: two users adding a count sheet to the same sheet
        // queue up here instead of drawing the same number.
        QSqlQuery q = prepare(tx.db(), QStringLiteral("select coalesce(max(aip_Numer), 0) + 1 as nr"
                                                      " from cdn.KEVInwArkuszePom%1 where aip_ianId = ?")
                                           .arg(hint));
        q.addBindValue(sheetId);
        created.number = select(q).front().at(0).toInt();
    }
    {
        // The operator is always the main administrator: count sheets must not drop out of the
        // register's join with the users when an operator's account is deleted.
        QSqlQuery q = prepare(tx.db(), data.dialect().insertReturningId(
                                           QStringLiteral("insert into cdn.KEVInwArkuszePom(aip_ianId, aip_Numer,"
                                                          " aip_userId, aip_Opis) values (?, ?, 1, '')"),
                                           QStringLiteral("aip_aipid")));
        q.addBindValue(sheetId);
        q.addBindValue(created.number);
        const std::vector<QVariantList> rows = select(q);
        if (rows.empty())
            throw DbError(QStringLiteral("Nie odczytano klucza nowego arkusza pomocniczego"));
        created.id = rows.front().at(0).toInt();
    }
    tx.commit();
    return created;
}

CountSheetCheck CountSheetStore::remove(Tdm &data, int countSheetId, bool requireBuffer)
{
    WriteTransaction tx(data.ADConnection1);
    const QVariantList state = countSheetState(data, tx.db(), countSheetId);
    const CountSheetCheck check = checkState(state, requireBuffer);
    if (check != CountSheetCheck::Ok) {
        tx.rollback();
        return check;
    }
    const int number = state.at(0).toInt();
    const int sheetId = state.at(1).toInt();
    // Rows before their count sheet: the counting trigger finds the sheet through the count sheet.
    QSqlQuery rows = prepare(tx.db(), QStringLiteral("delete from cdn.KEVInwArkuszePomElem where aipe_aipId = ?"));
    rows.addBindValue(countSheetId);
    execute(rows);
    QSqlQuery header = prepare(tx.db(), QStringLiteral("delete from cdn.KEVInwArkuszePom where aip_aipid = ?"));
    header.addBindValue(countSheetId);
    execute(header);
    QSqlQuery renumber = prepare(tx.db(), QStringLiteral("update cdn.KEVInwArkuszePom set aip_Numer = aip_Numer - 1"
                                                         " where aip_Numer > ? and aip_ianId = ?"));
    renumber.addBindValue(number);
    renumber.addBindValue(sheetId);
    execute(renumber);
    tx.commit();
    return CountSheetCheck::Ok;
}

std::vector<CountRow> CountSheetStore::loadRows(Tdm &data, const QString &kind, int sheetId, int countSheetId)
{
    SqlQuery &q = *data.ADQArkPomElem;
    q.clearSql();
    if (readsTrwale(kind)) {
        q.addSql(QStringLiteral("select aipe_aipeId as id, aipe_Lp as Lp, srt_NrInwent as NrInwent,srt_Nazwa as Nazwa,"
                                "srt_srtId as itemId, aipe_Ilosc as Ilosc, 'szt' as jm,"));
        q.addSql(QStringLiteral(" case when exists (select 1 from cdn.KEVInwArkuszeElem where aie_ainId = :arkusz"
                                " and aie_itemId = aipe_itemId) then 1 else 0 end as naArkuszu"));
        q.addSql(QStringLiteral(" from cdn.Trwale"));
        q.addSql(QStringLiteral(" inner join cdn.KEVInwArkuszePomElem on srt_srtId = aipe_itemId"));
    } else {
        q.addSql(QStringLiteral("select  aipe_aipeId as id, aipe_Lp as Lp,wyp_NrInwent as NrInwent,wyp_Nazwa as Nazwa,"
                                "wyp_wypId as itemId, aipe_Ilosc as Ilosc, wyp_JednostkaMiary as jm,"));
        q.addSql(QStringLiteral(" case when exists (select 1 from cdn.KEVInwArkuszeElem where aie_ainId = :arkusz"
                                " and aie_itemId = aipe_itemId) then 1 else 0 end as naArkuszu"));
        q.addSql(QStringLiteral(" from cdn.Wyposazenie"));
        q.addSql(QStringLiteral(" inner join cdn.KEVInwArkuszePomElem on wyp_wypId = aipe_itemId"));
    }
    q.addSql(QStringLiteral(" where aipe_aipId = :pom"));
    q.addSql(QStringLiteral(" order by aipe_Lp, aipe_aipeId"));
    q.bindValue(QStringLiteral(":arkusz"), sheetId);
    q.bindValue(QStringLiteral(":pom"), countSheetId);
    q.open();

    const int id = q.fieldIndex(QStringLiteral("id")), lp = q.fieldIndex(QStringLiteral("Lp")),
              code = q.fieldIndex(QStringLiteral("NrInwent")), name = q.fieldIndex(QStringLiteral("Nazwa")),
              item = q.fieldIndex(QStringLiteral("itemId")), quantity = q.fieldIndex(QStringLiteral("Ilosc")),
              unit = q.fieldIndex(QStringLiteral("jm")), onSheet = q.fieldIndex(QStringLiteral("naArkuszu"));
    std::vector<CountRow> rows;
    rows.reserve(q.recordCount());
    for (int r = 0; r < q.recordCount(); ++r) {
        CountRow row;
        row.id = q.cell(r, id).toInt();
        row.lp = q.cell(r, lp).toInt();
        row.code = q.cell(r, code).toString();
        row.name = q.cell(r, name).toString();
        row.itemId = q.cell(r, item).toInt();
        row.quantity = q.cell(r, quantity).toInt();
        row.unit = q.cell(r, unit).toString();
        row.onSheet = q.cell(r, onSheet).toInt() != 0;
        rows.push_back(std::move(row));
    }
    q.close();
    return rows;
}

CountSheetCheck CountSheetStore::save(Tdm &data, const CountSheetSave &s)
{
    static const std::vector<CountRow> none;
    const std::vector<CountRow> &rows = s.rows ? *s.rows : none;
    std::optional<WriteTransaction> tx;
    try {
        tx.emplace(data.ADConnection1);
    } catch (const DbError &e) {
        throw DbError(HeaderError + e.message());
    }
    const QSqlDatabase &db = tx->db();

    try {
        const CountSheetCheck check = checkState(countSheetState(data, db, s.countSheetId), true);
        if (check != CountSheetCheck::Ok) {
            tx->rollback();
            return check;
        }
        {
            QSqlQuery q = prepare(db, QStringLiteral("select aip_aipid from cdn.KEVInwArkuszePom%1 where aip_aipid <> ?"
                                                     " and aip_ianId = ? and aip_Numer = ?")
                                          .arg(data.dialect().lockingReadHint()));
            q.addBindValue(s.countSheetId);
            q.addBindValue(s.sheetId);
            q.addBindValue(s.number);
            if (!select(q).empty()) {
                tx->rollback();
                return CountSheetCheck::DuplicateNumber;
            }
        }
        QSqlQuery q = prepare(db, QStringLiteral("update cdn.KEVInwArkuszePom set aip_Numer = ?, aip_Opis = ?"
                                                 " where aip_aipid = ?"));
        q.addBindValue(s.number);
        // Bound as text even when empty: a null text would be NULL, and the column is not null.
        const QString description = s.description.left(DescriptionLength);
        q.addBindValue(description.isNull() ? QStringLiteral("") : description);
        q.addBindValue(s.countSheetId);
        execute(q);
    } catch (const DbError &e) {
        throw DbError(HeaderError + e.message());
    }

    try {
        // Stored rows that are no longer in the working copy.
        QSet<int> kept;
        for (const CountRow &row : rows)
            if (row.id != 0)
                kept.insert(row.id);
        std::vector<int> removed;
        for (auto it = s.stored.cbegin(); it != s.stored.cend(); ++it)
            if (!kept.contains(it.key()))
                removed.push_back(it.key());
        std::sort(removed.begin(), removed.end());
        for (size_t at = 0; at < removed.size(); at += RowsPerStatement) {
            const int n = int(std::min<size_t>(RowsPerStatement, removed.size() - at));
            QSqlQuery q = prepare(db, QStringLiteral("delete from cdn.KEVInwArkuszePomElem where aipe_aipId = ?"
                                                     " and aipe_aipeId in (%1)")
                                          .arg(marks(n)));
            q.addBindValue(s.countSheetId);
            for (int i = 0; i < n; ++i)
                q.addBindValue(removed[at + i]);
            execute(q);
        }

        // Stored rows whose position or quantity changed.
        std::optional<QSqlQuery> update;
        for (const CountRow &row : rows) {
            if (row.id == 0)
                continue;
            const auto it = s.stored.constFind(row.id);
            if (it != s.stored.cend() && it->first == row.lp && it->second == row.quantity)
                continue;
            if (!update)
                update = prepare(db, QStringLiteral("update cdn.KEVInwArkuszePomElem set aipe_Lp = ?, aipe_Ilosc = ?"
                                                    " where aipe_aipeId = ? and aipe_aipId = ?"));
            update->addBindValue(row.lp);
            update->addBindValue(row.quantity);
            update->addBindValue(row.id);
            update->addBindValue(s.countSheetId);
            execute(*update);
        }

        // New rows, many per statement: on SQL Server the trigger then runs once per statement.
        std::vector<const CountRow *> added;
        for (const CountRow &row : rows)
            if (row.id == 0)
                added.push_back(&row);
        std::optional<QSqlQuery> fullInsert;
        for (size_t at = 0; at < added.size(); at += RowsPerStatement) {
            const int n = int(std::min<size_t>(RowsPerStatement, added.size() - at));
            QString values;
            for (int i = 0; i < n; ++i)
                values += i ? QStringLiteral(",(?,?,?,?)") : QStringLiteral("(?,?,?,?)");
            const QString sql = QStringLiteral("insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc,"
                                               " aipe_itemId) values ") +
                                values;
            std::optional<QSqlQuery> partial;
            QSqlQuery *q = nullptr;
            if (n == RowsPerStatement) {
                if (!fullInsert)
                    fullInsert = prepare(db, sql);
                q = &*fullInsert;
            } else {
                partial = prepare(db, sql);
                q = &*partial;
            }
            for (int i = 0; i < n; ++i) {
                const CountRow &row = *added[at + i];
                q->addBindValue(s.countSheetId);
                q->addBindValue(row.lp);
                q->addBindValue(row.quantity);
                q->addBindValue(row.itemId);
            }
            execute(*q);
        }
        recordReadingsFiles(db, s.countSheetId, s.readingsFiles);
        tx->commit();
    } catch (const DbError &e) {
        throw DbError(RowsError + e.message());
    }
    return CountSheetCheck::Ok;
}

bool CountSheetStore::isReadingsFileSaved(Tdm &data, const ReadingsFileRecord &record)
{
    SqlQuery &q = *data.ADQtmp;
    q.setSql(QStringLiteral("select count(*) as n from cdn.KEVInwArkuszePomPliki where aipp_Pobranie = :claim"
                            " and aipp_Nazwa = :name and aipp_Rozmiar = :size and aipp_Skrot = :sum"));
    q.bindValue(QStringLiteral(":claim"), record.claim);
    q.bindValue(QStringLiteral(":name"), record.name);
    q.bindValue(QStringLiteral(":size"), record.size);
    q.bindValue(QStringLiteral(":sum"), record.checksum);
    q.open();
    const bool saved = q.asInteger(QStringLiteral("n")) > 0;
    q.close();
    return saved;
}

bool CountSheetStore::isOnSheet(Tdm &data, int sheetId, int itemId)
{
    SqlQuery &q = *data.ADQtmp;
    q.setSql(QStringLiteral("select 1 as jest from cdn.KEVInwArkuszeElem where aie_ainId = :arkusz"
                            " and aie_itemId = :item"));
    q.bindValue(QStringLiteral(":arkusz"), sheetId);
    q.bindValue(QStringLiteral(":item"), itemId);
    q.open();
    const bool found = !q.isEmpty();
    q.close();
    return found;
}

QSet<int> CountSheetStore::itemsOnSheet(Tdm &data, int sheetId)
{
    SqlQuery &q = *data.ADQtmp;
    q.setSql(QStringLiteral("select aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = :arkusz"));
    q.bindValue(QStringLiteral(":arkusz"), sheetId);
    q.open();
    QSet<int> items;
    items.reserve(q.recordCount());
    for (int r = 0; r < q.recordCount(); ++r)
        items.insert(q.cell(r, 0).toInt());
    q.close();
    return items;
}

QString CountSheetStore::pickerSql(const QString &kind)
{
    if (readsTrwale(kind))
        return QStringLiteral(" select srt_srtId as ID, srt_NrInwent as NrInwent, srt_Nazwa as Nazwa, 'szt' as jm \n"
                              " from cdn.Trwale\n"
                              " where srt_Typ = %1")
            .arg(kind == QLatin1String("3") ? 12 : 11);
    return QStringLiteral(
        " select wyp_wypId as ID, wyp_NrInwent as NrInwent, wyp_Nazwa as Nazwa, wyp_JednostkaMiary as jm \n"
        " from cdn.Wyposazenie");
}

void CountSheetStore::openPicker(Tdm &data, const QString &kind)
{
    SqlQuery &q = *data.ADQItems;
    q.setSql(pickerSql(kind));
    q.open();
}

QString CountSheetStore::pickerCaption(const QString &kind)
{
    if (kind == QLatin1String("1"))
        return QStringLiteral("Wybór środka trwałego");
    if (kind == QLatin1String("3"))
        return QStringLiteral("Wybór wartości niematerialnej i prawnej");
    return QStringLiteral("Wybór wyposażenia");
}

QString CountSheetStore::checkMessage(CountSheetCheck check)
{
    switch (check) {
    case CountSheetCheck::Ok:
        return {};
    case CountSheetCheck::SheetNotInBuffer:
        return QStringLiteral("Arkusz został w międzyczasie zatwierdzony lub usunięty przez innego użytkownika.");
    case CountSheetCheck::CountSheetGone:
        return QStringLiteral("Arkusz pomocniczy został w międzyczasie usunięty przez innego użytkownika.");
    case CountSheetCheck::DuplicateNumber:
        return QStringLiteral("Duplikacja numeru arkusza pomocniczego.\nWpisz inny numer");
    }
    return {};
}

} // namespace Spisarka
