/*
 * Builds the repeated-readings question: a label worded for the card kind, a read-only table over
 * the repeated scans, and two buttons that end the dialog with different codes. askCountOnce turns
 * those codes into a yes or no: only Accepted, from "Licz raz", means count once. "Licz każdy
 * odczyt" and closing the window both give false.
 */
#include "repeatedscansdialog.h"

#include "widgets/messageservice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QAbstractTableModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace Spisarka {

namespace {

// The repeated numbers as the table shows them, read straight from the list: a large import can
// repeat thousands of them.
class RepeatedScansModel : public QAbstractTableModel
{
public:
    // The model keeps its own copy of the list, so the table does not depend on the caller's list.
    RepeatedScansModel(const QList<RepeatedScan> &repeated, QObject *parent)
        : QAbstractTableModel(parent)
        , mRepeated(repeated)
    {
    }
    // A flat table: a valid parent has no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(mRepeated.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const RepeatedScan &scan = mRepeated.at(index.row());
        // Column 0 shows the code, 1 the name, and 2 the times read, as text aligned right.
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? QVariant(scan.code)
                   : index.column() == 1 ? QVariant(scan.name)
                                         : QVariant(QString::number(scan.times));
        if (role == Qt::TextAlignmentRole && index.column() == 2)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Vertical headers and other roles fall back to the base class.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        return section == 0 ? QStringLiteral("Numer inwentarzowy")
               : section == 1 ? QStringLiteral("Nazwa")
                              : QStringLiteral("Odczytano");
    }

private:
    QList<RepeatedScan> mRepeated;
};

} // namespace

RepeatedScansDialog::RepeatedScansDialog(const QList<RepeatedScan> &repeated, int kind, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RepeatedScansDialog"));
    setWindowTitle(QStringLiteral("Powtórzone odczyty"));
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);

    // Kind 3 is worded as an intangible; every other kind is worded as a fixed asset.
    const QString card =
        kind == 3 ? QStringLiteral("wartości niematerialnej i prawnej") : QStringLiteral("środka trwałego");
    lblOpis = new QLabel(
        QStringLiteral("Te numery inwentarzowe odczytano więcej niż raz (liczą się też wiersze, które arkusz "
                       "pomocniczy już zawierał). Karta %1 to jedna sztuka, więc powtórzony odczyt to zwykle ta "
                       "sama etykieta zeskanowana ponownie.\n\n"
                       "„Licz raz” zostawia jeden wiersz każdego z nich, „Licz każdy odczyt” zostawia wszystkie.")
            .arg(card),
        this);
    lblOpis->setObjectName(QStringLiteral("lblOpis"));
    lblOpis->setWordWrap(true);
    layout->addWidget(lblOpis);

    tblOdczyty = new QTableView(this);
    tblOdczyty->setObjectName(QStringLiteral("tblOdczyty"));
    // The table is the model's parent, so the model is deleted with it.
    tblOdczyty->setModel(new RepeatedScansModel(repeated, tblOdczyty));
    tblOdczyty->verticalHeader()->hide();
    tblOdczyty->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblOdczyty->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The table takes no focus, so keys stay with the buttons and Enter reaches the default
    // button.
    tblOdczyty->setFocusPolicy(Qt::NoFocus);
    tblOdczyty->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tblOdczyty->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tblOdczyty->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    layout->addWidget(tblOdczyty, 1);

    auto *buttons = new QHBoxLayout;
    btnLiczRaz = new QPushButton(QStringLiteral("Licz raz"), this);
    btnLiczRaz->setObjectName(QStringLiteral("btnLiczRaz"));
    btnLiczKazdy = new QPushButton(QStringLiteral("Licz każdy odczyt"), this);
    btnLiczKazdy->setObjectName(QStringLiteral("btnLiczKazdy"));
    // A hasty Enter keeps the count the book quantity allows.
    btnLiczKazdy->setAutoDefault(false);
    btnLiczRaz->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnLiczRaz);
    buttons->addWidget(btnLiczKazdy);
    layout->addLayout(buttons);

    connect(btnLiczRaz, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // CountAsReadResult differs from Rejected, so this choice can be told apart from closing the
    // window.
    connect(btnLiczKazdy, &QPushButton::clicked, this, [this] { done(CountAsReadResult); });
    btnLiczRaz->setFocus();
}

// Runs the dialog modally through the message service; only QDialog::Accepted gives true.
bool RepeatedScansDialog::askCountOnce(const QList<RepeatedScan> &repeated, int kind, QWidget *parent)
{
    RepeatedScansDialog dialog(repeated, kind, parent);
    return messages().execDialog(&dialog) == QDialog::Accepted;
}

} // namespace Spisarka
