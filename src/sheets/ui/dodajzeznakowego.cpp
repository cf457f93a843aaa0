/*
 * Builds the code-list window and returns what was typed in it. collectCodes shows the window
 * modally through the message service and splits the text into lines only when the result is
 * Accepted. Both buttons end the dialog through done(): Zapisz with Accepted and Anuluj with
 * CancelResult. Closing the window any other way also gives a result that is not Accepted, so no
 * lines come back.
 */
#include "dodajzeznakowego.h"

#include "widgets/messageservice.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Spisarka {

TForm4::TForm4(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Dodawanie pozycji"));
    resize(360, 480);

    auto *layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Without wrapping, each code stays visibly on a line of its own, however long it is.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo1, 1);

    auto *buttons = new QHBoxLayout;
    AdvGlowButton4 = new QPushButton(QStringLiteral("Zapisz"), this);
    AdvGlowButton4->setObjectName(QStringLiteral("AdvGlowButton4"));
    AdvGlowButton7 = new QPushButton(QStringLiteral("Anuluj"), this);
    AdvGlowButton7->setObjectName(QStringLiteral("AdvGlowButton7"));
    // The reader ends every code with Enter: that belongs to the text area, never to a button.
    for (QPushButton *b : {AdvGlowButton4, AdvGlowButton7}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addWidget(AdvGlowButton4);
    buttons->addStretch();
    buttons->addWidget(AdvGlowButton7);
    layout->addLayout(buttons);

    connect(AdvGlowButton4, &QPushButton::clicked, this, &TForm4::AdvGlowButton4Click);
    connect(AdvGlowButton7, &QPushButton::clicked, this, &TForm4::AdvGlowButton7Click);
    // The text area gets focus from the start, so the reader's first scan lands there.
    Memo1->setFocus();
}

void TForm4::AdvGlowButton4Click() { done(QDialog::Accepted); }

void TForm4::AdvGlowButton7Click() { done(CancelResult); }

QStringList TForm4::lines() const
{
    const QString text = Memo1->toPlainText();
    if (text.isEmpty())
        return {};
    // Example: "A\nB\n" splits into "A", "B", "" and the last is dropped; "A\n\n" keeps one empty
    // line, because only the final one is removed.
    QStringList out = text.split(QLatin1Char('\n'));
    if (out.constLast().isEmpty())
        out.removeLast();
    return out;
}

QStringList TForm4::collectCodes(QWidget *parent)
{
    // The window lives on the stack, so lines() is read before it is destroyed at the end of this
    // method.
    TForm4 window(parent);
    if (messages().execDialog(&window) != QDialog::Accepted)
        return {};
    return window.lines();
}

} // namespace Spisarka
