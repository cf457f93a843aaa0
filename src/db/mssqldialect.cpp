#include "mssqldialect.h"

#include "common/dberror.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace Spisarka {

QString MssqlDialect::tableExistsSql(const QString &table) const
{
    return QStringLiteral("select * from information_schema.tables  where table_name = '%1'  and table_schema='cdn'")
        .arg(table);
}

QString MssqlDialect::columnExistsSql(const QString &table, const QString &column) const
{
    return QStringLiteral("select * from information_schema.columns where table_name='%1' and column_name = '%2'")
        .arg(table, column);
}

// The OUTPUT clause, placed between the column list and VALUES or SELECT, makes the new row the
// statement's one and only result: no batch whose row counts the driver would have to step over,
// no SET NOCOUNT left on the session, and a failing insert fails the statement itself. SQL Server
// refuses OUTPUT without INTO on a table with enabled triggers, so the target must have none.
QString MssqlDialect::insertReturningId(const QString &insertSql, const QString &idColumn) const
{
    static const QRegularExpression source(QStringLiteral("\\b(values|select)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = source.match(insertSql);
    if (!match.hasMatch())
        throw DbError(QStringLiteral("Brak VALUES lub SELECT w poleceniu INSERT"));
    const qsizetype at = match.capturedStart();
    return insertSql.left(at) + QStringLiteral("OUTPUT INSERTED.") + idColumn + QStringLiteral(" AS ID ")
        + insertSql.mid(at);
}

QString MssqlDialect::updateReturning(const QString &table, const QString &assignments, const QString &condition,
                                     const QStringList &columns) const
{
    QStringList inserted;
    for (const QString &c : columns)
        inserted.append(QStringLiteral("inserted.") + c);
    return QStringLiteral("update %1 set %2 output %3 where %4")
        .arg(table, assignments, inserted.join(QStringLiteral(", ")), condition);
}

void MssqlDialect::beginWriteTransaction(QSqlDatabase &db) const
{
    if (!db.transaction())
        throw DbError(db.lastError(), QString());
}

// SQL Server has no read-only switch for a session: the span is a transaction that is always
// rolled back (a savepoint of the caller's transaction when one is open).
void MssqlDialect::beginReadOnly(QSqlDatabase &db, bool nested) const
{
    if (!nested) {
        if (!db.transaction())
            throw DbError(db.lastError(), QString());
        return;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SAVE TRANSACTION spisarka_read_only")))
        throw DbError(q.lastError(), QString());
}

bool MssqlDialect::endReadOnly(QSqlDatabase &db, bool nested) const
{
    if (!nested)
        return db.rollback();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    return q.exec(QStringLiteral("ROLLBACK TRANSACTION spisarka_read_only"));
}

QString MssqlDialect::lockingReadHint() const
{
    return QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)");
}

SqlDialect::BoundSql MssqlDialect::textListTable(const QStringList &texts, const QString &alias) const
{
    BoundSql out;
    QStringList rows;
    rows.reserve(texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        const QString placeholder = QStringLiteral(":%1_%2").arg(alias).arg(i);
        rows.append(QStringLiteral("(%1, %2)").arg(i).arg(placeholder));
        out.values.append({placeholder, texts[i]});
    }
    out.sql = QStringLiteral("(values %1) as %2(n, code)").arg(rows.join(QStringLiteral(", ")), alias);
    return out;
}

namespace {

const char *const indexOptions =
    "WITH (PAD_INDEX  = OFF, STATISTICS_NORECOMPUTE  = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS  = ON, "
    "ALLOW_PAGE_LOCKS  = ON) ON [PRIMARY]";

// CREATE TABLE [cdn].[table] with its clustered primary key on the first column.
QString createTable(const char *table, const char *columns, const char *key)
{
    return QStringLiteral("CREATE TABLE [cdn].[%1](\n%2,\n CONSTRAINT [PK_%1] PRIMARY KEY CLUSTERED \n(\n\t[%3] ASC\n)%4\n) ON [PRIMARY]")
        .arg(QLatin1String(table), QLatin1String(columns), QLatin1String(key), QLatin1String(indexOptions));
}

// The cascading foreign key, added WITH CHECK and then enabled.
QStringList foreignKey(const char *table, const char *column, const char *parent, const char *parentKey)
{
    const QString name = QStringLiteral("FK_%1_%2").arg(QLatin1String(table), QLatin1String(parent));
    return {QStringLiteral("ALTER TABLE [cdn].[%1]  WITH CHECK ADD  CONSTRAINT [%2] FOREIGN KEY([%3])\n"
                           "REFERENCES [cdn].[%4] ([%5])\nON UPDATE CASCADE\nON DELETE CASCADE")
                .arg(QLatin1String(table), name, QLatin1String(column), QLatin1String(parent), QLatin1String(parentKey)),
            QStringLiteral("ALTER TABLE [cdn].[%1] CHECK CONSTRAINT [%2]").arg(QLatin1String(table), name)};
}

QStringList sessionOptions()
{
    return {QStringLiteral("SET ANSI_NULLS ON"), QStringLiteral("SET QUOTED_IDENTIFIER ON")};
}

} // namespace

QStringList MssqlDialect::createSheetTablesBatch() const
{
    QStringList batch = sessionOptions();
    batch << QStringLiteral("SET ANSI_PADDING ON")
          << createTable("KEVInwArkusze",
                         "\t[ian_ianId] [int] IDENTITY(1,1) NOT NULL,\n"
                         "\t[ian_Typ] [int] NOT NULL,\n"
                         "\t[ian_Rok] [int] NOT NULL,\n"
                         "\t[ian_numerNr] [int] NOT NULL,\n"
                         "\t[ian_NumerPelny] [varchar](50) NOT NULL,\n"
                         "\t[ian_Status] [smallint] NOT NULL,\n"
                         "\t[ian_DataWyst] [datetime] NOT NULL",
                         "ian_ianId")
          << QStringLiteral("SET ANSI_PADDING OFF");
    batch << sessionOptions()
          << createTable("KEVInwArkuszeElem",
                         "\t[aie_aieId] [int] IDENTITY(1,1) NOT NULL,\n"
                         "\t[aie_ainId] [int] NOT NULL,\n"
                         "\t[aie_Lp] [int] NOT NULL,\n"
                         "\t[aie_itemId] [int] NOT NULL,\n"
                         "\t[aie_IloscWgSpisu] [int] NOT NULL,\n"
                         "\t[aie_IloscBiezaca] [int] NOT NULL,\n"
                         "\t[aie_Roznica] [int] NOT NULL",
                         "aie_aieId")
          << foreignKey("KEVInwArkuszeElem", "aie_ainId", "KEVInwArkusze", "ian_ianId");
    batch << sessionOptions()
          << createTable("KEVInwArkuszePom",
                         "\t[aip_aipid] [int] IDENTITY(1,1) NOT NULL,\n"
                         "\t[aip_ianId] [int] NULL,\n"
                         "\t[aip_userId] [int] NULL,\n"
                         "\t[aip_numer] [int] NULL",
                         "aip_aipid")
          << foreignKey("KEVInwArkuszePom", "aip_ianId", "KEVInwArkusze", "ian_ianId");
    batch << sessionOptions()
          << createTable("KEVInwArkuszePomElem",
                         "\t[aipe_aipeId] [int] IDENTITY(1,1) NOT NULL,\n"
                         "\t[aipe_aipId] [int] NULL,\n"
                         "\t[aipe_Lp] [int] NULL,\n"
                         "\t[aipe_Ilosc] [int] NULL,\n"
                         "\t[aipe_itemId] [int] NULL",
                         "aipe_aipeId")
          << foreignKey("KEVInwArkuszePomElem", "aipe_aipId", "KEVInwArkuszePom", "aip_aipid");
    batch << sessionOptions();
    return batch;
}

// One statement-level trigger for insert, update and delete: every (sheet, asset) pair reached
// through the changed rows' count sheets gets the sum over all count sheets of that sheet.
// CREATE TRIGGER must be alone in its batch.
QStringList MssqlDialect::createTriggerBatch() const
{
    return {QStringLiteral(
        "CREATE TRIGGER [cdn].[KEVInwArkuszePomElem_InsertUpdate_Trigger]\n"
        "ON [cdn].[KEVInwArkuszePomElem]\n"
        "FOR INSERT, UPDATE, delete\n"
        "AS\n"
        "BEGIN\n"
        "\tSET NOCOUNT ON;\n"
        "\tDECLARE @temp2 TABLE (arkId int, arkPomId int, typ tinyint, itemId int);\n"
        "\tDECLARE @arkId int, @arkPomId int, @typ tinyint, @itemId int, @suma int;\n"
        "\n"
        "\tINSERT INTO @temp2 (arkId, arkPomId, typ, itemId)\n"
        "\tselect aip_ianId, i.aipe_aipId, ian_Typ ,i.aipe_itemId\n"
        "\tfrom inserted i\n"
        "\tinner join cdn.KEVInwArkuszePom on aip_aipid = i.aipe_aipId\n"
        "\tinner join cdn.KEVInwArkusze on ian_ianId = aip_ianId\n"
        "\tunion\n"
        "\tselect aip_ianId, i.aipe_aipId, ian_Typ ,i.aipe_itemId\n"
        "\tfrom deleted i\n"
        "\tinner join cdn.KEVInwArkuszePom on aip_aipid = i.aipe_aipId\n"
        "\tinner join cdn.KEVInwArkusze on ian_ianId = aip_ianId;\n"
        "\n"
        "\tDECLARE Dodane CURSOR LOCAL FAST_FORWARD FOR\n"
        "\t\tselect distinct arkId, arkPomId, typ, itemId from @temp2;\n"
        "\tOPEN Dodane;\n"
        "\tFETCH NEXT FROM Dodane INTO @arkId, @arkPomId, @typ, @itemId;\n"
        "\tWHILE @@FETCH_STATUS = 0\n"
        "\tBEGIN\n"
        "\t\tselect @suma = SUM(aipe_Ilosc)\n"
        "\t\tfrom cdn.KEVInwArkuszePomElem\n"
        "\t\tinner join cdn.KEVInwArkuszePom on aip_aipid = aipe_aipId\n"
        "\t\twhere aip_ianId = @arkId and aipe_itemId = @itemId;\n"
        "\t\tselect @suma = ISNULL(@suma,0);\n"
        "\n"
        "\t\tupdate cdn.KEVInwArkuszeElem\n"
        "\t\tset aie_IloscWgSpisu = @suma, aie_Roznica = @suma - aie_IloscBiezaca\n"
        "\t\twhere aie_ainId = @arkId and aie_itemId = @itemId;\n"
        "\n"
        "\t\tFETCH NEXT FROM Dodane INTO @arkId, @arkPomId, @typ, @itemId;\n"
        "\tEND\n"
        "\tClose Dodane;\n"
        "\tDeallocate Dodane;\n"
        "\tSET NOCOUNT OFF;\n"
        "END")};
}

QString MssqlDialect::createUsersTable(const QStringList &rightColumns) const
{
    QString rights;
    for (const QString &column : rightColumns)
        rights += QStringLiteral(",\n\t[%1] [tinyint] NOT NULL DEFAULT 0").arg(column);
    return QStringLiteral("CREATE TABLE [cdn].[KEVInwUsers](\n"
                          "\t[user_id] [int] IDENTITY(1,1) NOT NULL,\n"
                          "\t[user_kod] [varchar](10) NULL,\n"
                          "\t[user_Nazwisko] [varchar](50) NULL,\n"
                          "\t[user_pass] [varchar](50) NULL,\n"
                          "\t[user_dostep] [int] NULL%1\n"
                          ") ON [PRIMARY]")
        .arg(rights);
}

QString MssqlDialect::addRightColumn(const QString &column) const
{
    return QStringLiteral("alter table cdn.KEVInwUsers add  %1 tinyint not null default 0").arg(column);
}

QString MssqlDialect::addTextColumn(const QString &table, const QString &column, int length) const
{
    return QStringLiteral("ALTER TABLE cdn.[%1] ADD  [%2] varchar(%3) not null default ''").arg(table, column).arg(length);
}

// By the key columns: a database administrator may have made the same index under a name of
// their own, and a second copy would only slow every write down.
QString MssqlDialect::indexExistsSql(const QString &table, const QString &, const QStringList &columns) const
{
    QString sql =
        QStringLiteral("select i.index_id from sys.indexes i where i.object_id = object_id('cdn.%1')").arg(table);
    for (int k = 0; k < columns.size(); ++k)
        sql += QStringLiteral(" and exists (select 1 from sys.index_columns ic join sys.columns c on c.object_id ="
                              " ic.object_id and c.column_id = ic.column_id where ic.object_id = i.object_id and"
                              " ic.index_id = i.index_id and ic.key_ordinal = %1 and c.name = '%2')")
                   .arg(k + 1)
                   .arg(columns.at(k));
    return sql;
}

QString MssqlDialect::createIndex(const QString &table, const QString &index, const QString &columns) const
{
    return QStringLiteral("CREATE NONCLUSTERED INDEX [%1] ON [cdn].[%2] (%3)").arg(index, table, columns);
}

// No foreign key to the count sheet: the record of what was saved outlives a deleted count sheet,
// so that its readings files are never offered again.
QStringList MssqlDialect::createReadingsFilesTable() const
{
    QStringList batch = sessionOptions();
    batch << createTable("KEVInwArkuszePomPliki",
                         "\t[aipp_aippId] [int] IDENTITY(1,1) NOT NULL,\n"
                         "\t[aipp_aipId] [int] NOT NULL,\n"
                         "\t[aipp_Pobranie] [varchar](50) NOT NULL,\n"
                         "\t[aipp_Nazwa] [varchar](255) NOT NULL,\n"
                         "\t[aipp_Rozmiar] [bigint] NOT NULL,\n"
                         "\t[aipp_Skrot] [varchar](64) NOT NULL,\n"
                         "\t[aipp_Odczytow] [int] NOT NULL,\n"
                         "\t[aipp_Data] [datetime] NOT NULL",
                         "aipp_aippId")
          << createIndex(QStringLiteral("KEVInwArkuszePomPliki"), QStringLiteral("IX_KEVInwArkuszePomPliki_Pobranie"),
                         QStringLiteral("aipp_Pobranie"));
    return batch;
}

// The change record belongs to its sheet: it goes when the sheet is deleted, and with no other
// cascade path to it SQL Server accepts the foreign key.
QStringList MssqlDialect::createCountChangesTable() const
{
    QStringList batch = sessionOptions();
    batch << QStringLiteral("SET ANSI_PADDING ON")
          << createTable("KEVInwArkuszeZmiany",
                         "\t[aiez_aiezId] [int] IDENTITY(1,1) NOT NULL,\n"
                         "\t[aiez_ianId] [int] NOT NULL,\n"
                         "\t[aiez_aieId] [int] NOT NULL,\n"
                         "\t[aiez_IloscPrzed] [int] NOT NULL,\n"
                         "\t[aiez_IloscPo] [int] NOT NULL,\n"
                         "\t[aiez_UserKod] [varchar](10) NOT NULL,\n"
                         "\t[aiez_Data] [datetime] NOT NULL",
                         "aiez_aiezId")
          << foreignKey("KEVInwArkuszeZmiany", "aiez_ianId", "KEVInwArkusze", "ian_ianId")
          << createIndex(QStringLiteral("KEVInwArkuszeZmiany"), QStringLiteral("IX_KEVInwArkuszeZmiany_Sheet"),
                         QStringLiteral("aiez_ianId"));
    return batch;
}

// The first installation made the user table right after "SET ANSI_PADDING OFF", so on SQL
// Server its passwords lose a trailing blank that scrambling produces ("podróż" is stored as the
// scrambled "podró"). Redefining the column with padding on keeps every later write as written.
// A server that does not know the property (the T-SQL test server, which always keeps the blanks)
// answers NULL: nothing to do there.
QString MssqlDialect::passwordColumnTrimsSql() const
{
    return QStringLiteral("select 1 as trims where COLUMNPROPERTY(OBJECT_ID('cdn.KEVInwUsers'), 'user_pass',"
                          " 'UsesAnsiTrim') = 1");
}

QStringList MssqlDialect::keepPasswordBlanks() const
{
    return {QStringLiteral("SET ANSI_PADDING ON"),
            QStringLiteral("ALTER TABLE [cdn].[KEVInwUsers] ALTER COLUMN [user_pass] [varchar](50) NULL")};
}

// "=" of SQL Server ignores trailing blanks and, under the ERP's case-insensitive collation,
// letter case. The bytes do not: the bound text goes through the same conversion to the column's
// code page as when it was written.
QString MssqlDialect::exactTextEquals(const QString &column, const QString &placeholder) const
{
    return QStringLiteral("cast(%1 as varbinary(max)) = cast(cast(%2 as varchar(max)) as varbinary(max))")
        .arg(column, placeholder);
}

} // namespace Spisarka
