#include "sheeteditorsql.h"

#include "common/dberror.h"
#include "common/polishconventions.h"
#include "db/datamodule.h"
#include "db/writetransaction.h"
#include "sheets/sheetlist.h"

#include <QSet>
#include <QSqlError>

namespace Spisarka {

bool SheetEditorSql::readsTrwale(const QString &kind)
{
    return kind == QLatin1String("1") || kind == QLatin1String("3");
}

int SheetEditorSql::erpCode(const QString &kind)
{
    if (kind == QLatin1String("1"))
        return 11;
    if (kind == QLatin1String("3"))
        return 12;
    return 0;
}

QStringList SheetEditorSql::usedTexts(Tdm &data, HeaderText which)
{
    QString column;
    switch (which) {
    case HeaderText::RodzajInwentaryzacji: column = QStringLiteral("ian_RodzajInwentaryzacji"); break;
    case HeaderText::SposobPrzeprowadzenia: column = QStringLiteral("ian_SposobPrzeprowadzenia"); break;
    case HeaderText::OsobaOdpowiedzialna: column = QStringLiteral("ian_OsobaOdpowiedzialna"); break;
    }
    SqlQuery &q = *data.ADQtmp;
    q.setSql(QStringLiteral("select distinct %1 from cdn.KEVInwArkusze order by %1").arg(column));
    q.open();
    QStringList values;
    values.reserve(q.recordCount());
    for (int row = 0; row < q.recordCount(); ++row)
        values.append(q.displayText(row, 0));
    q.close();
    // The SQL order is the engine's collation (bytes on SQLite); the user reads Polish order.
    PolishConventions::sort(values);
    return values;
}

QString SheetEditorSql::elementListSql(const QString &kind, int sheetId, const QString &andWhere)
{
    // Lp order, the order of the printouts: without it the server returns rows in whatever order
    // its storage holds them, and on some servers an updated row moves to the end.
    const QString order = QStringLiteral(" order by aie_Lp, aie_aieId");
    if (readsTrwale(kind))
        return QStringLiteral("select aie_aieId, aie_Lp, srt_NrInwent, srt_Nazwa, aie_IloscWgSpisu, aie_IloscBiezaca,"
                              " aie_Roznica, 'SZT' as jm from cdn.KEVInwArkuszeElem"
                              " inner join cdn.Trwale on aie_itemId = srt_srtId and srt_Typ = %1"
                              " where aie_ainId = %2")
                   .arg(erpCode(kind))
                   .arg(sheetId) +
               andWhere + order;
    return QStringLiteral("select aie_aieId, aie_Lp, wyp_NrInwent as srt_NrInwent, wyp_Nazwa as srt_Nazwa,"
                          " aie_IloscWgSpisu, aie_IloscBiezaca, aie_Roznica, wyp_JednostkaMiary as jm"
                          " from cdn.KEVInwArkuszeElem inner join cdn.Wyposazenie on aie_itemId = wyp_wypId"
                          " where aie_ainId = %1")
               .arg(sheetId) +
           andWhere + order;
}

void SheetEditorSql::openElements(Tdm &data, const QString &kind, int sheetId)
{
    SqlQuery &q = *data.ADQElem;
    q.setSql(elementListSql(kind, sheetId));
    q.setPostCondition(countedQuantityPostCondition(), SheetList::changedElsewhereText());
    q.open();
}

bool SheetEditorSql::hasCountSheets(Tdm &data, int sheetId)
{
    SqlQuery &q = *data.ADQtmp;
    q.setSql(QStringLiteral("select 1 as jest from cdn.KEVInwArkuszePom where aip_ianId = %1").arg(sheetId));
    q.open();
    const bool any = !q.isEmpty();
    q.close();
    return any;
}

QString SheetEditorSql::highestNumberText(Tdm &data, int year)
{
    SqlQuery &q = *data.ADQtmp;
    q.setSql(QStringLiteral("select max(ian_numerNr) as nr from cdn.KEVInwArkusze where ian_Rok = %1").arg(year));
    q.open();
    const QString nr = q.isEmpty() || q.isNull(QStringLiteral("nr")) ? QString() : q.asString(QStringLiteral("nr"));
    q.close();
    return nr;
}

bool SheetEditorSql::saveHeader(Tdm &data, const SheetHeaderUpdate &h)
{
    SqlQuery &q = *data.ADQtmp;
    q.clearSql();
    q.addSql(QStringLiteral(" update cdn.KEVInwArkusze"));
    q.addSql(QStringLiteral(" set ian_Status = %1").arg(h.status));
    q.addSql(QStringLiteral(" ,ian_numerNr = :numer"));
    q.addSql(QStringLiteral(" ,ian_NumerPelny = :numerPelny"));
    q.addSql(QStringLiteral(" ,ian_DataWyst = :dataWyst"));
    q.addSql(QStringLiteral(" ,ian_RodzajInwentaryzacji = :rodzaj"));
    q.addSql(QStringLiteral(" ,ian_SposobPrzeprowadzenia = :sposob"));
    q.addSql(QStringLiteral(" ,ian_OsobaOdpowiedzialna = :osoba"));
    // Only a sheet still in the buffer: a confirmed one must not return there, nor lose the texts
    // its confirming user saved.
    q.addSql(QStringLiteral(" where ian_ianId = %1 and ian_Status = 1").arg(h.sheetId));
    q.bindValue(QStringLiteral(":numer"), h.number);
    q.bindValue(QStringLiteral(":numerPelny"), h.fullNumber);
    q.bindValue(QStringLiteral(":dataWyst"), h.issueDate);
    q.bindValue(QStringLiteral(":rodzaj"), h.rodzajInwentaryzacji);
    q.bindValue(QStringLiteral(":sposob"), h.sposobPrzeprowadzenia);
    q.bindValue(QStringLiteral(":osoba"), h.osobaOdpowiedzialna);
    q.execSql();
    return q.rowsAffected() == 1;
}

// Card states are not filtered: a sold or liquidated card may still stand in the room.
QString SheetEditorSql::pickerSql(const QString &kind, int sheetId)
{
    if (readsTrwale(kind))
        return QStringLiteral("select srt_srtId as ID, srt_NrInwent as NrInwent, srt_Nazwa as Nazwa, 'szt' as jm,"
                              " 1 as Ilosc from cdn.Trwale"
                              " left outer join cdn.KEVInwArkuszeElem on aie_ainId = %1 and aie_itemId = srt_srtId"
                              " where aie_aieId is null and srt_Typ = %2 order by srt_NrInwent, srt_srtId")
            .arg(sheetId)
            .arg(erpCode(kind));
    return QStringLiteral("select wyp_wypId as ID, wyp_NrInwent as NrInwent, wyp_Nazwa as Nazwa,"
                          " wyp_JednostkaMiary as jm, cast(round(wyp_Ilosc, 0) as int) as Ilosc from cdn.Wyposazenie"
                          " left outer join cdn.KEVInwArkuszeElem on aie_ainId = %1 and aie_itemId = wyp_wypId"
                          " where aie_aieId is null order by wyp_NrInwent, wyp_wypId")
        .arg(sheetId);
}

void SheetEditorSql::openPicker(Tdm &data, const QString &kind, int sheetId)
{
    SqlQuery &q = *data.ADQItems;
    q.setSql(pickerSql(kind, sheetId));
    q.open();
}

QString SheetEditorSql::pickerCaption(const QString &kind)
{
    if (kind == QLatin1String("1"))
        return QStringLiteral("Lista środków trwałych");
    if (kind == QLatin1String("3"))
        return QStringLiteral("Lista wartości niematerialnych i prawnych");
    return QStringLiteral("Lista wyposażenia");
}

bool SheetEditorSql::inBufferTransaction(Tdm &data, int sheetId, const std::function<void()> &fn)
{
    WriteTransaction tx(data.ADConnection1);
    if (!SheetList::lockInBuffer(data, sheetId)) {
        tx.rollback();
        return false;
    }
    fn();
    tx.commit();
    return true;
}

std::optional<int> SheetEditorSql::addElement(Tdm &data, int sheetId, int itemId, int bookQuantity)
{
    // The write lock comes before the highest Lp is read, so that two users adding to one sheet at
    // the same moment cannot draw the same Lp.
    int lp = 0;
    const bool added = inBufferTransaction(data, sheetId, [&] {
        SqlQuery &q = *data.ADQtmp;
        q.setSql(QStringLiteral("select coalesce(max(aie_Lp), 0) + 1 as lp from cdn.KEVInwArkuszeElem%1"
                                " where aie_ainId = %2")
                     .arg(data.dialect().lockingReadHint())
                     .arg(sheetId));
        q.open();
        lp = q.asInteger(QStringLiteral("lp"));
        // The counted quantity is the sum the count trigger would have written had the element
        // been there when the count sheets were filled. The difference is computed in the
        // statement: "-" spliced before a negative quantity would start a comment.
        const QString counted = QStringLiteral(
                                    "coalesce((select sum(aipe_Ilosc) from cdn.KEVInwArkuszePomElem"
                                    " inner join cdn.KEVInwArkuszePom on aip_aipid = aipe_aipId"
                                    " where aip_ianId = %1 and aipe_itemId = %2), 0)")
                                    .arg(sheetId)
                                    .arg(itemId);
        q.setSql(QStringLiteral("insert into cdn.KEVInwArkuszeElem(aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu,"
                                " aie_IloscBiezaca, aie_Roznica) select %1, %2, %3, %4, %5, %4 - %5")
                     .arg(sheetId)
                     .arg(lp)
                     .arg(itemId)
                     .arg(counted)
                     .arg(bookQuantity));
        q.execSql();
    });
    if (!added)
        return std::nullopt;
    return lp;
}

bool SheetEditorSql::removeElement(Tdm &data, int sheetId, int elementId)
{
    // An element another user has removed meanwhile is simply gone: nothing to tell.
    return inBufferTransaction(data, sheetId, [&] {
        SqlQuery &q = *data.ADQtmp;
        q.setSql(QStringLiteral(" delete from cdn.KEVInwArkuszeElem where aie_aieId = %1 and aie_ainId = %2")
                     .arg(elementId)
                     .arg(sheetId));
        q.execSql();
    });
}

namespace {

// The book quantity of the element's card as the register holds it now.
QString bookQuantitySql(const QString &kind)
{
    if (SheetEditorSql::readsTrwale(kind))
        return QStringLiteral("case when exists (select 1 from cdn.Trwale where srt_srtId = aie_itemId) then 1 else 0 end");
    return QStringLiteral("coalesce((select cast(round(wyp_Ilosc, 0) as int) from cdn.Wyposazenie"
                          " where wyp_wypId = aie_itemId), 0)");
}

} // namespace

// Correlated subqueries instead of UPDATE ... FROM, which only one of the engines knows.
QString SheetEditorSql::recalculationSql(const QString &kind, int sheetId)
{
    const QString book = bookQuantitySql(kind);
    return QStringLiteral("update cdn.KEVInwArkuszeElem set aie_IloscBiezaca = %1, aie_Roznica = aie_IloscWgSpisu - %1"
                          " where aie_ainId = %2")
        .arg(book)
        .arg(sheetId);
}

// The quantity columns are NOT NULL, so "<>" finds every row the full update would change.
QString SheetEditorSql::changedRowsRecalculationSql(const SqlDialect &dialect, const QString &kind, int sheetId)
{
    const QString book = bookQuantitySql(kind);
    return dialect.updateReturning(
        QStringLiteral("cdn.KEVInwArkuszeElem"),
        QStringLiteral("aie_IloscBiezaca = %1, aie_Roznica = aie_IloscWgSpisu - %1").arg(book),
        QStringLiteral("aie_ainId = %1 and (aie_IloscBiezaca <> %2 or aie_Roznica <> aie_IloscWgSpisu - aie_IloscBiezaca)")
            .arg(sheetId)
            .arg(book),
        {QStringLiteral("aie_aieId"), QStringLiteral("aie_IloscWgSpisu"), QStringLiteral("aie_IloscBiezaca"),
         QStringLiteral("aie_Roznica")});
}

std::optional<int> SheetEditorSql::recalculate(Tdm &data, const QString &kind, int sheetId)
{
    int changed = 0;
    const bool written = inBufferTransaction(data, sheetId, [&] {
        SqlQuery &q = *data.ADQtmp;
        q.setSql(changedRowsRecalculationSql(data.dialect(), kind, sheetId));
        q.open();
        changed = q.recordCount();
    });
    if (!written)
        return std::nullopt;
    return changed;
}

std::optional<int> SheetEditorSql::addElementToList(Tdm &data, const QString &kind, int sheetId, int itemId,
                                                    int bookQuantity)
{
    const std::optional<int> lp = addElement(data, sheetId, itemId, bookQuantity);
    if (!lp)
        return std::nullopt;
    SqlQuery &row = *data.ADQtmp;
    openElement(data, kind, sheetId, *lp, itemId);
    if (row.isEmpty())
        return -1;
    std::vector<QVariant> values;
    values.reserve(row.fieldCount());
    for (int c = 0; c < row.fieldCount(); ++c)
        values.push_back(row.cell(0, c));
    const QStringList fields = row.fieldNames();
    row.close();
    return data.ADQElem->insertRow(fields, values);
}

bool SheetEditorSql::removeElementFromList(Tdm &data, int sheetId, int elementId)
{
    if (!removeElement(data, sheetId, elementId))
        return false;
    data.ADQElem->removeRow(QStringLiteral("aie_aieId"), elementId);
    return true;
}

std::optional<int> SheetEditorSql::recalculateList(Tdm &data, const QString &kind, int sheetId)
{
    const QString key = QStringLiteral("aie_aieId");
    if (!recalculate(data, kind, sheetId))
        return std::nullopt;
    SqlQuery &changes = *data.ADQtmp;
    SqlQuery &list = *data.ADQElem;
    const int listKey = list.fieldIndex(key);
    const int changedKey = changes.fieldIndex(key);
    const int changedBook = changes.fieldIndex(QStringLiteral("aie_IloscBiezaca"));
    // The list shows only elements whose card is in the register: a book quantity of 0 may mean
    // the card is gone, and a changed element that is not listed may have its card back.
    QList<qint64> recheck;
    for (int r = 0; r < changes.recordCount(); ++r) {
        const QVariant id = changes.cell(r, changedKey);
        if (changes.cell(r, changedBook).toInt() == 0 || list.findSourceRow(listKey, id) < 0)
            recheck.append(id.toLongLong());
    }
    const int changed = list.updateRows(key, changes);
    changes.close();
    constexpr int Chunk = 500;
    QList<qint64> gone;
    bool cardsBack = false;
    for (qsizetype from = 0; from < recheck.size(); from += Chunk) {
        QStringList ids;
        for (qsizetype i = from; i < std::min(recheck.size(), from + Chunk); ++i)
            ids.append(QString::number(recheck.at(i)));
        SqlQuery &rows = *data.ADQtemp2;
        rows.setSql(
            elementListSql(kind, sheetId, QStringLiteral(" and aie_aieId in (%1)").arg(ids.join(QLatin1Char(',')))));
        rows.open();
        QSet<qint64> listed;
        const int rowsKey = rows.fieldIndex(key);
        for (int r = 0; r < rows.recordCount(); ++r) {
            const QVariant id = rows.cell(r, rowsKey);
            listed.insert(id.toLongLong());
            if (list.findSourceRow(listKey, id) < 0)
                cardsBack = true;
        }
        rows.close();
        for (qsizetype i = from; i < std::min(recheck.size(), from + Chunk); ++i)
            if (!listed.contains(recheck.at(i)))
                gone.append(recheck.at(i));
    }
    list.removeRows(key, gone);
    // An element whose card is back belongs among the others at its Lp, not after them: the list is
    // read again (cards rarely come back), keeping the current row.
    if (cardsBack)
        list.refresh();
    return changed;
}

void SheetEditorSql::openElement(Tdm &data, const QString &kind, int sheetId, int lp, int itemId)
{
    SqlQuery &q = *data.ADQtmp;
    q.setSql(elementListSql(kind, sheetId, QStringLiteral(" and aie_Lp = %1 and aie_itemId = %2").arg(lp).arg(itemId)));
    q.open();
}

QString SheetEditorSql::countedQuantityPostCondition()
{
    return QStringLiteral("exists (select 1 from cdn.KEVInwArkusze where ian_ianId = aie_ainId and ian_Status <> 1)");
}

} // namespace Spisarka
