/*
 * Gives the SQL Server test suites a data module connected to the server named by
 * SPISARKA_TEST_MSSQL, on which it creates the cdn schema, the missing ERP tables and the
 * program's tables. On close it removes only what it created itself. exec, rows, texts and scalar
 * run statements through the module's connection and turn any failure into a DbError that carries
 * the statement. open always calls close first, so the flags and the list of created tables
 * describe only the current connection. breakConnection cuts a data module's session, either
 * through the restart command or by killing its session id.
 */
#include "mssqldatabase.h"

#include "common/dberror.h"
#include "db/schemainstaller.h"
#include "queryrows.h"
#include "widgets/messageservice.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cstdlib>
#include <functional>

namespace Spisarka::Test {

namespace {

struct ErpTable
{
    const char *name;
    const char *columns;
};

// The columns the program reads, texts in the Polish code page as in the ERP's own database.
const ErpTable ErpTableDefinitions[] = {
    {"Grupy", "gru_GruId int identity primary key, gru_Typ smallint not null,"
              " gru_Nazwa varchar(100) collate Polish_CI_AS not null"},
    {"Trwale", "srt_srtId int primary key, srt_Typ smallint not null, srt_NrInwent varchar(40) collate Polish_CI_AS"
               " not null, srt_Nazwa varchar(255) collate Polish_CI_AS not null, srt_Grupa varchar(100) collate"
               " Polish_CI_AS null, SrT_Stan smallint not null default 0"},
    {"TrwaleOsobyOdpowiedzialne", "srOO_srOOId int identity primary key, srOO_srtId int not null,"
                                  " srOO_PrcImieNazwisko varchar(100) collate Polish_CI_AS null,"
                                  " srOO_DataOd datetime null, srOO_DataDo datetime null"},
    {"TrwaleMiejscaUzytkowania", "srMU_srMUId int identity primary key, srMU_srtId int not null,"
                                 " srMU_Nazwa varchar(100) collate Polish_CI_AS null, srMU_DataOd datetime null,"
                                 " srMU_DataDo datetime null"},
    {"Wyposazenie", "wyp_wypId int primary key, wyp_NrInwent varchar(40) collate Polish_CI_AS not null,"
                    " wyp_Nazwa varchar(255) collate Polish_CI_AS not null, wyp_JednostkaMiary varchar(20)"
                    " collate Polish_CI_AS null, wyp_Ilosc decimal(18,4) not null default 0,"
                    " wyp_Stan smallint not null default 0"},
    {"WyposazenieOsobyOdpowiedzialne", "wyOO_wyOOId int identity primary key, wyOO_wypId int not null,"
                                       " WyOO_PrcImieNazwisko varchar(100) collate Polish_CI_AS null,"
                                       " wyOO_DataOd datetime null, wyOO_DataDo datetime null"},
    {"WyposazenieMiejscaUzytkowania", "wyMU_wyMUId int identity primary key, wyMU_wypId int not null,"
                                      " wyMU_Nazwa varchar(100) collate Polish_CI_AS null, wyMU_DataOd datetime null,"
                                      " wyMU_DataDo datetime null"},
    {"Firma", "fir_Numer int not null primary key, fir_Wartosc varchar(255) collate Polish_CI_AS null"},
};

// Dependent tables first.
const char *const ProgramTableNames[] = {"KEVInwArkuszeZmiany", "KEVInwArkuszePomPliki", "KEVInwArkuszePomElem", "KEVInwArkuszePom", "KEVInwArkuszeElem",
                                         "KEVInwArkusze", "KEVInwUsers"};

// Prefers the server's own message to Qt's composed one, and puts the statement on the next line
// so a failed check shows what was run.
QString failure(const QSqlQuery &q, const QString &sql)
{
    const QSqlError e = q.lastError();
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return text + QStringLiteral("\n") + sql;
}

} // namespace

QString MssqlDatabase::connectionString() { return qEnvironmentVariable("SPISARKA_TEST_MSSQL"); }

// Example: "Driver=FreeTDS;Server=x" has no ClientCharset, so it becomes
// "Driver=FreeTDS;Server=x;ClientCharset=UTF-8;". The ';' is added only when the text does not
// already end with one, and the key is left alone if the string already names it.
QStringList MssqlDatabase::params()
{
    QString s = connectionString();
    // Qt hands FreeTDS texts as narrow strings in UTF-8 and reads them back so. Without the key,
    // FreeTDS would take the locale's code set instead, plain ASCII under ctest.
    const bool freeTds = s.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive)
        || s.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
    if (freeTds && !s.contains(QLatin1String("ClientCharset"), Qt::CaseInsensitive)) {
        if (!s.trimmed().endsWith(QLatin1Char(';')))
            s = s.trimmed() + QLatin1Char(';');
        s += QStringLiteral("ClientCharset=UTF-8;");
    }
    return {QStringLiteral("ConnectionString=") + s, QStringLiteral("DriverID=MSSQL")};
}

// Built once, in the order of ErpTableDefinitions, on the first call.
const QStringList &MssqlDatabase::erpTables()
{
    static const QStringList names = [] {
        QStringList out;
        for (const ErpTable &t : ErpTableDefinitions)
            out.append(QLatin1String(t.name));
        return out;
    }();
    return names;
}

MssqlDatabase::~MssqlDatabase() { close(); }

// Returns an empty string on success, or else the message. Messages are scripted so that no dialog
// can block a test. The schema is created before any table because every table goes into cdn.
QString MssqlDatabase::open(Parts parts)
{
    close();
    MessageService::instance().setScripted(true);
    mDm = std::make_unique<Tdm>();
    try {
        mDm->connectWith(params());
    } catch (const DbError &e) {
        return QStringLiteral("cannot connect to SPISARKA_TEST_MSSQL: ") + e.message();
    }
    try {
        mTestServer = isTestServer(database());
        // Records whether this fixture made the schema, so that close drops it only in that case.
        // CREATE SCHEMA must be the only statement in its batch, which is why it is wrapped in
        // EXEC.
        mCreatedSchema = scalar(QStringLiteral("select count(*) from sys.schemas where name = 'cdn'")).toInt() == 0;
        if (mCreatedSchema)
            exec(QStringLiteral("EXEC('CREATE SCHEMA cdn')"));
        const int codePage = scalar(QStringLiteral(
            "select cast(COLLATIONPROPERTY(cast(DATABASEPROPERTYEX(DB_NAME(), 'Collation') as nvarchar(128)),"
            " 'CodePage') as int)")).toInt();
        // Code page 1250 and UTF-8 (65001) both hold the Polish letters. Any other code page only
        // raises a warning and does not fail open.
        if (codePage != 1250 && codePage != 65001)
            qWarning("The database's collation has code page %d, not 1250 (Polish): checks of texts with Polish"
                     " letters will fail.", codePage);
        if (parts & ProgramTables) {
            const QStringList handled = installProgramTables();
            if (!handled.isEmpty())
                return QStringLiteral("installation of the program's tables: ") + handled.join(QStringLiteral("; "));
        }
        if (parts & ErpTables) {
            // As the ERP's own tables were made; the installation above leaves ANSI_PADDING off.
            exec(QStringLiteral("SET ANSI_PADDING ON"));
            for (const ErpTable &t : ErpTableDefinitions) {
                const QString name = QLatin1String(t.name);
                // An existing table is neither recreated nor recorded, so close never drops an ERP
                // table it did not create.
                if (hasTable(name))
                    continue;
                exec(QStringLiteral("create table cdn.%1 (%2)").arg(name, QLatin1String(t.columns)));
                mCreatedErpTables.append(name);
            }
        }
    } catch (const DbError &e) {
        return e.message();
    }
    return QString();
}

// Does nothing without a module. The drops run only on a live connection, and each one is
// attempted on its own: a failure is logged as a warning and does not skip the drops after it. The
// flags are reset even when the connection was lost.
void MssqlDatabase::close()
{
    if (!mDm)
        return;
    if (mDm->ADConnection1.isConnected()) {
        const auto attempt = [](const std::function<void()> &fn) {
            try {
                fn();
            } catch (const DbError &e) {
                qWarning("%s", qPrintable(e.message()));
            }
        };
        if (mProgramTables)
            attempt([this] { dropProgramTables(); });
        // In reverse order of creation.
        for (auto it = mCreatedErpTables.crbegin(); it != mCreatedErpTables.crend(); ++it)
            attempt([&] { exec(QStringLiteral("drop table cdn.") + *it); });
        // Only an empty schema: a suite may have left something of its own behind.
        if (mCreatedSchema)
            attempt([this] {
                exec(QStringLiteral("IF NOT EXISTS (select 1 from sys.objects where schema_id = SCHEMA_ID('cdn'))"
                                    " EXEC('DROP SCHEMA cdn')"));
            });
    }
    mDm.reset();
    mCreatedSchema = mProgramTables = mTestServer = false;
    mCreatedErpTables.clear();
}

// True only when @@VERSION mentions Babelfish. If the query fails, the result is false.
bool MssqlDatabase::isTestServer(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    return q.exec(QStringLiteral("select case when @@VERSION like '%Babelfish%' then 1 else 0 end")) && q.next()
        && q.value(0).toInt() == 1;
}

// Reopens a connection that was dropped, for example after breakConnection.
QSqlDatabase MssqlDatabase::database() const
{
    // As the data module does before a statement: a connection closed after a failure opens again.
    mDm->ADConnection1.ensureConnected();
    return mDm->ADConnection1.database();
}

// Walks every result set of the batch, because an error in a later statement only shows up once
// its result is reached.
void MssqlDatabase::exec(const QString &sql) const
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError(failure(q, sql));
    while (q.nextResult()) {
    }
    if (q.lastError().isValid())
        throw DbError(failure(q, sql));
}

// The error is checked again after reading, because it can arise while the rows are being fetched.
QList<QVariantList> MssqlDatabase::rows(const QString &sql) const
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError(failure(q, sql));
    const QList<QVariantList> out = QueryRows::read(q);
    if (q.lastError().isValid())
        throw DbError(failure(q, sql));
    return out;
}

QStringList MssqlDatabase::texts(const QString &sql) const { return QueryRows::texts(rows(sql)); }

// First column of the first row. An empty result gives an invalid QVariant, which toInt turns into
// 0.
QVariant MssqlDatabase::scalar(const QString &sql) const { return rows(sql).value(0).value(0); }

// Counts user tables ('U') and views ('V') in the cdn schema.
bool MssqlDatabase::hasTable(const QString &name) const
{
    return scalar(QStringLiteral("select count(*) from sys.objects where schema_id = SCHEMA_ID('cdn')"
                                 " and name = '%1' and type in ('U', 'V')")
                      .arg(name))
               .toInt()
        > 0;
}

// Sets mProgramTables before the statements run, so that close still attempts the drop if one of
// them throws. The trigger goes first, then the tables in ProgramTableNames order, with dependent
// tables first.
void MssqlDatabase::dropProgramTables()
{
    mProgramTables = true;
    exec(QStringLiteral("IF OBJECT_ID('cdn.KEVInwArkuszePomElem_InsertUpdate_Trigger', 'TR') IS NOT NULL"
                        " DROP TRIGGER cdn.KEVInwArkuszePomElem_InsertUpdate_Trigger"));
    for (const char *table : ProgramTableNames)
        exec(QStringLiteral("IF OBJECT_ID('cdn.%1', 'U') IS NOT NULL DROP TABLE cdn.%1").arg(QLatin1String(table)));
}

QString MssqlDatabase::restartCommand()
{
    return qEnvironmentVariable("SPISARKA_TEST_MSSQL_RESTART");
}

// Asks the victim's own connection, through its ADQtemp2 query, for its session id.
int MssqlDatabase::sessionOf(Tdm &dm)
{
    SqlQuery &q = *dm.ADQtemp2;
    q.setSql(QStringLiteral("select @@SPID as spid"));
    q.open();
    const int spid = q.asInteger(QStringLiteral("spid"));
    q.close();
    return spid;
}

// When a restart command is set, it runs that command through the shell and ignores spid, and a
// nonzero exit status counts as failure. Otherwise it kills spid over a separate temporary ODBC
// connection. It returns a connection error first, then the KILL error, and an empty string on
// success.
QString MssqlDatabase::breakSession(int spid)
{
    const QString command = restartCommand();
    if (!command.isEmpty()) {
        const int status = std::system(command.toLocal8Bit().constData());
        return status == 0 ? QString() : QStringLiteral("SPISARKA_TEST_MSSQL_RESTART failed: ") + command;
    }
    QString failed;
    const QString error = DbConnection::withTemporaryOdbc(connectionString(), [&failed, spid](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("KILL %1").arg(spid)))
            failed = q.lastError().text();
    });
    return error.isEmpty() ? failed : error;
}

// The session id is looked up only when there is no restart command and the session must be
// killed. After a restart, the fixture's own connection is reconnected, because the restart broke
// it too.
void MssqlDatabase::breakConnection(Tdm &victim)
{
    const QString failed = breakSession(restartCommand().isEmpty() ? sessionOf(victim) : 0);
    if (!failed.isEmpty())
        throw DbError(failed);
    if (!restartCommand().isEmpty())
        reconnect();
}

void MssqlDatabase::reconnect()
{
    mDm->ADConnection1.connect();
}

// Drops first so that tables left by an earlier run do not block installation. Returns the
// installer's list of problems, which is empty on success.
QStringList MssqlDatabase::installProgramTables()
{
    dropProgramTables();
    return SchemaInstaller(*mDm).InstallSchema();
}

} // namespace Spisarka::Test
