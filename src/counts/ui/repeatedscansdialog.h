#pragma once
#include "counts/repeatedscans.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

namespace Spisarka {

// The question after an import that read fixed assets or intangibles more than once (caption
// "Powtórzone odczyty"): the repeated inventory numbers with their names and how often each was
// read, and the choice to count each once (the default button) or every reading. Closing it
// without a choice changes nothing: the rows stay as read, marked in the grid.
class RepeatedScansDialog : public QDialog
{
    Q_OBJECT
public:
    // The result of "Licz każdy odczyt"; "Licz raz" gives QDialog::Accepted.
    static constexpr int CountAsReadResult = 2;

    // kind: 1 fixed assets, 3 intangibles (the wording).
    RepeatedScansDialog(const QList<RepeatedScan> &repeated, int kind, QWidget *parent = nullptr);

    // Shows the dialog through the message service; true when the user chose to count each once.
    static bool askCountOnce(const QList<RepeatedScan> &repeated, int kind, QWidget *parent);

    QLabel *lblOpis;
    QTableView *tblOdczyty; // "Numer inwentarzowy", "Nazwa", "Odczytano"
    QPushButton *btnLiczRaz;
    QPushButton *btnLiczKazdy;
};

} // namespace Spisarka
