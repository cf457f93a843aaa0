/*
 * Builds the print settings page: five rows that each pair a template path field with a "..."
 * button, a copies box whose label shows the total number of printouts, two print checkboxes and a
 * save button. Every "..." button calls AdvGlowButton1Click, which uses the button-to-field pairs
 * in mFields to find the field to fill. Saving goes to the general configuration page. The page
 * lives inside a scroll area, and FormStorage::applyDefaults runs only once every child widget has
 * been created and named.
 */
#include "printconfigpage.h"

#include "common/appoptions.h"
#include "configpage.h"
#include "formstorage.h"
#include "widgets/controlfinder.h"
#include "widgets/messageservice.h"
#include "widgets/singlelinevalidator.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Spisarka {

PrintConfigPage::PrintConfigPage(QWidget *parent) : QWidget(parent)
{
    // Other code can look pages up by object name with findControl, as AdvGlowButton16Click does
    // for the general page under "TabSheet3".
    setObjectName(QStringLiteral("TabSheet4"));
    // A window made smaller than the page scrolls it rather than growing to fit it.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's size, so the stretch added below takes up any spare
    // height and keeps the form at the top.
    scroll->setWidgetResizable(true);
    auto *area = new QWidget(scroll);
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(16, 16, 16, 16);
    auto *content = new QWidget(area);
    // Left and top alignment keeps the grid at its own size instead of stretching it across a wide
    // window.
    areaLayout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    areaLayout->addStretch(1);
    scroll->setWidget(area);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Only the path column takes extra width, and it never gets narrower than 420 pixels.
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 420);

    // The fields are references to the member pointers, so the loop below assigns the members
    // themselves.
    struct Row {
        QLineEdit *&field;
        const char *fieldName;
        QPushButton *&button;
        const char *buttonName;
        const char *label;
    };
    const Row rows[] = {
        {AdvEdit1, "AdvEdit1", AdvGlowButton1, "AdvGlowButton1", "Plik wydruku podkładki do inwentaryzacji:"},
        {AdvEdit3, "AdvEdit3", AdvGlowButton10, "AdvGlowButton10", "Plik wydruku arkusza różnic inwentaryzacyjnych:"},
        {AdvEdit4, "AdvEdit4", AdvGlowButton19, "AdvGlowButton19", "Plik wydruku podkładki do inwentaryzacji - wzór 2:"},
        {AdvEdit5, "AdvEdit5", AdvGlowButton20, "AdvGlowButton20",
         "Plik wydruku arkusza różnic inwentaryzacyjnych - wzór 2:"},
        {AdvEdit2, "AdvEdit2", AdvGlowButton4, "AdvGlowButton4", "Plik wydruku arkusza pomocniczego:"},
    };
    int r = 0;
    // r serves as both the grid row and the mFields index, taking 0 to 4; mFields holds exactly
    // five pairs, so the table must not grow beyond five rows.
    for (const Row &row : rows) {
        row.field = new QLineEdit(content);
        row.field->setObjectName(QString::fromLatin1(row.fieldName));
        // A template path is stored as a line of the settings file.
        SingleLineValidator::install(row.field);
        row.button = new QPushButton(QStringLiteral("..."), content);
        row.button->setObjectName(QString::fromLatin1(row.buttonName));
        row.button->setFixedWidth(32);
        auto *label = new QLabel(QString::fromUtf8(row.label), content);
        label->setBuddy(row.field);
        grid->addWidget(label, r, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(row.field, r, 1);
        grid->addWidget(row.button, r, 2);
        mFields[r] = {row.button, row.field};
        // The button pointer is copied so that the lambda holds its value and not row, which
        // refers into the local array that is gone once the constructor returns.
        QPushButton *button = row.button;
        connect(button, &QPushButton::clicked, this, [this, button] { AdvGlowButton1Click(button); });
        ++r;
    }

    AdvSpinEdit1 = new QSpinBox(content);
    AdvSpinEdit1->setObjectName(QStringLiteral("AdvSpinEdit1"));
    AdvSpinEdit1->setRange(0, 999);
    AdvSpinEdit1->setFixedWidth(80);
    auto *copies = new QLabel(QStringLiteral("Ilość kopii:"), content);
    copies->setBuddy(AdvSpinEdit1);
    // The field counts the copies beyond the first: say how many come out of the printer.
    lblIloscEgzemplarzy = new QLabel(content);
    lblIloscEgzemplarzy->setObjectName(QStringLiteral("lblIloscEgzemplarzy"));
    // The field counts the extra copies, so a value of 2 shows "= 3 egz.".
    const auto showCopies = [this](int extra) {
        lblIloscEgzemplarzy->setText(QStringLiteral("= %1 egz.").arg(extra + 1));
    };
    connect(AdvSpinEdit1, &QSpinBox::valueChanged, this, showCopies);
    // valueChanged fires only on a change, so the label is filled once by hand; the starting value
    // 0 shows "= 1 egz.".
    showCopies(AdvSpinEdit1->value());
    auto *copiesRow = new QHBoxLayout;
    copiesRow->setSpacing(8);
    copiesRow->addWidget(AdvSpinEdit1);
    copiesRow->addWidget(lblIloscEgzemplarzy);
    copiesRow->addStretch(1);
    grid->addWidget(copies, r, 0, Qt::AlignRight | Qt::AlignVCenter);
    // After the loop r is 5, so the copies row is row 5; row 6 is a 4-pixel gap, and the
    // checkboxes go on rows 7 and 8.
    grid->addLayout(copiesRow, r++, 1);
    grid->setRowMinimumHeight(r++, 4);

    chbWyborDrukarki = new QCheckBox(
        QStringLiteral("Pokaż okno wyboru drukarki (jeśli nie zaznaczone, to wydrukuje na drukarkę domyślną)"), content);
    chbWyborDrukarki->setObjectName(QStringLiteral("chbWyborDrukarki"));
    // The long captions take the whole width, so that the page fits a 1024 pixel wide screen.
    grid->addWidget(chbWyborDrukarki, r++, 0, 1, 3);
    chbExportPDF = new QCheckBox(QStringLiteral("Eksportuj wydruk do PDF (jeśli zaznaczone, to program dodatkowo "
                                                "wyeksportuje wydruk do pliku pdf w podkatalogu PDF)"),
                                 content);
    chbExportPDF->setObjectName(QStringLiteral("chbExportPDF"));
    grid->addWidget(chbExportPDF, r++, 0, 1, 3);
    grid->setRowMinimumHeight(r++, 8);

    AdvGlowButton16 = new QPushButton(QStringLiteral("Zapisz ustawienia"), content);
    AdvGlowButton16->setObjectName(QStringLiteral("AdvGlowButton16"));
    AdvGlowButton16->setMinimumSize(140, 32);
    // Row 10, spanning the field and button columns and aligned right, so the save button ends
    // under the "..." buttons.
    grid->addWidget(AdvGlowButton16, r, 1, 1, 2, Qt::AlignRight);
    connect(AdvGlowButton16, &QPushButton::clicked, this, [this] { AdvGlowButton16Click(); });

    FormStorage::applyDefaults(this);
}

// A linear search through the five pairs; any button not in them, such as the save button, gives
// nullptr.
QLineEdit *PrintConfigPage::fieldOf(QAbstractButton *button) const
{
    for (const TemplateField &f : mFields)
        if (f.button == button)
            return f.field;
    return nullptr;
}

// A button that is not one of the "..." buttons returns before any dialog opens. The dialog starts
// in the program folder. An empty name leaves the field as it was. A chosen file is stored as an
// absolute path with the platform's separators.
void PrintConfigPage::AdvGlowButton1Click(QAbstractButton *button)
{
    QLineEdit *field = fieldOf(button);
    if (!field)
        return;
    const QString chosen = messages().openFileName(window(), QStringLiteral("Wybierz szablon wydruku"),
                                                   AppOptions::current().programDir,
                                                   QStringLiteral("Szablony wydruków (*.rpt)"));
    if (chosen.isEmpty())
        return;
    field->setText(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));
}

// Any ConfigPage under the top-level window is tried first, then the page named "TabSheet3". If
// neither is found, the click does nothing and shows no message.
void PrintConfigPage::AdvGlowButton16Click()
{
    // The store belongs to the main window and is handed to the general page only.
    ConfigPage *general = window()->findChild<ConfigPage *>();
    if (!general)
        general = findControl<ConfigPage>(QStringLiteral("TabSheet3"));
    if (general)
        general->AdvGlowButton16Click();
}

} // namespace Spisarka
