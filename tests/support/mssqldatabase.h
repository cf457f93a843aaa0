#pragma once
#include "db/datamodule.h"
#include "testguard.h"

#include <QFlags>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace Spisarka::Test {

// The SQL Server side of the opt-in suite in tests/mssql. SPISARKA_TEST_MSSQL holds an ODBC
// connection string to a scratch database, for example
//   DRIVER={FreeTDS};SERVER=host;PORT=1433;DATABASE=scratch;UID=u;PWD=p;TDS_Version=7.4;ClientCharset=UTF-8;
// The suite assumes the database has a Polish collation (code page 1250), as the ERP's always
// has: the program keeps its texts in varchar columns, and FreeTDS sends text parameters as
// varchar in the database's code page, so Polish letters survive only there. open() warns when
// the database has another code page.
// What the fixture creates it drops again in close(): the schema cdn when it was missing, the
// program's tables (always dropped and installed afresh, so the database must not hold data of
// its own there) and the ERP tables that were missing. Rows a suite writes into ERP tables that
// were there before are the suite's to remove.
class MssqlDatabase
{
public:
    enum Part { ProgramTables = 0x1, ErpTables = 0x2 };
    Q_DECLARE_FLAGS(Parts, Part)

    // SPISARKA_TEST_MSSQL; empty when it is not set.
    static QString connectionString();
    // The data module's connection parameters for that string (with FreeTDS's client character
    // set made UTF-8 when the string leaves it out).
    static QStringList params();
    // The ERP tables the program reads, as the fixture creates them when missing.
    static const QStringList &erpTables();

    MssqlDatabase() = default;
    ~MssqlDatabase();
    MssqlDatabase(const MssqlDatabase &) = delete;
    MssqlDatabase &operator=(const MssqlDatabase &) = delete;

    // Connects a data module (the message service goes to scripted mode) and prepares the parts.
    // Returns what went wrong, with the driver's or the server's text; empty when ready.
    QString open(Parts parts = {});
    // Drops what the fixture created and disconnects; does nothing the second time.
    void close();
    // Connected by open() and not closed since (cleanupTestCase runs after a skip or failure too).
    bool isOpen() const { return mDm && mDm->ADConnection1.isConnected(); }

    Tdm &dm() { return *mDm; }

    // The server is the T-SQL test server (Babelfish: PostgreSQL with a T-SQL front end), not
    // SQL Server: where it behaves differently (its README lists how), a suite marks the case as
    // an expected failure with SPISARKA_EXPECT_FAIL_ON_TEST_SERVER, or prepares around it.
    bool isTestServer() const { return mTestServer; }
    // The same question for any open connection to a SQL Server.
    static bool isTestServer(const QSqlDatabase &db);
    QSqlDatabase database() const;

    // Statements on the data module's connection beside its shared queries, always forward-only
    // (another cursor type makes the drivers open server cursors). exec() also steps through the
    // results of a text of several statements, so that a failure of any of them is reported.
    // Failures throw DbError with the server's text and the statement.
    void exec(const QString &sql) const;
    QList<QVariantList> rows(const QString &sql) const;
    QStringList texts(const QString &sql) const; // rows as "a|b|c", NULL as "<null>"
    QVariant scalar(const QString &sql) const;   // first column of the first row; invalid for none

    // Whether cdn.<name> is a table or a view.
    bool hasTable(const QString &name) const;
    // The trigger and the five tables of the program, those that exist. close() drops them again.
    void dropProgramTables();
    // Drops them and runs the installation as a start-up does; returns its handled failures.
    QStringList installProgramTables();

    // Breaking connections as a server restart does. SPISARKA_TEST_MSSQL_RESTART may hold a shell
    // command that restarts the server (the T-SQL test server's stop and start); without it a
    // session is ended on the server (KILL), which its client meets the same way.
    static QString restartCommand();
    // The server's id of the data module's session (what breakSession ends).
    static int sessionOf(Tdm &dm);
    // Restarts the server, or ends the session `spid` over a connection of its own; callable from
    // any thread, also while the session's statement runs. Returns what went wrong.
    static QString breakSession(int spid);
    // Breaks the connection of `victim` (see above); after a restart this fixture's own connection
    // is opened again. Throws DbError.
    void breakConnection(Tdm &victim);
    // Opens this fixture's own connection again (after a restart broke it).
    void reconnect();

private:
    std::unique_ptr<Tdm> mDm;
    bool mCreatedSchema = false;
    bool mTestServer = false;
    bool mProgramTables = false;
    QStringList mCreatedErpTables; // in creation order
};

} // namespace Spisarka::Test

Q_DECLARE_OPERATORS_FOR_FLAGS(Spisarka::Test::MssqlDatabase::Parts)

// Marks the following check(s) of the current test function (all data rows) as expected to fail
// on the T-SQL test server, with the reason; on SQL Server they must pass. mode: Abort or Continue.
#define SPISARKA_EXPECT_FAIL_ON_TEST_SERVER(fixture, reason, mode)                                           \
    do {                                                                                                     \
        if ((fixture).isTestServer())                                                                        \
            QEXPECT_FAIL("", "T-SQL test server: " reason, mode);                                            \
    } while (false)

// Ends the try block of a test function like SPISARKA_TEST_CATCH; an exception whose text holds
// one of `fragments` (a QStringList) counts as an expected failure on the T-SQL test server (a
// difference its README lists, met inside a shared case), and as a failure everywhere else.
#define SPISARKA_TEST_CATCH_EXPECTED_ON_TEST_SERVER(fixture, fragments, reason)                              \
    catch (...)                                                                                              \
    {                                                                                                        \
        const QString mssqlFailure = Spisarka::Test::currentExceptionText();                                 \
        if ((fixture).isTestServer())                                                                        \
            for (const QString &mssqlFragment : (fragments))                                                 \
                if (mssqlFailure.contains(mssqlFragment)) {                                                  \
                    QEXPECT_FAIL("", "T-SQL test server: " reason, Abort);                                   \
                    break;                                                                                   \
                }                                                                                            \
        QFAIL(qPrintable(mssqlFailure));                                                                     \
    }

// For initTestCase: skips the suite when SPISARKA_TEST_MSSQL is not set (ctest reports the suite
// as skipped by this very text) and fails it with the reason when the database cannot be used.
#define SPISARKA_MSSQL_OPEN(fixture, parts)                                                                  \
    do {                                                                                                     \
        if (Spisarka::Test::MssqlDatabase::connectionString().isEmpty())                                     \
            QSKIP("SPISARKA_TEST_MSSQL is not set: SQL Server tests skipped");                               \
        const QString mssqlOpenError = (fixture).open(parts);                                                \
        if (!mssqlOpenError.isEmpty())                                                                       \
            QFAIL(qPrintable(mssqlOpenError));                                                               \
    } while (false)
