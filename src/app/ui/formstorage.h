#pragma once

class QWidget;

namespace Spisarka {

class SettingsStore;

// Puts the stored settings of the main window (section TMSForm2: its placement and the stored
// controls of its settings pages) into the window and takes them back when it closes. The
// controls are found by their object names among the window's children; which controls are
// stored, under which keys and with which defaults is StoredControls' business.
class FormStorage
{
public:
    // When the window is first shown: the placement and every stored control (its default when
    // the key is missing or the value does not fit), the connection fields from section "sql",
    // then the collector-type and label-prefix rules of the general page.
    static void restore(QWidget *mainWindow, const SettingsStore &store);
    // When the window closes: writes placement and controls to the store and the file, only if
    // the store is writable.
    static void save(QWidget *mainWindow, SettingsStore &store);

    // Gives every stored control under root its default value (pages call it when built).
    static void applyDefaults(QWidget *root);
};

} // namespace Spisarka
