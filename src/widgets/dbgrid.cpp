#include "dbgrid.h"

#include "db/dataset.h"
#include "filterheader.h"
#include "messageservice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QScopedValueRollback>

namespace Spisarka {

DbGrid::DbGrid(Dataset *dataset, QWidget *parent) : QTableView(parent), mModel(new DatasetModel(dataset, this))
{
    init();
}

DbGrid::DbGrid(DatasetModel *model, QWidget *parent) : QTableView(parent), mModel(model)
{
    init();
}

void DbGrid::init()
{
    mHeader = new FilterHeader(this);
    setHorizontalHeader(mHeader);
    // Taking the header turned its indicator off (the view's own sorting is off): sorting is done
    // by the dataset on a click, see below.
    mHeader->setSectionsClickable(true);
    mHeader->setSortIndicatorShown(true);
    mHeader->setSectionsMovable(true);
    mHeader->setSortIndicator(-1, Qt::AscendingOrder);

    // Fixed row heights keep a reset of 100,000 rows cheap; row numbers would only take room.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setHorizontalScrollMode(ScrollPerPixel);

    mModel->setReadOnly(true);
    QTableView::setModel(mModel);

    mFilterTimer.setSingleShot(true);
    mFilterTimer.setInterval(FilterDelayMs);
    // Typed texts filter after a short pause; on a big list the search runs beside the window, and
    // the next keystroke drops a search whose text is already stale.
    connect(&mFilterTimer, &QTimer::timeout, this, [this] {
        if (Dataset *ds = dataset())
            ds->typeColumnFilters(editorFilters());
    });
    connect(mHeader, &FilterHeader::filterEdited, this, [this] {
        if (Dataset *ds = dataset())
            ds->cancelTypedFilter();
        mFilterTimer.start();
    });
    connect(mHeader, &FilterHeader::filterCommitted, this, &DbGrid::applyFilterNow);
    connect(mHeader, &FilterHeader::leaveRequested, this, [this] { setFocus(Qt::TabFocusReason); });
    // Sorting is the dataset's business. A click has already turned the indicator when the
    // header reports it; sortByColumn() sorts the model by itself, so the indicator alone must
    // not sort again.
    connect(mHeader, &QHeaderView::sectionClicked, this, [this] {
        mModel->sort(mHeader->sortIndicatorSection(), mHeader->sortIndicatorOrder());
    });

    // A shared dataset may still carry the filter of an earlier grid over it; this grid's filter
    // row starts empty, and the rows shown must match it.
    if (Dataset *ds = dataset(); ds && !ds->columnFilters().isEmpty())
        ds->clearFilter();

    connect(mModel, &QAbstractItemModel::modelReset, this, &DbGrid::onModelReset);
    connect(mModel, &DatasetModel::errorOccurred, this, [this](const QString &text) { messages().error(text, this); });
    if (Dataset *ds = dataset()) {
        connect(ds, &Dataset::currentRowChanged, this, &DbGrid::onDatasetRowChanged);
        connect(ds, &Dataset::filterApplied, this, &DbGrid::filterChanged);
    }
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (!current.isValid())
            return;
        mLastColumn = current.column();
        if (!mSyncing && dataset())
            dataset()->setCurrentRow(current.row());
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT dataRowDoubleClicked(index.row());
    });
    // The filter row stays "focused" until the user comes back to the rows, even when a button
    // elsewhere takes the keyboard focus meanwhile.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now)
            return;
        if (mHeader->isEditor(now))
            mOnFilterRow = true;
        else if (now == this || isAncestorOf(now))
            mOnFilterRow = false;
    });

    onModelReset();
}

void DbGrid::keyPressEvent(QKeyEvent *event)
{
    // Enter on a row does what a double click does. A grid nobody double-clicks leaves the key to
    // its window (a dialog's default button); a cell being edited keeps it to end the edit.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() != EditingState && event->modifiers() == Qt::NoModifier) {
        if (!isSignalConnected(QMetaMethod::fromSignal(&DbGrid::dataRowDoubleClicked))) {
            event->ignore();
            return;
        }
        if (currentIndex().isValid() && hasUsableRow()) {
            Q_EMIT dataRowDoubleClicked(currentIndex().row());
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DbGrid::setColumns(const QList<DatasetModel::Column> &columns)
{
    mModel->setColumns(columns);
}

void DbGrid::setEditable(bool editable)
{
    mEditable = editable;
    mModel->setReadOnly(!editable);
    setEditTriggers(editable ? DoubleClicked | EditKeyPressed | AnyKeyPressed : NoEditTriggers);
}

bool DbGrid::isOnFilterRow() const
{
    return mOnFilterRow || mHeader->isEditor(QApplication::focusWidget());
}

bool DbGrid::hasUsableRow() const
{
    const Dataset *ds = dataset();
    return ds && !ds->isEmpty() && ds->currentRow() >= 0 && !isOnFilterRow();
}

QString DbGrid::filterText(int column) const
{
    return mHeader->filterText(column);
}

void DbGrid::setFilterText(int column, const QString &text)
{
    mHeader->setFilterText(column, text);
    mFilterTimer.start();
}

void DbGrid::clearFilter()
{
    for (int i = 0; i < mHeader->filterCount(); ++i)
        mHeader->setFilterText(i, QString());
    applyFilterNow();
}

QMap<int, QString> DbGrid::editorFilters() const
{
    QMap<int, QString> filters;
    for (int section = 0; section < mHeader->filterCount(); ++section) {
        const QString text = mHeader->filterText(section);
        const int column = mModel->datasetColumn(section);
        if (!text.isEmpty() && column >= 0)
            filters.insert(column, text);
    }
    return filters;
}

void DbGrid::applyFilterNow()
{
    mFilterTimer.stop();
    Dataset *ds = dataset();
    if (!ds)
        return;
    ds->setColumnFilters(editorFilters());
}

void DbGrid::focusFilterRow()
{
    int column = currentIndex().isValid() ? currentIndex().column() : mLastColumn;
    if (column < 0 || column >= mHeader->count() || isColumnHidden(column))
        column = firstVisibleColumn();
    if (QLineEdit *edit = mHeader->editor(column)) {
        edit->setFocus(Qt::ShortcutFocusReason);
        edit->selectAll();
    }
}

void DbGrid::fitColumns()
{
    const int rows = std::min(mModel->rowCount(), FitSampleRows);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int gridLine = showGrid() ? 1 : 0;
    for (int column = 0; column < mModel->columnCount(); ++column) {
        if (isColumnHidden(column))
            continue;
        int width = std::max(mHeader->sectionSizeHint(column), mHeader->minimumSectionSize());
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = mModel->index(row, column);
            width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width() + gridLine);
        }
        mHeader->resizeSection(column, std::min(width, MaxFitWidth));
    }
}

void DbGrid::onModelReset()
{
    QStringList names;
    for (const DatasetModel::Column &c : mModel->columns())
        names.append(c.field);
    const bool newColumns = names != mHeader->filterNames();
    if (newColumns) {
        mHeader->setFilterNames(names);
        updateGeometries();
    }

    bool viewOnly = false;
    if (const Dataset *ds = dataset()) {
        viewOnly = !newColumns
                   && (ds->columnFilters() != mSeenFilters || ds->sortColumn() != mSeenSortColumn
                       || ds->sortOrder() != mSeenSortOrder);
        mSeenFilters = ds->columnFilters();
        mSeenSortColumn = ds->sortColumn();
        mSeenSortOrder = ds->sortOrder();
    }
    if (!viewOnly)
        fitColumns();
    syncSortIndicator();
    selectDatasetRow();

    // Filters kept by the dataset over a change of fields may now point at other columns.
    if (newColumns && dataset() && editorFilters() != dataset()->columnFilters())
        QMetaObject::invokeMethod(this, &DbGrid::applyFilterNow, Qt::QueuedConnection);
}

void DbGrid::onDatasetRowChanged(int row)
{
    selectDatasetRow();
    Q_EMIT currentRowChanged(row);
}

int DbGrid::firstVisibleColumn() const
{
    for (int visual = 0; visual < mHeader->count(); ++visual) {
        const int logical = mHeader->logicalIndex(visual);
        if (!mHeader->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

void DbGrid::selectDatasetRow()
{
    const Dataset *ds = dataset();
    const int row = ds ? ds->currentRow() : -1;
    QScopedValueRollback guard(mSyncing, true);
    if (row < 0 || row >= mModel->rowCount()) {
        selectionModel()->clear();
        return;
    }
    const bool keepColumn = mLastColumn >= 0 && mLastColumn < mModel->columnCount() && !isColumnHidden(mLastColumn);
    const int column = keepColumn ? mLastColumn : firstVisibleColumn();
    if (column < 0)
        return;
    const QModelIndex index = mModel->index(row, column);
    if (index != currentIndex() || !selectionModel()->isRowSelected(row, {}))
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void DbGrid::syncSortIndicator()
{
    const Dataset *ds = dataset();
    int section = -1;
    if (ds && ds->sortColumn() >= 0) {
        for (int c = 0; c < mModel->columnCount() && section < 0; ++c)
            if (mModel->datasetColumn(c) == ds->sortColumn())
                section = c;
    }
    const Qt::SortOrder order = ds ? ds->sortOrder() : Qt::AscendingOrder;
    if (section != mHeader->sortIndicatorSection() || (section >= 0 && order != mHeader->sortIndicatorOrder()))
        mHeader->setSortIndicator(section, order);
}

} // namespace Spisarka
