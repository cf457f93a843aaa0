#include "support/listordercases.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace Spisarka;
using namespace Spisarka::Test;

// The lists filled from the database come in Polish alphabetical order, although SQLite orders
// by bytes ("Ś" after "U").
class TestListOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(mDb.isValid(), qPrintable(mDb.errorString()));
        ListOrderCases::fill(mDb);
    }

    void groupsOfTheRegister() { ListOrderCases::groupsOfTheRegister(mDb); }
    void textsUsedOnSheets() { ListOrderCases::textsUsedOnSheets(mDb); }

private:
    TestDatabase mDb{0};
};

QTEST_MAIN(TestListOrder)
#include "tst_listorder.moc"
