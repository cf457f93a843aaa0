/*
 * Removes line breaks (LF, CR and the Unicode line and paragraph separators) from a field's input.
 * validate rebuilds the text without them and always accepts it, fixup reuses validate, and
 * install attaches a validator whose parent is the field.
 */
#include "singlelinevalidator.h"

#include <QComboBox>
#include <QLineEdit>

namespace Spisarka {

namespace {
bool isLineBreak(QChar ch)
{
    return ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar(QChar::LineSeparator)
           || ch == QChar(QChar::ParagraphSeparator);
}
} // namespace

QValidator::State SingleLineValidator::validate(QString &input, int &pos) const
{
    // The field takes what it was given without the breaks; the cursor keeps its place in it.
    int removedBefore = 0;
    QString kept;
    kept.reserve(input.size());
    for (int i = 0; i < input.size(); ++i) {
        if (isLineBreak(input.at(i))) {
            // Only breaks before the cursor move it: "a\nb" with the cursor at 3 becomes "ab" with
            // the cursor at 2.
            if (i < pos)
                ++removedBefore;
            continue;
        }
        kept.append(input.at(i));
    }
    if (kept.size() != input.size()) {
        input = kept;
        pos -= removedBefore;
    }
    return Acceptable;
}

void SingleLineValidator::fixup(QString &input) const
{
    // fixup has no cursor, so a local position is passed and then ignored.
    int pos = 0;
    validate(input, pos);
}

void SingleLineValidator::install(QLineEdit *edit)
{
    edit->setValidator(new SingleLineValidator(edit));
}

void SingleLineValidator::install(QComboBox *combo)
{
    if (combo->lineEdit())
        install(combo->lineEdit());
}

} // namespace Spisarka
