/*
 * Tests the export of a DbGrid to an .xls file: what it writes, which name it gives the file, what
 * it reports, and that the file dialog formats dates and sizes in Polish. Before each test, init
 * builds a five-row Dataset and a grid with six captioned columns over it, and cleanup deletes
 * both. Dialogs and messages go through the scripted message service. A test pushes the name the
 * save dialog should return, runs ExportGridToXls, then reads what was shown with takeShown or
 * lastText. The content test reads the written file back through Python's xlrd and compares its
 * rows as JSON.
 */
#include "common/xlswriter.h"
#include "db/dataset.h"
#include "widgets/dbgrid.h"
#include "widgets/filedialog.h"
#include "widgets/gridexport.h"
#include "widgets/messageservice.h"
#include "widgets/polishdesktop.h"

#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace Spisarka;

namespace {

// Prints every row of the first sheet as [type, value]; dates as ISO text. xlrd shares nothing
// with our writer.
const char ReadXls[] = R"(import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
types = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "date",
         xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_BLANK: "empty"}
def cell(c):
    v = xlrd.xldate.xldate_as_datetime(c.value, book.datemode).date().isoformat() if c.ctype == xlrd.XL_CELL_DATE else c.value
    return [types.get(c.ctype, "other"), v]
print(json.dumps([[cell(c) for c in sheet.row(r)] for r in range(sheet.nrows)]))
)";

// Column indices in the order the fields are given to setData and setColumns in init, so one value
// indexes both the dataset field and the grid's logical column.
enum { Numer, Nazwa, Ilosc, Wartosc, Data, Uwagi };

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void writesWhatTheGridShows();
    void writtenName_data();
    void writtenName();
    void cancelWritesNothing();
    void writeFailureIsShown();
    void fileDialogWritesDatesInPolish_data();
    void fileDialogWritesDatesInPolish();

private:
    // Only files, not folders, so a test can check exactly what an export left behind, or that it
    // left nothing.
    QStringList filesInDir() const { return QDir(mDir->path()).entryList(QDir::Files); }

    // Replaced in every init, so each test starts with an empty folder of its own.
    std::unique_ptr<QTemporaryDir> mDir;
    Dataset *mDataset = nullptr;
    DbGrid *mGrid = nullptr;
};

void TestGridExport::initTestCase()
{
    // As the program starts: the Polish locale is its default, whatever the system's is.
    PolishDesktop::install(*qApp);
    // In scripted mode dialogs return pushed answers instead of waiting for a user; with no name
    // pushed, the save dialog counts as cancelled, as cancelWritesNothing relies on.
    messages().setScripted(true);
}

void TestGridExport::init()
{
    // Drops answers and records left over from the previous test.
    messages().resetScript();
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
    // Builds one record in the field order of setData below; texts are read as UTF-8 so the Polish
    // letters survive.
    auto row = [](const char *numer, const char *nazwa, int ilosc, double wartosc, QDate data, const char *uwagi) {
        return std::vector<QVariant>{QString::fromUtf8(numer), QString::fromUtf8(nazwa), ilosc, wartosc, data,
                                     QString::fromUtf8(uwagi)};
    };
    mDataset = new Dataset;
    mDataset->setData({QStringLiteral("numer"), QStringLiteral("nazwa"), QStringLiteral("ilosc"),
                       QStringLiteral("wartosc"), QStringLiteral("data"), QStringLiteral("uwagi")},
                      {row("ŚT/1", "Biurko dębowe", 1, 1250.5, QDate(2019, 3, 15), "a"),
                       row("ŚT/2", "Krzesło", 4, 310.0, QDate(2020, 1, 2), "b"),
                       row("ŚT/3", "BIURKO narożne", 2, 2400.0, QDate(2021, 6, 30), "c"),
                       row("ŚT/4", "Szafa", 1, 899.99, QDate(2018, 11, 5), "d"),
                       row("ŚT/5", "Nadstawka na biurko", 3, 150.25, QDate(2022, 2, 28), "e")});
    mGrid = new DbGrid(mDataset);
    // Pairs each field name with its header caption; the written sheet is expected to start with
    // these captions, not with the field names.
    mGrid->setColumns({{QStringLiteral("numer"), QStringLiteral("Numer")},
                       {QStringLiteral("nazwa"), QStringLiteral("Nazwa")},
                       {QStringLiteral("ilosc"), QStringLiteral("Ilość")},
                       {QStringLiteral("wartosc"), QStringLiteral("Wartość")},
                       {QStringLiteral("data"), QStringLiteral("Data przyjęcia")},
                       {QStringLiteral("uwagi"), QStringLiteral("Uwagi")}});
    mGrid->show();
}

void TestGridExport::cleanup()
{
    delete mGrid;
    delete mDataset;
    // The last chosen name outlives the grid, so it is cleared here to keep one test's choice from
    // showing up in the next.
    GridExport::setLastChosenName(QString());
}

void TestGridExport::writesWhatTheGridShows()
{
    // SPISARKA_PYTHON can point to another interpreter; when it cannot import xlrd within 30 s,
    // the test is skipped rather than failed.
    const QString python = qEnvironmentVariable("SPISARKA_PYTHON", QStringLiteral("/usr/bin/python3"));
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("python3 with xlrd is not available");

    // Name first on screen, remarks hidden, costliest first, only desks; the filter text was typed
    // a moment ago and has not been applied yet.
    mGrid->horizontalHeader()->moveSection(mGrid->horizontalHeader()->visualIndex(Nazwa), 0);
    mGrid->setColumnHidden(Uwagi, true);
    mGrid->sortByColumn(Wartosc, Qt::DescendingOrder);
    // The expected rows show the pending filter applied case-insensitively: "BIURKO narożne",
    // "Biurko dębowe" and "Nadstawka na biurko" stay, while Krzesło and Szafa are dropped. With
    // the Wartosc sort they come out as 2400, 1250.5, 150.25.
    mGrid->setFilterText(Nazwa, QStringLiteral("biurko"));

    const QString chosen = mDir->filePath(QStringLiteral("lista"));
    // Pushed without an extension: both the confirmation and the file on disk gain ".xls", while
    // the remembered name keeps the bare form checked below.
    messages().pushFileName(chosen);
    QVERIFY(ExportGridToXls(mGrid, mGrid));

    const QList<MessageService::Shown> shown = messages().takeShown();
    // Exactly two records: the save dialog with its caption and filter, then a confirmation with
    // no caption and no icon.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).kind, MessageService::Kind::SaveFile);
    QCOMPARE(shown.at(0).caption, QStringLiteral("Zapisz jako"));
    QCOMPARE(shown.at(0).text, QStringLiteral("Pliki MS Excel (*.xls)"));
    QCOMPARE(shown.at(1).kind, MessageService::Kind::Message);
    QCOMPARE(shown.at(1).text,
             QStringLiteral("Zapisano plik ") + QDir::toNativeSeparators(chosen + QStringLiteral(".xls")));
    QCOMPARE(shown.at(1).caption, QString());
    QCOMPARE(shown.at(1).icon, MessageService::Icon::None);
    QCOMPARE(GridExport::lastChosenName(), chosen);

    QProcess reader;
    // The file path reaches the script as sys.argv[1].
    reader.start(python, {QStringLiteral("-c"), QString::fromLatin1(ReadXls), chosen + QStringLiteral(".xls")});
    QVERIFY(reader.waitForFinished(60000));
    // On a failed read, Python's error output becomes the failure message.
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();

    auto text = [](const char *s) { return QJsonArray{QStringLiteral("text"), QString::fromUtf8(s)}; };
    auto number = [](double d) { return QJsonArray{QStringLiteral("number"), d}; };
    auto date = [](const char *iso) { return QJsonArray{QStringLiteral("date"), QString::fromLatin1(iso)}; };
    // The first row holds the captions in on-screen order with Uwagi left out. Integers and
    // doubles arrive as number cells, and dates as date cells that the script turns into ISO text.
    const QJsonArray expected{
        QJsonArray{text("Nazwa"), text("Numer"), text("Ilość"), text("Wartość"), text("Data przyjęcia")},
        QJsonArray{text("BIURKO narożne"), text("ŚT/3"), number(2), number(2400), date("2021-06-30")},
        QJsonArray{text("Biurko dębowe"), text("ŚT/1"), number(1), number(1250.5), date("2019-03-15")},
        QJsonArray{text("Nadstawka na biurko"), text("ŚT/5"), number(3), number(150.25), date("2022-02-28")},
    };
    QCOMPARE(rows, expected);
}

void TestGridExport::writtenName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // Only a missing extension or ".xlsx" yields "lista.xls". The check is case-sensitive, so
    // ".XLS" and any other extension get ".xls" appended.
    QTest::newRow("no extension") << "lista" << "lista.xls";
    QTest::newRow("xlsx") << "lista.xlsx" << "lista.xls";
    QTest::newRow("XLS") << "lista.XLS" << "lista.XLS.xls";
    QTest::newRow("txt") << "lista.txt" << "lista.txt.xls";
}

void TestGridExport::writtenName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    messages().pushFileName(mDir->filePath(chosen));
    QVERIFY(ExportGridToXls(mGrid, mGrid));
    // Exactly one file, so the name as chosen is never written beside the corrected one.
    QCOMPARE(filesInDir(), QStringList{written});
    // The confirmation names the file as written, in the system's own notation.
    QCOMPARE(messages().lastText(),
             QStringLiteral("Zapisano plik ") + QDir::toNativeSeparators(mDir->filePath(written)));
}

void TestGridExport::cancelWritesNothing()
{
    // A previous name is set so the test can show that a cancelled dialog leaves it unchanged.
    GridExport::setLastChosenName(mDir->filePath(QStringLiteral("poprzednia")));
    QVERIFY(!ExportGridToXls(mGrid, mGrid));   // no name scripted: the dialog is cancelled
    QVERIFY(filesInDir().isEmpty());
    const QList<MessageService::Shown> shown = messages().takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, MessageService::Kind::SaveFile);
    QCOMPARE(GridExport::lastChosenName(), mDir->filePath(QStringLiteral("poprzednia")));
}

void TestGridExport::writeFailureIsShown()
{
    // The "brak" subfolder is never created, so writing there cannot succeed.
    const QString target = mDir->filePath(QStringLiteral("brak/lista.xls"));
    XlsWriter reference;
    // A direct write to the same target gives the error text that the export is expected to show
    // word for word.
    QVERIFY(!reference.write(target, {QStringLiteral("x")}, 0, [](int, int) { return QVariant(); }));

    messages().pushFileName(mDir->filePath(QStringLiteral("brak/lista")));
    QVERIFY(!ExportGridToXls(mGrid, mGrid));

    const QList<MessageService::Shown> shown = messages().takeShown();
    QCOMPARE(shown.size(), 2);
    // The first record is the save dialog; the second is the error.
    QCOMPARE(shown.at(1).icon, MessageService::Icon::Error);
    QVERIFY(!shown.at(1).text.isEmpty());
    QCOMPARE(shown.at(1).text, reference.errorString());
    QVERIFY(filesInDir().isEmpty());
}

void TestGridExport::fileDialogWritesDatesInPolish_data()
{
    // The mode is stored as an int in the data table and cast back to FileDialog::Mode when the
    // dialog is created.
    QTest::addColumn<int>("mode");
    QTest::newRow("save") << int(FileDialog::Mode::Save);
    QTest::newRow("open") << int(FileDialog::Mode::Open);
}

// Qt's own file dialog (no platform dialog offscreen) lists dates and sizes by the program's
// Polish locale, not by the locale of the environment, which here has English month names.
void TestGridExport::fileDialogWritesDatesInPolish()
{
    QFETCH(int, mode);
    const QString file = mDir->filePath(QStringLiteral("spis.xls"));
    // An afternoon in March, so an English rendering would contain "Mar" and "PM", which the loop
    // further down rejects.
    const QDateTime modified(QDate(2024, 3, 5), QTime(14, 7));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1536, 'x'));
        QVERIFY(f.flush());
        // The block closes the file once its size and modification time are set, before the dialog
        // reads the folder.
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    const auto dialog = FileDialog::create(mGrid, FileDialog::Mode(mode), QStringLiteral("Zapisz jako"), file,
                                           QStringLiteral("Pliki MS Excel (*.xls)"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // "treeView" is the object name of the detail view inside Qt's widget file dialog.
    const auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(view);
    const QAbstractItemModel *model = view->model();
    // The folder is read in the background.
    const auto rowOf = [&]() -> int {
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
            if (model->index(r, 0, view->rootIndex()).data().toString() == QLatin1String("spis.xls"))
                return r;
        return -1;
    };
    // QTRY_VERIFY polls until the background listing contains the file, so rowOf is only trusted
    // after this.
    QTRY_VERIFY(rowOf() >= 0);
    const int row = rowOf();
    // Column 3 of the dialog's file model is the modification date; column 1, compared below, is
    // the size.
    const QString date = model->index(row, 3, view->rootIndex()).data().toString();
    QCOMPARE(date, QLocale(QLocale::Polish, QLocale::Poland).toString(modified, QLocale::ShortFormat));
    for (const char *english : {"Mar", "PM", "AM"})
        QVERIFY2(!date.contains(QLatin1String(english)), qPrintable(date));
    QCOMPARE(model->index(row, 1, view->rootIndex()).data().toString(),
             QLocale(QLocale::Polish, QLocale::Poland).formattedDataSize(1536));
    // The file it was given is the one chosen at first.
    QCOMPARE(dialog->selectedFiles(), QStringList{file});
    // Closes the dialog without accepting a choice.
    dialog->reject();
}

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
