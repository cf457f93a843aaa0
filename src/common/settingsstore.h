#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace Spisarka {

// The settings file settings.ini: an INI text in the Windows-1250 code page with CRLF lines, as
// written by installations on Windows. Sections and keys are matched without regard to letter
// case; unknown sections and keys are kept and written back. Blanks around "=" and at the end of
// a line are not part of the key or value, and one pair of quotes around a value is dropped, as
// with the Windows INI reader; a value that needs them is written in quotes. A value is one line:
// line breaks in a written value are dropped, so that no value can start a line of its own. While
// read-only, writes are ignored and the file is not written.
class SettingsStore
{
public:
    explicit SettingsStore(const QString &fileName = QString());

    // Reloads from the file; a missing file gives an empty store. Returns false if unreadable.
    bool load();
    // Writes the file (if writable) through a temporary file that replaces the old one, so a
    // failure never leaves a half-written file. An unwritable file is left unsaved silently;
    // the return value tells whether it was written.
    bool updateFile();

    QString fileName() const { return mFileName; }
    bool fileExists() const;

    void setReadOnly(bool readOnly) { mReadOnly = readOnly; }
    bool isReadOnly() const { return mReadOnly; }

    bool valueExists(const QString &section, const QString &key) const;
    bool sectionExists(const QString &section) const;
    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    // "TRUE", "YES", "Y" / "FALSE", "NO", "N" in any letter case; anything else gives def.
    bool readBool(const QString &section, const QString &key, bool def) const;
    // A value that is not a whole number gives def; *fits tells whether the stored value fitted.
    int readInteger(const QString &section, const QString &key, int def, bool *fits = nullptr) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeInteger(const QString &section, const QString &key, int value);
    void deleteKey(const QString &section, const QString &key);

    static bool parseBool(const QString &text, bool *ok);

    // Serialised form, Windows-1250 with CRLF.
    QByteArray toBytes() const;
    void fromBytes(const QByteArray &bytes);

private:
    struct Entry { QString key; QString value; };
    struct Section {
        QString name;
        std::vector<Entry> entries;
        QHash<QString, int> index; // folded key -> position in entries
    };
    const Entry *find(const QString &section, const QString &key) const;
    const Section *findSection(const QString &section) const;
    Section &sectionFor(const QString &section);
    static void setEntry(Section &section, const QString &key, const QString &value);

    QString mFileName;
    bool mReadOnly = false;
    std::vector<Section> mSections;
    QHash<QString, int> mSectionIndex; // folded name -> position in mSections
};

} // namespace Spisarka
