#include "commandkeys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

namespace Spisarka {

namespace {

// Where Insert and Delete edit text (or would, were the field not read-only): the quantity spin
// editor in a grid, the filter row, the header fields.
bool typesText(const QWidget *widget)
{
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
            || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w))
            return true;
        if (const auto *combo = qobject_cast<const QComboBox *>(w); combo && combo->isEditable())
            return true;
    }
    return false;
}

bool isTextEditingKey(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier && (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete);
}

} // namespace

CommandKeys::CommandKeys(QWidget *window)
    : QObject(window)
    , mWindow(window)
{
    // A field that does not claim Insert or Delete itself (a text box claims Delete but not
    // Insert) leaves the question to its window: the key then stays with the field.
    window->installEventFilter(this);
}

void CommandKeys::bind(QAbstractButton *button, const QKeySequence &key)
{
    bind(button, key, [button] { button->click(); });
    nameKey(button, key);
}

void CommandKeys::bind(QWidget *owner, const QKeySequence &key, std::function<void()> action)
{
    // Owned by the widget it acts for: Qt then matches the key only while that widget is shown
    // and enabled, and only within its own window.
    auto *shortcut = new QShortcut(key, owner);
    shortcut->setContext(Qt::WindowShortcut);
    // A key held down runs its command once, not once per repeat.
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, owner, std::move(action));
}

void CommandKeys::nameKey(QAbstractButton *button, const QKeySequence &key)
{
    if (button->accessibleName().isEmpty())
        button->setAccessibleName(button->toolTip());
    button->setToolTip(hintWithKey(button->accessibleName(), key));
}

QString CommandKeys::hintWithKey(const QString &hint, const QKeySequence &key)
{
    return hint + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

bool CommandKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mWindow && event->type() == QEvent::ShortcutOverride
        && isTextEditingKey(static_cast<QKeyEvent *>(event)) && typesText(QApplication::focusWidget())) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Spisarka
