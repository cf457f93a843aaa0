#include "common/dberror.h"
#include "support/mssqldatabase.h"
#include "support/testguard.h"
#include "support/readonlysourcecases.h"
#include "support/reportcases.h"
#include "support/countchangecases.h"

#include <QTemporaryDir>

#include <QTemporaryDir>
#include <QTest>

using namespace Spisarka;

// The shipped templates' data sources against a real SQL Server (opt-in, see
// tests/support/mssqldatabase.h): the same cases as the embedded engine's suite, on freshly
// installed program tables. The test's ERP cards (ids from 990001 on) are removed at the end.
class TestMssqlReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        try {
            SPISARKA_MSSQL_OPEN(mDb, Test::MssqlDatabase::ProgramTables | Test::MssqlDatabase::ErpTables);
            try {
                mRecords = Test::ReportCases::create(mDb);
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        SPISARKA_TEST_CATCH
    }

    void cleanupTestCase()
    {
        try {
            if (mDb.isOpen()) {
                try {
                    Test::ReportCases::remove(mDb);
                } catch (const DbError &) {
                    // close() drops the program's tables anyway
                }
            }
            mDb.close();
        }
        SPISARKA_TEST_CATCH
    }

    void pages_data() { Test::ReportCases::addData(); }
    void pages()
    {
        try {
            Test::ReportCases::check(mRecords);
        }
        SPISARKA_TEST_CATCH
    }

    void changesAfterConfirmation_data() { Test::CountChangeCases::reportLine_data(); }
    void changesAfterConfirmation()
    {
        try {
            QTemporaryDir dir;
            Test::CountChangeCases::reportLine(mDb, mRecords, dir.path());
        }
        SPISARKA_TEST_CATCH
    }

    // A template's data sources only read on SQL Server too: what would write is refused, what
    // reads runs, and what a statement wrote inside the read-only span is rolled back.
    void writingStatementsRefused_data() { Test::ReadOnlySourceCases::addRefused(); }
    void writingStatementsRefused()
    {
        try {
            Test::ReadOnlySourceCases::checkRefused(mDb, mDir.path(), mRecords);
        }
        SPISARKA_TEST_CATCH
    }

    void readingStatementsRun_data() { Test::ReadOnlySourceCases::addAccepted(); }
    void readingStatementsRun()
    {
        try {
            Test::ReadOnlySourceCases::checkAccepted(mDb, mDir.path(), mRecords);
        }
        SPISARKA_TEST_CATCH
    }

    void writesInsideAreUndone()
    {
        try {
            Test::ReadOnlySourceCases::checkWritesUndone(mDb, mRecords);
        }
        SPISARKA_TEST_CATCH
    }

    void callerTransactionKept()
    {
        try {
            Test::ReadOnlySourceCases::checkCallerTransactionKept(mDb, mDir.path());
        }
        SPISARKA_TEST_CATCH
    }

private:
    QTemporaryDir mDir;
    Test::MssqlDatabase mDb;
    Test::ReportCases::Records mRecords;
};

QTEST_MAIN(TestMssqlReports)
#include "tst_reports.moc"
