#pragma once
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace Spisarka {

// The one way windows show message boxes, questions, input and file dialogs and run modal
// windows. Tests switch it to scripted mode: answers come from queues (defaults when a queue is
// empty: OK / No / Cancel / no file / dialog rejected), nothing modal is ever shown, and every
// text shown is recorded.
class MessageService
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Kind { Message, OpenFile, SaveFile, Item, Text, Dialog, Printer };
    struct Shown {
        Kind kind;
        QString caption;
        QString text;
        Icon icon = Icon::None;
        QString folder; // file dialogs: the folder or file they start from
        // Message boxes: the button that Enter presses (NoButton: the box's own choice).
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    static MessageService &instance();

    QMessageBox::StandardButton message(const QString &text, const QString &caption, Icon icon,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QWidget *parent = nullptr,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // A plain message with the program's name as caption and an OK button.
    void showMessage(const QString &text, QWidget *parent = nullptr);
    // The standard error box (database errors and other failures).
    void error(const QString &text, QWidget *parent = nullptr);
    // Yes/No question; true for Yes. The questions before an irreversible step keep "Nie" as the
    // default button, so that a hasty Enter changes nothing.
    bool askYesNo(const QString &text, const QString &caption, Icon icon = Icon::Question, QWidget *parent = nullptr,
                  QMessageBox::StandardButton defaultButton = QMessageBox::No);
    // "Zapisać zmiany?" before a window with unsaved changes closes: Yes (save, then close), No
    // (close without saving) or Cancel (stay), with Cancel as the default.
    QMessageBox::StandardButton askSaveChanges(QWidget *parent = nullptr);
    // Asks that question before a window with unsaved changes closes: "Tak" runs save (which
    // closes the window itself when it succeeds). True only for "Nie": close without saving.
    bool closeWithoutSaving(QWidget *parent, const std::function<void()> &save);
    // "Nie masz uprawnień do wykonania tej operacji." / "Brak uprawnień" with the error icon.
    void rightsRefused(QWidget *parent = nullptr);
    // Runs fn; a DbError it throws is shown in the standard error box. Returns false then.
    bool guarded(const std::function<void()> &fn, QWidget *parent = nullptr);

    // filter in Qt form ("Pliki MS Excel (*.xls)"); empty result = cancelled.
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    QString saveFileName(QWidget *parent, const QString &caption, const QString &fileOrDir, const QString &filter);
    bool item(QWidget *parent, const QString &caption, const QString &label, const QStringList &items,
              int current, QString *chosen);
    bool text(QWidget *parent, const QString &caption, const QString &label, QString *value);

    // Shows a modal window, fitted to the screen and centred over the window that opened it;
    // returns its result code.
    int execDialog(QDialog *dialog);
    // The printer dialog for one printout (all pages); false when cancelled. Scripted: the next
    // name from pushPrinter() is chosen; an empty name or none left means cancelled.
    bool choosePrinter(QPrinter *printer, QWidget *parent = nullptr);

    // The text as a message box shows it: lone carriage returns as line breaks, and no line
    // break inside a word such as a document number "AI/12/2026".
    static QString boxText(const QString &text);

    // Scripting for tests.
    void setScripted(bool scripted);
    bool isScripted() const { return mScripted; }
    void pushButton(QMessageBox::StandardButton button) { mButtons.push_back(button); }
    void pushFileName(const QString &fileName) { mFiles.push_back(fileName); }
    void pushText(const QString &text) { mTexts.push_back(text); } // for item() and text(); empty = cancel
    // The handler gets the dialog (already prepared, not shown) and returns its result code.
    void pushDialogHandler(std::function<int(QDialog *)> handler) { mDialogs.push_back(std::move(handler)); }
    void pushPrinter(const QString &printerName) { mPrinters.push_back(printerName); }
    // Runs whenever something is shown, before it is answered: a test looks at the windows as
    // the user sees them at that moment.
    void setShowObserver(std::function<void(const Shown &)> observer) { mObserver = std::move(observer); }
    const QList<Shown> &shown() const { return mShown; }
    QList<Shown> takeShown();
    QString lastText() const { return mShown.isEmpty() ? QString() : mShown.last().text; }
    void resetScript();

private:
    MessageService() = default;
    void record(Shown shown);

    bool mScripted = false;
    std::deque<QMessageBox::StandardButton> mButtons;
    std::deque<QString> mFiles;
    std::deque<QString> mTexts;
    std::deque<std::function<int(QDialog *)>> mDialogs;
    std::deque<QString> mPrinters;
    std::function<void(const Shown &)> mObserver;
    QList<Shown> mShown;
};

inline MessageService &messages() { return MessageService::instance(); }

} // namespace Spisarka
