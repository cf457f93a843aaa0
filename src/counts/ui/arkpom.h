#pragma once
#include <QDialog>
#include <functional>

class QAbstractButton;
class QPushButton;

namespace Spisarka {

class DbGrid;
struct UserRights;

// The count sheet register (caption "Arkusze pomocnicze"): the count sheets of one inventory
// sheet in the data module's ADQPomocnicze, with add, open, delete, print and export. Opened by
// the sheet register for its focused sheet; the count sheets are edited in TfrmArkPomElem.
class TFrmArkPom : public QDialog
{
    Q_OBJECT
public:
    // rights: the logged-in user's, read when a button is pressed.
    explicit TFrmArkPom(const UserRights *rights, QWidget *owner = nullptr);

    int SheetId = 0;
    bool Editable = false; // the inventory sheet is in the buffer

    // Sets the captions and buttons for Editable and loads the count sheets of sheetId.
    // Throws DbError.
    void PrepareList(int sheetId, bool editable);

    // "Dodaj" (sender btnDodajArkuszPom) adds a count sheet; "Edycja"/"Podgląd" (AdvGlowButton5)
    // opens the focused one.
    void btnDodajArkuszPomClick(QAbstractButton *sender);
    void cxGrid1DBTableView1CellDblClick();
    void AdvGlowButton6Click(); // delete
    void btnDrukujAkrPomClick();
    void btnEksportXLSClick();
    void AdvGlowButton7Click(); // close

    // The print command behind "Drukuj". Every new window takes defaultPrint(); until printing
    // is installed there it does nothing.
    using PrintCommand = std::function<void(TFrmArkPom &)>;
    PrintCommand printCountSheet;
    static PrintCommand &defaultPrint();

    DbGrid *cxGrid1;
    QPushButton *btnEksportXLS;
    QPushButton *btnDodajArkuszPom;
    QPushButton *AdvGlowButton5;
    QPushButton *AdvGlowButton6;
    QPushButton *btnDrukujAkrPom;
    QPushButton *AdvGlowButton7;

private:
    void addCountSheet();
    void abandonCountSheet(int countSheetId);
    void openCountSheet();
    void refreshList();

    const UserRights *mRights;
};

} // namespace Spisarka
