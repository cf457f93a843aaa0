#pragma once
#include "app/companyheader.h"
#include "db/datamodule.h"

#include <QtTest>

namespace Spisarka::Test {

// The cases of the company header, shared by the embedded-engine and the SQL Server suites so
// that both engines are held to the same results. Each case is a set of cdn.Firma rows; the
// suite writes them its own way and then runs check().
namespace CompanyHeaderCases {

// Columns: the rows as "number=value" (a value of "<null>" stores NULL), then the four texts.
inline void addData()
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
    QTest::newRow("no header rows") << QStringList{} << QString() << QString() << QString() << QString();
    QTest::newRow("flat number empty")
        << QStringList{QStringLiteral("1149=Długa"), QStringLiteral("1150=5"), QStringLiteral("1151=")}
        << QString() << QString() << QString() << QStringLiteral("Długa 5");
    QTest::newRow("flat number null")
        << QStringList{QStringLiteral("1149=Długa"), QStringLiteral("1150=5"), QStringLiteral("1151=<null>")}
        << QString() << QString() << QString() << QStringLiteral("Długa 5");
    QTest::newRow("house number missing") << QStringList{QStringLiteral("1149=Długa"), QStringLiteral("1151=7")}
                                          << QString() << QString() << QString() << QStringLiteral("Długa/7");
    QTest::newRow("street missing") << QStringList{QStringLiteral("1150=5"), QStringLiteral("1151=7")} << QString()
                                    << QString() << QString() << QStringLiteral("5/7");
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

// A row of the table: its number and its value, null for "<null>".
inline QPair<int, QVariant> parse(const QString &row)
{
    const qsizetype eq = row.indexOf(QLatin1Char('='));
    const QString value = row.mid(eq + 1);
    return {row.left(eq).toInt(),
            value == QLatin1String("<null>") ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value)};
}

// The header read from the case's rows.
inline void check(Tdm &dm)
{
    const CompanyHeader h = CompanyHeader::LoadCompanyHeader(dm);
    QTEST(h.CDNFirma4, "firma4");
    QTEST(h.CDNFirma5, "firma5");
    QTEST(h.CDNFMiasto2, "miasto");
    QTEST(h.CDNFUlica2, "ulica");
}

} // namespace CompanyHeaderCases

} // namespace Spisarka::Test
