#include "support/readonlysourcecases.h"
#include "support/testdatabase.h"

#include <QtTest>

using namespace Spisarka;

// A template's data sources on the embedded engine: only statements that read are run, and they
// change nothing, also when they try (the same cases run on SQL Server in tests/mssql).
class TestReportDataSources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        mDb = std::make_unique<Test::TestDatabase>(60);
        QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
        try {
            mRecords = Test::ReportCases::create(*mDb);
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void writingStatementsRefused_data() { Test::ReadOnlySourceCases::addRefused(); }
    void writingStatementsRefused() { Test::ReadOnlySourceCases::checkRefused(*mDb, mDir.path(), mRecords); }

    void readingStatementsRun_data() { Test::ReadOnlySourceCases::addAccepted(); }
    void readingStatementsRun() { Test::ReadOnlySourceCases::checkAccepted(*mDb, mDir.path(), mRecords); }

    void writesInsideAreUndone() { Test::ReadOnlySourceCases::checkWritesUndone(*mDb, mRecords); }

    void callerTransactionKept() { Test::ReadOnlySourceCases::checkCallerTransactionKept(*mDb, mDir.path()); }

    void cleanupTestCase() { mDb.reset(); }

private:
    QTemporaryDir mDir;
    std::unique_ptr<Test::TestDatabase> mDb;
    Test::ReportCases::Records mRecords;
};

QTEST_MAIN(TestReportDataSources)
#include "tst_reportdatasources.moc"
