/*
 * Checks how CompanyHeader builds its texts from a one-table SQLite file. writeFirma() writes each
 * case's rows into a fresh file, connectTo() points the data module at that file, and the shared
 * case set runs its checks. A file without the table must make loading throw DbError.
 */
#include "app/companyheader.h"
#include "common/dberror.h"
#include "db/datamodule.h"
#include "support/companyheadercases.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Spisarka;

// The company header is composed from single rows of cdn.Firma; each case writes a small
// parameter table of its own and checks the four texts.
class TestCompanyHeader : public QObject
{
    Q_OBJECT

private:
    // rows as CompanyHeaderCases gives them.
    QString writeFirma(const QStringList &rows, bool withTable = true)
    {
        // Each call increments mFiles (firma1, firma2, …), so no case reopens a file that an
        // earlier case wrote in the same temporary folder.
        const QString file = mDir.filePath(QStringLiteral("firma%1.sqlite").arg(++mFiles));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            db.setDatabaseName(file);
            // An empty name reports that the file could not be opened, and composition() fails on
            // it.
            if (!db.open())
                return QString();
            QSqlQuery q(db);
            if (withTable) {
                q.exec(QStringLiteral("create table Firma (fir_Numer INTEGER PRIMARY KEY, fir_Wartosc VARCHAR(255))"));
                q.prepare(QStringLiteral("insert into Firma(fir_Numer, fir_Wartosc) values (?, ?)"));
                for (const QString &row : rows) {
                    const auto [number, value] = Test::CompanyHeaderCases::parse(row);
                    q.addBindValue(number);
                    q.addBindValue(value);
                    q.exec();
                }
            } else {
                // The file stays a valid database but lacks the parameter table, which is the case
                // that must throw.
                q.exec(QStringLiteral("create table Inne (x INTEGER)"));
            }
            db.close();
        }
        // removeDatabase() runs only after db has left its scope, so the connection is no longer
        // in use.
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        return file;
    }

    void connectTo(const QString &file)
    {
        // Only Database carries a value. The other keys are passed empty or fixed, and DriverID
        // selects SQLite.
        mDm.connectWith({QStringLiteral("Database=") + file, QStringLiteral("User_Name="), QStringLiteral("Password="),
                         QStringLiteral("Server="), QStringLiteral("OSAuthent=No"), QStringLiteral("DriverID=SQLite")});
    }

    QTemporaryDir mDir;
    Tdm mDm;
    int mFiles = 0;

private Q_SLOTS:
    void composition_data() { Test::CompanyHeaderCases::addData(); }

    void composition()
    {
        QFETCH(QStringList, rows);
        const QString file = writeFirma(rows);
        QVERIFY(!file.isEmpty());
        connectTo(file);
        Test::CompanyHeaderCases::check(mDm);
    }

    void missingTableThrows()
    {
        connectTo(writeFirma({}, false));
        QVERIFY_THROWS_EXCEPTION(DbError, CompanyHeader::LoadCompanyHeader(mDm));
    }
};

QTEST_GUILESS_MAIN(TestCompanyHeader)
#include "tst_companyheader.moc"
