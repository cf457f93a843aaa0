#pragma once
#include <QValidator>

class QComboBox;
class QLineEdit;

namespace Spisarka {

// Keeps a field to one line: line breaks typed or pasted into it are dropped at once. Fields
// whose values go to the settings file need it, where a line break would end the value's line
// and start another (a pasted "[sql]" would become a section of its own).
class SingleLineValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

    // Installs a validator on the field (an editable combo box: on its line edit).
    static void install(QLineEdit *edit);
    static void install(QComboBox *combo);
};

} // namespace Spisarka
