/*
 * Holds the list of controls whose values the main window keeps in one settings section, and
 * converts between stored keys and typed control values. all() builds that list once; find() and
 * defaultValue() search it by object name. read() falls back to an entry's default when its key is
 * missing or an integer falls outside the entry's range, while write() stores by kind without
 * checks. readPlacement() and writePlacement() keep the window's normal rectangle, maximised state
 * and resolution in the same section. Each control key is the object name, "_" and the property
 * name.
 */
#include "storedcontrols.h"

#include "common/settingsstore.h"
#include "reports/shippedtemplates.h"

#include <QStringList>

namespace Spisarka {

// Every key read or written here, control values and placement alike, lives in this single
// section.
const QString StoredControls::Section = QStringLiteral("TMSForm2");

namespace {

using Kind = StoredControls::Kind;

// Entry for a line edit, stored under "<control>_Text". Without a given default a missing key
// yields an empty text. minimum and maximum stay 0 and are not used for Text.
StoredControls::Entry text(const char *control, const QString &def = QString())
{
    return {QString::fromLatin1(control), Kind::Text, def};
}

// A missing key leaves the box cleared, since the default is false.
StoredControls::Entry checked(const char *control)
{
    return {QString::fromLatin1(control), Kind::Checked, false};
}

// Placement keys. ShowCmd uses the values Windows gives the window states, so a file written by
// an installation on Windows reads the same.
const QString FlagsKey = QStringLiteral("Flags");
const QString ShowCmdKey = QStringLiteral("ShowCmd");
const QString MinMaxPosKey = QStringLiteral("MinMaxPos");
const QString NormPosKey = QStringLiteral("NormPos");
const QString PixelsPerInchKey = QStringLiteral("PixelsPerInch");
// readPlacement treats any ShowCmd other than 3 as not maximised, a stored minimised state
// included.
constexpr int ShowNormal = 1;
constexpr int ShowMaximized = 3;

} // namespace

// The key suffix for the entry's kind. The empty string after the switch is reached only for a
// value outside the enum, giving the key "control_".
QString StoredControls::Entry::property() const
{
    switch (kind) {
    case Kind::Text: return QStringLiteral("Text");
    case Kind::ItemIndex: return QStringLiteral("ItemIndex");
    case Kind::Checked: return QStringLiteral("Checked");
    case Kind::Value: return QStringLiteral("Value");
    }
    return QString();
}

const std::vector<StoredControls::Entry> &StoredControls::all()
{
    // A function-local static, built on first call and never changed, so pointers returned by
    // find() stay valid for the whole run. The range 0..2 of "rgTypKolektora" matches the three
    // option ids ConfigPage gives its radio buttons.
    static const std::vector<Entry> entries{
        text("cxTextEdit1", QStringLiteral("odczyty")),
        text("cxTextEdit2"),
        {QStringLiteral("rgTypKolektora"), Kind::ItemIndex, 0, 0, 2},
        text("edtSciezkaKolektorWindows", QStringLiteral("\\odczyty.txt")),
        // Kept like the other check boxes: cleared at every start, it would let anybody loosen the
        // collector-only rule by starting the program again, which only an administrator may do.
        checked("chbKolektor"),
        checked("chbDopisuj"),
        text("edtST"),
        text("edtWNP"),
        text("edtWYP"),
        checked("chbWymuszajRodzajInw"),
        checked("chbEdycjaIlosciArkusza"),
        // A new installation starts with the templates shipped in "wydruki"; a stored value, even
        // an empty one, is kept.
        text("AdvEdit1", ShippedTemplates::underlay()),
        text("AdvEdit3", ShippedTemplates::differences()),
        text("AdvEdit4", ShippedTemplates::underlayLayout2()),
        text("AdvEdit5", ShippedTemplates::differencesLayout2()),
        text("AdvEdit2", ShippedTemplates::countSheet()),
        {QStringLiteral("AdvSpinEdit1"), Kind::Value, 0, 0, 999},
        checked("chbWyborDrukarki"),
        checked("chbExportPDF"),
    };
    return entries;
}

// Linear, case-sensitive search that returns the first entry with that object name.
const StoredControls::Entry *StoredControls::find(const QString &control)
{
    for (const Entry &e : all())
        if (e.control == control)
            return &e;
    return nullptr;
}

// An unknown control gives an invalid QVariant.
QVariant StoredControls::defaultValue(const QString &control)
{
    const Entry *e = find(control);
    return e ? e->defaultValue : QVariant();
}

QVariant StoredControls::read(const SettingsStore &store, const Entry &entry)
{
    // Only a missing key falls back here, for every kind. An existing key holding an empty text is
    // returned as that empty text.
    if (!store.valueExists(Section, entry.key()))
        return entry.defaultValue;
    switch (entry.kind) {
    case Kind::Text:
        return store.readString(Section, entry.key());
    case Kind::Checked:
        return store.readBool(Section, entry.key(), entry.defaultValue.toBool());
    case Kind::ItemIndex:
    case Kind::Value: {
        bool fits = false;
        // A text that is no integer, or one out of range, gives the default. For example, "5" for
        // rgTypKolektora exceeds 2 and yields 0, and "abc" leaves fits false and also yields 0.
        const int value = store.readInteger(Section, entry.key(), 0, &fits);
        if (!fits || value < entry.minimum || value > entry.maximum)
            return entry.defaultValue;
        return value;
    }
    }
    return entry.defaultValue;
}

// No range check on writing. FormStorage::save passes only valid values, so an absent control does
// not overwrite its key with an empty or zero value.
void StoredControls::write(SettingsStore &store, const Entry &entry, const QVariant &value)
{
    switch (entry.kind) {
    case Kind::Text: store.writeString(Section, entry.key(), value.toString()); break;
    case Kind::Checked: store.writeBool(Section, entry.key(), value.toBool()); break;
    case Kind::ItemIndex:
    case Kind::Value: store.writeInteger(Section, entry.key(), value.toInt()); break;
    }
}

bool StoredControls::readPlacement(const SettingsStore &store, Placement *placement)
{
    // The stored form is "left,top,right,bottom". Anything but exactly four comma-separated
    // integers, with blanks around them allowed, fails, and *placement is then left untouched.
    const QStringList parts = store.readString(Section, NormPosKey).split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    int r[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        r[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // Right must exceed left and bottom exceed top. For example, "10,20,810,620" gives 800×600,
    // while "10,20,10,620" is rejected for its zero width.
    if (r[2] <= r[0] || r[3] <= r[1])
        return false;
    placement->left = r[0];
    placement->top = r[1];
    placement->width = r[2] - r[0];
    placement->height = r[3] - r[1];
    // A missing ShowCmd reads as ShowNormal, so the window is not maximised.
    placement->maximized = store.readInteger(Section, ShowCmdKey, ShowNormal) == ShowMaximized;
    const int ppi = store.readInteger(Section, PixelsPerInchKey, 0);
    // A missing or non-positive resolution becomes 96, so callers can divide by it.
    placement->pixelsPerInch = ppi > 0 ? ppi : 96;
    return true;
}

void StoredControls::writePlacement(SettingsStore &store, const Placement &p)
{
    store.writeInteger(Section, FlagsKey, 0);
    store.writeInteger(Section, ShowCmdKey, p.maximized ? ShowMaximized : ShowNormal);
    // Minimised and maximised positions are left to the system, as "-1" means on Windows.
    store.writeString(Section, MinMaxPosKey, QStringLiteral("-1,-1,-1,-1"));
    // Right and bottom are left+width and top+height, so readPlacement's subtraction gives back
    // the same size: 10,20 with 800×600 is written as "10,20,810,620".
    store.writeString(Section, NormPosKey, QStringLiteral("%1,%2,%3,%4")
                                               .arg(p.left)
                                               .arg(p.top)
                                               .arg(p.left + p.width)
                                               .arg(p.top + p.height));
    store.writeInteger(Section, PixelsPerInchKey, p.pixelsPerInch);
}

} // namespace Spisarka
