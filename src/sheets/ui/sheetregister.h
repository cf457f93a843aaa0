#pragma once
#include <QObject>

class QAbstractButton;
class QComboBox;
class QPushButton;
class QWidget;

namespace Spisarka {

struct UserRights;
class DbGrid;

// The sheet register on the page "Arkusze" (TabSheet1) of the main window: the kind filter, the
// list of inventory sheets and the buttons that generate, edit, delete and count them.
class SheetRegister : public QObject
{
    Q_OBJECT
public:
    // Builds the register's controls into page. rights are the main window's UserRights, read at
    // the moment a button is pressed.
    SheetRegister(QWidget *page, const UserRights *rights, QWidget *mainWindow);

    // Reloads the list for the kind chosen in AdvOfficeComboBox1. Throws DbError.
    void AdvOfficeComboBox1Change();
    // Chooses the kind filter entry (0 = "<wszystkie>") and reloads the list. Throws DbError.
    void setKindFilter(int index);
    QWidget *addButton() const;   // btnDodajArkusz, shown/hidden by the main window's states

    // Handlers of the register's controls.
    void cxGrid1DBTableView1FocusedRecordChanged();
    // "Dodaj" (sender btnDodajArkusz) generates a new sheet; "Edytuj" (AdvGlowButton5) opens the
    // selected one for editing or viewing.
    void btnDodajArkuszClick(QAbstractButton *sender);
    void cxGrid1DBTableView1CellDblClick();
    void AdvGlowButton6Click();
    void AdvGlowButton8Click();
    void btnEksportXLSClick();
    void AdvGlowButton7Click();

    DbGrid *grid() const { return cxGrid1; }

Q_SIGNALS:
    void closeRequested();        // "Zamknij"
    // "Arkusze pomocnicze" passed its checks and opens the count sheets of the sheet, editable
    // while the sheet is in the buffer.
    void countSheetsRequested(int sheetId, bool editable);

private:
    void addSheet();
    void abandonSheet(int sheetId);
    void openSheet();
    int currentStatus() const;

    QWidget *mPage;
    const UserRights *mRights;
    QWidget *mMainWindow;
    QComboBox *AdvOfficeComboBox1 = nullptr;
    DbGrid *cxGrid1 = nullptr;
    QPushButton *btnEksportXLS = nullptr;
    QPushButton *btnDodajArkusz = nullptr;
    QPushButton *AdvGlowButton5 = nullptr;
    QPushButton *AdvGlowButton6 = nullptr;
    QPushButton *AdvGlowButton8 = nullptr;
    QPushButton *AdvGlowButton7 = nullptr;
};

} // namespace Spisarka
