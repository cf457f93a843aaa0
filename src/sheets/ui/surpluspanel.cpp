/*
 * Fills the "Nadwyżki spoza arkusza" group box from a query of its own through
 * OffSheetSurplus::open and shows the rows in a grid. The panel starts hidden, and each reload
 * shows it only when it found rows.
 */
#include "surpluspanel.h"

#include "db/datamodule.h"
#include "sheets/offsheetsurplus.h"
#include "widgets/dbgrid.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace Spisarka {

SurplusPanel::SurplusPanel(QWidget *parent)
    : QGroupBox(QStringLiteral("Nadwyżki spoza arkusza"), parent)
{
    setObjectName(QStringLiteral("grpNadwyzki"));
    // A query of the panel's own: the data module's shared ones hold the elements and the editor's
    // scratch work.
    mRows = new SqlQuery(&dm().ADConnection1, QStringLiteral("ADQNadwyzki"), this);
    mGrid = new DbGrid(mRows, this);
    mGrid->setObjectName(QStringLiteral("grdNadwyzki"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    mGrid->setColumns({{QStringLiteral("NrInwent"), QStringLiteral("Numer inwentarzowy")},
                       {QStringLiteral("Nazwa"), QStringLiteral("Nazwa")},
                       {QStringLiteral("Ilosc"), QStringLiteral("Ilość wg spisu"), right},
                       {QStringLiteral("jm"), QStringLiteral("Jm")},
                       {QStringLiteral("ArkuszPom"), QStringLiteral("Arkusz pomocniczy"), right}});
    // Only the name column stretches; the others keep their width.
    mGrid->horizontalHeader()->setSectionResizeMode(colNazwa, QHeaderView::Stretch);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(mGrid);
    // Hidden until the first reload finds rows.
    hide();
}

int SurplusPanel::reload(const QString &kind, int sheetId)
{
    // The query is reopened for the given kind and sheet on every call; it throws DbError.
    OffSheetSurplus::open(*mRows, kind, sheetId);
    const int count = mRows->recordCount();
    // A count of 0 hides the panel; 3 rows show it, and 3 is returned.
    setVisible(count > 0);
    return count;
}

} // namespace Spisarka
