/*
 * Moves values between the main window's widgets and the settings store, following StoredControls'
 * list of entries. Each entry's control is looked up by object name under a root widget and set or
 * read according to its kind. A control that is absent, or of another widget type, is skipped.
 * restore() places the window, fills the controls and then reruns the configuration page's rules.
 * save() writes placement and controls only while the store is writable, then updates the file.
 * The placement is scaled to the current resolution and fitted into a screen.
 */
#include "formstorage.h"

#include "common/settingsstore.h"
#include "app/storedcontrols.h"
#include "configpage.h"
#include "widgets/screenfit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QWidget>

namespace Spisarka {

namespace {

using Entry = StoredControls::Entry;
using Kind = StoredControls::Kind;

// An option group is a group box whose options belong to one button group.
QButtonGroup *optionsOf(QWidget *control)
{
    // findChild searches recursively, so this returns the first button group anywhere under the
    // group box.
    return control ? control->findChild<QButtonGroup *>() : nullptr;
}

void setValue(QWidget *root, const Entry &entry, const QVariant &value)
{
    // Recursive search, first match by object name. A missing control is silently skipped, so its
    // stored value is neither applied nor lost.
    QWidget *control = root->findChild<QWidget *>(entry.control);
    if (!control)
        return;
    switch (entry.kind) {
    case Kind::Text:
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->setText(value.toString());
        break;
    case Kind::Checked:
        if (auto *box = qobject_cast<QCheckBox *>(control))
            box->setChecked(value.toBool());
        break;
    case Kind::Value:
        if (auto *spin = qobject_cast<QSpinBox *>(control))
            spin->setValue(value.toInt());
        break;
    // An id with no button leaves the current choice unchanged.
    case Kind::ItemIndex:
        if (QButtonGroup *options = optionsOf(control))
            if (QAbstractButton *option = options->button(value.toInt()))
                option->setChecked(true);
        break;
    }
}

// The control's current value; invalid when the control is absent.
QVariant valueOf(QWidget *root, const Entry &entry)
{
    QWidget *control = root->findChild<QWidget *>(entry.control);
    if (!control)
        return {};
    switch (entry.kind) {
    case Kind::Text:
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            return edit->text();
        break;
    case Kind::Checked:
        if (auto *box = qobject_cast<QCheckBox *>(control))
            return box->isChecked();
        break;
    case Kind::Value:
        if (auto *spin = qobject_cast<QSpinBox *>(control))
            return spin->value();
        break;
    case Kind::ItemIndex:
        if (QButtonGroup *options = optionsOf(control))
            return options->checkedId() >= 0 ? options->checkedId() : entry.defaultValue.toInt();
        break;
    }
    // A widget of another type gives an invalid value, which save() skips.
    return {};
}

void restorePlacement(QWidget *window, const SettingsStore &store)
{
    StoredControls::Placement p;
    if (!StoredControls::readPlacement(store, &p))
        return;
    int width = p.width;
    int height = p.height;
    // A placement measured at another resolution keeps its physical size.
    const int ppi = window->logicalDpiY();
    if (ppi > 0 && ppi != p.pixelsPerInch) {
        width = width * ppi / p.pixelsPerInch;
        height = height * ppi / p.pixelsPerInch;
    }
    // A position on a screen that is no longer attached would put the window out of reach: then
    // the window goes onto the screen it is on. Either way it is fitted into that screen's
    // available area, so that a placement from a larger screen or another resolution leaves the
    // bottom buttons within reach.
    const QRect titleBar(p.left, p.top, width, qMin(height, 32));
    const QScreen *target = nullptr;
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        if (!target && screen->availableGeometry().intersects(titleBar))
            target = screen;
    // When no screen matches, the window goes to the top-left of the available area of the screen
    // it is on.
    const QRect area = target ? target->availableGeometry() : ScreenFit::availableArea(window);
    const QPoint topLeft = target ? QPoint(p.left, p.top) : area.topLeft();
    // The larger of the minimum size and the size hint, so fitting never shrinks the window below
    // what its layout needs.
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    window->setGeometry(ScreenFit::fitted(QRect(topLeft, QSize(width, height)), area, minimum));
    const Qt::WindowStates state = window->windowState();
    // Only the maximised flag changes; other state flags are kept.
    window->setWindowState(p.maximized ? state | Qt::WindowMaximized : state & ~Qt::WindowMaximized);
}

void savePlacement(QWidget *window, SettingsStore &store)
{
    // normalGeometry is used only while the window is maximised, minimised or full screen and that
    // rectangle is non-empty. Otherwise the current geometry is the normal one.
    QRect normal = window->normalGeometry();
    if (normal.isEmpty() || !(window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        normal = window->geometry();
    StoredControls::Placement p;
    p.left = normal.left();
    p.top = normal.top();
    p.width = normal.width();
    p.height = normal.height();
    p.maximized = window->windowState().testFlag(Qt::WindowMaximized);
    p.pixelsPerInch = window->logicalDpiY() > 0 ? window->logicalDpiY() : 96;
    StoredControls::writePlacement(store, p);
}

} // namespace

void FormStorage::restore(QWidget *mainWindow, const SettingsStore &store)
{
    // Placement comes first, then the controls, then the page rules. The rules must run last
    // because setValue's setChecked emits no clicked signal.
    restorePlacement(mainWindow, store);
    for (const Entry &entry : StoredControls::all())
        setValue(mainWindow, entry, StoredControls::read(store, entry));
    if (auto *general = mainWindow->findChild<ConfigPage *>()) {
        general->fillConnectionFields(store);
        general->rgTypKolektoraClick();
        general->chbDopisujClick();
    }
}

void FormStorage::save(QWidget *mainWindow, SettingsStore &store)
{
    // A read-only store saves nothing, placement included.
    if (store.isReadOnly())
        return;
    savePlacement(mainWindow, store);
    for (const Entry &entry : StoredControls::all()) {
        const QVariant value = valueOf(mainWindow, entry);
        if (value.isValid())
            StoredControls::write(store, entry, value);
    }
    // Runs once, after every key has been written.
    store.updateFile();
}

void FormStorage::applyDefaults(QWidget *root)
{
    // Used by pages while they are being built, before any stored value is read.
    for (const Entry &entry : StoredControls::all())
        setValue(root, entry, entry.defaultValue);
}

} // namespace Spisarka
