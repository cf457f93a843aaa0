#pragma once
#include <QString>
#include <QVariant>
#include <vector>

namespace Spisarka {

class SettingsStore;

// The settings the main window keeps in section TMSForm2 of the settings file: one entry per
// stored control of the two settings pages, with its key, kind and default. Reading turns a
// stored text into the control's value (or the default when the key is missing or the text does
// not fit the control); writing turns a value into the file's text form. The widgets only move
// these values in and out of their controls.
class StoredControls
{
public:
    static const QString Section; // "TMSForm2", the main window's object name

    enum class Kind { Text, ItemIndex, Checked, Value };

    struct Entry {
        QString control;     // object name of the control
        Kind kind;
        QVariant defaultValue;
        int minimum = 0;     // ItemIndex and Value: the range the control accepts
        int maximum = 0;

        QString property() const;  // "Text", "ItemIndex", "Checked", "Value"
        QString key() const { return control + QLatin1Char('_') + property(); }
    };

    // Every stored control in the order the file lists them.
    static const std::vector<Entry> &all();
    // The entry of a control; nullptr when the control is not stored.
    static const Entry *find(const QString &control);
    static QVariant defaultValue(const QString &control);

    // The value for the control: QString for Text, int for ItemIndex and Value, bool for Checked.
    static QVariant read(const SettingsStore &store, const Entry &entry);
    static void write(SettingsStore &store, const Entry &entry, const QVariant &value);

    // Placement of the main window, in a form of our own: the window's normal rectangle as
    // "left,top,right,bottom", its state and the screen resolution it was measured in.
    struct Placement {
        int left = 0, top = 0, width = 0, height = 0;
        bool maximized = false;
        int pixelsPerInch = 96;
    };
    // false when the section holds no usable normal position.
    static bool readPlacement(const SettingsStore &store, Placement *placement);
    static void writePlacement(SettingsStore &store, const Placement &placement);
};

} // namespace Spisarka
