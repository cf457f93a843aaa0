#include "repeatedscansdialog.h"

#include "widgets/messageservice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Spisarka {

RepeatedScansDialog::RepeatedScansDialog(const QList<RepeatedScan> &repeated, int kind, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RepeatedScansDialog"));
    setWindowTitle(QStringLiteral("Powtórzone odczyty"));
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);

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

    tblOdczyty = new QTableWidget(int(repeated.size()), 3, this);
    tblOdczyty->setObjectName(QStringLiteral("tblOdczyty"));
    tblOdczyty->setHorizontalHeaderLabels(
        {QStringLiteral("Numer inwentarzowy"), QStringLiteral("Nazwa"), QStringLiteral("Odczytano")});
    tblOdczyty->verticalHeader()->hide();
    tblOdczyty->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblOdczyty->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblOdczyty->setFocusPolicy(Qt::NoFocus);
    for (int r = 0; r < repeated.size(); ++r) {
        const RepeatedScan &scan = repeated[r];
        tblOdczyty->setItem(r, 0, new QTableWidgetItem(scan.code));
        tblOdczyty->setItem(r, 1, new QTableWidgetItem(scan.name));
        auto *times = new QTableWidgetItem(QString::number(scan.times));
        times->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tblOdczyty->setItem(r, 2, times);
    }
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
    connect(btnLiczKazdy, &QPushButton::clicked, this, [this] { done(CountAsReadResult); });
    btnLiczRaz->setFocus();
}

bool RepeatedScansDialog::askCountOnce(const QList<RepeatedScan> &repeated, int kind, QWidget *parent)
{
    RepeatedScansDialog dialog(repeated, kind, parent);
    return messages().execDialog(&dialog) == QDialog::Accepted;
}

} // namespace Spisarka
