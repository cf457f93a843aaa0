/*
 * Shows, for a confirmed sheet, the changes of counted quantity made after its confirmation.
 * showSheet stores the kind and sheet id and, only for a confirmed sheet, shows the panel and
 * calls reload. reload turns the listed changes into rows of the panel's own dataset, updates the
 * count label, and sizes the grid to its rows. The toggle button shows or hides the grid; it is
 * disabled and unchecked while there are no changes. The panel starts hidden with the list
 * collapsed.
 */
#include "sheetchangespanel.h"

#include "db/datamodule.h"
#include "db/dataset.h"
#include "sheets/countedquantitychanges.h"
#include "widgets/dbgrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace Spisarka {

namespace {

const QString ShowText = QStringLiteral("Pokaż zmiany");
const QString HideText = QStringLiteral("Ukryj zmiany");
// Upper bound, in pixels, on the height of the change list.
constexpr int MaxListHeight = 160;

} // namespace

SheetChangesPanel::SheetChangesPanel(QWidget *parent)
    : QWidget(parent)
    , mChanges(new Dataset(this))
{
    setObjectName(QStringLiteral("pnlZmiany"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *line = new QHBoxLayout;
    lblZmiany = new QLabel(this);
    lblZmiany->setObjectName(QStringLiteral("lblZmiany"));
    btnZmiany = new QToolButton(this);
    btnZmiany->setObjectName(QStringLiteral("btnZmiany"));
    btnZmiany->setCheckable(true);
    btnZmiany->setText(ShowText);
    line->addWidget(lblZmiany);
    line->addWidget(btnZmiany);
    line->addStretch(1);
    layout->addLayout(line);

    gridZmiany = new DbGrid(mChanges, this);
    gridZmiany->setObjectName(QStringLiteral("gridZmiany"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    gridZmiany->setColumns({{QStringLiteral("Lp"), QStringLiteral("Lp"), right},
                            {QStringLiteral("NrInwent"), QStringLiteral("Numer inwentarzowy")},
                            {QStringLiteral("Nazwa"), QStringLiteral("Nazwa")},
                            {QStringLiteral("Zmiana"), QStringLiteral("Ilość wg spisu: było → jest"), right},
                            {QStringLiteral("Uzytkownik"), QStringLiteral("Użytkownik")},
                            {QStringLiteral("Data"), QStringLiteral("Data zmiany")}});
    // Section 2 is the Nazwa column, which takes up the spare width.
    gridZmiany->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    gridZmiany->setFixedHeight(MaxListHeight);
    layout->addWidget(gridZmiany);
    // The grid is collapsed and the button text set before the toggle is connected, so the two
    // start in step.
    showList(false);
    connect(btnZmiany, &QToolButton::toggled, this, &SheetChangesPanel::showList);
    hide();
}

void SheetChangesPanel::showSheet(const QString &kind, int sheetId, bool confirmed)
{
    mKind = kind;
    mSheetId = sheetId;
    // For an unconfirmed sheet nothing is reloaded: any earlier rows stay in the dataset, but the
    // panel is hidden.
    setVisible(confirmed);
    if (confirmed)
        reload();
}

void SheetChangesPanel::reload()
{
    const QList<CountedQuantityChange> changes = CountedQuantityChanges::list(dm(), mKind, mSheetId);
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(changes.size());
    for (const CountedQuantityChange &c : changes)
        rows.push_back({c.lp, c.nrInwent, c.nazwa, QStringLiteral("%1 → %2").arg(c.before).arg(c.after), c.userCode,
                        c.at.toString(QStringLiteral("dd.MM.yyyy HH:mm"))});
    mChanges->setData({QStringLiteral("Lp"), QStringLiteral("NrInwent"), QStringLiteral("Nazwa"),
                       QStringLiteral("Zmiana"), QStringLiteral("Uzytkownik"), QStringLiteral("Data")},
                      std::move(rows));
    // The count is the number of rows just set, one per listed change.
    const int n = changeCount();
    lblZmiany->setText(QStringLiteral("Zmiany po zatwierdzeniu: %1").arg(n));
    // Changes after the confirmation are what a reader of the sheet must not miss.
    lblZmiany->setStyleSheet(n > 0 ? QStringLiteral("font-weight: bold; color: #a00000;") : QString());
    btnZmiany->setEnabled(n > 0);
    // Unchecking emits toggled, which collapses the grid through showList.
    if (n == 0)
        btnZmiany->setChecked(false);
    // As tall as its rows, up to six of them: the surplus panel above keeps its room.
    const int rowHeight = gridZmiany->verticalHeader()->defaultSectionSize();
    const int chrome = gridZmiany->horizontalHeader()->sizeHint().height() + 2 * gridZmiany->frameWidth() + 2;
    // Example: with 30-pixel rows and 30 pixels of header and frame, no changes leave room for one
    // row (60), and ten changes are clamped to six rows (210), then capped at 160.
    gridZmiany->setFixedHeight(std::min(MaxListHeight, chrome + rowHeight * std::clamp(n, 1, 6)));
}

int SheetChangesPanel::changeCount() const
{
    return mChanges->sourceRowCount();
}

void SheetChangesPanel::showList(bool shown)
{
    gridZmiany->setVisible(shown);
    // The button text names the action a click would take: hide while the list is shown, show
    // while it is collapsed.
    btnZmiany->setText(shown ? HideText : ShowText);
}

} // namespace Spisarka
