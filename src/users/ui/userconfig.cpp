/*
 * Lists the program's users from dm().usersADOQuery in a DbGrid whose vertical header is replaced
 * by a narrow column that marks the current row, with buttons to add, edit and remove. Add and
 * edit open TfrmDodaj modally and reread the list only when it was accepted; after an add the
 * cursor moves to the new code. Remove refuses the main administrator, asks for confirmation, then
 * deletes through a UserStore on dm().ADQtmp. Column widths are fitted again each time the dialog
 * is shown.
 */
#include "userconfig.h"

#include "db/datamodule.h"
#include "dodaj.h"
#include "users/userstore.h"
#include "widgets/dbgrid.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace Spisarka {

namespace {

// Width of the marker column; ContentMargin is the padding added to it and to every data column.
constexpr int IndicatorWidth = 8;
constexpr int ContentMargin = 4;

// The grid's narrow leading column: an empty section per row with a marker at the current row.
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(QTableView *grid) : QHeaderView(Qt::Vertical, grid), mGrid(grid) {}

protected:
    // Every row gets the plain header background, and only the current row also gets a small
    // right-pointing triangle, 4 px wide and 8 px tall, centred and filled with the window text
    // colour; save and restore keep antialiasing from reaching later sections.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
        if (mGrid->currentIndex().row() != logicalIndex)
            return;
        const QPointF c = QRectF(rect).center();
        QPainterPath marker;
        marker.moveTo(c.x() - 2, c.y() - 4);
        marker.lineTo(c.x() + 2, c.y());
        marker.lineTo(c.x() - 2, c.y() + 4);
        marker.closeSubpath();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(marker, palette().color(QPalette::WindowText));
        painter->restore();
    }

    // The width ignores the section's contents (no row numbers are drawn): 8 + 4 = 12 px, with the
    // default height.
    QSize sectionSizeFromContents(int) const override
    {
        return QSize(IndicatorWidth + ContentMargin, defaultSectionSize());
    }

private:
    QTableView *mGrid;
};

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QIcon &icon)
{
    auto *b = new QPushButton(icon, caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIconSize(QSize(20, 20));
    b->setMinimumHeight(32);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmUserConfig::TfrmUserConfig(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserConfig"));
    setWindowTitle(QStringLiteral("Konfiguracja użytkowników"));
    setModal(true);
    resize(620, 400);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    GroupBox1 = new QGroupBox(QStringLiteral("Konfiguracja użytkowników"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    layout->addWidget(GroupBox1);
    auto *inner = new QVBoxLayout(GroupBox1);

    DBAdvGrid2 = new DbGrid(dm().usersADOQuery, GroupBox1);
    DBAdvGrid2->setObjectName(QStringLiteral("DBAdvGrid2"));
    DBAdvGrid2->setColumns({{QStringLiteral("ID"), QStringLiteral("ID"), Qt::AlignRight | Qt::AlignVCenter},
                            {QStringLiteral("Kod"), QStringLiteral("Kod")},
                            {QStringLiteral("Nazwisko"), QStringLiteral("Nazwisko")},
                            {QStringLiteral("Hasło"), QStringLiteral("Hasło")},
                            {QStringLiteral("Dostęp"), QStringLiteral("Dostęp")}});
    // The row height is read from the grid's own header before it is replaced, so the new
    // fixed-size header keeps the same rows.
    const int rowHeight = DBAdvGrid2->verticalHeader()->defaultSectionSize();
    auto *indicator = new IndicatorHeader(DBAdvGrid2);
    DBAdvGrid2->setVerticalHeader(indicator);
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(rowHeight);
    indicator->show();
    // The header does not repaint when only the current row moves; repainting its viewport on each
    // row change moves the marker.
    connect(DBAdvGrid2, &DbGrid::currentRowChanged, indicator, [indicator] { indicator->viewport()->update(); });
    inner->addWidget(DBAdvGrid2, 1);

    AdvGlowButton4 = button(GroupBox1, "AdvGlowButton4", QStringLiteral("Dodaj"), Icons::plus());
    AdvGlowButton7 = button(GroupBox1, "AdvGlowButton7", QStringLiteral("Edytuj"), Icons::magnifier());
    AdvGlowButton8 = button(GroupBox1, "AdvGlowButton8", QStringLiteral("Usuń"), Icons::wasteBin());
    // Enter in the list opens the current account.
    AdvGlowButton7->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(AdvGlowButton4);
    buttons->addWidget(AdvGlowButton7);
    buttons->addStretch(1);
    buttons->addWidget(AdvGlowButton8);
    inner->addLayout(buttons);

    connect(AdvGlowButton4, &QPushButton::clicked, this, [this] { AdvGlowButton4Click(); });
    connect(AdvGlowButton7, &QPushButton::clicked, this, [this] { AdvGlowButton7Click(); });
    connect(AdvGlowButton8, &QPushButton::clicked, this, [this] { AdvGlowButton8Click(); });
}

void TfrmUserConfig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base handler, so the widths follow the rows the list holds when the dialog
    // appears.
    fitColumns();
}

void TfrmUserConfig::fitColumns()
{
    DBAdvGrid2->resizeColumnsToContents();
    QHeaderView *header = DBAdvGrid2->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        header->resizeSection(c, header->sectionSize(c) + ContentMargin);
    // Keeps the indicator column at 12 px after resizeColumnsToContents.
    DBAdvGrid2->verticalHeader()->setFixedWidth(IndicatorWidth + ContentMargin);
}

void TfrmUserConfig::refreshList(const QString &locateCode)
{
    SqlQuery &list = *dm().usersADOQuery;
    messages().guarded(
        [&] {
            list.refresh();
            // Only an add passes a code; an edit rereads the list without locating anything.
            if (!locateCode.isEmpty())
                list.locate(QStringLiteral("Kod"), locateCode);
        },
        this);
}

void TfrmUserConfig::AdvGlowButton4Click()
{
    TfrmDodaj form(this);
    form.prepareAdd();
    // The form's fields still hold the new account after it closes, so its code locates the new
    // row.
    if (messages().execDialog(&form) == QDialog::Accepted)
        refreshList(form.account().kod);
}

void TfrmUserConfig::AdvGlowButton7Click()
{
    // With no usable row there is no account to open, and nothing happens.
    if (!DBAdvGrid2->hasUsableRow())
        return;
    const SqlQuery &list = *dm().usersADOQuery;
    TfrmDodaj form(this);
    // Both the id and the account come from the list's current row.
    form.prepareEdit(list.asInteger(QStringLiteral("ID")), UserStore::fromListRow(list));
    if (messages().execDialog(&form) == QDialog::Accepted)
        refreshList();
}

void TfrmUserConfig::AdvGlowButton8Click()
{
    if (!DBAdvGrid2->hasUsableRow())
        return;
    const int id = dm().usersADOQuery->asInteger(QStringLiteral("ID"));
    // The main administrator is refused before any question is asked.
    if (id == UserStore::MainAdministratorId) {
        messages().message(QStringLiteral("Nie można usunąć głównego administratora."), QStringLiteral("Uwaga!"),
                           MessageService::Icon::Warning, QMessageBox::Ok, this);
        return;
    }
    if (!messages().askYesNo(QStringLiteral("Czy na pewno chcesz usunąć tego użytkownika?\rOperacja jest nieodwracalna."),
                             QStringLiteral("Potwierdź usunięcie użytkownika"), MessageService::Icon::Question, this))
        return;
    // The list is reread only when the remove completed inside the guarded call.
    if (messages().guarded([id] { UserStore(*dm().ADQtmp).remove(id); }, this))
        refreshList();
}

} // namespace Spisarka
