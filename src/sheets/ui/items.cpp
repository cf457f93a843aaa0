#include "items.h"

#include "db/datamodule.h"
#include "widgets/dbgrid.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace Spisarka {

namespace {

QToolButton *iconButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setMinimumSize(48, 36);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    return b;
}

} // namespace

TfrmItems::TfrmItems(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmItems"));
    resize(700, 500);

    auto *layout = new QVBoxLayout(this);
    cxGrid1 = new DbGrid(dm().ADQItems, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns({{QStringLiteral("NrInwent"), QStringLiteral("Numer inwentarzowy")},
                         {QStringLiteral("Nazwa"), QStringLiteral("Nazwa")}});
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(cxGrid1, 1);

    // Tool buttons, not push buttons: Enter in the filter row must not choose by itself.
    auto *buttons = new QHBoxLayout;
    AdvGlowButton3 =
        iconButton(this, "AdvGlowButton3", QStyle::SP_DialogApplyButton, QStringLiteral("Wybierz podświetlony środek"));
    AdvGlowButton1 =
        iconButton(this, "AdvGlowButton1", QStyle::SP_DialogCancelButton, QStringLiteral("Zamknij bez wyboru"));
    buttons->addWidget(AdvGlowButton3);
    buttons->addStretch();
    buttons->addWidget(AdvGlowButton1);
    layout->addLayout(buttons);

    connect(AdvGlowButton3, &QToolButton::clicked, this, &TfrmItems::AdvGlowButton3Click);
    connect(AdvGlowButton1, &QToolButton::clicked, this, &TfrmItems::AdvGlowButton1Click);
    connect(cxGrid1, &DbGrid::dataRowDoubleClicked, this, &TfrmItems::cxGrid1DBTableView1CellDblClick);
}

// With an empty list, or a filter that left no row, there is nothing to choose: the window stays
// open rather than answer OK without a current row.
void TfrmItems::AdvGlowButton3Click()
{
    const Dataset *items = cxGrid1->dataset();
    if (!items || items->isEmpty() || items->currentRow() < 0)
        return;
    done(QDialog::Accepted);
}

void TfrmItems::AdvGlowButton1Click() { done(ClosedResult); }

void TfrmItems::cxGrid1DBTableView1CellDblClick() { AdvGlowButton3Click(); }

} // namespace Spisarka
