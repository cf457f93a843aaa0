#include "countsheetstore.h"

#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/rowreader.h"
#include "db/writetransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <tuple>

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

// Runs a write; returns the number of rows it changed.
int execute(QSqlQuery &q)
{
    if (!q.exec())
        throw failure(q);
    // Taken before the later results are stepped over: the drivers count only the current one.
    const int affected = q.numRowsAffected();
    // SQL Server reports a failure inside a trigger with a later result of the statement.
    while (q.nextResult()) {
    }
    if (q.lastError().isValid())
        throw failure(q);
    return affected;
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

CountSheetCheck checkState(const QVariantList &state)
{
    if (state.isEmpty())
        return CountSheetCheck::CountSheetGone;
    if (state.at(2).toInt() != 1)
        return CountSheetCheck::SheetNotInBuffer;
    return CountSheetCheck::Ok;
}

// The stored rows of a count sheet: aipe_aipeId -> (Lp, quantity). With the engine's locking hint
// inside a write transaction, so that nobody changes them before the commit.
using RowValues = QHash<int, std::pair<int, int>>;
RowValues storedRows(const QSqlDatabase &db, int countSheetId, const QString &hint)
{
    QSqlQuery q = prepare(
        db,
        QStringLiteral("select aipe_aipeId, aipe_Lp, aipe_Ilosc from cdn.KEVInwArkuszePomElem%1 where aipe_aipId = ?")
            .arg(hint));
    q.addBindValue(countSheetId);
    RowValues values;
    for (const QVariantList &row : select(q))
        values.insert(row.at(0).toInt(), {row.at(1).toInt(), row.at(2).toInt()});
    return values;
}

// What the save writes of the stored rows, once they have been compared with what is stored now.
struct RowWrites
{
    struct Update
    {
        const CountRow *row;
        bool lp;       // the Lp changed
        bool quantity; // the quantity changed
        int readQuantity;
    };
    std::vector<Update> updates;
    std::vector<std::pair<int, int>> deletes; // id, quantity as read
    std::vector<CountRowConflict> conflicts;
};

// Compares the working copy with the rows as read and as stored now: every update and delete the
// save would make, and every one of them that another user's change forbids.
RowWrites planRowWrites(const std::vector<CountRow> &rows, const QHash<int, StoredCountRow> &read, const RowValues &now)
{
    RowWrites plan;
    const auto conflict = [&](int id, int lp, const QString &code, int readQuantity, bool removedHere) {
        CountRowConflict c;
        c.id = id;
        c.lp = lp;
        c.code = code;
        c.removedHere = removedHere;
        c.readQuantity = readQuantity;
        const auto stored = now.constFind(id);
        if (stored == now.cend()) {
            c.change = CountRowConflict::Change::Deleted;
        } else {
            c.change = CountRowConflict::Change::QuantityChanged;
            c.storedQuantity = stored->second;
        }
        plan.conflicts.push_back(std::move(c));
    };
    QSet<int> kept;
    for (const CountRow &row : rows) {
        if (row.id == 0)
            continue;
        kept.insert(row.id);
        const auto it = read.constFind(row.id);
        // A row nobody read cannot have been changed here.
        if (it == read.cend())
            continue;
        const bool lp = it->lp != row.lp;
        const bool quantity = it->quantity != row.quantity;
        if (!lp && !quantity)
            continue;
        const auto stored = now.constFind(row.id);
        if (stored == now.cend() || (quantity && stored->second != it->quantity))
            conflict(row.id, row.lp, row.code, it->quantity, false);
        else
            plan.updates.push_back({&row, lp, quantity, it->quantity});
    }
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        if (kept.contains(it.key()))
            continue;
        const auto stored = now.constFind(it.key());
        // Deleted by someone else as well: nothing left to do.
        if (stored == now.cend())
            continue;
        if (stored->second != it->quantity)
            conflict(it.key(), it->lp, it->code, it->quantity, true);
        else
            plan.deletes.emplace_back(it.key(), it->quantity);
    }
    std::sort(plan.deletes.begin(), plan.deletes.end());
    std::sort(plan.conflicts.begin(), plan.conflicts.end(), [](const CountRowConflict &a, const CountRowConflict &b) {
        return std::tie(a.lp, a.id) < std::tie(b.lp, b.id);
    });
    return plan;
}

// Moves the count sheet numbers above a deleted one down by one, so that they stay 1..n.
void closeNumberGap(const QSqlDatabase &db, int number, int sheetId)
{
    QSqlQuery q = prepare(db, QStringLiteral("update cdn.KEVInwArkuszePom set aip_Numer = aip_Numer - 1"
                                             " where aip_Numer > ? and aip_ianId = ?"));
    q.addBindValue(number);
    q.addBindValue(sheetId);
    execute(q);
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
                          " order by aip_Numer, aip_aipId")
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

CountSheetCheck CountSheetStore::remove(Tdm &data, int countSheetId)
{
    WriteTransaction tx(data.ADConnection1);
    const QVariantList state = countSheetState(data, tx.db(), countSheetId);
    const CountSheetCheck check = checkState(state);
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
    closeNumberGap(tx.db(), number, sheetId);
    tx.commit();
    return CountSheetCheck::Ok;
}

CountSheetCheck CountSheetStore::abandon(Tdm &data, int countSheetId)
{
    WriteTransaction tx(data.ADConnection1);
    const QString hint = data.dialect().lockingReadHint();
    const QVariantList state = countSheetState(data, tx.db(), countSheetId);
    const CountSheetCheck check = checkState(state);
    if (check != CountSheetCheck::Ok) {
        tx.rollback();
        return check;
    }
    const auto hasRows = [&] {
        QSqlQuery q = prepare(tx.db(), QStringLiteral("select count(*) from cdn.KEVInwArkuszePomElem%1"
                                                      " where aipe_aipId = ?")
                                           .arg(hint));
        q.addBindValue(countSheetId);
        return select(q).front().at(0).toInt() > 0;
    };
    if (hasRows()) {
        tx.rollback();
        return CountSheetCheck::NotEmpty;
    }
    // The conditions once more in the delete itself: on an engine whose locking hints do not hold
    // other writers off, a row saved since the check keeps the count sheet all the same.
    QSqlQuery header =
        prepare(tx.db(), QStringLiteral("delete from cdn.KEVInwArkuszePom where aip_aipid = ?"
                                        " and not exists (select 1 from cdn.KEVInwArkuszePomElem where aipe_aipId = ?)"
                                        " and exists (select 1 from cdn.KEVInwArkusze where ian_ianId = aip_ianId"
                                        " and ian_Status = 1)"));
    header.addBindValue(countSheetId);
    header.addBindValue(countSheetId);
    if (execute(header) != 1) {
        const CountSheetCheck kept = hasRows() ? CountSheetCheck::NotEmpty : CountSheetCheck::SheetNotInBuffer;
        tx.rollback();
        return kept;
    }
    closeNumberGap(tx.db(), state.at(0).toInt(), state.at(1).toInt());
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

namespace {

// Deletes and updates of stored rows, each bound to the quantity read: should another user have
// changed a row after the comparison (an engine whose locking hints do not hold other writers
// off), the statement misses it. Returns false then; the caller rolls everything back.
bool writeStoredRows(const QSqlDatabase &db, int countSheetId, const RowWrites &plan)
{
    const std::vector<std::pair<int, int>> &deletes = plan.deletes;
    for (size_t at = 0; at < deletes.size(); at += CountSheetStore::RowsPerStatement) {
        const int n = int(std::min<size_t>(CountSheetStore::RowsPerStatement, deletes.size() - at));
        QStringList rows;
        for (int i = 0; i < n; ++i)
            rows << QStringLiteral("(aipe_aipeId = ? and coalesce(aipe_Ilosc, 0) = ?)");
        QSqlQuery q = prepare(db, QStringLiteral("delete from cdn.KEVInwArkuszePomElem where aipe_aipId = ? and (%1)")
                                      .arg(rows.join(QStringLiteral(" or "))));
        q.addBindValue(countSheetId);
        for (int i = 0; i < n; ++i) {
            q.addBindValue(deletes[at + i].first);
            q.addBindValue(deletes[at + i].second);
        }
        if (execute(q) != n)
            return false;
    }

    // Only what changed: an Lp moved here must not put back a quantity read before another
    // user's change, nor a quantity typed here an Lp read before another user's renumbering.
    std::optional<QSqlQuery> both, quantityOnly, lpOnly;
    for (const RowWrites::Update &u : plan.updates) {
        QSqlQuery *q = nullptr;
        if (u.lp && u.quantity) {
            if (!both)
                both = prepare(db, QStringLiteral("update cdn.KEVInwArkuszePomElem set aipe_Lp = ?, aipe_Ilosc = ?"
                                                  " where aipe_aipeId = ? and aipe_aipId = ?"
                                                  " and coalesce(aipe_Ilosc, 0) = ?"));
            q = &*both;
            q->addBindValue(u.row->lp);
            q->addBindValue(u.row->quantity);
        } else if (u.quantity) {
            if (!quantityOnly)
                quantityOnly = prepare(db, QStringLiteral("update cdn.KEVInwArkuszePomElem set aipe_Ilosc = ?"
                                                          " where aipe_aipeId = ? and aipe_aipId = ?"
                                                          " and coalesce(aipe_Ilosc, 0) = ?"));
            q = &*quantityOnly;
            q->addBindValue(u.row->quantity);
        } else {
            if (!lpOnly)
                lpOnly = prepare(db, QStringLiteral("update cdn.KEVInwArkuszePomElem set aipe_Lp = ?"
                                                    " where aipe_aipeId = ? and aipe_aipId = ?"));
            q = &*lpOnly;
            q->addBindValue(u.row->lp);
        }
        q->addBindValue(u.row->id);
        q->addBindValue(countSheetId);
        if (u.quantity)
            q->addBindValue(u.readQuantity);
        if (execute(*q) != 1)
            return false;
    }
    return true;
}

// New rows, many per statement: on SQL Server the trigger then runs once per statement.
void insertNewRows(const QSqlDatabase &db, int countSheetId, const std::vector<CountRow> &rows)
{
    std::vector<const CountRow *> added;
    for (const CountRow &row : rows)
        if (row.id == 0)
            added.push_back(&row);
    std::optional<QSqlQuery> fullInsert;
    for (size_t at = 0; at < added.size(); at += CountSheetStore::RowsPerStatement) {
        const int n = int(std::min<size_t>(CountSheetStore::RowsPerStatement, added.size() - at));
        QString values;
        for (int i = 0; i < n; ++i)
            values += i ? QStringLiteral(",(?,?,?,?)") : QStringLiteral("(?,?,?,?)");
        const QString sql =
            QStringLiteral(
                "insert into cdn.KEVInwArkuszePomElem(aipe_aipId, aipe_Lp, aipe_Ilosc, aipe_itemId) values ") +
            values;
        std::optional<QSqlQuery> partial;
        QSqlQuery *q = nullptr;
        if (n == CountSheetStore::RowsPerStatement) {
            if (!fullInsert)
                fullInsert = prepare(db, sql);
            q = &*fullInsert;
        } else {
            partial = prepare(db, sql);
            q = &*partial;
        }
        for (int i = 0; i < n; ++i) {
            const CountRow &row = *added[at + i];
            q->addBindValue(countSheetId);
            q->addBindValue(row.lp);
            q->addBindValue(row.quantity);
            q->addBindValue(row.itemId);
        }
        execute(*q);
    }
}

// Numbers the rows of the count sheet 1..n in the order of their Lp, the older row first among
// equal ones. The working copy numbers only the rows it knows: rows another user added or deleted
// meanwhile would otherwise leave twice-used numbers or gaps. Only rows whose Lp differs are
// written.
void renumberRows(const QSqlDatabase &db, int countSheetId)
{
    QSqlQuery read = prepare(db, QStringLiteral("select aipe_aipeId, aipe_Lp from cdn.KEVInwArkuszePomElem"
                                                " where aipe_aipId = ? order by aipe_Lp, aipe_aipeId"));
    read.addBindValue(countSheetId);
    const std::vector<QVariantList> rows = select(read);
    std::optional<QSqlQuery> update;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int lp = int(i) + 1;
        if (!rows[i].at(1).isNull() && rows[i].at(1).toInt() == lp)
            continue;
        if (!update)
            update =
                prepare(db, QStringLiteral("update cdn.KEVInwArkuszePomElem set aipe_Lp = ? where aipe_aipeId = ?"));
        update->addBindValue(lp);
        update->addBindValue(rows[i].at(0).toInt());
        execute(*update);
    }
}

} // namespace

CountSheetSaveResult CountSheetStore::save(Tdm &data, const CountSheetSave &s)
{
    static const std::vector<CountRow> none;
    const std::vector<CountRow> &rows = s.rows ? *s.rows : none;
    CountSheetSaveResult result;
    std::optional<WriteTransaction> tx;
    try {
        tx.emplace(data.ADConnection1);
    } catch (const DbError &e) {
        throw DbError(HeaderError + e.message());
    }
    const QSqlDatabase &db = tx->db();
    const QString hint = data.dialect().lockingReadHint();

    try {
        result.check = checkState(countSheetState(data, db, s.countSheetId));
        if (result.check != CountSheetCheck::Ok) {
            tx->rollback();
            return result;
        }
        {
            QSqlQuery q = prepare(db, QStringLiteral("select aip_aipid from cdn.KEVInwArkuszePom%1 where aip_aipid <> ?"
                                                     " and aip_ianId = ? and aip_Numer = ?")
                                          .arg(hint));
            q.addBindValue(s.countSheetId);
            q.addBindValue(s.sheetId);
            q.addBindValue(s.number);
            if (!select(q).empty()) {
                tx->rollback();
                result.check = CountSheetCheck::DuplicateNumber;
                return result;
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
        // The rows as stored now, under the lock of the count sheet taken above: every writer of
        // its rows takes that lock first.
        RowWrites plan = planRowWrites(rows, s.stored, storedRows(db, s.countSheetId, hint));
        if (plan.conflicts.empty() && writeStoredRows(db, s.countSheetId, plan)) {
            insertNewRows(db, s.countSheetId, rows);
            renumberRows(db, s.countSheetId);
            recordReadingsFiles(db, s.countSheetId, s.readingsFiles);
            tx->commit();
            return result;
        }
        const bool compared = !plan.conflicts.empty();
        tx->rollback();
        // A row changed between the comparison and its write: compared again now that this
        // save is rolled back, so that the rows name what another user did, not what this save
        // had written.
        if (!compared)
            plan = planRowWrites(rows, s.stored, storedRows(db, s.countSheetId, QString()));
        result.check = CountSheetCheck::RowsChanged;
        result.conflicts = std::move(plan.conflicts);
    } catch (const DbError &e) {
        throw DbError(RowsError + e.message());
    }
    return result;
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
                              " where srt_Typ = %1\n"
                              " order by srt_NrInwent, srt_srtId")
            .arg(kind == QLatin1String("3") ? 12 : 11);
    return QStringLiteral(
        " select wyp_wypId as ID, wyp_NrInwent as NrInwent, wyp_Nazwa as Nazwa, wyp_JednostkaMiary as jm \n"
        " from cdn.Wyposazenie\n"
        " order by wyp_NrInwent, wyp_wypId");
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
    case CountSheetCheck::RowsChanged:
        return conflictMessage({});
    case CountSheetCheck::NotEmpty:
        return QStringLiteral("Inny użytkownik zapisał w międzyczasie pozycje w tym arkuszu pomocniczym.");
    }
    return {};
}

QString CountSheetStore::conflictMessage(const std::vector<CountRowConflict> &conflicts)
{
    // A message box must stay on the screen: the first rows, then how many more.
    constexpr int Listed = 15;
    QStringList lines;
    lines << QStringLiteral("Arkusz pomocniczy nie został zapisany: inny użytkownik zmienił w międzyczasie pozycje,"
                            " które ten zapis zmienia lub usuwa.");
    for (size_t i = 0; i < conflicts.size() && i < size_t(Listed); ++i) {
        const CountRowConflict &c = conflicts[i];
        QString line = QStringLiteral("Lp %1, nr inw. %2: ").arg(c.lp).arg(c.code);
        if (c.change == CountRowConflict::Change::Deleted)
            line += QStringLiteral("pozycja została usunięta przez innego użytkownika");
        else
            line +=
                QStringLiteral("inny użytkownik zmienił ilość z %1 na %2").arg(c.readQuantity).arg(c.storedQuantity);
        if (c.removedHere)
            line += QStringLiteral(" (pozycja usunięta w tym oknie)");
        lines << line + QLatin1Char('.');
    }
    if (conflicts.size() > size_t(Listed))
        lines << QStringLiteral("... oraz %1 innych pozycji.").arg(conflicts.size() - Listed);
    lines << QStringLiteral("Nic nie zostało zapisane. Aby zobaczyć pozycje zapisane przez innego użytkownika,"
                            " zamknij okno bez zapisywania i otwórz arkusz pomocniczy ponownie.");
    return lines.join(QLatin1Char('\n'));
}

QString CountSheetStore::keptMessage(CountSheetCheck check)
{
    if (check == CountSheetCheck::NotEmpty)
        return QStringLiteral("Arkusz pomocniczy nie został usunięty: inny użytkownik zapisał w nim w międzyczasie"
                              " pozycje.");
    if (check == CountSheetCheck::SheetNotInBuffer)
        return QStringLiteral("Arkusz pomocniczy nie został usunięty: arkusz inwentaryzacyjny został w międzyczasie"
                              " zatwierdzony przez innego użytkownika.");
    return {};
}

} // namespace Spisarka
