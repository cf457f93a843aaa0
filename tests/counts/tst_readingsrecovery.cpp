/*
 * Runs a child import process that reads four collector files into a count sheet, kills it once it
 * reports a chosen stage, and then checks that recovery plus one more import and save leaves every
 * reading counted exactly once. Recovery follows a fixed order: orphans left by the killed process
 * are adopted first, and those whose file records the database already shows as saved are
 * committed. A fresh claim, import and save follow, and the claim is committed only after the save
 * succeeds. Rows collects the imported rows so they can be handed to the save.
 */
#include "counts/countsheetstore.h"
#include "counts/readingsclaim.h"
#include "counts/readingsimport.h"
#include "db/datamodule.h"
#include "support/folderfiles.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;
using Spisarka::Test::filesUnder;

namespace {

// Keeps each row's item and quantity and ignores the other fields and the log. Rows are numbered
// from 1 in the order they arrive.
struct Rows : ImportSink
{
    std::vector<CountRow> rows;
    void addCountRow(int itemId, const QString &, const QString &, int quantity, const QString &) override
    {
        CountRow r;
        r.itemId = itemId;
        r.quantity = quantity;
        r.lp = int(rows.size()) + 1;
        rows.push_back(r);
    }
    void addLogLine(const QString &) override {}
};


} // namespace

// A program killed anywhere between reading the collector's files and archiving them after the
// save loses no reading and counts none twice: the next import finds what it left behind.
class TestReadingsRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedProgramLosesNoReading_data();
    void killedProgramLosesNoReading();
};

void TestReadingsRecovery::killedProgramLosesNoReading_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<bool>("offered"); // whether the next import finds unsaved readings
    QTest::newRow("after the import, before the save") << u"imported"_s << true;
    QTest::newRow("after the save, before the archive") << u"saved"_s << false;
    QTest::newRow("half-way through the archive") << u"archiving"_s << false;
    QTest::newRow("not killed") << u"done"_s << false;
}

void TestReadingsRecovery::killedProgramLosesNoReading()
{
    QFETCH(QString, stage);
    QFETCH(bool, offered);
    Test::TestDatabase db(300);
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    const int sheet = db.generateSheet(1);
    const NewCountSheet countSheet = CountSheetStore::create(db.dm(), sheet);
    QCOMPARE(countSheet.check, CountSheetCheck::Ok);
    const QStringList codes = db.texts(u"select srt_NrInwent from cdn.Trwale where srt_Typ = 11 order by srt_srtId"_s);

    // Four files, 200 readings, some with quantities: 20 + 1 * 180 counted.
    const QString dir = ReadingsImport::readingsDir(u"odczyty"_s);
    QVERIFY(QDir().mkpath(dir));
    int expected = 0;
    for (int f = 0; f < 4; ++f) {
        QByteArray bytes;
        for (int i = 0; i < 50; ++i) {
            const QString code = codes.at(f * 50 + i);
            const int quantity = i == 0 ? 5 : 1;
            // The first line of each file pads the code to 20 characters and appends " 5", giving
            // quantity 5. Every other line is a bare code counted once, so expected ends at 4 × (5
            // + 49) = 216.
            bytes += (i == 0 ? code.leftJustified(20, u' ') + u" 5"_s : code).toUtf8() + "\r\n";
            expected += quantity;
        }
        QFile file(dir + u"2026121310000%1.txt"_s.arg(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QProcess child;
    child.start(QStringLiteral(SPISARKA_IMPORT_CHILD),
                {db.file(), dir, QString::number(sheet), QString::number(countSheet.id), u"1"_s, stage});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QByteArray said;
    // Reads stdout until the child reports its stage, waiting at most 30 s for each chunk of
    // output.
    while (!said.contains("STAGE") && child.waitForReadyRead(30000))
        said += child.readAllStandardOutput();
    QCOMPARE(said.trimmed(), "STAGE " + stage.toLatin1());
    // Killing right after the report leaves whatever claim or half-finished archive existed at
    // that stage.
    child.kill();
    child.waitForFinished();

    // The next import, as the collector button runs it: what a save had committed goes to the
    // archive, the rest is offered again and read.
    bool wasOffered = false;
    // Only a claim whose records are not yet saved stays non-empty, which is the "imported" stage.
    // After committing, the test expects release to return an empty result.
    for (const auto &orphan : ReadingsClaim::adoptOrphans(dir)) {
        orphan->commitWhere(
            [&](const ReadingsFileRecord &record) { return CountSheetStore::isReadingsFileSaved(db.dm(), record); });
        wasOffered = wasOffered || !orphan->isEmpty();
        QVERIFY(orphan->release().isEmpty());
    }
    QCOMPARE(wasOffered, offered);
    ReadingsClaim claim(dir);
    Rows sink;
    // Set to 0 so the import does not wait before reading the files.
    ReadingsImport::settleWaitMs = 0;
    QVERIFY(ReadingsImport(db.dm(), 1, {}).run(dir, sink, claim).ok);
    CountSheetSave save;
    save.sheetId = sheet;
    save.countSheetId = countSheet.id;
    save.number = countSheet.number;
    save.rows = &sink.rows;
    // The claim's file records go into the save so that a later isReadingsFileSaved check can
    // recognise these files as already counted.
    save.readingsFiles = claim.records();
    QCOMPARE(CountSheetStore::save(db.dm(), save).check, CountSheetCheck::Ok);
    QVERIFY(claim.commit().isEmpty());

    // Checks the quantity sum, the row count and the per-file reading count together, so a lost
    // file or a file counted twice fails at least one of them.
    QCOMPARE(db.scalar(u"select sum(aipe_Ilosc) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"_s.arg(countSheet.id))
                 .toInt(),
             expected);
    QCOMPARE(db.scalar(u"select count(*) from cdn.KEVInwArkuszePomElem where aipe_aipId = %1"_s.arg(countSheet.id)).toInt(),
             200);
    QCOMPARE(db.scalar(u"select sum(aipp_Odczytow) from cdn.KEVInwArkuszePomPliki"_s).toInt(), 200);
    // All four files end up archived whatever the stage, with ".txt" appended to their names.
    QCOMPARE(filesUnder(dir), (QStringList{u"archiwum/20261213100000.txt.txt"_s, u"archiwum/20261213100001.txt.txt"_s,
                                           u"archiwum/20261213100002.txt.txt"_s, u"archiwum/20261213100003.txt.txt"_s}));
}

QTEST_GUILESS_MAIN(TestReadingsRecovery)
#include "tst_readingsrecovery.moc"
