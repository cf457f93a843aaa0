#include "schemainstaller.h"

#include "common/dberror.h"
#include "datamodule.h"

namespace Spisarka {

namespace {

// The rights columns of cdn.KEVInwUsers, in table order; user_kolektor is an option, not a right.
const char *const userRightColumns[] = {"user_AIPodglad",  "user_AIDodawanie", "user_AIEdycja",
                                        "user_AIUsuwanie", "user_APPodglad",   "user_APDodawanie",
                                        "user_APEdycja",   "user_APUsuwanie",  "user_kolektor"};

struct TextColumnStep
{
    const char *table;
    QList<const char *> columns; // the first one is looked for; the others arrived with it
    int length;
};

// Columns added by later versions. A step is recognised by its first column alone.
const TextColumnStep upgradeSteps[] = {
    {"KEVInwArkusze", {"ian_RodzajInwentaryzacji", "ian_SposobPrzeprowadzenia"}, 100},
    {"KEVInwArkusze", {"ian_OsobaOdpowiedzialna"}, 100},
    {"KEVInwArkusze", {"ian_MiejsceUzytkowania"}, 100},
    {"KEVInwArkuszePom", {"aip_Opis"}, 1000},
};

struct IndexStep
{
    const char *table;
    const char *name; // our own table's name in it: no clash with the ERP's indexes
    const char *columns;
};

// Indexes for the counting trigger, the count sheet editor and the sheet's count sheets. The
// embedded engine's tables are created with them; older SQL Server installations get them here.
const IndexStep indexSteps[] = {
    {"KEVInwArkuszePomElem", "IX_KEVInwArkuszePomElem_Pom", "aipe_aipId"},
    {"KEVInwArkuszePomElem", "IX_KEVInwArkuszePomElem_Item", "aipe_itemId"},
    {"KEVInwArkuszeElem", "IX_KEVInwArkuszeElem_Item", "aie_ainId, aie_itemId"},
    // The sheet editor lists a sheet's elements in Lp order: read in that order, not sorted.
    {"KEVInwArkuszeElem", "IX_KEVInwArkuszeElem_Lp", "aie_ainId, aie_Lp"},
    {"KEVInwArkuszePom", "IX_KEVInwArkuszePom_Sheet", "aip_ianId"},
};

} // namespace

SchemaInstaller::SchemaInstaller(Tdm &dm)
    : mDm(dm)
{
}

QStringList SchemaInstaller::InstallSchema()
{
    mHandled.clear();
    try {
        installSteps();
    } catch (const DbError &e) {
        // The server's text alone does not tell the user that the program could not set up its
        // own tables in the database.
        throw DbError(failureLead() + e.message(), e.kind());
    }
    return mHandled;
}

QString SchemaInstaller::failureLead()
{
    return QStringLiteral("Nie można utworzyć tabel programu: ");
}

void SchemaInstaller::installSteps()
{
    const SqlDialect &dialect = mDm.dialect();
    SqlQuery &q = *mDm.ADQtmp;

    // Runs a query that returns rows; true when it returned at least one.
    const auto hasRows = [&q](const QString &sql) {
        q.clearSql();
        q.addSql(sql);
        q.open();
        const bool found = q.recordCount() > 0;
        q.close();
        return found;
    };
    // Sends statements as one batch; an error stops the start-up. The batch runs statement by
    // statement in one transaction, so that a failure reports its own statement's error and does
    // not leave half of the tables behind to block every later start.
    const auto runBatch = [&q](const QStringList &statements) {
        q.clearSql();
        for (const QString &statement : statements)
            q.addSql(statement + QLatin1Char(';'));
        q.execBatch();
    };

    if (!hasRows(dialect.tableExistsSql(QStringLiteral("KEVInwArkusze")))) {
        runBatch(dialect.createSheetTablesBatch());
        // Without the trigger the program still works; only counted quantities stop following
        // the count sheets, so the start goes on after telling the user.
        DbConnection &connection = mDm.ADConnection1;
        try {
            connection.beginTransaction();
            const QStringList statements = dialect.createTriggerBatch();
            for (const QString &statement : statements) {
                q.clearSql();
                q.addSql(statement);
                q.execSql();
            }
            connection.commit();
        } catch (const DbError &) {
            connection.rollback();
            mHandled.append(QStringLiteral("Blad tworzenia triggera"));
        }
    }

    installUsersTable(hasRows);

    for (const TextColumnStep &step : upgradeSteps) {
        const QString table = QLatin1String(step.table);
        if (hasRows(dialect.columnExistsSql(table, QLatin1String(step.columns.first()))))
            continue;
        QStringList statements;
        for (const char *column : step.columns)
            statements.append(dialect.addTextColumn(table, QLatin1String(column), step.length));
        runBatch(statements);
    }

    // The record of saved readings files came later: older installations get it here, and ignore it.
    if (!hasRows(dialect.tableExistsSql(QStringLiteral("KEVInwArkuszePomPliki"))))
        runBatch(dialect.createReadingsFilesTable());

    // The record of counted quantities changed on confirmed sheets came later too.
    if (!hasRows(dialect.tableExistsSql(QStringLiteral("KEVInwArkuszeZmiany"))))
        runBatch(dialect.createCountChangesTable());

    keepPasswordBlanks(hasRows);

    // A table that an older, partial installation lacks gets no index.
    for (const IndexStep &step : indexSteps) {
        const QString table = QLatin1String(step.table);
        const QString name = QLatin1String(step.name);
        const QString columns = QLatin1String(step.columns);
        if (!hasRows(dialect.tableExistsSql(table))
            || hasRows(dialect.indexExistsSql(table, name, columns.split(QStringLiteral(", ")))))
            continue;
        runBatch({dialect.createIndex(table, name, columns)});
    }
}

void SchemaInstaller::installUsersTable(const std::function<bool(const QString &)> &hasRows)
{
    const SqlDialect &dialect = mDm.dialect();
    const QString table = QStringLiteral("KEVInwUsers");
    QStringList rights;
    for (const char *column : userRightColumns)
        rights.append(QLatin1String(column));
    // A new table is made whole, in one statement. A table left half made (by a failure of an
    // older version between its steps) is finished: the rights columns it lacks are added, and a
    // table without any account gets the first one, or nobody could ever log in. A table with
    // accounts keeps them as they are, even when none is called ADMIN any more.
    const bool exists = hasRows(dialect.tableExistsSql(table));
    QStringList statements;
    if (!exists) {
        statements.append(dialect.createUsersTable(rights));
    } else {
        for (const QString &column : std::as_const(rights))
            if (!hasRows(dialect.columnExistsSql(table, column)))
                statements.append(dialect.addRightColumn(column));
    }
    if (!exists || !hasRows(QStringLiteral("select user_id from cdn.KEVInwUsers"))) {
        statements.append(
            QStringLiteral("Insert into cdn.KEVInwUsers(user_kod,user_Nazwisko,user_pass,user_dostep,user_AIPodglad,"
                           "user_AIDodawanie,user_AIEdycja,user_AIUsuwanie,user_APPodglad,user_APDodawanie,"
                           "user_APEdycja,user_APUsuwanie,user_kolektor)\n"
                           "values('ADMIN','Administrator','',2,1,1,1,1,1,1,1,1,0)"));
    }
    if (statements.isEmpty())
        return;

    // The table, its rights and the first user come in one transaction: all of them or none, so
    // that a failure leaves the next start to try again. The failure stops the start-up.
    DbConnection &connection = mDm.ADConnection1;
    connection.beginTransaction();
    try {
        SqlQuery &q = *mDm.ADQtmp;
        for (const QString &statement : statements) {
            if (mBeforeStatement)
                mBeforeStatement(statement);
            q.clearSql();
            q.addSql(statement);
            q.execSql();
        }
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

void SchemaInstaller::keepPasswordBlanks(const std::function<bool(const QString &)> &hasRows)
{
    const SqlDialect &dialect = mDm.dialect();
    const QString check = dialect.passwordColumnTrimsSql();
    if (check.isEmpty())
        return;
    // Without it every login still works as before: a stored password that lost its trailing
    // blank is still accepted, only it cannot be told from the password without its last letter.
    // So a server that refuses the change does not stop the start; the next start tries again.
    try {
        if (!hasRows(check))
            return;
        SqlQuery &q = *mDm.ADQtmp;
        q.clearSql();
        for (const QString &statement : dialect.keepPasswordBlanks())
            q.addSql(statement + QLatin1Char(';'));
        q.execBatch();
    } catch (const DbError &) {
    }
}

} // namespace Spisarka
