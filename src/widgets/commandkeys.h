#pragma once
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QWidget;

namespace Spisarka {

// The keyboard commands of one window. A key bound to a button clicks the button: it runs the
// button's own handler and, like the button, does nothing while the button is hidden or disabled.
// The button's hint names its key. The keys act only while their window is the active one, so a
// window opened over it (the code list a scanner types into, the picker, a question) never
// triggers them. Insert and Delete stay with the text field or spin box being typed in.
class CommandKeys : public QObject
{
public:
    explicit CommandKeys(QWidget *window);

    void bind(QAbstractButton *button, const QKeySequence &key);
    // A key for something that has no button of its own; owner's visibility and state decide as
    // for a button.
    void bind(QWidget *owner, const QKeySequence &key, std::function<void()> action);
    // Names a key in the button's hint that the window handles by itself (Esc of a dialog).
    static void nameKey(QAbstractButton *button, const QKeySequence &key);

    // "hint (key)", the key as Qt writes it in menus.
    static QString hintWithKey(const QString &hint, const QKeySequence &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *mWindow;
};

} // namespace Spisarka
