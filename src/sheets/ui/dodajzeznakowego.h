#pragma once
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace Spisarka {

// The code-list window (caption "Dodawanie pozycji"): a text area into which a barcode reader
// acting as a keyboard types one code per line.
class TForm4 : public QDialog
{
    Q_OBJECT
public:
    // The result of "Anuluj".
    static constexpr int CancelResult = 2;

    explicit TForm4(QWidget *parent = nullptr);

    void AdvGlowButton4Click();
    void AdvGlowButton7Click();

    // The lines of the text area as typed; none when it is empty. A line break after the last
    // code does not make an empty line of its own.
    QStringList lines() const;

    // Shows the window modally; the typed lines on "Zapisz", none otherwise.
    static QStringList collectCodes(QWidget *parent = nullptr);

    QPlainTextEdit *Memo1;
    QPushButton *AdvGlowButton4; // "Zapisz"
    QPushButton *AdvGlowButton7; // "Anuluj"
};

} // namespace Spisarka
