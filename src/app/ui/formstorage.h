#pragma once

class QWidget;

namespace Spisarka {

class SettingsStore;

// Puts the stored settings of the main window (section TMSForm2: its placement and the stored
// controls of its settings pages) into the window and takes them back when it closes.
class FormStorage
{
public:
    // When the window is first shown: placement and every stored control whose key exists.
    static void restore(QWidget *mainWindow, const SettingsStore &store);
    // When the window closes: writes placement and controls to the store and the file, only if
    // the store is writable.
    static void save(QWidget *mainWindow, SettingsStore &store);
};

} // namespace Spisarka
