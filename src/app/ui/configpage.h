#pragma once
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Spisarka {

class SettingsStore;
struct UserRights;

// The page "Konfiguracja" (TabSheet3): the read-only connection group, user administration and
// the data collector settings. Other windows read its controls at the moment of use.
class ConfigPage : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigPage(QWidget *parent = nullptr);

    // The main window's settings store: "Zapisz ustawienia" makes it writable. Without one set,
    // the store of the main window the page lives in.
    void setStore(SettingsStore *store);
    SettingsStore *store() const;
    // The logged-in user's rights, consulted by user administration. Without them set, those of
    // the main window the page lives in; with neither, user administration is refused.
    void setRights(const UserRights *rights) { mRights = rights; }
    const UserRights *rights() const;
    // The check boxes that loosen a control (typing counted quantities on confirmed sheets,
    // count-sheet rows also without the collector) follow the logged-in user: only an
    // administrator may change them; anybody else sees them disabled, showing their value. Run at
    // every login and whenever the page is shown.
    void applyRights();

    // Puts the connection keys of section "sql" into the group "BAZA MSSQL" (the password
    // unscrambled); with the embedded engine the group shows its database file.
    void fillConnectionFields(const SettingsStore &store);

    int rgTypKolektoraIndex() const;
    // Chooses an option and applies the collector-type rule, as a click does.
    void setRgTypKolektoraIndex(int index);

    // Handlers.
    void AdvGlowButton16Click();  // both "Zapisz ustawienia" buttons
    void rgTypKolektoraClick();   // collector-type visibility rule
    void chbDopisujClick();       // label-prefix visibility rule
    void AdvGlowButton9Click();   // user administration

    // Connection fields of the group "BAZA MSSQL", filled from section "sql".
    QGroupBox *AdvGroupBox1;
    QLineEdit *Edit3;      // server
    QLineEdit *Edit4;      // database
    QLineEdit *Edit5;      // user name
    QLineEdit *Edit6;      // password (plain, shown as '*')
    QCheckBox *checkBox12; // "Logowanie NT"
    QPushButton *AdvGlowButton3; // "Konfiguruj"
    QPushButton *AdvGlowButton9; // "Konfiguracja użytkowników programu"

    // Data collector.
    QGroupBox *rgTypKolektora;
    QButtonGroup *rgTypKolektoraButtons;
    QLabel *cxLabel1;
    QLineEdit *cxTextEdit1;
    QLabel *cxLabel2;
    QLineEdit *cxTextEdit2;
    QLabel *cxLabel3;
    QLineEdit *edtSciezkaKolektorWindows;
    QCheckBox *chbKolektor;
    QCheckBox *chbWymuszajRodzajInw;
    QCheckBox *chbDopisuj;
    QLabel *lblST;
    QLineEdit *edtST;
    QLabel *lblWNP;
    QLineEdit *edtWNP;
    QLabel *lblWYP;
    QLineEdit *edtWYP;
    QCheckBox *chbEdycjaIlosciArkusza;
    QPushButton *AdvGlowButton17; // "Zapisz ustawienia"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showEngine(bool embedded);
    QWidget *buildConnectionColumn(QWidget *parent);
    QWidget *buildCollectorColumn(QWidget *parent);

    SettingsStore *mStore = nullptr;
    const UserRights *mRights = nullptr;
    QLabel *mServerLabel = nullptr;
};

} // namespace Spisarka
