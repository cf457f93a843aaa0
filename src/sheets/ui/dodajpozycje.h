#pragma once
#include "sheets/generationrequest.h"
#include "sheets/sheetgenerator.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace Spisarka {

// The generation dialog (caption "Generowanie nowego arkusza"): the asset kind of a new sheet and
// the filters that narrow its assets. It only collects the choice; the caller generates.
class TfrmDodajPozycje : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDodajPozycje(QWidget *parent = nullptr);

    void FormCreate();
    void cbTypChange();
    void chbBezStanowZerowychClick();
    void AdvGlowButton1Click();
    void AdvGlowButton2Click();
    // Refills the filter lists for the chosen kind and card-state boxes. Throws DbError.
    void RefreshFilters();

    // The choice as it stands: no group, place or person filter where "<wszystkie>" is chosen.
    GenerationRequest request() const;

    QComboBox *cbTyp;
    QFrame *AdvPanel5;
    QComboBox *cmbGrupy;
    QComboBox *cmbMiejsca;
    QComboBox *cmbOsoba;
    QComboBox *cmbRodzajInw;
    QComboBox *cmbSposobPrzepr;
    QCheckBox *chbBezStanowZerowych;
    QCheckBox *chbBezKartZbytych;
    QCheckBox *chbBezKartZlikwidowanych;
    QPushButton *AdvGlowButton1;
    QPushButton *AdvGlowButton2;

private:
    void warnAndFocus(const QString &text, const QString &caption, QWidget *control);

    QLabel *mGroupLabel;

    QHash<QString, GenerationLists> mListCache; // by kind and state of the three boxes
    QStringList mUsedKinds, mUsedWays;
    bool mUsedTextsRead = false;
};

} // namespace Spisarka
