#include "common/cp1250.h"
#include "common/settingsstore.h"
#include "db/connectionsettings.h"
#include "db/funkcje.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

const QString Sql = u"sql"_s;

// The store as the next start reads it from the file.
SettingsStore reread(const SettingsStore &store)
{
    SettingsStore back;
    back.fromBytes(store.toBytes());
    return back;
}

} // namespace

// The SQL Server password in settings.ini: scrambled under `haslo`, as older installations read
// it, and exactly under `hasloHex` when its scrambled form holds a line break.
class TestConnectionSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCharacterAtEveryPositionRoundTrips();
    void passwordsWithALineBreakWhenScrambled_data();
    void passwordsWithALineBreakWhenScrambled();
    void plainPasswordKeepsTheOlderForm();
    void passwordChangedByAnOlderInstallationWins();
    void throughTheFile();
};

// Every one-character password of Windows-1250 (all 256 bytes), at every position up to 12.
void TestConnectionSettings::everyCharacterAtEveryPositionRoundTrips()
{
    int failures = 0;
    QString first;
    for (int byte = 0; byte < 256; ++byte) {
        const QString character = Cp1250::decode(QByteArray(1, char(byte)));
        for (int position = 1; position <= 12; ++position) {
            const QString password = QString(position - 1, u'a') + character;
            SettingsStore store;
            ConnectionSettings::writePassword(store, password);
            const SettingsStore back = reread(store);
            const QString read = ConnectionSettings::readPassword(back);
            // Nothing of the value may start a line of its own.
            const QString scrambled = ScrambleText(password, ScrambleDirection::Add);
            const bool lineBreak = scrambled.contains(u'\r') || scrambled.contains(u'\n');
            const bool oneLineEach = store.toBytes().count('\n') == 2 + (lineBreak ? 1 : 0)
                                     && back.valueExists(Sql, u"hasloHex"_s) == lineBreak;
            if (read != password || !oneLineEach) {
                if (first.isEmpty())
                    first = u"byte %1 at %2"_s.arg(byte, 2, 16, QLatin1Char('0')).arg(position);
                ++failures;
            }
        }
    }
    QVERIFY2(failures == 0, qPrintable(u"%1 passwords changed, first: %2"_s.arg(failures).arg(first)));
}

void TestConnectionSettings::passwordsWithALineBreakWhenScrambled_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("exactKey"); // stored under hasloHex as well
    QTest::newRow("LF in the middle") << u"Pierś2024"_s << true;
    QTest::newRow("LF first") << u"źle"_s << true;
    // Quotes keep blanks at the ends on the line itself, for older installations as well.
    QTest::newRow("blank first") << u"µabc"_s << false;
    QTest::newRow("blank as the last, ninth byte") << u"abcdefgh "_s << false;
}

void TestConnectionSettings::passwordsWithALineBreakWhenScrambled()
{
    QFETCH(QString, password);
    QFETCH(bool, exactKey);
    SettingsStore store;
    store.writeString(Sql, u"serwer"_s, u"SRV01"_s);
    ConnectionSettings::writePassword(store, password);
    store.writeString(Sql, u"baza"_s, u"CDN_Firma"_s);
    const QByteArray bytes = store.toBytes();
    QCOMPARE(bytes.count("\r\n"), exactKey ? 5 : 4);
    QCOMPARE(bytes.count('\n'), exactKey ? 5 : 4);
    const SettingsStore back = reread(store);
    QCOMPARE(ConnectionSettings::readPassword(back), password);
    QCOMPARE(ConnectionSettings::read(back).haslo, password);
    QCOMPARE(back.readString(Sql, u"serwer"_s), u"SRV01"_s);
    QCOMPARE(back.readString(Sql, u"baza"_s), u"CDN_Firma"_s);
    QCOMPARE(back.valueExists(Sql, u"hasloHex"_s), exactKey);
}

void TestConnectionSettings::plainPasswordKeepsTheOlderForm()
{
    SettingsStore store;
    ConnectionSettings::writePassword(store, u"źle"_s);
    ConnectionSettings::writePassword(store, u"Tajne2024"_s);
    // As an older installation writes it, and without a key it does not know.
    QCOMPARE(store.toBytes(), "[sql]\r\nhaslo=" + Cp1250::encode(ScrambleText(u"Tajne2024"_s, ScrambleDirection::Add)) + "\r\n");
    QCOMPARE(ConnectionSettings::readPassword(reread(store)), u"Tajne2024"_s);
}

// An older installation that stores another password changes `haslo` only: the exact key left
// beside it belongs to the old password and is not used.
void TestConnectionSettings::passwordChangedByAnOlderInstallationWins()
{
    SettingsStore store;
    ConnectionSettings::writePassword(store, u"Pierś2024"_s);
    store.writeString(Sql, u"haslo"_s, ScrambleText(u"Nowe2025"_s, ScrambleDirection::Add));
    QVERIFY(store.valueExists(Sql, u"hasloHex"_s));
    QCOMPARE(ConnectionSettings::readPassword(reread(store)), u"Nowe2025"_s);
}

void TestConnectionSettings::throughTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.ini"_s);
    {
        SettingsStore store(path);
        store.writeString(Sql, u"serwer"_s, u"SRV01"_s);
        ConnectionSettings::writePassword(store, u"źle"_s);
        QVERIFY(store.updateFile());
    }
    const SettingsStore store(path);
    QCOMPARE(ConnectionSettings::read(store).haslo, u"źle"_s);
    QCOMPARE(ConnectionSettings::read(store).serwer, u"SRV01"_s);
}

QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "tst_connectionsettings.moc"
