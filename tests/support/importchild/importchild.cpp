// A program that dies part-way through a collector import, for the recovery tests: it imports the
// readings waiting in a folder into a count sheet the way the count sheet editor does, announces
// each stage on standard output and then waits to be killed at the stage the test asked for.
//
//   spisarka_import_child DATABASE READINGS_DIR SHEET_ID COUNT_SHEET_ID KIND STAGE
//
// STAGE: "imported" (readings taken, nothing saved), "saved" (rows and file records committed,
// files not archived yet), "archiving" (the first file archived, the others not) or "done".
#include "counts/countsheetstore.h"
#include "counts/readingsclaim.h"
#include "counts/readingsimport.h"
#include "db/datamodule.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

using namespace Spisarka;

namespace {

struct Rows : ImportSink
{
    std::vector<CountRow> rows;
    void addCountRow(int itemId, const QString &code, const QString &, int quantity, const QString &) override
    {
        CountRow r;
        r.itemId = itemId;
        r.code = code;
        r.quantity = quantity;
        r.lp = int(rows.size()) + 1;
        rows.push_back(r);
    }
    void addLogLine(const QString &) override {}
};

void announce(const char *stage)
{
    std::printf("STAGE %s\n", stage);
    std::fflush(stdout);
}

[[noreturn]] void waitToBeKilled()
{
    for (;;)
        QThread::sleep(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7)
        return 2;
    const QString stage = args.at(6);
    Tdm data;
    data.connectWith({QStringLiteral("Database=") + args.at(1), QStringLiteral("User_Name="), QStringLiteral("Password="),
                      QStringLiteral("Server="), QStringLiteral("OSAuthent=No"), QStringLiteral("DriverID=SQLite")});
    const QString dir = args.at(2);
    ReadingsImport::settleWaitMs = 0;
    ReadingsImport import(data, args.at(5).toInt(), QString());
    auto claim = std::make_unique<ReadingsClaim>(dir);
    Rows sink;
    if (!import.run(dir, sink, *claim).ok)
        return 3;
    if (stage == QLatin1String("imported")) {
        announce("imported");
        waitToBeKilled();
    }
    CountSheetSave save;
    save.sheetId = args.at(3).toInt();
    save.countSheetId = args.at(4).toInt();
    save.number = 1;
    save.rows = &sink.rows;
    save.readingsFiles = claim->records();
    if (CountSheetStore::save(data, save).check != CountSheetCheck::Ok)
        return 4;
    if (stage == QLatin1String("saved")) {
        announce("saved");
        waitToBeKilled();
    }
    if (stage == QLatin1String("archiving")) {
        bool first = true;
        claim->commitWhere([&first](const ReadingsFileRecord &) { return std::exchange(first, false); });
        announce("archiving");
        waitToBeKilled();
    }
    claim->commit();
    announce("done");
    return 0;
}
