#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Spisarka {

class SqlDialect;
class Tdm;

// The header values the sheet editor writes on save. ian_Rok and ian_MiejsceUzytkowania are not
// among them: they keep what the generation stored.
struct SheetHeaderUpdate
{
    int sheetId = 0;
    int status = 1; // 1 buffer, 0 confirmed
    int number = 0;
    QString fullNumber;
    QDate issueDate;
    QString rodzajInwentaryzacji;
    QString sposobPrzeprowadzenia;
    QString osobaOdpowiedzialna;
};

// The statements of the sheet editor: its header lists and save, its element list and the
// element changes it makes (add, remove, recalculate), and the asset picker's list. The sheet
// kind is the text "1", "2" or "3". Every statement runs through the data module's queries;
// failures throw DbError with the server's text.
class SheetEditorSql
{
public:
    enum class HeaderText { RodzajInwentaryzacji, SposobPrzeprowadzenia, OsobaOdpowiedzialna };

    // Kinds "1" and "3" read cdn.Trwale, kind "2" cdn.Wyposazenie.
    static bool readsTrwale(const QString &kind);
    // srt_Typ of a kind: 11 for "1", 12 for "3", 0 otherwise.
    static int erpCode(const QString &kind);

    // The distinct texts of one header column over all sheets, for the editable combo boxes.
    static QStringList usedTexts(Tdm &data, HeaderText which);

    // The element list of a sheet, joined with its ERP table (elements whose card is gone are not
    // listed). Columns: aie_aieId, aie_Lp, srt_NrInwent, srt_Nazwa, aie_IloscWgSpisu,
    // aie_IloscBiezaca, aie_Roznica, jm; in Lp order. andWhere narrows it (" and ...").
    static QString elementListSql(const QString &kind, int sheetId, const QString &andWhere = QString());
    // Loads that list into ADQElem.
    static void openElements(Tdm &data, const QString &kind, int sheetId);

    // Whether the sheet has count sheets (then its elements may not be removed).
    static bool hasCountSheets(Tdm &data, int sheetId);

    // The highest sheet number of the year as text, empty when the year has none.
    static QString highestNumberText(Tdm &data, int year);

    // Writes the header of a sheet opened in the buffer, only while it is still there. Returns
    // false, with nothing written, when another user has confirmed or deleted it meanwhile.
    static bool saveHeader(Tdm &data, const SheetHeaderUpdate &header);

    // The assets of the kind that are not yet on the sheet, whatever their card state, loaded into
    // ADQItems with the columns ID, NrInwent, Nazwa, jm and Ilosc (book quantity, whole number),
    // in the order of the inventory numbers.
    static QString pickerSql(const QString &kind, int sheetId);
    static void openPicker(Tdm &data, const QString &kind, int sheetId);
    static QString pickerCaption(const QString &kind);

    // Element changes are made only while the sheet is still in the buffer: each checks that
    // under the write lock it writes with, and writes nothing (returns false / no value) when
    // another user has confirmed or deleted the sheet meanwhile.

    // Appends an asset to the sheet with the next Lp (highest + 1, 1 for an empty sheet), the
    // book quantity given, the counted quantity its count sheets already hold (the sum the count
    // trigger keeps, 0 when none) and the difference counted - book. The Lp is drawn and used
    // under one write lock. Returns the Lp.
    static std::optional<int> addElement(Tdm &data, int sheetId, int itemId, int bookQuantity);
    static bool removeElement(Tdm &data, int sheetId, int elementId);

    // Book quantities from the ERP register as it is now: 1 for an existing cdn.Trwale card,
    // wyp_Ilosc rounded for an equipment card, 0 for a card that no longer exists; the difference
    // becomes counted - book.
    static QString recalculationSql(const QString &kind, int sheetId);
    // The same result, written only to the elements whose quantities change; the statement
    // returns those rows (aie_aieId, aie_IloscWgSpisu, aie_IloscBiezaca, aie_Roznica).
    static QString changedRowsRecalculationSql(const SqlDialect &dialect, const QString &kind, int sheetId);
    // Runs that while the sheet is in the buffer: the changed rows are left in ADQtmp. Returns their
    // number; no value, with nothing written, when the sheet has left the buffer meanwhile.
    static std::optional<int> recalculate(Tdm &data, const QString &kind, int sheetId);

    // One element of the sheet as the element list shows it, read into ADQtmp (no row when its
    // card is gone from the register, as in the list).
    static void openElement(Tdm &data, const QString &kind, int sheetId, int lp, int itemId);

    // The element changes on the sheet whose list ADQElem holds, with the list changed in place
    // to what a reload would show: only the rows concerned are read and repainted. Each returns
    // no value (false), with nothing written, when the sheet has left the buffer meanwhile.
    // Adds the element and its row; returns the row's position in the list (-1 when the list's
    // filter hides it or its card is gone).
    static std::optional<int> addElementToList(Tdm &data, const QString &kind, int sheetId, int itemId,
                                               int bookQuantity);
    static bool removeElementFromList(Tdm &data, int sheetId, int elementId);
    // Returns the number of elements whose quantities changed.
    static std::optional<int> recalculateList(Tdm &data, const QString &kind, int sheetId);

    // The condition an element row of ADQElem must meet when its typed counted quantity is
    // posted: its sheet still exists and is confirmed (the only state in which it is typed).
    static QString countedQuantityPostCondition();

private:
    // Runs fn in one write transaction after locking the sheet's header; false, with nothing
    // written, when the sheet is no longer in the buffer.
    static bool inBufferTransaction(Tdm &data, int sheetId, const std::function<void()> &fn);
};

} // namespace Spisarka
