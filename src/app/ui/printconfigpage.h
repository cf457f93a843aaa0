#pragma once
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace Spisarka {

// The page "KonfWydruki" (TabSheet4): report templates, copies, printer choice and PDF export.
class PrintConfigPage : public QWidget
{
    Q_OBJECT
public:
    explicit PrintConfigPage(QWidget *parent = nullptr);

    // The five "..." buttons: a template chosen in the program folder goes into the button's field.
    void AdvGlowButton1Click(QAbstractButton *button);
    // "Zapisz ustawienia": the same as on the page "Konfiguracja", which holds the store.
    void AdvGlowButton16Click();

    // The field a "..." button fills; nullptr for any other button.
    QLineEdit *fieldOf(QAbstractButton *button) const;

    QLineEdit *AdvEdit1;           // pre-count list
    QPushButton *AdvGlowButton1;
    QLineEdit *AdvEdit3;           // sheet of differences
    QPushButton *AdvGlowButton10;
    QLineEdit *AdvEdit4;           // pre-count list, pattern 2
    QPushButton *AdvGlowButton19;
    QLineEdit *AdvEdit5;           // sheet of differences, pattern 2
    QPushButton *AdvGlowButton20;
    QLineEdit *AdvEdit2;           // count sheet
    QPushButton *AdvGlowButton4;
    QSpinBox *AdvSpinEdit1;        // number of copies
    QLabel *lblIloscEgzemplarzy;   // "= N+1 egz.": the copies the field gives
    QCheckBox *chbWyborDrukarki;
    QCheckBox *chbExportPDF;
    QPushButton *AdvGlowButton16;  // "Zapisz ustawienia"

private:
    struct TemplateField {
        QPushButton *button;
        QLineEdit *field;
    };
    TemplateField mFields[5];
};

} // namespace Spisarka
