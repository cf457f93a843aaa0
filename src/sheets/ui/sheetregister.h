#pragma once
#include <QObject>

class QWidget;
class QComboBox;

namespace Spisarka {

struct UserRights;
class DbGrid;
class RibbonButton;

// The sheet register on the page "Arkusze" (TabSheet1) of the main window: the kind filter, the
// list of inventory sheets and the buttons that generate, edit, delete and count them.
class SheetRegister : public QObject
{
    Q_OBJECT
public:
    // Builds the register's controls into page. rights are the main window's UserRights.
    SheetRegister(QWidget *page, const UserRights *rights, QWidget *mainWindow);

    // Reloads the list for the kind chosen in AdvOfficeComboBox1.
    void AdvOfficeComboBox1Change();
    // Chooses the kind filter entry (0 = "<wszystkie>") and reloads the list.
    void setKindFilter(int index);
    QWidget *addButton() const;   // btnDodajArkusz, shown/hidden by the main window's states

Q_SIGNALS:
    void closeRequested();        // "Zamknij"

private:
    QWidget *mPage;
    const UserRights *mRights;
    QWidget *mMainWindow;
    QComboBox *mKind = nullptr;
    QWidget *mAddButton = nullptr;
};

} // namespace Spisarka
