#include "userconfig.h"

#include "db/datamodule.h"
#include "dodaj.h"
#include "users/userstore.h"
#include "widgets/dbgrid.h"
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

constexpr int IndicatorWidth = 8;
constexpr int ContentMargin = 4;

// The grid's narrow leading column: an empty section per row with a marker at the current row.
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(QTableView *grid) : QHeaderView(Qt::Vertical, grid), mGrid(grid) {}

protected:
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

    QSize sectionSizeFromContents(int) const override
    {
        return QSize(IndicatorWidth + ContentMargin, defaultSectionSize());
    }

private:
    QTableView *mGrid;
};

enum class Picture { Plus, Magnifier, Bin };

// Small pictures drawn in code, like the ribbon's, so the program ships no image files.
QIcon picture(Picture kind)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case Picture::Plus:
        p.setPen(QPen(QColor(0x1e, 0x7a, 0x1e), 1.5));
        p.setBrush(QColor(0x3c, 0xb3, 0x3c));
        p.drawRoundedRect(QRectF(12, 4, 8, 24), 2, 2);
        p.drawRoundedRect(QRectF(4, 12, 24, 8), 2, 2);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(12.8, 12.8, 6.4, 6.4));
        break;
    case Picture::Magnifier:
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
        p.setPen(QPen(QColor(0x2a, 0x5d, 0x9f), 3));
        p.setBrush(QColor(0xd6, 0xe8, 0xfa));
        p.drawEllipse(QPointF(13, 13), 9, 9);
        break;
    case Picture::Bin:
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.5));
        p.setBrush(QColor(0xb0, 0xb8, 0xc0));
        p.drawRoundedRect(QRectF(5, 6, 22, 4), 1, 1);
        p.drawRect(QRectF(13, 3, 6, 3));
        p.drawPolygon(QPolygonF({QPointF(7, 11), QPointF(25, 11), QPointF(23, 29), QPointF(9, 29)}));
        for (qreal x : {12.5, 16.0, 19.5})
            p.drawLine(QPointF(x, 14), QPointF(x, 26));
        break;
    }
    return QIcon(pixmap);
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, Picture kind)
{
    auto *b = new QPushButton(picture(kind), caption, parent);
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
    const int rowHeight = DBAdvGrid2->verticalHeader()->defaultSectionSize();
    auto *indicator = new IndicatorHeader(DBAdvGrid2);
    DBAdvGrid2->setVerticalHeader(indicator);
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(rowHeight);
    indicator->show();
    connect(DBAdvGrid2, &DbGrid::currentRowChanged, indicator, [indicator] { indicator->viewport()->update(); });
    inner->addWidget(DBAdvGrid2, 1);

    AdvGlowButton4 = button(GroupBox1, "AdvGlowButton4", QStringLiteral("Dodaj"), Picture::Plus);
    AdvGlowButton7 = button(GroupBox1, "AdvGlowButton7", QStringLiteral("Edytuj"), Picture::Magnifier);
    AdvGlowButton8 = button(GroupBox1, "AdvGlowButton8", QStringLiteral("Usuń"), Picture::Bin);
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
    fitColumns();
}

void TfrmUserConfig::fitColumns()
{
    DBAdvGrid2->resizeColumnsToContents();
    QHeaderView *header = DBAdvGrid2->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        header->resizeSection(c, header->sectionSize(c) + ContentMargin);
    DBAdvGrid2->verticalHeader()->setFixedWidth(IndicatorWidth + ContentMargin);
}

void TfrmUserConfig::refreshList(const QString &locateCode)
{
    SqlQuery &list = *dm().usersADOQuery;
    messages().guarded(
        [&] {
            list.refresh();
            if (!locateCode.isEmpty())
                list.locate(QStringLiteral("Kod"), locateCode);
        },
        this);
}

void TfrmUserConfig::AdvGlowButton4Click()
{
    TfrmDodaj form(this);
    form.prepareAdd();
    if (messages().execDialog(&form) == QDialog::Accepted)
        refreshList(form.account().kod);
}

void TfrmUserConfig::AdvGlowButton7Click()
{
    if (!DBAdvGrid2->hasUsableRow())
        return;
    const SqlQuery &list = *dm().usersADOQuery;
    TfrmDodaj form(this);
    form.prepareEdit(list.asInteger(QStringLiteral("ID")), UserStore::fromListRow(list));
    if (messages().execDialog(&form) == QDialog::Accepted)
        refreshList();
}

void TfrmUserConfig::AdvGlowButton8Click()
{
    if (!DBAdvGrid2->hasUsableRow())
        return;
    const int id = dm().usersADOQuery->asInteger(QStringLiteral("ID"));
    if (id == UserStore::MainAdministratorId) {
        messages().message(QStringLiteral("Nie można usunąć głównego administratora."), QStringLiteral("Uwaga!"),
                           MessageService::Icon::Warning, QMessageBox::Ok, this);
        return;
    }
    if (!messages().askYesNo(QStringLiteral("Czy na pewno chcesz usunąć tego użytkownika?\rOperacja jest nieodwracalna."),
                             QStringLiteral("Potwierdź usunięcie użytkownika"), MessageService::Icon::Question, this))
        return;
    if (messages().guarded([id] { UserStore(*dm().ADQtmp).remove(id); }, this))
        refreshList();
}

} // namespace Spisarka
