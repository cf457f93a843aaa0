#include "settingsstore.h"

#include "common/cp1250.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Spisarka {

namespace {
const QString DefaultSection = QStringLiteral("sql");
}

SettingsStore::SettingsStore(const QString &fileName) : mFileName(fileName)
{
    if (!mFileName.isEmpty())
        load();
}

bool SettingsStore::fileExists() const { return QFileInfo::exists(mFileName); }

bool SettingsStore::load()
{
    mSections.clear();
    QFile file(mFileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    fromBytes(file.readAll());
    return true;
}

void SettingsStore::fromBytes(const QByteArray &bytes)
{
    mSections.clear();
    // A file saved by hand as UTF-8 with a byte order mark is read as such.
    const QString text = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : Cp1250::decode(bytes);
    Section *current = nullptr;
    const auto lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            current = &sectionFor(trimmed.mid(1, trimmed.size() - 2).trimmed());
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        Section &s = current ? *current : sectionFor(DefaultSection);
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        bool replaced = false;
        for (Entry &e : s.entries) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                e.value = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            s.entries.push_back({key, value});
    }
}

QByteArray SettingsStore::toBytes() const
{
    QString text;
    bool first = true;
    for (const Section &s : mSections) {
        if (!first)
            text += QStringLiteral("\r\n");
        first = false;
        text += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        for (const Entry &e : s.entries)
            text += e.key + QLatin1Char('=') + e.value + QStringLiteral("\r\n");
    }
    return Cp1250::encode(text);
}

bool SettingsStore::updateFile()
{
    if (mReadOnly || mFileName.isEmpty())
        return false;
    // The new content replaces the file by a rename, which the file's own protection does not
    // stop: a write-protected settings file is checked for here and stays as it is.
    if (QFileInfo::exists(mFileName)) {
        QFile current(mFileName);
        // No write bit at all is the read-only mark, which even an administrator's run respects.
        constexpr QFileDevice::Permissions writeBits =
            QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        if (!(current.permissions() & writeBits) || !current.open(QIODevice::ReadWrite))
            return false;
    }
    QSaveFile file(mFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(toBytes());
    return file.commit();
}

const SettingsStore::Entry *SettingsStore::find(const QString &section, const QString &key) const
{
    for (const Section &s : mSections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const Entry &e : s.entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return &e;
    }
    return nullptr;
}

SettingsStore::Section &SettingsStore::sectionFor(const QString &section)
{
    for (Section &s : mSections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return s;
    mSections.push_back({section, {}});
    return mSections.back();
}

bool SettingsStore::valueExists(const QString &section, const QString &key) const
{
    return find(section, key) != nullptr;
}

bool SettingsStore::sectionExists(const QString &section) const
{
    for (const Section &s : mSections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString SettingsStore::readString(const QString &section, const QString &key, const QString &def) const
{
    const Entry *e = find(section, key);
    return e ? e->value : def;
}

bool SettingsStore::parseBool(const QString &text, bool *ok)
{
    const QString t = text.trimmed().toUpper();
    *ok = true;
    if (t == QLatin1String("TRUE") || t == QLatin1String("YES") || t == QLatin1String("Y"))
        return true;
    if (t == QLatin1String("FALSE") || t == QLatin1String("NO") || t == QLatin1String("N"))
        return false;
    *ok = false;
    return false;
}

bool SettingsStore::readBool(const QString &section, const QString &key, bool def) const
{
    const Entry *e = find(section, key);
    if (!e)
        return def;
    bool ok = false;
    const bool value = parseBool(e->value, &ok);
    return ok ? value : def;
}

int SettingsStore::readInteger(const QString &section, const QString &key, int def, bool *fits) const
{
    const Entry *e = find(section, key);
    bool ok = false;
    const int value = e ? e->value.trimmed().toInt(&ok) : 0;
    if (fits)
        *fits = ok;
    return ok ? value : def;
}

void SettingsStore::writeString(const QString &section, const QString &key, const QString &value)
{
    if (mReadOnly)
        return;
    Section &s = sectionFor(section);
    for (Entry &e : s.entries) {
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    }
    s.entries.push_back({key, value});
}

void SettingsStore::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void SettingsStore::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void SettingsStore::deleteKey(const QString &section, const QString &key)
{
    if (mReadOnly)
        return;
    for (Section &s : mSections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        std::erase_if(s.entries, [&](const Entry &e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; });
    }
}

} // namespace Spisarka
