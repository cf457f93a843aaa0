#pragma once
#include "users/userstore.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace Spisarka {

// The dialog that adds a program user or edits one: code, name, password twice, access level and
// the nine rights. It checks what it can itself, writes the account and closes with OK; closing
// it otherwise cancels.
class TfrmDodaj : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDodaj(QWidget *parent = nullptr);

    // An empty form for a new account.
    void prepareAdd();
    // The account of the list's row with the given id; the main administrator keeps its level.
    void prepareEdit(int userId, const UserStore::Account &account);

    // The account as the fields now hold it (the password from "Hasło:").
    UserStore::Account account() const;
    int userId() const { return mUserId; }

    // "Dodaj" / "Zapisz".
    void btnDodajClick();

    // False for a new account, true when editing one.
    bool EditMode = false;

    QLineEdit *AdvEdit2;   // "Kod:"
    QLineEdit *AdvEdit3;   // "Nazwisko:"
    QLineEdit *AdvEdit1;   // "Hasło:"
    QLineEdit *AdvEdit4;   // "Powtórz hasło:"
    QComboBox *ComboBox1;  // "Dostęp:"
    QCheckBox *chbAIPodglad;
    QCheckBox *chbAIDodawanie;
    QCheckBox *chbAIEdycja;
    QCheckBox *chbAIUsuwanie;
    QCheckBox *chbAPPodglad;
    QCheckBox *chbAPDodawanie;
    QCheckBox *chbAPEdycja;
    QCheckBox *chbAPUsuwanie;
    QCheckBox *chbKolektor;
    QPushButton *btnDodaj;

private:
    void setAccount(const UserStore::Account &account);
    // The check boxes in the order of UserStore::rightColumns().
    std::array<QCheckBox *, 9> rightBoxes() const;
    QLineEdit *fieldOf(UserStore::Field field) const;
    void refuse(const QString &message, QLineEdit *focus);

    int mUserId = 0;
    UserStore::Account mStart;
};

} // namespace Spisarka
