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
    mSectionIndex.clear();
    QFile file(mFileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    fromBytes(file.readAll());
    return true;
}

namespace {

// Keys and sections are matched as the Windows INI functions match them: ignoring letter case.
QString folded(const QString &name) { return name.toCaseFolded(); }

bool isBlank(QChar ch) { return ch == QLatin1Char(' ') || ch == QLatin1Char('\t'); }

// Blanks (spaces and tabs) at both ends go, as the Windows INI reader drops them; other white
// space, such as the no-break space of the code page, is part of the value.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isQuote(QChar ch) { return ch == QLatin1Char('"') || ch == QLatin1Char('\''); }

// The Windows INI reader drops one pair of quotes (double or single) around a value.
QString unquoted(const QString &value)
{
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// A value that reading would change (blanks at its ends, quotes around it) is written in double
// quotes, which the Windows INI reader and ours drop again.
QString quotedIfNeeded(const QString &value)
{
    if (value.isEmpty())
        return value;
    const bool blankEnds = isBlank(value.front()) || isBlank(value.back());
    if (blankEnds || unquoted(value) != value)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

// A value or key written to the file must stay on its line.
QString oneLine(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString out = text;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out;
}

} // namespace

void SettingsStore::fromBytes(const QByteArray &bytes)
{
    mSections.clear();
    mSectionIndex.clear();
    // A file saved by hand as UTF-8 with a byte order mark is read as such.
    const QString text = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : Cp1250::decode(bytes);
    int current = -1;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        qsizetype lineEnd = end;
        if (lineEnd > start && text.at(lineEnd - 1) == QLatin1Char('\r'))
            --lineEnd;
        const QString line = trimBlanks(text.mid(start, lineEnd - start));
        start = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = trimBlanks(line.mid(1, line.size() - 2));
            sectionFor(name);
            current = mSectionIndex.value(folded(name));
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = trimBlanks(line.left(eq));
        if (key.isEmpty())
            continue;
        if (current < 0) {
            sectionFor(DefaultSection);
            current = mSectionIndex.value(folded(DefaultSection));
        }
        setEntry(mSections[current], key, unquoted(trimBlanks(line.mid(eq + 1))));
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
        text += QLatin1Char('[') + oneLine(s.name) + QStringLiteral("]\r\n");
        for (const Entry &e : s.entries)
            text += oneLine(e.key) + QLatin1Char('=') + quotedIfNeeded(oneLine(e.value)) + QStringLiteral("\r\n");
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

const SettingsStore::Section *SettingsStore::findSection(const QString &section) const
{
    const auto it = mSectionIndex.constFind(folded(section));
    return it == mSectionIndex.constEnd() ? nullptr : &mSections[it.value()];
}

const SettingsStore::Entry *SettingsStore::find(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const auto it = s->index.constFind(folded(key));
    return it == s->index.constEnd() ? nullptr : &s->entries[it.value()];
}

SettingsStore::Section &SettingsStore::sectionFor(const QString &section)
{
    const QString name = folded(section);
    const auto it = mSectionIndex.constFind(name);
    if (it != mSectionIndex.constEnd())
        return mSections[it.value()];
    mSectionIndex.insert(name, int(mSections.size()));
    mSections.push_back({section, {}, {}});
    return mSections.back();
}

// A key met again replaces the value and keeps its first place.
void SettingsStore::setEntry(Section &section, const QString &key, const QString &value)
{
    const QString name = folded(key);
    const auto it = section.index.constFind(name);
    if (it != section.index.constEnd()) {
        section.entries[it.value()].value = value;
        return;
    }
    section.index.insert(name, int(section.entries.size()));
    section.entries.push_back({key, value});
}

bool SettingsStore::valueExists(const QString &section, const QString &key) const
{
    return find(section, key) != nullptr;
}

bool SettingsStore::sectionExists(const QString &section) const { return findSection(section) != nullptr; }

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
    setEntry(sectionFor(section), key, value);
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
    const auto it = mSectionIndex.constFind(folded(section));
    if (it == mSectionIndex.constEnd())
        return;
    Section &s = mSections[it.value()];
    const QString name = folded(key);
    if (!s.index.contains(name))
        return;
    std::erase_if(s.entries, [&](const Entry &e) { return folded(e.key) == name; });
    s.index.clear();
    for (int i = 0; i < int(s.entries.size()); ++i)
        s.index.insert(folded(s.entries[i].key), i);
}

} // namespace Spisarka
