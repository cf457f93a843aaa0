/*
 * Builds the generation dialog in code and keeps its filter lists in step with the chosen kind and
 * the three card-state boxes. A change of kind or of any box runs RefreshFilters through
 * messages().guarded. RefreshFilters caches the group, place and person lists by kind and box
 * state and reads the used inventory kinds and ways once per dialog; only after all reads does it
 * refill the combos, keeping earlier choices that are still offered. The Generate button checks
 * the kind, and the two texts when the main window's forcing box is checked, then accepts; the
 * caller takes the choice from request().
 */
#include "dodajpozycje.h"

#include "db/datamodule.h"
#include "sheets/sheetgenerator.h"
#include "widgets/besidewindow.h"
#include "widgets/controlfinder.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace Spisarka {

namespace {

// The first item of every filter list; index 0 therefore means no filter.
const QString All = QStringLiteral("<wszystkie>");

// The minimum contents length keeps each combo's width steady while its list is refilled with
// shorter or longer values.
QComboBox *comboBox(QWidget *parent, const char *name, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(30);
    return c;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    // Every box starts checked, so a new dialog excludes those cards unless the user unticks the
    // box.
    c->setChecked(true);
    return c;
}

// The value chosen in a filter list, if the user chose one: "<wszystkie>", and an empty or
// cleared list, are no choice. The empty item (a name the ERP left empty) is a choice of its own.
std::optional<QString> chosenValue(const QComboBox *combo)
{
    return combo->currentIndex() > 0 ? std::optional<QString>(combo->currentText()) : std::nullopt;
}

// A filter list: "<wszystkie>" first, then the values; the previous choice stays when it is still
// offered, otherwise the list falls back to "<wszystkie>".
void refillFilter(QComboBox *combo, const QStringList &values, const std::optional<QString> &remembered,
                  bool withAll = true)
{
    // With withAll false nothing is added and the list stays empty; RefreshFilters does this to
    // the group list for kind 2 and for no kind.
    combo->clear();
    if (withAll) {
        combo->addItem(All);
        combo->addItems(values);
    }
    const int index = remembered ? combo->findText(*remembered) : -1;
    // Example: remembered "B" in the new list "<wszystkie>", "A", "B" gives index 2; a remembered
    // value no longer offered gives -1, which falls back to 0.
    combo->setCurrentIndex(index > 0 ? index : 0);
}

// A combo that accepts typed text: new suggestions must not replace what the user typed.
void refillSuggestions(QComboBox *combo, const QStringList &values)
{
    // The text is read before clear(), which would empty it.
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(values);
    // Selects the matching item, or none (-1) when the typed text is not offered; setEditText then
    // puts the typed text back in either case.
    combo->setCurrentIndex(combo->findText(text));
    combo->setEditText(text);
}

} // namespace

TfrmDodajPozycje::TfrmDodajPozycje(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDodajPozycje"));
    setWindowTitle(QStringLiteral("Generowanie nowego arkusza"));

    auto *layout = new QVBoxLayout(this);
    auto *kindRow = new QHBoxLayout;
    auto *kindLabel = new QLabel(QStringLiteral("Typ:"), this);
    cbTyp = comboBox(this, "cbTyp", false);
    // The empty first item is "no kind", so indices 1 to 3 are the kind numbers that request()
    // hands on.
    cbTyp->addItems({QString(), QStringLiteral("środków trwałych"), QStringLiteral("wyposażenia"),
                     QStringLiteral("wartości niematerialnych i prawnych")});
    kindLabel->setBuddy(cbTyp);
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(cbTyp, 1);
    layout->addLayout(kindRow);

    AdvPanel5 = new QFrame(this);
    AdvPanel5->setObjectName(QStringLiteral("AdvPanel5"));
    AdvPanel5->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(AdvPanel5);
    const auto addRow = [&](int row, QLabel *label, QComboBox *combo) {
        label->setBuddy(combo);
        grid->addWidget(label, row, 0);
        grid->addWidget(combo, row, 1);
    };
    mGroupLabel = new QLabel(QStringLiteral("Grupa: "), AdvPanel5);
    mGroupLabel->setObjectName(QStringLiteral("lblGrupy"));
    cmbGrupy = comboBox(AdvPanel5, "cmbGrupy", false);
    cmbMiejsca = comboBox(AdvPanel5, "cmbMiejsca", false);
    cmbOsoba = comboBox(AdvPanel5, "cmbOsoba", false);
    // The last two combos accept typed text, so RefreshFilters refills them with
    // refillSuggestions, not refillFilter.
    cmbRodzajInw = comboBox(AdvPanel5, "cmbRodzajInw", true);
    cmbSposobPrzepr = comboBox(AdvPanel5, "cmbSposobPrzepr", true);
    addRow(0, mGroupLabel, cmbGrupy);
    addRow(1, new QLabel(QStringLiteral("Miejsce użytkowania:"), AdvPanel5), cmbMiejsca);
    addRow(2, new QLabel(QStringLiteral("Osoba odpowiedzialna:"), AdvPanel5), cmbOsoba);
    addRow(3, new QLabel(QStringLiteral("Rodzaj inwentaryzacji"), AdvPanel5), cmbRodzajInw);
    addRow(4, new QLabel(QStringLiteral("Sposób przeprowadzenia"), AdvPanel5), cmbSposobPrzepr);
    chbBezStanowZerowych = checkBox(AdvPanel5, "chbBezStanowZerowych", QStringLiteral("bez kart ze stanami zerowymi"));
    chbBezKartZbytych = checkBox(AdvPanel5, "chbBezKartZbytych", QStringLiteral("bez kart zbytych"));
    chbBezKartZlikwidowanych = checkBox(AdvPanel5, "chbBezKartZlikwidowanych", QStringLiteral("bez kart zlikwidowanych"));
    grid->addWidget(chbBezStanowZerowych, 5, 1);
    grid->addWidget(chbBezKartZbytych, 6, 1);
    grid->addWidget(chbBezKartZlikwidowanych, 7, 1);
    // The window keeps the filters' room while no kind is chosen, instead of growing later.
    QSizePolicy panelPolicy = AdvPanel5->sizePolicy();
    panelPolicy.setRetainSizeWhenHidden(true);
    AdvPanel5->setSizePolicy(panelPolicy);
    layout->addWidget(AdvPanel5);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    AdvGlowButton1 = new QPushButton(QStringLiteral("&Generuj"), this);
    AdvGlowButton1->setObjectName(QStringLiteral("AdvGlowButton1"));
    AdvGlowButton1->setDefault(true);
    AdvGlowButton2 = new QPushButton(QStringLiteral("&Anuluj"), this);
    AdvGlowButton2->setObjectName(QStringLiteral("AdvGlowButton2"));
    buttons->addStretch();
    buttons->addWidget(AdvGlowButton1);
    buttons->addWidget(AdvGlowButton2);
    layout->addLayout(buttons);

    // FormCreate runs before the connects, so setting the kind to 0 here does not start a refresh;
    // the filter panel stays hidden until a kind is chosen.
    FormCreate();

    connect(cbTyp, &QComboBox::currentIndexChanged, this, &TfrmDodajPozycje::cbTypChange);
    for (QCheckBox *box : {chbBezStanowZerowych, chbBezKartZbytych, chbBezKartZlikwidowanych})
        connect(box, &QCheckBox::toggled, this, &TfrmDodajPozycje::chbBezStanowZerowychClick);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TfrmDodajPozycje::AdvGlowButton1Click);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &TfrmDodajPozycje::AdvGlowButton2Click);
}

void TfrmDodajPozycje::FormCreate()
{
    cbTyp->setCurrentIndex(0);
    AdvPanel5->setVisible(false);
}

void TfrmDodajPozycje::cbTypChange()
{
    // RefreshFilters can throw DbError, so it runs inside messages().guarded rather than straight
    // from the signal.
    messages().guarded([this] { RefreshFilters(); }, this);
}

void TfrmDodajPozycje::chbBezStanowZerowychClick()
{
    messages().guarded([this] { RefreshFilters(); }, this);
}

void TfrmDodajPozycje::RefreshFilters()
{
    // The user's choices are taken before refilling, because each refill clears its combo.
    const std::optional<QString> group = chosenValue(cmbGrupy);
    const std::optional<QString> place = chosenValue(cmbMiejsca);
    const std::optional<QString> person = chosenValue(cmbOsoba);
    const GenerationRequest filters = request();
    const int kind = filters.kind;
    // Only kinds 1 and 3 have a group list; for kind 2 the group combo is hidden and emptied.
    const bool trwale = kind == 1 || kind == 3;
    // For no kind (0) no lists are read, and the place and person combos keep their contents.
    const bool anyKind = kind >= 1 && kind <= 3;

    // Everything is read before a control changes: a failed statement leaves the dialog as it was.
    // Each list is read once per kind and state of the boxes while the dialog is open.
    const QString key = QStringLiteral("%1/%2%3%4")
                            .arg(kind)
                            .arg(int(filters.bezStanowZerowych))
                            .arg(int(filters.bezKartZbytych))
                            .arg(int(filters.bezKartZlikwidowanych));
    // Example: kind 2 with the boxes checked, unchecked, checked gives the key "2/101".
    auto cached = mListCache.constFind(key);
    // The read branch runs when either the lists for this key or the used texts are still missing.
    if (cached == mListCache.constEnd() || !mUsedTextsRead) {
        Tdm &data = dm();
        if (cached == mListCache.constEnd()) {
            // On a large register the lists take seconds: they are read on a connection of their
            // own beside the window, which keeps painting under the busy cursor.
            GenerationLists lists;
            if (anyKind) {
                // Only the connection parameters are copied into the task; it opens its own
                // connection rather than using the data module's.
                const QStringList params = data.ADConnection1.params();
                lists = runBesideWindows([params, filters] { return SheetGenerator::listsOnOwnConnection(params, filters); });
            }
            // For no kind an empty GenerationLists is cached too, so later refreshes with kind 0
            // read nothing.
            cached = mListCache.insert(key, lists);
        }
        if (!mUsedTextsRead) {
            // These two lists do not depend on the key, so they are read once for the life of the
            // dialog.
            mUsedKinds = SheetGenerator::usedKindsOfInventory(data);
            mUsedWays = SheetGenerator::usedWaysOfConducting(data);
            mUsedTextsRead = true;
        }
    }
    // References into the cache entry: the hash is not changed again in this method, so they stay
    // valid.
    const QStringList &groups = cached->groups;
    const QStringList &places = cached->places;
    const QStringList &persons = cached->persons;
    const QStringList &kinds = mUsedKinds;
    const QStringList &ways = mUsedWays;

    // The group combo is refilled on every refresh; for kinds 0 and 2 it ends up empty, so
    // request() gives no group.
    refillFilter(cmbGrupy, groups, group, trwale);
    if (anyKind) {
        refillFilter(cmbMiejsca, places, place);
        refillFilter(cmbOsoba, persons, person);
        mGroupLabel->setVisible(trwale);
        cmbGrupy->setVisible(trwale);
        // The zero-state box is shown only for kind 2, but it stays in the key and in request()
        // while hidden.
        chbBezStanowZerowych->setVisible(kind == 2);
    }
    // The panel keeps its room while hidden (see the size policy), so showing it for kinds 1 to 3
    // does not resize the window.
    AdvPanel5->setVisible(kind > 0);
    refillSuggestions(cmbRodzajInw, kinds);
    refillSuggestions(cmbSposobPrzepr, ways);
}

void TfrmDodajPozycje::warnAndFocus(const QString &text, const QString &caption, QWidget *control)
{
    messages().message(text, caption, MessageService::Icon::Warning, QMessageBox::Ok, this);
    // Focus moves only after the modal message is closed, onto the control that needs filling in.
    control->setFocus();
}

void TfrmDodajPozycje::AdvGlowButton1Click()
{
    // Index 0 is the empty item, and -1 means no item at all: both mean no kind was chosen.
    if (cbTyp->currentIndex() < 1) {
        warnAndFocus(QStringLiteral("Wybierz typ arkusza inwentaryzacyjnego"), QStringLiteral("Nie wybrano typu"), cbTyp);
        return;
    }
    // The setting is read now, from the main window's settings page, not when the dialog opened.
    const QCheckBox *forcing = findControl<QCheckBox>(QStringLiteral("chbWymuszajRodzajInw"));
    // If the control is not found, nothing is forced and empty texts are allowed.
    if (forcing && forcing->isChecked()) {
        // A text of blanks counts as filled in.
        if (cmbRodzajInw->currentText().isEmpty()) {
            warnAndFocus(QStringLiteral("Wybierz lub wpisz rodzaj inwentaryzacji"), QStringLiteral("Nie wybrano rodzaju"),
                         cmbRodzajInw);
            return;
        }
        if (cmbSposobPrzepr->currentText().isEmpty()) {
            warnAndFocus(QStringLiteral("Wybierz lub wpisz sposób przeprowadzenia inwentaryzacji"),
                         QStringLiteral("Nie wybrano sposobu przeprowadzenia"), cmbSposobPrzepr);
            return;
        }
    }
    // The dialog closes only after every check passed; the caller then reads request().
    accept();
}

void TfrmDodajPozycje::AdvGlowButton2Click() { reject(); }

GenerationRequest TfrmDodajPozycje::request() const
{
    const auto chosen = [](const QComboBox *combo) {
        // The same rule as chosenValue: index 0 ("<wszystkie>") and -1 mean no filter.
        return combo->currentIndex() > 0 ? std::optional<QString>(combo->currentText()) : std::nullopt;
    };
    GenerationRequest r;
    // std::max maps -1, which means no current item, to 0 (no kind).
    r.kind = std::max(cbTyp->currentIndex(), 0);
    r.group = chosen(cmbGrupy);
    r.place = chosen(cmbMiejsca);
    r.person = chosen(cmbOsoba);
    // The plain texts are set even without a filter; then they read "<wszystkie>", or are empty
    // when the list is empty.
    r.placeText = cmbMiejsca->currentText();
    r.personText = cmbOsoba->currentText();
    r.rodzajInwentaryzacji = cmbRodzajInw->currentText();
    r.sposobPrzeprowadzenia = cmbSposobPrzepr->currentText();
    r.bezStanowZerowych = chbBezStanowZerowych->isChecked();
    r.bezKartZbytych = chbBezKartZbytych->isChecked();
    r.bezKartZlikwidowanych = chbBezKartZlikwidowanych->isChecked();
    // The date is taken at each call, not when the dialog opened.
    r.today = QDate::currentDate();
    return r;
}

} // namespace Spisarka
