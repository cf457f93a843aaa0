#include "common/dberror.h"
#include "support/companyheadercases.h"
#include "support/mssqldatabase.h"
#include "support/testguard.h"

#include <QtTest>

using namespace Spisarka;

namespace {

// The parameters the header is made of.
const QString HeaderRows = QStringLiteral("fir_Numer between 1149 and 1157");

} // namespace

// The company header read from cdn.Firma on a real SQL Server (opt-in, see
// tests/support/mssqldatabase.h). Each case replaces the rows 1149-1157; rows of those numbers
// that the table held before are put back at the end.
class TestMssqlCompanyHeader : public QObject
{
    Q_OBJECT

private:
    Test::MssqlDatabase mDb;
    QList<QVariantList> mSaved;

    // rows as CompanyHeaderCases gives them. Texts written as N'' literals keep their letters
    // whatever the database's code page for literals is.
    void writeFirma(const QStringList &rows)
    {
        mDb.exec(QStringLiteral("delete from cdn.Firma where ") + HeaderRows);
        for (const QString &row : rows) {
            const auto [number, value] = Test::CompanyHeaderCases::parse(row);
            QString literal = QStringLiteral("null");
            if (!value.isNull())
                literal = QStringLiteral("N'") + value.toString().replace(QLatin1Char('\''), QLatin1String("''"))
                    + QLatin1Char('\'');
            mDb.exec(QStringLiteral("insert into cdn.Firma(fir_Numer, fir_Wartosc) values (%1, %2)")
                         .arg(number)
                         .arg(literal));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        try {
            SPISARKA_MSSQL_OPEN(mDb, Test::MssqlDatabase::ErpTables);
            try {
                mSaved = mDb.rows(QStringLiteral("select fir_Numer, fir_Wartosc from cdn.Firma where ") + HeaderRows);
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
                    QStringList rows;
                    for (const QVariantList &r : std::as_const(mSaved))
                        rows.append(r.value(0).toString() + QLatin1Char('=')
                                    + (r.value(1).isNull() ? QStringLiteral("<null>") : r.value(1).toString()));
                    writeFirma(rows);
                } catch (const DbError &e) {
                    qWarning("%s", qPrintable(e.message()));
                }
            }
            mDb.close();
        }
        SPISARKA_TEST_CATCH
    }

    void composition_data() { Test::CompanyHeaderCases::addData(); }

    void composition()
    {
        try {
            QFETCH(QStringList, rows);
            try {
                writeFirma(rows);
                Test::CompanyHeaderCases::check(mDb.dm());
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
        SPISARKA_TEST_CATCH
    }
};

QTEST_GUILESS_MAIN(TestMssqlCompanyHeader)
#include "tst_companyheader.moc"
