/*
 * Reads the company header texts from cdn.Firma with four statements on the one scratch query. The
 * query is closed and cleared before each statement so none sees another's rows. Missing rows only
 * shorten the texts.
 */
#include "companyheader.h"

#include "db/datamodule.h"

namespace Spisarka {

namespace {

// The header texts drop leading and trailing blanks and control characters, but keep other
// white space such as non-breaking spaces that the ERP may hold on purpose.
QString trimBlanks(const QString &text)
{
    // Anything at or below U+0020 counts as blank, so tabs and line breaks go but a non-breaking
    // space (U+00A0) stays. '\t00-001 ' becomes '00-001', and an all-blank text becomes empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

QString singleValue(SqlQuery &q, int number)
{
    q.close();
    q.clearSql();
    q.addSql(QStringLiteral("select fir_Wartosc from cdn.Firma where fir_Numer=%1").arg(number));
    q.open();
    // No row gives an empty string rather than an error.
    const QString value = q.eof() ? QString() : q.asString(QStringLiteral("fir_Wartosc"));
    q.close();
    return value;
}

} // namespace

CompanyHeader CompanyHeader::LoadCompanyHeader(Tdm &dm)
{
    SqlQuery &q = *dm.ADQtmp;
    CompanyHeader h;
    h.CDNFirma4 = singleValue(q, 1156);
    h.CDNFirma5 = singleValue(q, 1157);

    // Postcode (1153) before the town (1152).
    q.close();
    q.clearSql();
    q.addSql(QStringLiteral("select fir_Wartosc as w, fir_Numer as n from cdn.Firma"));
    q.addSql(QStringLiteral("where fir_Numer in (1153,1152) order by fir_Numer desc"));
    q.open();
    QString town;
    // Each value gets a trailing space that trimBlanks removes. '00-001' and 'Town' give '00-001
    // Town', and a lone town gives just the town.
    for (q.first(); !q.eof(); q.next())
        town += q.asString(QStringLiteral("w")) + QLatin1Char(' ');
    h.CDNFMiasto2 = trimBlanks(town);

    q.close();
    q.clearSql();
    q.addSql(QStringLiteral("select fir_Wartosc as w, fir_Numer as n from cdn.Firma"));
    q.addSql(QStringLiteral("where fir_Numer in (1149,1150,1151) order by fir_Numer"));
    q.open();
    QString street;
    for (q.first(); !q.eof(); q.next()) {
        const QString n = q.asString(QStringLiteral("n"));
        const QString w = q.asString(QStringLiteral("w"));
        // Ascending order places street, house and flat in turn. 'Main', '5', '3' give 'Main 5/3',
        // an empty flat gives 'Main 5', and a missing street leaves a leading space for trimBlanks
        // to drop.
        if (n == QLatin1String("1149"))
            street += w;
        else if (n == QLatin1String("1150"))
            street += QLatin1Char(' ') + w;
        else if (n == QLatin1String("1151") && !w.isEmpty())
            street += QLatin1Char('/') + w;
    }
    q.close();
    h.CDNFUlica2 = trimBlanks(street);
    return h;
}

} // namespace Spisarka
