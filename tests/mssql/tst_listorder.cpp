#include "common/dberror.h"
#include "support/generationcases.h"
#include "support/listordercases.h"
#include "support/mssqldatabase.h"
#include "support/testguard.h"

#include <QTest>

using namespace Spisarka;
using namespace Spisarka::Test;

// The lists filled from the database in Polish order on SQL Server (opt-in, see
// tests/support/mssqldatabase.h), with the cases of the embedded-engine test: the program orders
// them itself, so a case-sensitive or non-Polish collation, or "Zestaw 10" before "Zestaw 2", does
// not show.
class TestMssqlListOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        try {
            SPISARKA_MSSQL_OPEN(mDb, MssqlDatabase::ProgramTables | MssqlDatabase::ErpTables);
            try {
                ListOrderCases::fill(mDb);
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        SPISARKA_TEST_CATCH
    }

    // The register rows are all the test's own; the fixture drops the tables it created.
    void cleanupTestCase()
    {
        try {
            try {
                if (mDb.isOpen() && mDb.hasTable(QStringLiteral("Trwale")))
                    GenerationCases::clearRegister(mDb);
            } catch (const DbError &e) {
                qWarning("%s", qPrintable(e.message()));
            }
            mDb.close();
        }
        SPISARKA_TEST_CATCH
    }

    void groupsOfTheRegister()
    {
        try {
            ListOrderCases::groupsOfTheRegister(mDb);
        }
        SPISARKA_TEST_CATCH
    }
    void textsUsedOnSheets()
    {
        try {
            ListOrderCases::textsUsedOnSheets(mDb);
        }
        SPISARKA_TEST_CATCH
    }

private:
    MssqlDatabase mDb;
};

QTEST_MAIN(TestMssqlListOrder)
#include "tst_listorder.moc"
