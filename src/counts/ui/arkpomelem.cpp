/*
 * Edits one count sheet of an inventory sheet through a working copy of its rows (mRows).
 * PrepareCountSheet builds the copy; adding, deleting, quantity edits and collector imports change
 * it; save writes it through CountSheetStore. The grid never shows mRows directly: refreshGrid
 * copies them into the Dataset mGridRows behind CountRowsModel, and each grid row carries its
 * position in mRows, so edits and deletes reach the right row even while the filter hides others.
 * mStored keeps the id, Lp, quantity and code of each row as loaded; hasUnsavedChanges compares
 * against it and save passes it on. Bulk adds between beginBulkAdd and endBulkAdd defer the
 * on-sheet check and the log to one pass, and readings claims hold collector files until a save
 * commits them.
 */
#include "arkpomelem.h"

#include "app/userrights.h"
#include "common/dberror.h"
#include "counts/countsheetstore.h"
#include "counts/readingsclaim.h"
#include "counts/ui/collectorimportcommand.h"
#include "counts/ui/countrowsmodel.h"
#include "db/datamodule.h"
#include "sheets/ui/items.h"
#include "widgets/commandkeys.h"
#include "widgets/controlfinder.h"
#include "widgets/dbgrid.h"
#include "widgets/gridexport.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"
#include "widgets/quantitydelegate.h"
#include "widgets/rowcommandbutton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

namespace Spisarka {

namespace {

// Fields of the grid's rows: the seven columns, the on-sheet mark, the row's position in the
// working copy and the repeated-reading mark.
const QStringList GridFields = {QStringLiteral("ID"),        QStringLiteral("ItemId"),    QStringLiteral("Lp"),
                                QStringLiteral("NrInwent"),  QStringLiteral("Nazwa"),     QStringLiteral("Ilosc"),
                                QStringLiteral("JM"),        QStringLiteral("naArkuszu"), QStringLiteral("pos"),
                                QStringLiteral("powtorzony")};
// Indexes of the fields past the seven grid columns. refreshGrid builds each row in the same order
// as GridFields, so these three must change together with it.
constexpr int OnSheetField = 7;
constexpr int PositionField = 8;
constexpr int RepeatedField = 9;

} // namespace

TfrmArkPomElem::CollectorImport &TfrmArkPomElem::defaultCollectorImport()
{
    // The import used by every new window. The constructor copies it into collectorImport, so
    // replacing it here affects only windows built afterwards.
    static CollectorImport import = &CollectorImportCommand::run;
    return import;
}

TfrmArkPomElem::TfrmArkPomElem(QWidget *owner)
    : QDialog(owner)
    , collectorImport(defaultCollectorImport())
{
    setObjectName(QStringLiteral("frmArkPomElem"));
    setWindowTitle(QStringLiteral("Elementy arkusza pomocniczego"));
    resize(1000, 700);
    mGridRows = new Dataset(this);
    // The dataset starts empty but with its fields, so the model and grid can be set up before any
    // rows exist.
    mGridRows->setData(GridFields, {});
    mModel = new CountRowsModel(mGridRows, colIlosc1, GridFields.at(OnSheetField), this);
    mModel->setRepeatedField(GridFields.at(RepeatedField));
    // The model reports a typed quantity by view row; onQuantityEdited maps it back to mRows.
    mModel->quantityEdited = [this](int viewRow, int quantity) { onQuantityEdited(viewRow, quantity); };
    buildControls();

    connect(AdvGlowButton4, &QToolButton::clicked, this, &TfrmArkPomElem::AdvGlowButton4Click);
    connect(AdvGlowButton1, &QToolButton::clicked, this, &TfrmArkPomElem::AdvGlowButton1Click);
    connect(AdvGlowButton3, &QToolButton::clicked, this, &TfrmArkPomElem::AdvGlowButton3Click);
    connect(AdvGlowButton6, &QToolButton::clicked, this, &TfrmArkPomElem::AdvGlowButton6Click);
    connect(AdvGlowButton2, &QToolButton::clicked, this, &TfrmArkPomElem::AdvGlowButton2Click);
    connect(AdvGlowButton7, &QToolButton::clicked, this, &TfrmArkPomElem::AdvGlowButton7Click);
    connect(btnEksportXLS, &QToolButton::clicked, this, &TfrmArkPomElem::btnEksportXLSClick);
    connect(cxGrid1, &DbGrid::dataRowDoubleClicked, this, &TfrmArkPomElem::cxGrid1TableView1CellDblClick);
    // A quantity edit ends as soon as another row gets the focus.
    connect(mGridRows, &Dataset::currentRowChanged, this, [this](int row) {
        // mQuantityRow is the row chosen in AdvGlowButton6Click. Editing is switched off in both
        // the model and the grid, so a quantity can be typed only in that row.
        if (!mModel->isQuantityEditable() || row == mQuantityRow)
            return;
        mModel->setQuantityEditable(false);
        cxGrid1->setEditable(false);
    });
}

// Claims left are of a window closed without saving: their files go back to the readings folder.
TfrmArkPomElem::~TfrmArkPomElem() = default;

// Every import from the same folder shares one claim. The claims stay in mClaims until a save
// commits them or the window is destroyed.
ReadingsClaim &TfrmArkPomElem::readingsClaim(const QString &dir)
{
    for (const auto &claim : mClaims)
        if (claim->dir() == dir)
            return *claim;
    mClaims.push_back(std::make_unique<ReadingsClaim>(dir));
    return *mClaims.back();
}

// Runs only after a successful save. Each claim is committed and its problems are collected.
// Clearing mClaims leaves the destructor nothing to return to the readings folder. The problems
// are reported, but the save stands.
void TfrmArkPomElem::archiveSavedReadings()
{
    QStringList problems;
    for (const auto &claim : mClaims)
        problems += claim->commit();
    mClaims.clear();
    if (!problems.isEmpty())
        messages().showMessage(QStringLiteral("Odczyty zostały zapisane, ale nie wszystkie pliki odczytów trafiły do "
                                              "archiwum:\n")
                                   + problems.join(QLatin1Char('\n')),
                               this);
}

void TfrmArkPomElem::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Numer podarkusza:"), this), 0, Qt::AlignTop);
    speNumerArkPom = new QSpinBox(this);
    speNumerArkPom->setObjectName(QStringLiteral("speNumerArkPom"));
    // The full int range keeps QSpinBox's default 0 to 99 range from clamping a stored number,
    // which would also make the value read back differ from the store.
    speNumerArkPom->setRange(INT_MIN, INT_MAX);
    speNumerArkPom->setMinimumWidth(80);
    top->addWidget(speNumerArkPom, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Opis:"), this), 0, Qt::AlignTop);
    memOpis = new QTextEdit(this);
    memOpis->setObjectName(QStringLiteral("memOpis"));
    memOpis->setAcceptRichText(false);
    memOpis->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memOpis->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memOpis->setLineWrapMode(QTextEdit::NoWrap);
    memOpis->setFixedHeight(70);
    top->addWidget(memOpis, 1);
    layout->addLayout(top);

    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    cxGrid1 = new DbGrid(mModel, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment leftAlign = Qt::AlignLeft | Qt::AlignVCenter;
    cxGrid1->setColumns({{GridFields.at(colID), QStringLiteral("ID"), right},
                         {GridFields.at(colItemId), QStringLiteral("ItemId"), right},
                         {GridFields.at(colLp1), QStringLiteral("Lp"), right},
                         {GridFields.at(colNrInwent1), QStringLiteral("Numer inwentarzowy"), leftAlign},
                         {GridFields.at(colNazwa1), QStringLiteral("Nazwa"), leftAlign},
                         {GridFields.at(colIlosc1), QStringLiteral("Ilość"), right, true},
                         {GridFields.at(colJM1), QStringLiteral("JM"), leftAlign}});
    // ID and ItemId stay in the model as columns, but the user does not see them.
    cxGrid1->setColumnHidden(colID, true);
    cxGrid1->setColumnHidden(colItemId, true);
    cxGrid1->setItemDelegateForColumn(colIlosc1, new QuantityDelegate(cxGrid1, QStringLiteral("speIlosc")));
    cxGrid1->horizontalHeader()->setSectionResizeMode(colNazwa1, QHeaderView::Stretch);
    left->addWidget(cxGrid1, 1);
    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setMaximumHeight(140);
    left->addWidget(Memo2);
    body->addLayout(left, 1);

    QStyle *s = style();
    AdvGlowButton4 =
        rowCommandButton(this, "AdvGlowButton4", s->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Zapisz"));
    AdvGlowButton1 = rowCommandButton(this, "AdvGlowButton1", s->standardIcon(QStyle::SP_DialogCloseButton),
                                      QStringLiteral("Zamknij bez zapisywania"));
    AdvGlowButton3 = rowCommandButton(this, "AdvGlowButton3", Icons::plus(), QStringLiteral("Wybierz środki z listy"));
    AdvGlowButton6 = rowCommandButton(this, "AdvGlowButton6", Icons::magnifier(),
                                      QStringLiteral("Zmień ilość podświetlonej pozycji"));
    AdvGlowButton2 =
        rowCommandButton(this, "AdvGlowButton2", Icons::wasteBin(), QStringLiteral("Usuń podświetloną pozycję"));
    AdvGlowButton7 = rowCommandButton(this, "AdvGlowButton7", s->standardIcon(QStyle::SP_ArrowDown),
                                      QStringLiteral("Wczytaj odczyty z kolektora"));
    btnEksportXLS =
        rowCommandButton(this, "btnEksportXLS", Icons::spreadsheet(), QStringLiteral("Eksport listy do Excel-a"));
    // The same keys as in the sheet editor, for those who count with a scanner in one hand.
    auto *keys = new CommandKeys(this);
    keys->bind(AdvGlowButton4, QKeySequence(Qt::CTRL | Qt::Key_S));
    // Escape is only named on the button, not bound: QDialog already turns Escape into reject(),
    // which this class overrides.
    CommandKeys::nameKey(AdvGlowButton1, QKeySequence(Qt::Key_Escape));
    keys->bind(AdvGlowButton3, QKeySequence(Qt::Key_Insert));
    keys->bind(AdvGlowButton2, QKeySequence(Qt::Key_Delete));
    keys->bind(AdvGlowButton7, QKeySequence(Qt::Key_F9));
    keys->bind(cxGrid1, QKeySequence(Qt::CTRL | Qt::Key_F), [this] { cxGrid1->focusFilterRow(); });
    auto *column = new QVBoxLayout;
    for (QToolButton *b :
         {AdvGlowButton4, AdvGlowButton1, AdvGlowButton3, AdvGlowButton6, AdvGlowButton2, AdvGlowButton7})
        column->addWidget(b);
    column->addStretch();
    column->addWidget(btnEksportXLS);
    body->addLayout(column);
    layout->addLayout(body, 1);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->hide();
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->hide();
    // The keyboard starts in the rows, where Insert and Delete add and remove.
    cxGrid1->setFocus();
}

bool TfrmArkPomElem::PrepareCountSheet(int sheetId)
{
    Tdm &data = dm();
    SheetId = sheetId;
    // The sheet kind comes from the row focused in ADQArkusze, so the caller's sheet must be
    // focused there.
    SheetKind = data.ADQArkusze->asString(QStringLiteral("ian_Typ"));
    int number = 0;
    QString description;
    if (EditMode) {
        const SqlQuery &list = *data.ADQPomocnicze;
        CountSheetId = list.asInteger(QStringLiteral("aip_aipId"));
        number = list.asInteger(QStringLiteral("aip_Numer"));
        description = list.asString(QStringLiteral("aip_Opis"));
    } else {
        // A new count sheet is created at once, so it has an id and number while it is being
        // edited. A refusal is shown here and reported as false; a DbError propagates to the
        // caller's guarded call.
        const NewCountSheet created = CountSheetStore::create(data, SheetId);
        if (created.check != CountSheetCheck::Ok) {
            messages().showMessage(CountSheetStore::checkMessage(created.check), this);
            return false;
        }
        CountSheetId = created.id;
        number = created.number;
    }
    speNumerArkPom->setValue(number);
    memOpis->setPlainText(description);
    // As the controls show them: what the user sees is what counts as unchanged.
    mReadNumber = speNumerArkPom->value();
    mReadDescription = memOpis->toPlainText();

    // New sheets start with no rows. mStored is keyed by row id and keeps each row as loaded, for
    // hasUnsavedChanges and for save.
    mRows.clear();
    mStored.clear();
    if (EditMode)
        mRows = CountSheetStore::loadRows(data, SheetKind, SheetId, CountSheetId);
    for (const CountRow &row : mRows)
        mStored.insert(row.id, {row.lp, row.quantity, row.code});
    // Focuses the first row, or none when the sheet is empty.
    refreshGrid(mRows.empty() ? -1 : 0);

    // In view-only mode the commands that change rows or import are disabled; export stays
    // available.
    if (!Editable) {
        for (QToolButton *b : {AdvGlowButton4, AdvGlowButton3, AdvGlowButton2, AdvGlowButton6, AdvGlowButton7})
            b->setEnabled(false);
        // Nothing typed here could be saved: the window says it only shows, and takes no typing.
        setWindowTitle(QStringLiteral("Podgląd: ") + windowTitle());
        speNumerArkPom->setReadOnly(true);
        speNumerArkPom->setButtonSymbols(QAbstractSpinBox::NoButtons);
        memOpis->setReadOnly(true);
    }

    // Either the workstation's setting or the user's own option restricts the rows to the
    // collector's readings.
    const QCheckBox *setting = findControl<QCheckBox>(QStringLiteral("chbKolektor"));
    // A setting that cannot be found counts as unchecked, and a null Rights counts as no option.
    // Collector-only mode hides manual add, delete and quantity edit, and it also blocks the
    // double-click edit.
    mCollectorOnly = (setting && setting->isChecked()) || (Rights && Rights->user_kolektor);
    for (QToolButton *b : {AdvGlowButton3, AdvGlowButton2, AdvGlowButton6})
        b->setVisible(!mCollectorOnly);
    return true;
}

// Kinds "1" and "3" are the one-piece kinds that RepeatedScans::appliesTo names; every other kind
// logs as equipment.
QString TfrmArkPomElem::noun() const
{
    if (SheetKind == QLatin1String("1"))
        return QStringLiteral("środek trwały");
    if (SheetKind == QLatin1String("3"))
        return QStringLiteral("wartość niematerialna i prawna");
    return QStringLiteral("wyposażenie");
}

void TfrmArkPomElem::addLogLine(const QString &line)
{
    // During a bulk add the line is queued with position -1, meaning ready text. endBulkAdd writes
    // it in order with the rows' lines.
    if (mBulk)
        mBulkLog.emplace_back(-1, line);
    else
        Memo2->appendPlainText(line);
}

QStringList TfrmArkPomElem::logLines() const
{
    QStringList lines = Memo2->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty log yields one empty string; clearing it makes an empty log an empty
    // list.
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    return lines;
}

void TfrmArkPomElem::appendRow(int itemId, const QString &code, const QString &unit, int quantity, const QString &name,
                               bool onSheet)
{
    CountRow row;
    row.itemId = itemId;
    // The next Lp is the count plus one. This assumes Lp runs 1 to n in mRows order, which the
    // deletes here and RepeatedScans::removeRows both maintain.
    row.lp = int(mRows.size()) + 1;
    row.code = code;
    row.name = name;
    row.quantity = quantity;
    row.unit = unit;
    row.onSheet = onSheet;
    mRows.push_back(std::move(row));
}

namespace {

QString infoLine(const QString &noun, const CountRow &row)
{
    return QStringLiteral("INFO: Dodano ") + noun + QStringLiteral(" o numerze inwentarzowym ") + row.code +
           QStringLiteral(", ilość: ") + QString::number(row.quantity);
}

QString notOnSheetLine(const QString &noun, const CountRow &row)
{
    return QStringLiteral("UWAGA: ") + noun + QStringLiteral(" o numerze inwentarzowym ") + row.code +
           QStringLiteral(" nie występuje w arkuszu inwentaryzacyjnym.");
}

} // namespace

void TfrmArkPomElem::AddCountRow(int itemId, const QString &code, const QString &unit, int quantity,
                                 const QString &name)
{
    // In a bulk add the row is taken as on the sheet for now and logged by position. endBulkAdd
    // then checks the whole batch with one query, for example one query for 500 readings instead
    // of 500.
    if (mBulk) {
        appendRow(itemId, code, unit, quantity, name, true);
        mBulkLog.emplace_back(int(mRows.size()) - 1, QString());
        return;
    }
    // One query per row. This suits a single add from the picker.
    const bool onSheet = CountSheetStore::isOnSheet(dm(), SheetId, itemId);
    appendRow(itemId, code, unit, quantity, name, onSheet);
    const CountRow &row = mRows.back();
    Memo2->appendPlainText(infoLine(noun(), row));
    if (!row.onSheet)
        Memo2->appendPlainText(notOnSheetLine(noun(), row));
    refreshGrid(int(mRows.size()) - 1);
}

void TfrmArkPomElem::beginBulkAdd()
{
    // A nested begin is ignored, so the batch runs from the first begin; mBulkFirst is the
    // position of its first row.
    if (mBulk)
        return;
    mBulk = true;
    mBulkFirst = mRows.size();
    mBulkLog.clear();
}

void TfrmArkPomElem::endBulkAdd()
{
    if (!mBulk)
        return;
    // The guard leaves bulk mode and empties the queue even when something below throws.
    const auto done = qScopeGuard([this] {
        mBulk = false;
        mBulkLog.clear();
    });
    const bool added = mRows.size() > mBulkFirst;
    if (added) {
        // One statement for the whole batch; should it fail, the rows stay unmarked.
        try {
            const QSet<int> onSheet = CountSheetStore::itemsOnSheet(dm(), SheetId);
            for (size_t i = mBulkFirst; i < mRows.size(); ++i)
                mRows[i].onSheet = onSheet.contains(mRows[i].itemId);
        } catch (const DbError &e) {
            // The error line is queued after the batch's entries. The rows keep the "on sheet"
            // value they were given, so no warnings are printed for them.
            mBulkLog.emplace_back(-1, QStringLiteral("BŁĄD: ") + e.message());
        }
    }
    QStringList lines;
    lines.reserve(int(mBulkLog.size()));
    const QString n = noun();
    // Entries with a position are read against mRows as it stands now, after the on-sheet check,
    // so each row's warning reflects the query.
    for (const auto &[position, text] : mBulkLog) {
        if (position < 0) {
            lines.append(text);
            continue;
        }
        lines.append(infoLine(n, mRows[position]));
        if (!mRows[position].onSheet)
            lines.append(notOnSheetLine(n, mRows[position]));
    }
    if (!lines.isEmpty())
        Memo2->appendPlainText(lines.join(QLatin1Char('\n')));
    if (added)
        refreshGrid(int(mRows.size()) - 1);
}

// With countOnce, the extra rows chosen by rowsToDrop are removed and counted per asset; otherwise
// every reading stays. Either way, each row of a repeated asset, including rows from before the
// import, gets the hint, and each asset gets one log line. Example: an asset read three times by
// the import with no earlier row keeps its first imported row, so dropped is 2.
void TfrmArkPomElem::settleRepeatedScans(const QList<RepeatedScan> &repeated, int firstImported, bool countOnce)
{
    if (repeated.isEmpty())
        return;
    QHash<int, int> dropped;
    if (countOnce) {
        const std::vector<int> drop = RepeatedScans::rowsToDrop(mRows, firstImported, repeated);
        // Counted before removeRows, because the positions no longer point at these rows once rows
        // move up.
        for (const int position : drop)
            ++dropped[mRows[position].itemId];
        RepeatedScans::removeRows(&mRows, drop);
    }
    QHash<int, QString> notes;
    QStringList lines;
    lines.reserve(repeated.size());
    for (const RepeatedScan &scan : repeated) {
        notes.insert(scan.itemId, RepeatedScans::markHint(scan, countOnce));
        lines.append(countOnce ? RepeatedScans::countedOnceLine(scan, dropped.value(scan.itemId))
                               : RepeatedScans::countedAsReadLine(scan));
    }
    // One append for all of them: the log of a large import takes many thousands of lines.
    addLogLine(lines.join(QLatin1Char('\n')));
    for (CountRow &row : mRows)
        if (const auto it = notes.constFind(row.itemId); it != notes.cend())
            row.repeatedNote = *it;
    refreshGrid(int(mRows.size()) - 1);
}

void TfrmArkPomElem::refreshGrid(int focusPosition)
{
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(mRows.size());
    for (size_t i = 0; i < mRows.size(); ++i) {
        const CountRow &r = mRows[i];
        rows.push_back({r.id, r.itemId, r.lp, r.code, r.name, r.quantity, r.unit, r.onSheet, int(i), r.repeatedNote});
    }
    // Editing is switched off first, because the rows under an open editor are about to be
    // replaced.
    mModel->setQuantityEditable(false);
    cxGrid1->setEditable(false);
    mGridRows->setData(GridFields, std::move(rows));
    if (focusPosition < 0 || mGridRows->isEmpty())
        return;
    // The row itself when the filter shows it, otherwise the nearest one shown before it.
    int viewRow = -1;
    // This assumes the shown rows keep their positions in ascending order. Example: focusPosition
    // 5 with positions 1, 4 and 7 shown stops at 7 and focuses the row of 4. If no shown row is at
    // or before the position, the first shown row is focused.
    for (int v = 0; v < mGridRows->recordCount(); ++v) {
        if (mGridRows->cell(v, PositionField).toInt() > focusPosition)
            break;
        viewRow = v;
    }
    mGridRows->setCurrentRow(std::max(viewRow, 0));
}

int TfrmArkPomElem::focusedPosition() const
{
    // Returns -1 when no row is focused.
    const int row = mGridRows->currentRow();
    if (row < 0 || row >= mGridRows->recordCount())
        return -1;
    return mGridRows->cell(row, PositionField).toInt();
}

void TfrmArkPomElem::onQuantityEdited(int viewRow, int quantity)
{
    if (viewRow < 0 || viewRow >= mGridRows->recordCount())
        return;
    // The view row is mapped through the position field, so a filtered view still edits the right
    // row of mRows.
    const int position = mGridRows->cell(viewRow, PositionField).toInt();
    mRows[position].quantity = quantity;
    // The dataset cell is updated in place rather than rebuilt, so the open editor and the focus
    // stay.
    mGridRows->setCell(viewRow, colIlosc1, quantity);
}

// A quantity typed into the open spin editor counts as typed: the buttons take no focus, so
// nothing else would end the edit before the working copy is saved or left.
void TfrmArkPomElem::commitQuantityEdit()
{
    if (!mModel->isQuantityEditable())
        return;
    // commitData is a protected slot of QAbstractItemView, so it is invoked by name. The delegate
    // then writes to the model, which calls quantityEdited.
    if (QWidget *editor = cxGrid1->indexWidget(mModel->index(mQuantityRow, colIlosc1)))
        QMetaObject::invokeMethod(cxGrid1, "commitData", Q_ARG(QWidget *, editor));
}

bool TfrmArkPomElem::hasUnsavedChanges() const
{
    // A view-only window can save nothing, so it never asks before closing.
    if (!Editable)
        return false;
    if (speNumerArkPom->value() != mReadNumber || memOpis->toPlainText() != mReadDescription)
        return true;
    qsizetype stored = 0;
    for (const CountRow &row : mRows) {
        // A row without an id has never been saved.
        if (row.id == 0)
            return true;
        const auto it = mStored.constFind(row.id);
        if (it == mStored.cend() || it->lp != row.lp || it->quantity != row.quantity)
            return true;
        ++stored;
    }
    // Fewer matched rows than loaded means rows were deleted. Example: with 3 rows loaded and one
    // deleted, stored is 2 against 3. Codes are not compared.
    return stored != mStored.size();
}

bool TfrmArkPomElem::save()
{
    // Commits a quantity still open in the editor, so it is part of what gets saved.
    commitQuantityEdit();
    CountSheetSave values;
    values.sheetId = SheetId;
    values.countSheetId = CountSheetId;
    values.number = speNumerArkPom->value();
    values.description = memOpis->toPlainText();
    values.rows = &mRows;
    // The rows go by pointer together with the snapshot as loaded. A RowsChanged result lists the
    // conflicts found against that snapshot.
    values.stored = mStored;
    for (const auto &claim : mClaims)
        values.readingsFiles += claim->records();
    CountSheetSaveResult saved;
    try {
        saved = CountSheetStore::save(dm(), values);
    } catch (const DbError &e) {
        // Nothing was kept: the working copy stays for another try.
        messages().showMessage(e.message(), this);
        return false;
    }
    switch (saved.check) {
    case CountSheetCheck::Ok:
        archiveSavedReadings();
        return true;
    case CountSheetCheck::DuplicateNumber:
        messages().message(CountSheetStore::checkMessage(saved.check), QStringLiteral("Duplikacja numeru"),
                           MessageService::Icon::Warning, QMessageBox::Ok, this);
        // The number is focused because it is the value to change before trying again.
        speNumerArkPom->setFocus();
        return false;
    case CountSheetCheck::RowsChanged:
        messages().message(CountSheetStore::conflictMessage(saved.conflicts), QStringLiteral("Uwaga!"),
                           MessageService::Icon::Warning, QMessageBox::Ok, this);
        return false;
    default:
        messages().showMessage(CountSheetStore::checkMessage(saved.check), this);
        return false;
    }
}

void TfrmArkPomElem::AdvGlowButton4Click()
{
    // The window closes only after the store accepted the save.
    if (save())
        accept();
}

void TfrmArkPomElem::AdvGlowButton1Click()
{
    reject();
}

void TfrmArkPomElem::reject()
{
    // QDialog sends Escape and the window's close to reject(), so every way out passes through
    // this check. When closeWithoutSaving returns false, the window stays open.
    commitQuantityEdit();
    if (hasUnsavedChanges() && !messages().closeWithoutSaving(this, [this] { AdvGlowButton4Click(); }))
        return;
    QDialog::reject();
}

void TfrmArkPomElem::AdvGlowButton3Click()
{
    messages().guarded(
        [this] {
            TfrmItems picker(this);
            // Prepares ADQItems for this sheet kind before the picker shows it. The chosen asset
            // is then read from the query's current row, with quantity 1.
            CountSheetStore::openPicker(dm(), SheetKind);
            picker.setWindowTitle(CountSheetStore::pickerCaption(SheetKind));
            if (messages().execDialog(&picker) != QDialog::Accepted)
                return;
            const SqlQuery &items = *dm().ADQItems;
            if (items.isEmpty() || items.currentRow() < 0)
                return;
            AddCountRow(items.asInteger(QStringLiteral("ID")), items.asString(QStringLiteral("NrInwent")),
                        items.asString(QStringLiteral("jm")), 1, items.asString(QStringLiteral("Nazwa")));
        },
        this);
}

void TfrmArkPomElem::AdvGlowButton6Click()
{
    if (!cxGrid1->hasUsableRow())
        return;
    // mQuantityRow is set before editing is switched on and the focus moves, so the
    // currentRowChanged handler sees the same row and keeps the edit.
    mQuantityRow = mGridRows->currentRow();
    const QModelIndex index = mModel->index(mQuantityRow, colIlosc1);
    mModel->setQuantityEditable(true);
    cxGrid1->setEditable(true);
    cxGrid1->setFocus();
    cxGrid1->setCurrentIndex(index);
    cxGrid1->edit(index);
}

void TfrmArkPomElem::AdvGlowButton2Click()
{
    if (!cxGrid1->hasUsableRow())
        return;
    const int position = focusedPosition();
    if (position < 0)
        return;
    if (!messages().askYesNo(QStringLiteral("Czy na pewno chcesz usunąć podświetlony rekord?"),
                             QStringLiteral("Potwierdź usunięcie"), MessageService::Icon::Question, this))
        return;
    // Every row after it moves up, also those the filter row hides.
    const int lp = mRows[position].lp;
    for (CountRow &row : mRows)
        if (row.lp > lp)
            --row.lp;
    mRows.erase(mRows.begin() + position);
    // The focus goes to the row that now holds the same position, or to the last row.
    refreshGrid(mRows.empty() ? -1 : std::min(position, int(mRows.size()) - 1));
}

void TfrmArkPomElem::AdvGlowButton7Click()
{
    // An empty command does nothing.
    if (collectorImport)
        collectorImport(*this);
}

void TfrmArkPomElem::btnEksportXLSClick()
{
    ExportGridToXls(cxGrid1, this);
}

void TfrmArkPomElem::cxGrid1TableView1CellDblClick()
{
    // The double-click edit follows the button: it is disabled in view-only mode and hidden in
    // collector-only mode.
    if (mCollectorOnly || !AdvGlowButton6->isEnabled())
        return;
    AdvGlowButton6Click();
}

} // namespace Spisarka
