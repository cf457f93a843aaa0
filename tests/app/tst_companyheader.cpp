#include "app/companyheader.h"
#include "common/dberror.h"
#include "db/datamodule.h"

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
    // rows: "number=value"; a value of "<null>" stores NULL.
    QString writeFirma(const QStringList &rows, bool withTable = true)
    {
        const QString file = mDir.filePath(QStringLiteral("firma%1.sqlite").arg(++mFiles));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            db.setDatabaseName(file);
            if (!db.open())
                return QString();
            QSqlQuery q(db);
            if (withTable) {
                q.exec(QStringLiteral("create table Firma (fir_Numer INTEGER PRIMARY KEY, fir_Wartosc VARCHAR(255))"));
                q.prepare(QStringLiteral("insert into Firma(fir_Numer, fir_Wartosc) values (?, ?)"));
                for (const QString &row : rows) {
                    const qsizetype eq = row.indexOf(QLatin1Char('='));
                    const QString value = row.mid(eq + 1);
                    q.addBindValue(row.left(eq).toInt());
                    q.addBindValue(value == QLatin1String("<null>") ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value));
                    q.exec();
                }
            } else {
                q.exec(QStringLiteral("create table Inne (x INTEGER)"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        return file;
    }

    void connectTo(const QString &file)
    {
        mDm.connectWith({QStringLiteral("Database=") + file, QStringLiteral("User_Name="), QStringLiteral("Password="),
                         QStringLiteral("Server="), QStringLiteral("OSAuthent=No"), QStringLiteral("DriverID=SQLite")});
    }

    QTemporaryDir mDir;
    Tdm mDm;
    int mFiles = 0;

private Q_SLOTS:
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
        QTest::newRow("empty table") << QStringList{} << QString() << QString() << QString() << QString();
        QTest::newRow("flat number empty")
            << QStringList{QStringLiteral("1149=Długa"), QStringLiteral("1150=5"), QStringLiteral("1151=")}
            << QString() << QString() << QString() << QStringLiteral("Długa 5");
        QTest::newRow("flat number null")
            << QStringList{QStringLiteral("1149=Długa"), QStringLiteral("1150=5"), QStringLiteral("1151=<null>")}
            << QString() << QString() << QString() << QStringLiteral("Długa 5");
        QTest::newRow("house number missing")
            << QStringList{QStringLiteral("1149=Długa"), QStringLiteral("1151=7")}
            << QString() << QString() << QString() << QStringLiteral("Długa/7");
        QTest::newRow("street missing") << QStringList{QStringLiteral("1150=5"), QStringLiteral("1151=7")}
                                        << QString() << QString() << QString() << QStringLiteral("5/7");
        QTest::newRow("blank flat number keeps its slash")
            << QStringList{QStringLiteral("1149=Długa"), QStringLiteral("1150=5"), QStringLiteral("1151= ")}
            << QString() << QString() << QString() << QStringLiteral("Długa 5/");
        QTest::newRow("outer blanks removed")
            << QStringList{QStringLiteral("1149=  Długa"), QStringLiteral("1150=5 "), QStringLiteral("1152= Kraków ")}
            << QString() << QString() << QStringLiteral("Kraków") << QStringLiteral("Długa 5");
        QTest::newRow("town only") << QStringList{QStringLiteral("1152=Gniezno")} << QString() << QString()
                                   << QStringLiteral("Gniezno") << QString();
        QTest::newRow("postcode only") << QStringList{QStringLiteral("1153=62-200")} << QString() << QString()
                                       << QStringLiteral("62-200") << QString();
        QTest::newRow("postcode before town, inserted the other way")
            << QStringList{QStringLiteral("1152=Gniezno"), QStringLiteral("1153=62-200")} << QString() << QString()
            << QStringLiteral("62-200 Gniezno") << QString();
    }

    void composition()
    {
        QFETCH(QStringList, rows);
        const QString file = writeFirma(rows);
        QVERIFY(!file.isEmpty());
        connectTo(file);
        const CompanyHeader h = CompanyHeader::LoadCompanyHeader(mDm);
        QTEST(h.CDNFirma4, "firma4");
        QTEST(h.CDNFirma5, "firma5");
        QTEST(h.CDNFMiasto2, "miasto");
        QTEST(h.CDNFUlica2, "ulica");
    }

    void missingTableThrows()
    {
        connectTo(writeFirma({}, false));
        QVERIFY_THROWS_EXCEPTION(DbError, CompanyHeader::LoadCompanyHeader(mDm));
    }
};

QTEST_GUILESS_MAIN(TestCompanyHeader)
#include "tst_companyheader.moc"
