#include "benchregister.h"
#include "benchregistry.h"

#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "db/schemainstaller.h"
#include "sheets/sheeteditorsql.h"
#include "sheets/sheetgenerator.h"
#include "sheets/sheetlist.h"
#include "sheets/ui/dodajpozycje.h"
#include "sheets/ui/unitarkusz.h"
#include "widgets/dbgrid.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <QElapsedTimer>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>

using namespace Spisarka;

// The sheet of every fixed asset of a register of 1,000,000 assets (800,000 elements): loading its
// rows, opening the editor, filtering, sorting, recalculating, removing and adding one element.
// Each figure that has one comes with its limit, measured in the same run: the same SQL through
// the SQLite C interface, reading every column of every row (texts as UTF-8, as SQLite keeps
// them). The register with its sheet is made once in a cache folder ($SPISARKA_BENCH_CACHE or
// the user's cache folder) and copied to the scratch folder for each run.
namespace {

constexpr int Assets = 1000000;

QString cacheFolder()
{
    QString dir = qEnvironmentVariable("SPISARKA_BENCH_CACHE");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/spisarka-bench");
    QDir().mkpath(dir);
    return dir;
}

// The register with the schema installed and one generated sheet of all fixed assets.
QString cachedRegister(QString *error)
{
    const QString file = cacheFolder() + QStringLiteral("/register1m-sheet-%1.sqlite").arg(DemoRegister::DefaultSeed);
    if (QFile::exists(file))
        return file;
    const QString building = file + QStringLiteral(".building");
    std::fprintf(stderr, "register_1m: making the 1,000,000-asset register once in %s\n", qPrintable(cacheFolder()));
    if (!DemoRegister::create(building, Assets, DemoRegister::DefaultSeed, error))
        return {};
    {
        Tdm data;
        try {
            data.connectWith({QStringLiteral("Database=") + building, QStringLiteral("DriverID=SQLite")});
            SchemaInstaller(data).InstallSchema();
            SheetGenerator::generate(data, Bench::wholeRegisterRequest());
            data.ADConnection1.disconnect();
        } catch (const DbError &e) {
            *error = e.message();
            return {};
        }
    }
    if (!QFile::rename(building, file)) {
        *error = QStringLiteral("cannot rename ") + building;
        return {};
    }
    return file;
}

// A connection of its own through the C interface, the database attached as "cdn" like the
// program's.
struct CDatabase {
    sqlite3 *db = nullptr;
    explicit CDatabase(const QString &file)
    {
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 15000);
        exec(QStringLiteral("ATTACH DATABASE '%1' AS cdn").arg(QString(file).replace(QLatin1Char('\''), QStringLiteral("''"))));
    }
    ~CDatabase() { sqlite3_close(db); }
    bool exec(const QString &sql) const
    {
        char *message = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::fprintf(stderr, "register_1m: %s\n", message ? message : "?");
            sqlite3_free(message);
            return false;
        }
        return true;
    }
    // Steps through every row and reads every column; returns the number of rows.
    qint64 readAll(const QString &sql) const
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "register_1m: %s\n", sqlite3_errmsg(db));
            return 0;
        }
        qint64 rows = 0;
        volatile qint64 sink = 0;
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: sink = sink + sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: sink = sink + qint64(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT:
                    sink = sink + sqlite3_column_text(st, c)[0];
                    sink = sink + sqlite3_column_bytes(st, c);
                    break;
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
        return rows;
    }
    // A writing statement timed inside a transaction that is then rolled back.
    double timedAndUndone(const QStringList &statements) const
    {
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        const double seconds = Bench::timeIt([&] {
            for (const QString &s : statements)
                exec(s);
        });
        exec(QStringLiteral("ROLLBACK"));
        return seconds;
    }
};

qint64 heapInUse()
{
    malloc_trim(0);
    return qint64(mallinfo2().uordblks) + qint64(mallinfo2().hblkhd);
}

} // namespace

// The cached register copied to the scratch folder; its sheet's id, or 0 on failure.
int prepareRegister(const Bench::Context &ctx, Tdm &data, QString *file)
{
    QString error;
    const QString cached = cachedRegister(&error);
    if (cached.isEmpty()) {
        std::fprintf(stderr, "register_1m: %s\n", qPrintable(error));
        return 0;
    }
    *file = QDir(ctx.scratchDir).filePath(QStringLiteral("register1m.sqlite"));
    if (!QFile::copy(cached, *file)) {
        std::fprintf(stderr, "register_1m: cannot copy %s\n", qPrintable(cached));
        return 0;
    }
    try {
        data.connectWith({QStringLiteral("Database=") + *file, QStringLiteral("DriverID=SQLite")});
        // As at the program's start: a register cached by an older build gets what the
        // installation adds since (indexes), outside the timed parts.
        SchemaInstaller(data).InstallSchema();
        SheetList::load(data, 0);
        data.ADQArkusze->first();
        return data.ADQArkusze->asInteger(QStringLiteral("ian_ianId"));
    } catch (const DbError &e) {
        std::fprintf(stderr, "register_1m: %s\n", qPrintable(e.message()));
        return 0;
    }
}

// Loading the rows into the shared query object, against reading them through the C interface;
// each the best of three, one after the other, so that both see the same machine.
BENCH_FIGURES(register_1m_load)
{
    Tdm data;
    QString file;
    const int sheetId = prepareRegister(ctx, data, &file);
    if (sheetId == 0)
        return;
    const QString kind = QStringLiteral("1");
    CDatabase c(file);
    const QString listSql = SheetEditorSql::elementListSql(kind, sheetId);
    c.readAll(listSql); // warms the file cache for both
    double loadLimit = 1e9, load = 1e9;
    qint64 limitRows = 0;
    double bytesPerRow = 0, bytesAfterRefresh = 0, textBytes = 0;
    for (int run = 0; run < 3; ++run) {
        loadLimit = std::min(loadLimit, Bench::timeIt([&] { limitRows = c.readAll(listSql); }));
        data.ADQElem->close();
        const qint64 heapBefore = heapInUse();
        load = std::min(load, Bench::timeIt([&] { SheetEditorSql::openElements(data, kind, sheetId); }));
        const qint64 heapLoaded = heapInUse();
        textBytes = double(data.ADQElem->store().textBytes());
        data.ADQElem->refresh();
        const qint64 heapRefreshed = heapInUse();
        const int rows = data.ADQElem->recordCount();
        if (rows != limitRows || rows == 0) {
            std::fprintf(stderr, "register_1m: %d rows loaded, %lld read through C\n", rows, limitRows);
            return;
        }
        bytesPerRow = (heapLoaded - heapBefore - textBytes) / rows;
        bytesAfterRefresh = (heapRefreshed - heapBefore - textBytes) / rows;
        textBytes /= rows;
    }
    ctx.report(QStringLiteral("sheet_load_800k"), load, QStringLiteral("s"));
    ctx.report(QStringLiteral("sheet_load_800k_limit"), loadLimit, QStringLiteral("s"));
    ctx.report(QStringLiteral("sheet_load_800k_ratio"), load / loadLimit, QStringLiteral("x"));
    ctx.report(QStringLiteral("sheet_rows_bytes_per_row"), bytesPerRow, QStringLiteral("B (above the text)"));
    ctx.report(QStringLiteral("sheet_rows_text_bytes_per_row"), textBytes, QStringLiteral("B"));
    ctx.report(QStringLiteral("sheet_rows_bytes_per_row_after_refresh"), bytesAfterRefresh,
               QStringLiteral("B (above the text)"));
}

BENCH_FIGURES(register_1m_editor)
{
    MessageService::instance().setScripted(true);
    Tdm data;
    QString file;
    const int sheetId = prepareRegister(ctx, data, &file);
    if (sheetId == 0) {
        MessageService::instance().setScripted(false);
        return;
    }
    const QString kind = QStringLiteral("1");
    CDatabase c(file);

    const int rows = int(c.readAll(SheetEditorSql::elementListSql(kind, sheetId)));

    std::unique_ptr<TfrmArkusz> editor;
    bool cancelled = true;
    const double open = Bench::timeIt([&] { editor = Bench::openSheetEditor(&cancelled); });
    if (cancelled || data.ADQElem->recordCount() != rows) {
        std::fprintf(stderr, "register_1m: the editor did not open cleanly\n");
        MessageService::instance().setScripted(false);
        return;
    }
    ctx.report(QStringLiteral("sheet_open_800k"), open, QStringLiteral("s"));

    DbGrid *grid = editor->cxGrid1;
    const auto typed = [&](const QString &text) {
        return Bench::timeIt([&] {
            grid->setFilterText(TfrmArkusz::colNazwa, text);
            grid->applyFilterNow();
            QApplication::processEvents();
        });
    };
    ctx.report(QStringLiteral("filter_keystroke_800k"), typed(QStringLiteral("k")), QStringLiteral("s"));
    ctx.report(QStringLiteral("filter_keystroke_800k_next"), typed(QStringLiteral("ko")), QStringLiteral("s"));
    ctx.report(QStringLiteral("filter_keystroke_800k_other"), typed(QStringLiteral("sz")), QStringLiteral("s"));
    grid->clearFilter();
    QApplication::processEvents();

    // As typed: the search runs beside the window, and a keystroke overtaken by the next one is
    // dropped. Reported: how long the window waits for the two keystrokes, and until the rows of
    // the second show.
    {
        Dataset &rows = *data.ADQElem;
        const int nameColumn = grid->model()->datasetColumn(TfrmArkusz::colNazwa);
        double blocked = 0;
        const double shown = Bench::timeIt([&] {
            blocked = Bench::timeIt([&] {
                rows.typeColumnFilters({{nameColumn, QStringLiteral("sz")}});
                rows.typeColumnFilters({{nameColumn, QStringLiteral("szaf")}});
            });
            while (rows.isFiltering())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        });
        ctx.report(QStringLiteral("filter_typed_800k_window_waits"), blocked, QStringLiteral("s"));
        ctx.report(QStringLiteral("filter_typed_800k_rows_shown"), shown, QStringLiteral("s"));
        grid->clearFilter();
        QApplication::processEvents();
    }

    const auto sorted = [&](Qt::SortOrder order) {
        return Bench::timeIt([&] {
            grid->sortByColumn(TfrmArkusz::colNazwa, order);
            QApplication::processEvents();
        });
    };
    ctx.report(QStringLiteral("sort_name_800k"), sorted(Qt::AscendingOrder), QStringLiteral("s"));
    ctx.report(QStringLiteral("sort_name_800k_again"), sorted(Qt::DescendingOrder), QStringLiteral("s"));
    data.ADQElem->sortBy(-1, Qt::AscendingOrder);
    QApplication::processEvents();

    // Recalculation: some cards leave the register, so that book quantities change.
    c.exec(QStringLiteral("delete from cdn.Trwale where srt_Typ = 11 and srt_srtId % 800 = 7"));
    const double updateAlone = c.timedAndUndone({SheetEditorSql::recalculationSql(kind, sheetId)});
    const double changedRowsStatement =
        c.timedAndUndone({SheetEditorSql::changedRowsRecalculationSql(data.dialect(), kind, sheetId)});
    const double recalc = Bench::timeIt([&] {
        editor->AdvGlowButton5Click();
        QApplication::processEvents();
    });
    ctx.report(QStringLiteral("sheet_recalc_800k"), recalc, QStringLiteral("s"));
    ctx.report(QStringLiteral("sheet_recalc_800k_update"), updateAlone, QStringLiteral("s"));
    ctx.report(QStringLiteral("sheet_recalc_800k_ratio"), recalc / updateAlone, QStringLiteral("x"));
    ctx.report(QStringLiteral("sheet_recalc_800k_changed_rows_statement"), changedRowsStatement, QStringLiteral("s"));
    const int listed = data.ADQElem->recordCount();
    ctx.report(QStringLiteral("sheet_recalc_800k_rows_left"), rows - listed, QStringLiteral("rows (cards gone)"));

    // Removing one element (confirmed), then adding its asset back.
    data.ADQElem->setCurrentRow(listed / 2);
    const int elementId = data.ADQElem->asInteger(QStringLiteral("aie_aieId"));
    const int lp = data.ADQElem->asInteger(QStringLiteral("aie_Lp"));
    c.exec(QStringLiteral("select 1"));
    qint64 itemId = 0;
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(c.db, QStringLiteral("select aie_itemId from cdn.KEVInwArkuszeElem where aie_aieId = %1")
                                     .arg(elementId).toUtf8().constData(), -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            itemId = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    const double removeStatement =
        c.timedAndUndone({QStringLiteral("delete from cdn.KEVInwArkuszeElem where aie_aieId = %1").arg(elementId)});
    MessageService::instance().pushButton(QMessageBox::Yes);
    grid->setFocus();
    const double remove = Bench::timeIt([&] {
        editor->AdvGlowButton2Click();
        QApplication::processEvents();
    });
    const bool removed = data.ADQElem->recordCount() == listed - 1;
    const double addStatement = c.timedAndUndone(
        {QStringLiteral("select coalesce(max(aie_Lp), 0) + 1 from cdn.KEVInwArkuszeElem where aie_ainId = %1").arg(sheetId),
         QStringLiteral("insert into cdn.KEVInwArkuszeElem(aie_ainId, aie_Lp, aie_itemId, aie_IloscWgSpisu,"
                        " aie_IloscBiezaca, aie_Roznica) values (%1, %2, %3, 0, 1, -1)")
             .arg(sheetId)
             .arg(rows + 2)
             .arg(itemId)});
    const double add = Bench::timeIt([&] {
        editor->addPickedAsset(int(itemId), 1);
        QApplication::processEvents();
    });
    const bool added = data.ADQElem->recordCount() == listed;
    Q_UNUSED(lp);
    if (!removed || !added || MessageService::instance().shown().size() > 1)
        std::fprintf(stderr, "register_1m: remove/add did not behave (%d rows)\n", data.ADQElem->recordCount());
    // The grid's part alone: one more row taken out of the rows in memory, as the removal does
    // after its statement.
    data.ADQElem->setCurrentRow(listed / 3);
    const QVariant otherElement = data.ADQElem->value(QStringLiteral("aie_aieId"));
    std::vector<QVariant> removedValues;
    for (const QString &field : data.ADQElem->fieldNames())
        removedValues.push_back(data.ADQElem->value(field));
    const double removeInGrid = Bench::timeIt([&] {
        data.ADQElem->removeRow(QStringLiteral("aie_aieId"), otherElement);
        QApplication::processEvents();
    });
    // And the same row put back into the rows in memory, as an addition does after its statements.
    const double addInGrid = Bench::timeIt([&] {
        data.ADQElem->insertRow(data.ADQElem->fieldNames(), removedValues);
        QApplication::processEvents();
    });
    ctx.report(QStringLiteral("element_remove_800k"), remove, QStringLiteral("s"));
    ctx.report(QStringLiteral("element_remove_800k_rows_in_memory"), removeInGrid, QStringLiteral("s"));
    ctx.report(QStringLiteral("element_remove_800k_statement"), removeStatement, QStringLiteral("s"));
    ctx.report(QStringLiteral("element_add_800k"), add, QStringLiteral("s"));
    ctx.report(QStringLiteral("element_add_800k_statement"), addStatement, QStringLiteral("s"));
    ctx.report(QStringLiteral("element_add_800k_rows_in_memory"), addInGrid, QStringLiteral("s"));

    editor.reset();

    // The generation dialog: the first fill of its lists for a kind, and the same kind again.
    {
        TfrmDodajPozycje dialog;
        dialog.show();
        // The window's event loop keeps running while the lists are read: the longest time
        // between two ticks of a 10 ms timer is how long the window stood still.
        QElapsedTimer clock;
        qint64 lastTick = 0, longestPause = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestPause = std::max(longestPause, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        tick.start();
        clock.start();
        const double first = Bench::timeIt([&] {
            dialog.cbTyp->setCurrentIndex(1);
            QApplication::processEvents();
        });
        longestPause = std::max(longestPause, clock.elapsed() - lastTick);
        tick.stop();
        dialog.cbTyp->setCurrentIndex(2);
        QApplication::processEvents();
        const double again = Bench::timeIt([&] {
            dialog.cbTyp->setCurrentIndex(1);
            QApplication::processEvents();
        });
        ctx.report(QStringLiteral("generation_lists_1m"), first, QStringLiteral("s"));
        ctx.report(QStringLiteral("generation_lists_1m_again"), again, QStringLiteral("s"));
        ctx.report(QStringLiteral("generation_lists_1m_longest_pause"), longestPause / 1000.0, QStringLiteral("s"));
    }
    MessageService::instance().setScripted(false);
}
