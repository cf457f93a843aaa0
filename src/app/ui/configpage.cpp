/*
 * Builds the configuration page inside a scroll area: a fixed-width left column of read-only
 * connection fields with the user-administration button, and a right column with the collector
 * type, paths, check boxes and label prefixes. The object names given to controls are how
 * FormStorage finds them under their stored keys, so renaming one detaches it from the settings
 * file. The constructor builds the widgets, applies the stored defaults, installs validators,
 * connects the handlers and then runs the visibility and rights rules once. The store and rights
 * come from the setters, or else from the TTMSForm2 window the page sits in.
 */
#include "configpage.h"

#include "app/userrights.h"
#include "common/settingsstore.h"
#include "db/connectionsettings.h"
#include "db/datamodule.h"
#include "formstorage.h"
#include "mainwindow.h"
#include "users/ui/userconfig.h"
#include "users/userstore.h"
#include "widgets/messageservice.h"
#include "widgets/singlelinevalidator.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Spisarka {

namespace {

// Sets the object name and returns the same pointer with its type kept, so a widget is created and
// named in one expression.
template <class T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Connection fields only display values. They change through fillConnectionFields and the
// connection dialog, never by typing.
QLineEdit *readOnlyEdit(QWidget *parent, const char *name)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

} // namespace

ConfigPage::ConfigPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet3"));
    // A window made smaller than the page scrolls it rather than growing to fit it.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's size when the window is larger than the page.
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *page = new QHBoxLayout(content);
    page->setContentsMargins(16, 16, 16, 16);
    page->setSpacing(24);
    // The connection column keeps its fixed width. The collector column takes the extra width, up
    // to its maximum of 720.
    page->addWidget(buildConnectionColumn(content), 0, Qt::AlignTop);
    page->addWidget(buildCollectorColumn(content), 1, Qt::AlignTop);
    page->addStretch(0);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Must follow building both columns: setValue finds controls by object name among the page's
    // children, so before this nothing would be found. FormStorage::restore later replaces these
    // defaults with stored values.
    FormStorage::applyDefaults(this);
    // The texts of the page are stored as lines of the settings file.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        SingleLineValidator::install(edit);

    // idClicked and clicked fire only on user clicks, not on setChecked. That is why
    // setRgTypKolektoraIndex and FormStorage::restore call the rule handlers themselves.
    connect(rgTypKolektoraButtons, &QButtonGroup::idClicked, this, [this] { rgTypKolektoraClick(); });
    connect(chbDopisuj, &QCheckBox::clicked, this, [this] { chbDopisujClick(); });
    connect(chbWymuszajRodzajInw, &QCheckBox::clicked, this, [this] { chbDopisujClick(); });
    // This button only makes the store writable. Writing happens when the window closes.
    connect(AdvGlowButton17, &QPushButton::clicked, this, [this] { AdvGlowButton16Click(); });
    connect(AdvGlowButton9, &QPushButton::clicked, this, [this] { AdvGlowButton9Click(); });
    // "Konfiguruj" refills the fields while the page is on screen, after its dialog has stored the
    // new keys; the caption must then follow the engine chosen there, not the one shown before.
    connect(Edit4, &QLineEdit::textChanged, this, [this] {
        const SettingsStore *settings = store();
        if (isVisible() && settings && ConnectionSettings::configured(*settings))
            showEngine(ConnectionSettings::read(*settings).sqlite);
    });

    // With the defaults just applied, option 0 is chosen and the prefix box is cleared. These
    // calls therefore show the second directory field, hide the Windows path and hide the
    // prefixes. Without rights found, applyRights disables both restricted boxes.
    rgTypKolektoraClick();
    chbDopisujClick();
    applyRights();
}

QWidget *ConfigPage::buildConnectionColumn(QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setFixedWidth(320);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    AdvGroupBox1 = named(new QGroupBox(QStringLiteral("BAZA MSSQL"), column), "AdvGroupBox1");
    auto *form = new QFormLayout(AdvGroupBox1);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    Edit3 = readOnlyEdit(AdvGroupBox1, "Edit3");
    Edit4 = readOnlyEdit(AdvGroupBox1, "Edit4");
    Edit5 = readOnlyEdit(AdvGroupBox1, "Edit5");
    Edit6 = readOnlyEdit(AdvGroupBox1, "Edit6");
    Edit6->setEchoMode(QLineEdit::Password);
    Edit6->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // shown as "*"
    // Changed only through the connection dialog, so the box only shows the stored choice.
    checkBox12 = named(new QCheckBox(QStringLiteral("Logowanie NT"), AdvGroupBox1), "checkBox12");
    checkBox12->setEnabled(false);
    AdvGlowButton3 = named(new QPushButton(QStringLiteral("Konfiguruj"), AdvGroupBox1), "AdvGlowButton3");
    mServerLabel = new QLabel(QStringLiteral("Serwer"), AdvGroupBox1);
    mServerLabel->setBuddy(Edit3);
    form->addRow(mServerLabel, Edit3);
    form->addRow(QStringLiteral("Baza"), Edit4);
    form->addRow(QStringLiteral("Użytkownik"), Edit5);
    form->addRow(QStringLiteral("Hasło"), Edit6);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(checkBox12);
    buttons->addStretch(1);
    buttons->addWidget(AdvGlowButton3);
    form->addRow(buttons);
    layout->addWidget(AdvGroupBox1);

    AdvGlowButton9 = named(new QPushButton(QStringLiteral("Konfiguracja użytkowników programu"), column), "AdvGlowButton9");
    AdvGlowButton9->setMinimumHeight(36);
    layout->addWidget(AdvGlowButton9);
    return column;
}

QWidget *ConfigPage::buildCollectorColumn(QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setMaximumWidth(720);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    rgTypKolektora = named(new QGroupBox(QStringLiteral("Obsługiwany typ kolektora"), column), "rgTypKolektora");
    // The button group is a child of the group box. FormStorage's optionsOf relies on that when it
    // looks up the group with findChild on "rgTypKolektora" to restore and save the chosen index.
    rgTypKolektoraButtons = named(new QButtonGroup(rgTypKolektora), "rgTypKolektoraButtons");
    auto *options = new QHBoxLayout(rgTypKolektora);
    const char *const captions[] = {"CipherLab 8300", "Emulator klawiatury", "Kolektor z systemem Windows"};
    // Ids 0, 1 and 2 follow the caption order. They are the range the stored entry accepts and the
    // indexes rgTypKolektoraClick tests.
    int id = 0;
    for (const char *caption : captions) {
        auto *option = new QRadioButton(QString::fromUtf8(caption), rgTypKolektora);
        option->setObjectName(QStringLiteral("rgTypKolektora_%1").arg(id));
        rgTypKolektoraButtons->addButton(option, id++);
        options->addWidget(option);
    }
    options->addStretch(1);
    layout->addWidget(rgTypKolektora);
    layout->addSpacing(6);

    // Puts each caption above its field. The buddy lets the label's mnemonic move focus to the
    // field.
    auto labelled = [&](QLabel *&label, const char *labelName, const char *caption, QLineEdit *&edit,
                        const char *editName) {
        label = named(new QLabel(QString::fromUtf8(caption), column), labelName);
        edit = named(new QLineEdit(column), editName);
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit);
        layout->addSpacing(4);
    };
    labelled(cxLabel1, "cxLabel1", "Katalog z plikami odczytów z kolektora", cxTextEdit1, "cxTextEdit1");
    labelled(cxLabel2, "cxLabel2", "Katalog do programu Data_Read.exe, czytającego dane z kolektora", cxTextEdit2,
             "cxTextEdit2");
    labelled(cxLabel3, "cxLabel3", "Ścieżka do pliku z odczytami na kolektorze z systemem Windows",
             edtSciezkaKolektorWindows, "edtSciezkaKolektorWindows");

    auto check = [&](const char *name, const char *caption) {
        auto *box = named(new QCheckBox(QString::fromUtf8(caption), column), name);
        layout->addWidget(box);
        return box;
    };
    layout->addSpacing(4);
    chbKolektor = check("chbKolektor", "Umożliwiaj edycję pozycji na arkuszach pomocniczych tylko za pomocą kolektora");
    chbWymuszajRodzajInw = check("chbWymuszajRodzajInw", "Wymuszaj wypełnienie sposobu i rodzaju inwentaryzacji");
    chbDopisuj = check("chbDopisuj", "Do numerów inwentaryzacyjnych na etykietach dopisywane są na początku:");

    auto *prefixes = new QHBoxLayout;
    // The left margin indents the prefix fields under the text of the check box that governs them.
    prefixes->setContentsMargins(22, 0, 0, 0);
    prefixes->setSpacing(6);
    auto prefix = [&](QLabel *&label, const char *labelName, const char *caption, QLineEdit *&edit,
                      const char *editName) {
        label = named(new QLabel(QString::fromUtf8(caption), column), labelName);
        edit = named(new QLineEdit(column), editName);
        edit->setFixedWidth(90);
        label->setBuddy(edit);
        prefixes->addWidget(label);
        prefixes->addWidget(edit);
        prefixes->addSpacing(12);
    };
    prefix(lblST, "lblST", "Dla ŚT", edtST, "edtST");
    prefix(lblWNP, "lblWNP", "Dla WNP", edtWNP, "edtWNP");
    prefix(lblWYP, "lblWYP", "Dla WYP", edtWYP, "edtWYP");
    prefixes->addStretch(1);
    layout->addLayout(prefixes);

    chbEdycjaIlosciArkusza = check("chbEdycjaIlosciArkusza",
                                   "Umożliwiaj ręczną edycję ilości wg spisu na potwierdzonych arkuszach");
    layout->addSpacing(12);
    AdvGlowButton17 = named(new QPushButton(QStringLiteral("Zapisz ustawienia"), column), "AdvGlowButton17");
    AdvGlowButton17->setMinimumSize(140, 32);
    layout->addWidget(AdvGlowButton17, 0, Qt::AlignRight);
    return column;
}

void ConfigPage::setStore(SettingsStore *store) { mStore = store; }

// An explicitly set store wins. Otherwise the store comes from the TTMSForm2 top-level window, or
// null when the page is not inside one, and callers must check for that.
SettingsStore *ConfigPage::store() const
{
    if (mStore)
        return mStore;
    if (auto *main = qobject_cast<TTMSForm2 *>(window()))
        return &main->settingsStore();
    return nullptr;
}

// The same lookup as store(): the set rights first, then those of the TTMSForm2 window, otherwise
// null.
const UserRights *ConfigPage::rights() const
{
    if (mRights)
        return mRights;
    if (auto *main = qobject_cast<TTMSForm2 *>(window()))
        return &main->userRights();
    return nullptr;
}

// Without rights, or without the administrator right, both boxes are disabled. Their checked state
// is kept and only editing is blocked.
void ConfigPage::applyRights()
{
    const UserRights *current = rights();
    const bool administrator = current && current->mayAdministerUsers();
    chbEdycjaIlosciArkusza->setEnabled(administrator);
    chbKolektor->setEnabled(administrator);
}

// Setting Edit4 also fires its textChanged handler. showEngine at the end sets the caption whether
// or not the page is visible.
void ConfigPage::fillConnectionFields(const SettingsStore &store)
{
    const ConnectionSettings s = ConnectionSettings::read(store);
    Edit3->setText(s.serwer);
    Edit4->setText(s.baza);
    Edit5->setText(s.uzytkownik);
    Edit6->setText(s.haslo);
    checkBox12->setChecked(s.autoryzacjaWin);
    showEngine(s.sqlite);
}

void ConfigPage::showEngine(bool embedded)
{
    // The embedded engine keeps its database in a file, shown in "Baza"; there is no server.
    AdvGroupBox1->setTitle(embedded ? QStringLiteral("BAZA SQLite") : QStringLiteral("BAZA MSSQL"));
    // With the embedded engine the tooltip shows the full database file path, which the field may
    // be too narrow to show. Moving the cursor to 0 shows the start of the path rather than its
    // end.
    Edit4->setToolTip(embedded ? Edit4->text() : QString());
    Edit4->setCursorPosition(0);
}

// Rights are reapplied on every show, so a login or logout since the last show takes effect.
void ConfigPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyRights();
    // The fields may have been filled by the main window from the connection in use (the demo
    // database has no keys in the settings file), so the caption follows that connection.
    if (Tdm *data = Tdm::instance())
        showEngine(data->ADConnection1.param(QStringLiteral("DriverID")).compare(QLatin1String("SQLite"),
                                                                               Qt::CaseInsensitive) == 0);
}

// -1 when no option is checked.
int ConfigPage::rgTypKolektoraIndex() const { return rgTypKolektoraButtons->checkedId(); }

// An index outside 0..2 finds no button and leaves the check state unchanged, but the visibility
// rule still runs.
void ConfigPage::setRgTypKolektoraIndex(int index)
{
    if (QAbstractButton *option = rgTypKolektoraButtons->button(index))
        option->setChecked(true);
    rgTypKolektoraClick();
}

// Nothing is written here. FormStorage::save returns at once while the store is read-only, so this
// is what lets the settings reach the file at close. Without a store nothing happens.
void ConfigPage::AdvGlowButton16Click()
{
    if (SettingsStore *settings = store())
        settings->setReadOnly(false);
}

// Option 0 shows the second directory field and option 2 the Windows collector path. Option 1, or
// no choice (-1), hides both, while the first directory field always stays visible.
void ConfigPage::rgTypKolektoraClick()
{
    const int index = rgTypKolektoraIndex();
    cxLabel2->setVisible(index == 0);
    cxTextEdit2->setVisible(index == 0);
    cxLabel3->setVisible(index == 2);
    edtSciezkaKolektorWindows->setVisible(index == 2);
}

// The label and field of all three prefixes are shown or hidden together, following chbDopisuj.
void ConfigPage::chbDopisujClick()
{
    const bool shown = chbDopisuj->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(edtST), static_cast<QWidget *>(lblST), static_cast<QWidget *>(edtWNP),
                       static_cast<QWidget *>(lblWNP), static_cast<QWidget *>(edtWYP), static_cast<QWidget *>(lblWYP)})
        w->setVisible(shown);
}

void ConfigPage::AdvGlowButton9Click()
{
    // Whoever administers the accounts can grant himself every right: only administrators may.
    const UserRights *current = rights();
    // Unknown rights count as refusal, as do rights without user administration.
    if (!current || !current->mayAdministerUsers()) {
        messages().rightsRefused(this);
        return;
    }
    // The dialog opens only when guarded returns true for the call that opens the users list.
    TfrmUserConfig form(window());
    if (messages().guarded([] { UserStore::openList(*dm().usersADOQuery); }, this))
        messages().execDialog(&form);
}

} // namespace Spisarka
