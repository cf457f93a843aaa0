/*
 * Builds the SQLite form of the SQL that the database layer asks its dialect for. That covers
 * existence checks against the catalog of the database attached as cdn, INSERT and UPDATE with
 * RETURNING, and transaction and read-only bracketing. It also covers a list table backed by a
 * JSON parameter, and the DDL for the sheet, user, file and change tables with their recompute
 * triggers. Most methods only return text. beginWriteTransaction, beginReadOnly and endReadOnly
 * run statements on the given connection, and beginReadOnly must be followed by endReadOnly on the
 * same connection. Created objects carry the cdn qualifier, while names inside each statement stay
 * bare so SQLite resolves them in that same database.
 */
#include "sqlitedialect.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "common/dberror.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Spisarka {

QString SqliteDialect::tableExistsSql(const QString &table) const
{
    // Yields one row when a table of that name exists in cdn, and no row otherwise. Because of
    // collate nocase, asking for "kevinwarkusze" finds KEVInwArkusze. Reading cdn.sqlite_master
    // keeps the search out of the main database.
    return QStringLiteral("select name from cdn.sqlite_master where type = 'table' and name = '%1' collate nocase")
        .arg(table);
}

QString SqliteDialect::columnExistsSql(const QString &table, const QString &column) const
{
    return QStringLiteral("select name from pragma_table_info('%1', 'cdn') where name = '%2' collate nocase")
        .arg(table, column);
}

QString SqliteDialect::insertReturningId(const QString &insertSql, const QString &idColumn) const
{
    // For insertSql "insert into cdn.T (a) values (1)" and idColumn "t_id", the result is "insert
    // into cdn.T (a) values (1) RETURNING t_id AS ID". The new id therefore always comes back in a
    // column named ID.
    return insertSql + QStringLiteral(" RETURNING ") + idColumn + QStringLiteral(" AS ID");
}

QString SqliteDialect::updateReturning(const QString &table, const QString &assignments, const QString &condition,
                                      const QStringList &columns) const
{
    // The multi-argument arg() fills all four markers in one pass, so a % sign inside a condition
    // is never taken as a marker. Example: table "cdn.U", assignments "a = 1", condition "id = 2"
    // and columns {a, b} give "update cdn.U set a = 1 where id = 2 returning a, b".
    return QStringLiteral("update %1 set %2 where %3 returning %4")
        .arg(table, assignments, condition, columns.join(QStringLiteral(", ")));
}

void SqliteDialect::beginWriteTransaction(QSqlDatabase &db) const
{
    // QSqlDatabase::transaction() issues a deferred BEGIN; IMMEDIATE takes the write lock now.
    QSqlQuery q(db);
    // A failed BEGIN throws, so the caller never proceeds as if a transaction were open.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw DbError(q.lastError(), QString());
}

// A savepoint opens a transaction when none is open and nests in one that is, so the same pair
// serves both; query_only makes SQLite itself refuse every write meanwhile, in every attached
// database.
void SqliteDialect::beginReadOnly(QSqlDatabase &db, bool nested) const
{
    Q_UNUSED(nested);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA query_only = 1")))
        throw DbError(q.lastError(), QString());
    if (!q.exec(QStringLiteral("SAVEPOINT spisarka_read_only"))) {
        const QSqlError error = q.lastError();
        q.exec(QStringLiteral("PRAGMA query_only = 0"));
        throw DbError(error, QString());
    }
}

bool SqliteDialect::endReadOnly(QSqlDatabase &db, bool nested) const
{
    Q_UNUSED(nested);
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("ROLLBACK TO spisarka_read_only"));
    ok = q.exec(QStringLiteral("RELEASE spisarka_read_only")) && ok;
    return q.exec(QStringLiteral("PRAGMA query_only = 0")) && ok;
}

// No hint: SQLite locks the whole database rather than rows, so a read needs no addition.
QString SqliteDialect::lockingReadHint() const { return QString(); }

// The texts travel as one JSON array. "limit -1" keeps the planner from merging the list into the
// join, where it would walk the other table first instead of searching its index per text.
SqlDialect::BoundSql SqliteDialect::textListTable(const QStringList &texts, const QString &alias) const
{
    // For alias "t" the placeholder is ":t_list".
    const QString placeholder = QLatin1Char(':') + alias + QStringLiteral("_list");
    BoundSql out;
    // json_each yields the array index as key and the element as value. For texts {"A", "B"} and
    // alias t, the rows are (0, "A") and (1, "B"). An empty list binds "[]" and gives no rows.
    out.sql = QStringLiteral("(select cast(key as integer) as n, value as code from json_each(%1) limit -1) as %2")
                  .arg(placeholder, alias);
    // The texts reach SQL only as one bound JSON value, so quotes inside them need no escaping.
    out.values.append({placeholder, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts))
                                                          .toJson(QJsonDocument::Compact))});
    return out;
}

// The same tables as on SQL Server. Identities are rowid aliases; a foreign key names its parent
// without a schema because SQLite resolves it in the child's own database.
QStringList SqliteDialect::createSheetTablesBatch() const
{
    // Parents come before the children that reference them, and indexes come after their tables,
    // so the statements must run in this order. AUTOINCREMENT keeps SQLite from reusing the id of
    // a deleted row.
    return {
        QStringLiteral("CREATE TABLE cdn.KEVInwArkusze (\n"
                       "  ian_ianId INTEGER NOT NULL CONSTRAINT PK_KEVInwArkusze PRIMARY KEY AUTOINCREMENT,\n"
                       "  ian_Typ INTEGER NOT NULL,\n"
                       "  ian_Rok INTEGER NOT NULL,\n"
                       "  ian_numerNr INTEGER NOT NULL,\n"
                       "  ian_NumerPelny VARCHAR(50) NOT NULL,\n"
                       "  ian_Status SMALLINT NOT NULL,\n"
                       "  ian_DataWyst DATETIME NOT NULL\n"
                       ")"),
        QStringLiteral("CREATE TABLE cdn.KEVInwArkuszeElem (\n"
                       "  aie_aieId INTEGER NOT NULL CONSTRAINT PK_KEVInwArkuszeElem PRIMARY KEY AUTOINCREMENT,\n"
                       "  aie_ainId INTEGER NOT NULL CONSTRAINT FK_KEVInwArkuszeElem_KEVInwArkusze\n"
                       "    REFERENCES KEVInwArkusze (ian_ianId) ON UPDATE CASCADE ON DELETE CASCADE,\n"
                       "  aie_Lp INTEGER NOT NULL,\n"
                       "  aie_itemId INTEGER NOT NULL,\n"
                       "  aie_IloscWgSpisu INTEGER NOT NULL,\n"
                       "  aie_IloscBiezaca INTEGER NOT NULL,\n"
                       "  aie_Roznica INTEGER NOT NULL\n"
                       ")"),
        QStringLiteral("CREATE TABLE cdn.KEVInwArkuszePom (\n"
                       "  aip_aipid INTEGER NOT NULL CONSTRAINT PK_KEVInwArkuszePom PRIMARY KEY AUTOINCREMENT,\n"
                       "  aip_ianId INTEGER NULL CONSTRAINT FK_KEVInwArkuszePom_KEVInwArkusze\n"
                       "    REFERENCES KEVInwArkusze (ian_ianId) ON UPDATE CASCADE ON DELETE CASCADE,\n"
                       "  aip_userId INTEGER NULL,\n"
                       "  aip_numer INTEGER NULL\n"
                       ")"),
        QStringLiteral("CREATE TABLE cdn.KEVInwArkuszePomElem (\n"
                       "  aipe_aipeId INTEGER NOT NULL CONSTRAINT PK_KEVInwArkuszePomElem PRIMARY KEY AUTOINCREMENT,\n"
                       "  aipe_aipId INTEGER NULL CONSTRAINT FK_KEVInwArkuszePomElem_KEVInwArkuszePom\n"
                       "    REFERENCES KEVInwArkuszePom (aip_aipid) ON UPDATE CASCADE ON DELETE CASCADE,\n"
                       "  aipe_Lp INTEGER NULL,\n"
                       "  aipe_Ilosc INTEGER NULL,\n"
                       "  aipe_itemId INTEGER NULL\n"
                       ")"),
        // SQLite does not index foreign keys by itself; the trigger and the editors look up by these.
        QStringLiteral("CREATE INDEX cdn.IX_KEVInwArkuszeElem_Item ON KEVInwArkuszeElem (aie_ainId, aie_itemId)"),
        QStringLiteral("CREATE INDEX cdn.IX_KEVInwArkuszePom_Sheet ON KEVInwArkuszePom (aip_ianId)"),
        QStringLiteral("CREATE INDEX cdn.IX_KEVInwArkuszePomElem_Pom ON KEVInwArkuszePomElem (aipe_aipId)"),
        QStringLiteral("CREATE INDEX cdn.IX_KEVInwArkuszePomElem_Item ON KEVInwArkuszePomElem (aipe_itemId)"),
    };
}

namespace {

// Row triggers fire after each changed row, so recomputing the pair a row touches (sum over all
// count sheets of the sheet, NULL quantities ignored, 0 when none) leaves the same result as the
// statement-level trigger on SQL Server once the statement completes. `pairs` selects the
// elements to recompute through OLD/NEW; a row whose count sheet or sheet is missing selects none.
QString recomputeTrigger(const char *name, const char *event, const QString &pairs)
{
    // The subquery is tied to the element row being updated through KEVInwArkuszeElem.aie_ainId
    // and aie_itemId. Example: the count sheets of sheet 5 hold item 7 with quantities 3, NULL and
    // 4, so the sum is 7. If no count sheet holds item 7, the sum is 0.
    const QString sum = QStringLiteral(
        "(SELECT coalesce(sum(pe.aipe_Ilosc), 0) FROM KEVInwArkuszePomElem pe\n"
        "     JOIN KEVInwArkuszePom p ON p.aip_aipid = pe.aipe_aipId\n"
        "     WHERE p.aip_ianId = KEVInwArkuszeElem.aie_ainId AND pe.aipe_itemId = KEVInwArkuszeElem.aie_itemId)");
    // arg() fills every %3, so both SET lines use the same sum. With a sum of 7 and
    // aie_IloscBiezaca 10, aie_Roznica becomes -3.
    return QStringLiteral("CREATE TRIGGER cdn.%1\nAFTER %2 ON KEVInwArkuszePomElem\nFOR EACH ROW\nBEGIN\n"
                          "  UPDATE KEVInwArkuszeElem\n"
                          "  SET aie_IloscWgSpisu = %3,\n"
                          "      aie_Roznica = %3 - aie_IloscBiezaca\n"
                          "  WHERE %4;\nEND")
        .arg(QLatin1String(name), QLatin1String(event), sum, pairs);
}

QString pairOf(const char *row)
{
    // The IN list holds the sheet reached through the row's count sheet, but only if that sheet
    // exists in KEVInwArkusze. The list is empty when the count sheet is gone, when its aip_ianId
    // is NULL, or when no such sheet exists, so no element is updated.
    return QStringLiteral("(aie_itemId = %1.aipe_itemId AND aie_ainId IN (SELECT p.aip_ianId FROM KEVInwArkuszePom p\n"
                          "     JOIN KEVInwArkusze a ON a.ian_ianId = p.aip_ianId WHERE p.aip_aipid = %1.aipe_aipId))")
        .arg(QLatin1String(row));
}

} // namespace

QStringList SqliteDialect::createTriggerBatch() const
{
    // The update trigger matches both OLD and NEW. A row moved to another item or count sheet
    // therefore recomputes both the pair it left and the one it joined. When neither changes, both
    // conditions pick the same element, which is updated once.
    return {recomputeTrigger("KEVInwArkuszePomElem_Insert_Trigger", "INSERT", pairOf("NEW")),
            recomputeTrigger("KEVInwArkuszePomElem_Update_Trigger", "UPDATE",
                             pairOf("OLD") + QStringLiteral("\n     OR ") + pairOf("NEW")),
            recomputeTrigger("KEVInwArkuszePomElem_Delete_Trigger", "DELETE", pairOf("OLD"))};
}

QString SqliteDialect::createUsersTable(const QStringList &rightColumns) const
{
    // Each right column becomes a TINYINT defaulting to 0. Example: {"r_a", "r_b"} appends ",\n
    // r_a TINYINT NOT NULL DEFAULT 0" and the same for r_b. An empty list leaves only the five
    // base columns.
    QString rights;
    for (const QString &column : rightColumns)
        rights += QStringLiteral(",\n  %1 TINYINT NOT NULL DEFAULT 0").arg(column);
    return QStringLiteral("CREATE TABLE cdn.KEVInwUsers (\n"
                          "  user_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,\n"
                          "  user_kod VARCHAR(10) NULL,\n"
                          "  user_Nazwisko VARCHAR(50) NULL,\n"
                          "  user_pass VARCHAR(50) NULL,\n"
                          "  user_dostep INTEGER NULL%1\n"
                          ")")
        .arg(rights);
}

QString SqliteDialect::addRightColumn(const QString &column) const
{
    // SQLite accepts ADD COLUMN with NOT NULL only when the default is not NULL. The default 0
    // also fills the rows that already exist.
    return QStringLiteral("ALTER TABLE cdn.KEVInwUsers ADD COLUMN %1 TINYINT NOT NULL DEFAULT 0").arg(column);
}

QString SqliteDialect::addTextColumn(const QString &table, const QString &column, int length) const
{
    // The first arg() fills the table and the column, and the second fills the length. Example:
    // ("U", "c", 20) gives "ALTER TABLE cdn.U ADD COLUMN c VARCHAR(20) NOT NULL DEFAULT ''".
    // Existing rows get the empty text.
    return QStringLiteral("ALTER TABLE cdn.%1 ADD COLUMN %2 VARCHAR(%3) NOT NULL DEFAULT ''").arg(table, column).arg(length);
}

QString SqliteDialect::indexExistsSql(const QString &table, const QString &index, const QStringList &) const
{
    // The column list is ignored. An index counts as present by its table and name alone, compared
    // without regard to case.
    return QStringLiteral("select name from cdn.sqlite_master where type = 'index' and tbl_name = '%1' collate nocase"
                          " and name = '%2' collate nocase")
        .arg(table, index);
}

QString SqliteDialect::createIndex(const QString &table, const QString &index, const QString &columns) const
{
    // Only the index name carries cdn, because SQLite creates an index in the schema named on the
    // index and requires the table to be in that same schema. Example: ("KEVInwUsers", "IX_U",
    // "user_kod") gives "CREATE INDEX cdn.IX_U ON KEVInwUsers (user_kod)".
    return QStringLiteral("CREATE INDEX cdn.%1 ON %2 (%3)").arg(index, table, columns);
}

QStringList SqliteDialect::createReadingsFilesTable() const
{
    return {QStringLiteral("CREATE TABLE cdn.KEVInwArkuszePomPliki (\n"
                           "  aipp_aippId INTEGER NOT NULL CONSTRAINT PK_KEVInwArkuszePomPliki PRIMARY KEY AUTOINCREMENT,\n"
                           "  aipp_aipId INTEGER NOT NULL,\n"
                           "  aipp_Pobranie VARCHAR(50) NOT NULL,\n"
                           "  aipp_Nazwa VARCHAR(255) NOT NULL,\n"
                           "  aipp_Rozmiar BIGINT NOT NULL,\n"
                           "  aipp_Skrot VARCHAR(64) NOT NULL,\n"
                           "  aipp_Odczytow INTEGER NOT NULL,\n"
                           "  aipp_Data DATETIME NOT NULL\n"
                           ")"),
            QStringLiteral("CREATE INDEX cdn.IX_KEVInwArkuszePomPliki_Pobranie ON KEVInwArkuszePomPliki (aipp_Pobranie)")};
}

QStringList SqliteDialect::createCountChangesTable() const
{
    // Through the cascading foreign key, a change record follows its sheet when the sheet's id
    // changes or the sheet is deleted.
    return {QStringLiteral("CREATE TABLE cdn.KEVInwArkuszeZmiany (\n"
                           "  aiez_aiezId INTEGER NOT NULL CONSTRAINT PK_KEVInwArkuszeZmiany PRIMARY KEY AUTOINCREMENT,\n"
                           "  aiez_ianId INTEGER NOT NULL CONSTRAINT FK_KEVInwArkuszeZmiany_KEVInwArkusze\n"
                           "    REFERENCES KEVInwArkusze (ian_ianId) ON UPDATE CASCADE ON DELETE CASCADE,\n"
                           "  aiez_aieId INTEGER NOT NULL,\n"
                           "  aiez_IloscPrzed INTEGER NOT NULL,\n"
                           "  aiez_IloscPo INTEGER NOT NULL,\n"
                           "  aiez_UserKod VARCHAR(10) NOT NULL,\n"
                           "  aiez_Data DATETIME NOT NULL\n"
                           ")"),
            QStringLiteral("CREATE INDEX cdn.IX_KEVInwArkuszeZmiany_Sheet ON KEVInwArkuszeZmiany (aiez_ianId)")};
}

// SQLite keeps texts as written.
QString SqliteDialect::passwordColumnTrimsSql() const { return QString(); }

// Empty: there is nothing to restore, since texts are stored as written.
QStringList SqliteDialect::keepPasswordBlanks() const { return {}; }

// The default collation compares the characters themselves, trailing blanks included.
QString SqliteDialect::exactTextEquals(const QString &column, const QString &placeholder) const
{
    // Example: ("user_kod", ":kod") gives "user_kod = :kod", so a stored "AB " does not match
    // "AB".
    return QStringLiteral("%1 = %2").arg(column, placeholder);
}

} // namespace Spisarka
