#include "app/companyheader.h"
#include "common/dberror.h"
#include "support/mssqldatabase.h"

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

    // "number=value"; a value of "<null>" stores NULL. Texts written as N'' literals keep their
    // letters whatever the database's code page for literals is.
    void writeFirma(const QStringList &rows)
    {
        mDb.exec(QStringLiteral("delete from cdn.Firma where ") + HeaderRows);
        for (const QString &row : rows) {
            const qsizetype eq = row.indexOf(QLatin1Char('='));
            QString value = row.mid(eq + 1);
            value = value == QLatin1String("<null>")
                ? QStringLiteral("null")
                : QStringLiteral("N'") + value.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
            mDb.exec(QStringLiteral("insert into cdn.Firma(fir_Numer, fir_Wartosc) values (%1, %2)")
                         .arg(row.left(eq).toInt())
                         .arg(value));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        SPISARKA_MSSQL_OPEN(mDb, Test::MssqlDatabase::ErpTables);
        try {
            mSaved = mDb.rows(QStringLiteral("select fir_Numer, fir_Wartosc from cdn.Firma where ") + HeaderRows);
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void cleanupTestCase()
    {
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

    void composition_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("firma4");
        QTest::addColumn<QString>("firma5");
        QTest::addColumn<QString>("miasto");
        QTest::addColumn<QString>("ulica");

        const QStringList full{QStringLiteral("1149=ul. Przemysłowa"), QStringLiteral("1150=12"),
                               QStringLiteral("1151=3"), QStringLiteral("1152=Poznań"), QStringLiteral("1153=60-123"),
                               QStringLiteral("1156=KEVTECH Sp. z o.o."), QStringLiteral("1157=NIP 782-000-11-22")};
        QTest::newRow("all parameters") << full << QStringLiteral("KEVTECH Sp. z o.o.")
                                        << QStringLiteral("NIP 782-000-11-22") << QStringLiteral("60-123 Poznań")
                                        << QStringLiteral("ul. Przemysłowa 12/3");
        QTest::newRow("no address rows") << QStringList{QStringLiteral("1156=Firma"), QStringLiteral("1154=wlkp")}
                                         << QStringLiteral("Firma") << QString() << QString() << QString();
        QTest::newRow("no rows") << QStringList{} << QString() << QString() << QString() << QString();
        QTest::newRow("flat number null")
            << QStringList{QStringLiteral("1149=Długa"), QStringLiteral("1150=5"), QStringLiteral("1151=<null>")}
            << QString() << QString() << QString() << QStringLiteral("Długa 5");
        QTest::newRow("outer blanks removed")
            << QStringList{QStringLiteral("1149=  Długa"), QStringLiteral("1150=5 "), QStringLiteral("1152= Kraków ")}
            << QString() << QString() << QStringLiteral("Kraków") << QStringLiteral("Długa 5");
        QTest::newRow("postcode before town, inserted the other way")
            << QStringList{QStringLiteral("1152=Gniezno"), QStringLiteral("1153=62-200")} << QString() << QString()
            << QStringLiteral("62-200 Gniezno") << QString();
    }

    void composition()
    {
        QFETCH(QStringList, rows);
        try {
            writeFirma(rows);
            const CompanyHeader h = CompanyHeader::LoadCompanyHeader(mDb.dm());
            QTEST(h.CDNFirma4, "firma4");
            QTEST(h.CDNFirma5, "firma5");
            QTEST(h.CDNFMiasto2, "miasto");
            QTEST(h.CDNFUlica2, "ulica");
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestMssqlCompanyHeader)
#include "tst_companyheader.moc"
