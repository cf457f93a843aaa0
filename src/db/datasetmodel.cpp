/*
 * Adapts a Dataset to Qt's table-model protocol. Each Dataset signal is forwarded as the matching
 * begin/end call or dataChanged, and model columns are mapped to dataset columns through mMap,
 * which is rebuilt on every reset and on setColumns. Model rows are the dataset's view positions.
 * Edits go through a SqlQuery: the row is made current, the field is set and the change is posted
 * at once, and a DbError is reported through errorOccurred.
 */
#include "datasetmodel.h"

#include "common/dberror.h"
#include "dataset.h"
#include "sqlquery.h"

#include <QDateTime>

namespace Spisarka {

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent) : QAbstractTableModel(parent), mDataset(dataset)
{
    // The dataset emits aboutToReset before it changes its data, so the model reset begins while
    // the old rows are still readable. reset then remaps the columns before endResetModel, because
    // the fields may have changed.
    connect(dataset, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataset, &Dataset::reset, this, [this] {
        refreshColumnMap();
        endResetModel();
    });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        // Covers every model column of the single view row that changed in place.
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(dataset, &Dataset::rowsChanged, this, [this] {
        // An empty view has no valid index range, so nothing is emitted.
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
    // The dataset announces inserts and removals one view row at a time, and view rows are model
    // rows.
    connect(dataset, &Dataset::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataset, &Dataset::rowInserted, this, [this] { endInsertRows(); });
    connect(dataset, &Dataset::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataset, &Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    // Maps the dataset's current fields at once, so a model built over a filled dataset has
    // columns before any reset.
    refreshColumnMap();
}

void DatasetModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    mColumns = columns;
    // From now on, resets keep this list and only look up the field indices again, for example
    // after a new statement returns its fields in another order.
    mExplicitColumns = true;
    refreshColumnMap();
    endResetModel();
}

void DatasetModel::refreshColumnMap()
{
    // When no columns were chosen, every dataset field becomes a column whose caption is its name.
    if (!mExplicitColumns) {
        mColumns.clear();
        if (mDataset)
            for (const QString &f : mDataset->fieldNames())
                mColumns.append({f, f});
    }
    mMap.clear();
    for (const Column &c : mColumns)
        mMap.append(mDataset ? mDataset->fieldIndex(c.field) : -1);
}

int DatasetModel::datasetColumn(int modelColumn) const
{
    return modelColumn >= 0 && modelColumn < mMap.size() ? mMap.at(modelColumn) : -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !mDataset ? 0 : mDataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(mColumns.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !mDataset)
        return {};
    const int column = datasetColumn(index.column());
    if (column < 0 || index.row() >= mDataset->recordCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Display shows the dataset's text form of the cell, while the edit role returns the raw
        // QVariant.
        return mDataset->displayText(index.row(), column);
    case Qt::EditRole:
        return mDataset->cell(index.row(), column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(mColumns.at(index.column()).alignment);
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= mColumns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return mColumns.at(section).caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(mColumns.at(section).alignment);
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Editing needs all three: the model is not read-only (read-only is the default), the column
    // is marked editable, and the dataset is a SqlQuery.
    if (index.isValid() && !mReadOnly && mColumns.at(index.column()).editable && qobject_cast<SqlQuery *>(mDataset))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    auto *query = qobject_cast<SqlQuery *>(mDataset);
    // Checks flags() again, so a direct setData call is held to the same read-only and column
    // rules.
    if (role != Qt::EditRole || !query || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int column = datasetColumn(index.column());
    if (column < 0)
        return false;
    try {
        // The query edits its current row, so the edited row is made current before the field is
        // set, and post is called right after.
        query->setCurrentRow(index.row());
        query->setFieldValue(query->fieldNames().at(column), value);
        query->post();
    } catch (const DbError &e) {
        // The failed edit is cancelled on the query before its text is emitted.
        query->cancel();
        Q_EMIT errorOccurred(e.message());
        return false;
    }
    return true;
}

void DatasetModel::sort(int column, Qt::SortOrder order)
{
    // A column the dataset lacks maps to -1, which sortBy takes as the source order.
    if (mDataset)
        mDataset->sortBy(datasetColumn(column), order);
}

} // namespace Spisarka
