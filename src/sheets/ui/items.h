#pragma once
#include <QDialog>

class QToolButton;

namespace Spisarka {

class DbGrid;

// The asset picker: the caller loads the data module's ADQItems (columns ID, NrInwent, Nazwa,
// jm), sets the caption and shows the window; on OK the chosen asset is the current row of
// ADQItems. Any other result means no choice.
class TfrmItems : public QDialog
{
    Q_OBJECT
public:
    // The result of the right-hand button: closed without a choice.
    static constexpr int ClosedResult = 11;
    // Grid columns.
    static constexpr int colNrInw = 0;
    static constexpr int colNazwa = 1;

    explicit TfrmItems(QWidget *parent = nullptr);

    void AdvGlowButton3Click();
    void AdvGlowButton1Click();
    void cxGrid1DBTableView1CellDblClick();

    DbGrid *cxGrid1;
    QToolButton *AdvGlowButton3; // choose
    QToolButton *AdvGlowButton1; // close without a choice
};

} // namespace Spisarka
