/*
 * The constructor lays out the form and ends with prepareAdd, so the dialog starts as an empty add
 * form; calling prepareEdit afterwards turns it into an edit of an existing account. setAccount
 * and account() move values between a UserStore::Account and the widgets, pairing rights[i] with
 * the i-th box of rightBoxes(). btnDodajClick reads account(), runs the local checks in a fixed
 * order, and only then writes through a UserStore on dm().ADQtmp inside messages().guarded. mStart
 * keeps the values the form was loaded with, so an edit that changed nothing closes without
 * touching the database.
 */
#include "dodaj.h"

#include "db/datamodule.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Spisarka {

namespace {

// The box is owned by parent; the name becomes its objectName, and the caption is read as UTF-8
// because the captions hold Polish letters.
QCheckBox *rightBox(QWidget *parent, const char *name, const char *caption)
{
    auto *box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

TfrmDodaj::TfrmDodaj(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDodaj"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(10);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Masked fields echo as a password; the same helper serves both plain and masked edits so
    // every field gets its objectName the same way.
    auto edit = [this](const char *name, bool masked) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (masked) {
            e->setEchoMode(QLineEdit::Password);
            e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // shown as "*"
        }
        return e;
    };
    AdvEdit2 = edit("AdvEdit2", false);
    AdvEdit3 = edit("AdvEdit3", false);
    AdvEdit1 = edit("AdvEdit1", true);
    AdvEdit4 = edit("AdvEdit4", true);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(UserStore::accessLevels());
    form->addRow(QStringLiteral("Kod:"), AdvEdit2);
    form->addRow(QStringLiteral("Nazwisko:"), AdvEdit3);
    form->addRow(QStringLiteral("Hasło:"), AdvEdit1);
    form->addRow(QStringLiteral("Powtórz hasło:"), AdvEdit4);
    form->addRow(QStringLiteral("Dostęp:"), ComboBox1);
    layout->addLayout(form);

    // The lambda takes layout by reference and adds a caption label, then a row indented 12 px
    // holding the four boxes, with a stretch that keeps them to the left; this order is display
    // only, while storage order comes from rightBoxes().
    auto rightsRow = [&](const char *caption, std::array<QCheckBox *, 4> boxes) {
        layout->addWidget(new QLabel(QString::fromUtf8(caption), this));
        auto *row = new QHBoxLayout;
        row->setContentsMargins(12, 0, 0, 0);
        for (QCheckBox *box : boxes)
            row->addWidget(box);
        row->addStretch(1);
        layout->addLayout(row);
    };
    chbAIPodglad = rightBox(this, "chbAIPodglad", "Podgląd");
    chbAIDodawanie = rightBox(this, "chbAIDodawanie", "Dodawanie");
    chbAIEdycja = rightBox(this, "chbAIEdycja", "Edycja");
    chbAIUsuwanie = rightBox(this, "chbAIUsuwanie", "Usuwanie");
    rightsRow("Arkusze inwentaryzacyjne: ", {chbAIPodglad, chbAIDodawanie, chbAIEdycja, chbAIUsuwanie});
    chbAPPodglad = rightBox(this, "chbAPPodglad", "Podgląd");
    chbAPDodawanie = rightBox(this, "chbAPDodawanie", "Dodawanie");
    chbAPEdycja = rightBox(this, "chbAPEdycja", "Edycja");
    chbAPUsuwanie = rightBox(this, "chbAPUsuwanie", "Usuwanie");
    rightsRow("Arkusze pomocnicze: ", {chbAPPodglad, chbAPDodawanie, chbAPEdycja, chbAPUsuwanie});
    chbKolektor = rightBox(this, "chbKolektor",
                           "Umożliwiaj edycję pozycji na arkuszach pomocniczych tylko za pomocą kolektora");
    layout->addSpacing(4);
    layout->addWidget(chbKolektor);

    btnDodaj = new QPushButton(QStringLiteral("Dodaj"), this);
    btnDodaj->setObjectName(QStringLiteral("btnDodaj"));
    btnDodaj->setMinimumWidth(90);
    // Enter in a field presses it: the dialog closes only through its checks.
    btnDodaj->setAutoDefault(false);
    btnDodaj->setDefault(true);
    layout->addSpacing(6);
    layout->addWidget(btnDodaj, 0, Qt::AlignRight);
    connect(btnDodaj, &QPushButton::clicked, this, [this] { btnDodajClick(); });

    // This call must stay after btnDodaj and ComboBox1 exist, because prepareAdd sets the button
    // text and enables the combo.
    prepareAdd();
}

// setAccount and account() index Account::rights by position in this array, so reordering it
// changes which right each box reads and writes.
std::array<QCheckBox *, 9> TfrmDodaj::rightBoxes() const
{
    return {chbAIPodglad, chbAIDodawanie, chbAIEdycja, chbAIUsuwanie, chbAPPodglad,
            chbAPDodawanie, chbAPEdycja, chbAPUsuwanie, chbKolektor};
}

void TfrmDodaj::setAccount(const UserStore::Account &a)
{
    AdvEdit2->setText(a.kod);
    AdvEdit3->setText(a.nazwisko);
    AdvEdit1->setText(a.haslo);
    // Both password fields get the stored password, so an edit that leaves them alone passes the
    // match check.
    AdvEdit4->setText(a.haslo);
    // An out-of-range level clears the selection instead of picking some other level; for example
    // a level of 5 with three items gives -1, which account() then returns.
    ComboBox1->setCurrentIndex(a.dostep >= 0 && a.dostep < ComboBox1->count() ? a.dostep : -1);
    const auto boxes = rightBoxes();
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(a.rights[i]);
}

UserStore::Account TfrmDodaj::account() const
{
    UserStore::Account a;
    a.kod = AdvEdit2->text();
    a.nazwisko = AdvEdit3->text();
    // The repeat field is not part of the account; btnDodajClick compares it with this one
    // separately.
    a.haslo = AdvEdit1->text();
    a.dostep = ComboBox1->currentIndex();
    const auto boxes = rightBoxes();
    for (size_t i = 0; i < boxes.size(); ++i)
        a.rights[i] = boxes[i]->isChecked();
    return a;
}

void TfrmDodaj::prepareAdd()
{
    EditMode = false;
    mUserId = 0;
    // A default Account becomes the start values, and setAccount then clears every field and box.
    mStart = UserStore::Account();
    setWindowTitle(QStringLiteral("Dodawanie nowego uzytkownika"));
    btnDodaj->setText(QStringLiteral("Dodaj"));
    ComboBox1->setEnabled(true);
    setAccount(mStart);
}

void TfrmDodaj::prepareEdit(int userId, const UserStore::Account &account)
{
    EditMode = true;
    mUserId = userId;
    mStart = account;
    setWindowTitle(QStringLiteral("Edycja uzytkownika ") + account.kod);
    btnDodaj->setText(QStringLiteral("Zapisz"));
    // The main administrator's level stays as created with the table.
    ComboBox1->setEnabled(userId != UserStore::MainAdministratorId);
    setAccount(account);
}

QLineEdit *TfrmDodaj::fieldOf(UserStore::Field field) const
{
    switch (field) {
    case UserStore::Field::Kod: return AdvEdit2;
    case UserStore::Field::Nazwisko: return AdvEdit3;
    case UserStore::Field::Haslo: return AdvEdit1;
    case UserStore::Field::None: break;
    }
    // Field::None gives no widget; refuse then shows its message without moving the focus.
    return nullptr;
}

void TfrmDodaj::refuse(const QString &message, QLineEdit *focus)
{
    messages().showMessage(message, this);
    if (focus)
        focus->setFocus();
}

void TfrmDodaj::btnDodajClick()
{
    const UserStore::Account a = account();
    // Because the repeat field is not in the account, changing only it still counts as no change
    // here and closes as Cancel without any check.
    if (EditMode && a == mStart) {
        reject();
        return;
    }
    // An account nobody can name would be offered blank at the login and open to anyone.
    if (a.kod.trimmed().isEmpty()) {
        refuse(QStringLiteral("Podaj kod użytkownika."), AdvEdit2);
        return;
    }
    // The checks that need no database come first (code, match, storability, lengths); the code's
    // uniqueness is tested only inside the guarded block.
    if (AdvEdit1->text() != AdvEdit4->text()) {
        refuse(QStringLiteral("Niezgodne hasła"), AdvEdit1);
        return;
    }
    if (!UserStore::passwordStorable(a.haslo)) {
        refuse(UserStore::unstorablePasswordText(), AdvEdit1);
        return;
    }
    QString tooLong;
    // tooLong fills the message and names the field it concerns, so the focus goes to that edit;
    // None means every value fits.
    if (const UserStore::Field field = UserStore::tooLong(a, &tooLong); field != UserStore::Field::None) {
        refuse(tooLong, fieldOf(field));
        return;
    }
    bool taken = false;
    const bool written = messages().guarded(
        [&] {
            UserStore store(*dm().ADQtmp);
            // The own row does not count: on a server that compares codes without regard to
            // letter case, changing only the case of a code would otherwise be refused.
            if (!EditMode || a.kod != mStart.kod)
                taken = store.codeTaken(a.kod, EditMode ? mUserId : 0);
            // Returning early leaves the lambda with nothing written.
            if (taken)
                return;
            if (EditMode)
                store.update(mUserId, a);
            else
                store.insert(a);
        },
        this);
    // This is checked before written, because a taken code makes the lambda return normally with
    // nothing stored.
    if (taken) {
        refuse(QStringLiteral("Użytkownik o podanym kodzie jest już w bazie. Proszę wpisać inny kod."), AdvEdit2);
        return;
    }
    // Only a completed guarded call accepts the dialog; otherwise the form stays open with what
    // the user typed.
    if (written)
        accept();
}

} // namespace Spisarka
