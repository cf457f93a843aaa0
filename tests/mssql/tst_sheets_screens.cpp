#include "common/dberror.h"
#include "support/generationcases.h"
#include "support/mssqldatabase.h"
#include "support/screenscases.h"
#include "support/testguard.h"

#include <QTest>

using namespace Spisarka;
using namespace Spisarka::Test;

// What the sheet windows read for the committee, on SQL Server (opt-in, see
// tests/support/mssqldatabase.h), with the cases of the embedded-engine test: the lists in the
// order of their keys also after updates (a server may keep an updated row at the end of its
// storage), the progress of a sheet and its surplus off the sheet, and the assets of a new sheet
// already on other open sheets. The register rows are all the suite's own.
class TestMssqlSheetsScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        try {
            SPISARKA_MSSQL_OPEN(mDb, MssqlDatabase::ProgramTables | MssqlDatabase::ErpTables);
        }
        SPISARKA_TEST_CATCH
    }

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

    void init()
    {
        try {
            try {
                ScreensCases::fill(mDb);
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        SPISARKA_TEST_CATCH
    }

    void registerInNumberOrder()
    {
        try {
            ScreensCases::registerInNumberOrder(mDb);
        }
        SPISARKA_TEST_CATCH
    }
    void elementsInLpOrder()
    {
        try {
            ScreensCases::elementsInLpOrder(mDb);
        }
        SPISARKA_TEST_CATCH
    }
    void pickersAndCountSheetsInNumberOrder()
    {
        try {
            ScreensCases::pickersAndCountSheetsInNumberOrder(mDb);
        }
        SPISARKA_TEST_CATCH
    }
    void usersInCodeOrder()
    {
        try {
            ScreensCases::usersInCodeOrder(mDb);
        }
        SPISARKA_TEST_CATCH
    }
    void progressAndSurplus()
    {
        try {
            ScreensCases::progressAndSurplus(mDb);
        }
        SPISARKA_TEST_CATCH
    }
    void equipmentSurplus()
    {
        try {
            ScreensCases::equipmentSurplus(mDb);
        }
        SPISARKA_TEST_CATCH
    }
    void generationOverlap()
    {
        try {
            ScreensCases::generationOverlap(mDb);
        }
        SPISARKA_TEST_CATCH
    }

private:
    MssqlDatabase mDb;
};

QTEST_MAIN(TestMssqlSheetsScreens)
#include "tst_sheets_screens.moc"
