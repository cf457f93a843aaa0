/*
 * Routes message boxes, input and file dialogs, printer choice and modal dialogs through one
 * shared service. Each call first records what would be shown in mShown and passes it to the
 * observer; in scripted mode the answer then comes from queues of buttons, file names, texts,
 * dialog handlers and printer names instead of a real dialog, and an empty queue gives a cancelled
 * answer, except in message, which picks a default button. setScripted and resetScript clear the
 * queues, the observer and the record together.
 */
#include "messageservice.h"

#include "common/dberror.h"
#include "filedialog.h"
#include "screenfit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace Spisarka {

namespace {

// The next scripted file name; none when the script has run out, as when a dialog is cancelled.
QString takeFirst(std::deque<QString> &fileNames)
{
    if (fileNames.empty())
        return QString();
    QString name = std::move(fileNames.front());
    fileNames.pop_front();
    return name;
}

} // namespace

MessageService &MessageService::instance()
{
    // A function-local static, built on first use and shared by all callers.
    static MessageService service;
    return service;
}

void MessageService::setScripted(bool scripted)
{
    mScripted = scripted;
    resetScript();
}

void MessageService::resetScript()
{
    mButtons.clear();
    mFiles.clear();
    mTexts.clear();
    mDialogs.clear();
    mPrinters.clear();
    mObserver = nullptr;
    mShown.clear();
}

void MessageService::record(Shown shown)
{
    mShown.append(shown);
    // The observer gets the entry only after it has been appended to mShown.
    if (mObserver)
        mObserver(mShown.last());
}

QList<MessageService::Shown> MessageService::takeShown()
{
    QList<Shown> out;
    // Swapping hands over the record and leaves mShown empty in one step.
    out.swap(mShown);
    return out;
}

QString MessageService::boxText(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A line may break after a slash; a word joiner after each one inside a word forbids it.
    constexpr QChar wordJoiner(0x2060);
    // Runs backwards from the second-to-last character so insertions never shift characters still
    // to be checked: "a/b" becomes "a/", the joiner, then "b"; a slash at the end or before a
    // space is left alone.
    for (qsizetype i = shown.size() - 2; i >= 0; --i)
        if (shown.at(i) == QLatin1Char('/') && !shown.at(i + 1).isSpace())
            shown.insert(i + 1, wordJoiner);
    return shown;
}

QMessageBox::StandardButton MessageService::message(const QString &text, const QString &caption, Icon icon,
                                                    QMessageBox::StandardButtons buttons, QWidget *parent,
                                                    QMessageBox::StandardButton defaultButton)
{
    record({Kind::Message, caption, text, icon, QString(), defaultButton});
    if (mScripted) {
        if (!mButtons.empty()) {
            const auto b = mButtons.front();
            mButtons.pop_front();
            return b;
        }
        // With no scripted button, the first of Ok, No, Cancel and Close present in buttons is the
        // answer: for Yes | No that is No, for Yes alone NoButton.
        for (auto b : {QMessageBox::Ok, QMessageBox::No, QMessageBox::Cancel, QMessageBox::Close})
            if (buttons & b)
                return b;
        return QMessageBox::NoButton;
    }
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case Icon::Information: qicon = QMessageBox::Information; break;
    case Icon::Warning: qicon = QMessageBox::Warning; break;
    case Icon::Error: qicon = QMessageBox::Critical; break;
    case Icon::Question: qicon = QMessageBox::Question; break;
    case Icon::None: break;
    }
    // Texts may break lines with a lone carriage return, as on Windows; a label needs "\n".
    QMessageBox box(qicon, caption, boxText(text), buttons, parent ? parent : QApplication::activeWindow());
    // A default button not among buttons is ignored, leaving the choice to QMessageBox.
    if (defaultButton != QMessageBox::NoButton && (buttons & defaultButton))
        box.setDefaultButton(defaultButton);
    // Only Yes, No and Cancel get Polish captions; the ampersands give Tak and Nie their keyboard
    // mnemonics.
    const std::pair<QMessageBox::StandardButton, const char *> polish[] = {
        {QMessageBox::Yes, "&Tak"}, {QMessageBox::No, "&Nie"}, {QMessageBox::Cancel, "Anuluj"}};
    for (const auto &[b, caption] : polish)
        if (QAbstractButton *button = box.button(b))
            button->setText(QString::fromUtf8(caption));
    return QMessageBox::StandardButton(box.exec());
}

void MessageService::showMessage(const QString &text, QWidget *parent)
{
    message(text, QCoreApplication::applicationName(), Icon::None, QMessageBox::Ok, parent);
}

void MessageService::error(const QString &text, QWidget *parent)
{
    message(text, QStringLiteral("Błąd"), Icon::Error, QMessageBox::Ok, parent);
}

bool MessageService::askYesNo(const QString &text, const QString &caption, Icon icon, QWidget *parent,
                              QMessageBox::StandardButton defaultButton)
{
    return message(text, caption, icon, QMessageBox::Yes | QMessageBox::No, parent, defaultButton)
           == QMessageBox::Yes;
}

QMessageBox::StandardButton MessageService::askSaveChanges(QWidget *parent)
{
    return message(QStringLiteral("Zapisać zmiany?"), QStringLiteral("Potwierdź zamknięcie"), Icon::Question,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent, QMessageBox::Cancel);
}

bool MessageService::closeWithoutSaving(QWidget *parent, const std::function<void()> &save)
{
    // Yes runs save and returns false; only No returns true, and Cancel or any other answer
    // returns false.
    switch (askSaveChanges(parent)) {
    case QMessageBox::Yes:
        save();
        return false;
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void MessageService::rightsRefused(QWidget *parent)
{
    message(QStringLiteral("Nie masz uprawnień do wykonania tej operacji."), QStringLiteral("Brak uprawnień"),
            Icon::Error, QMessageBox::Ok, parent);
}

bool MessageService::guarded(const std::function<void()> &fn, QWidget *parent)
{
    // Only DbError is caught and shown as an error; other exceptions pass on to the caller.
    try {
        fn();
        return true;
    } catch (const DbError &e) {
        error(e.message(), parent);
        return false;
    }
}

QString MessageService::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    record({Kind::OpenFile, caption, filter, Icon::None, dir, QMessageBox::NoButton});
    if (mScripted)
        return takeFirst(mFiles);
    // The dialog is destroyed when this unique_ptr leaves scope after exec.
    const auto dialog = FileDialog::create(parent, FileDialog::Mode::Open, caption, dir, filter);
    return FileDialog::exec(*dialog);
}

QString MessageService::saveFileName(QWidget *parent, const QString &caption, const QString &fileOrDir, const QString &filter)
{
    record({Kind::SaveFile, caption, filter, Icon::None, fileOrDir, QMessageBox::NoButton});
    if (mScripted)
        return takeFirst(mFiles);
    // The name is checked and completed by the caller; the dialog must not add a suffix itself.
    const auto dialog = FileDialog::create(parent, FileDialog::Mode::Save, caption, fileOrDir, filter);
    return FileDialog::exec(*dialog);
}

bool MessageService::item(QWidget *parent, const QString &caption, const QString &label, const QStringList &items,
                          int current, QString *chosen)
{
    record({Kind::Item, caption, label, Icon::None, QString(), QMessageBox::NoButton});
    if (mScripted) {
        if (mTexts.empty())
            return false;
        *chosen = mTexts.front();
        mTexts.pop_front();
        // A scripted empty text counts as cancelled here, unlike in text.
        return !chosen->isEmpty();
    }
    bool ok = false;
    *chosen = QInputDialog::getItem(parent, caption, label, items, current, false, &ok);
    return ok;
}

bool MessageService::text(QWidget *parent, const QString &caption, const QString &label, QString *value)
{
    record({Kind::Text, caption, label, Icon::None, QString(), QMessageBox::NoButton});
    if (mScripted) {
        if (mTexts.empty())
            return false;
        *value = mTexts.front();
        mTexts.pop_front();
        // Any scripted text is accepted, an empty one too.
        return true;
    }
    bool ok = false;
    // The current value is offered as the default and overwritten only when accepted.
    const QString v = QInputDialog::getText(parent, caption, label, QLineEdit::Normal, *value, &ok);
    if (ok)
        *value = v;
    return ok;
}

int MessageService::execDialog(QDialog *dialog)
{
    record({Kind::Dialog, dialog->windowTitle(), dialog->objectName(), Icon::None, QString(), QMessageBox::NoButton});
    // Placed before the scripted branch, so a scripted dialog is placed just like a shown one.
    ScreenFit::placeDialog(dialog);
    if (mScripted) {
        // Without a handler the dialog counts as rejected; a handler receives the dialog and
        // returns its result code.
        if (mDialogs.empty())
            return QDialog::Rejected;
        auto handler = std::move(mDialogs.front());
        mDialogs.pop_front();
        return handler(dialog);
    }
    return dialog->exec();
}

bool MessageService::choosePrinter(QPrinter *printer, QWidget *parent)
{
    record({Kind::Printer, QStringLiteral("Drukuj"), printer->docName(), Icon::None, QString(), QMessageBox::NoButton});
    if (mScripted) {
        const QString name = takeFirst(mPrinters);
        // An empty scripted name means cancelled and leaves the printer unchanged.
        if (name.isEmpty())
            return false;
        printer->setPrinterName(name);
        return true;
    }
    QPrintDialog dialog(printer, parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Drukuj"));
    // Every printout holds the whole document.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace Spisarka
