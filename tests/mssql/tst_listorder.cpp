#include "common/dberror.h"
#include "support/generationcases.h"
#include "support/listordercases.h"
#include "support/mssqldatabase.h"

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
        SPISARKA_MSSQL_OPEN(mDb, MssqlDatabase::ProgramTables | MssqlDatabase::ErpTables);
        try {
            ListOrderCases::fill(mDb);
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    // The register rows are all the test's own; the fixture drops the tables it created.
    void cleanupTestCase()
    {
        try {
            if (mDb.isOpen() && mDb.hasTable(QStringLiteral("Trwale")))
                GenerationCases::clearRegister(mDb);
        } catch (const DbError &e) {
            qWarning("%s", qPrintable(e.message()));
        }
        mDb.close();
    }

    void groupsOfTheRegister() { ListOrderCases::groupsOfTheRegister(mDb); }
    void textsUsedOnSheets() { ListOrderCases::textsUsedOnSheets(mDb); }

private:
    MssqlDatabase mDb;
};

QTEST_MAIN(TestMssqlListOrder)
#include "tst_listorder.moc"
