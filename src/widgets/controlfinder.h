#pragma once
#include <QApplication>
#include <QWidget>

namespace Spisarka {

// Windows read the program settings from the controls of the main window's settings pages at the
// moment they need them. This finds such a control by its object name among all top-level
// windows (tests may provide a lone control with that name). Returns nullptr when absent.
template <class T>
T *findControl(const QString &objectName)
{
    // The main window's settings pages come first: other windows may reuse a control name.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->objectName() == QLatin1String("TMSForm2"))
            if (T *t = w->findChild<T *>(objectName))
                return t;
    for (QWidget *w : windows) {
        if (w->objectName() == objectName)
            if (T *t = qobject_cast<T *>(w))
                return t;
        if (T *t = w->findChild<T *>(objectName))
            return t;
    }
    return nullptr;
}

} // namespace Spisarka
