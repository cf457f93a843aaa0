#pragma once
#include "db/dataset.h"
#include "db/datasetmodel.h"

#include <QMap>
#include <QTableView>
#include <QTimer>

namespace Spisarka {

class Dataset;
class FilterHeader;

// The one grid of every list: a read-only table over a Dataset with a filter row under the
// captions, sorting by a click on a caption and one current row shared with the dataset. The
// filter row does not filter the grid itself: its texts become the dataset's column filters, and
// the dataset alone decides which rows there are. Built for lists of 100,000 rows: fixed row
// heights, no widgets in rows, and column widths measured on a sample only.
class DbGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DbGrid(Dataset *dataset, QWidget *parent = nullptr);
    explicit DbGrid(DatasetModel *model, QWidget *parent = nullptr);

    DatasetModel *model() const { return mModel; }
    Dataset *dataset() const { return mModel->dataset(); }
    FilterHeader *filterHeader() const { return mHeader; }

    void setColumns(const QList<DatasetModel::Column> &columns);
    // Cell editing, for the columns marked editable; off by default.
    void setEditable(bool editable);
    bool isEditable() const { return mEditable; }

    // A data row is focused: the dataset has rows, one of them is current and the user is not on
    // the filter row. Buttons acting on "the selected row" do nothing otherwise.
    bool hasUsableRow() const;
    bool isOnFilterRow() const;

    QString filterText(int column) const;
    // As if typed: the filter follows after the usual short pause (or applyFilterNow()).
    void setFilterText(int column, const QString &text);
    void clearFilter();
    void applyFilterNow();
    // The keyboard into the filter row, under the current cell's column (the first shown one when
    // there is none), its text selected so that typing replaces it.
    void focusFilterRow();

    // Widths from the captions and a sample of the first rows.
    void fitColumns();

    static constexpr int FilterDelayMs = 150;
    static constexpr int FitSampleRows = 200;
    static constexpr int MaxFitWidth = 400;

Q_SIGNALS:
    // A double click on a data row (not on the captions or the filter row, and not one that
    // starts editing a cell); also Enter on a data row.
    void dataRowDoubleClicked(int row);
    void currentRowChanged(int row);
    void filterChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void init();
    QMap<int, QString> editorFilters() const;
    void onModelReset();
    void onDatasetRowChanged(int row);
    void selectDatasetRow();
    void syncSortIndicator();
    int firstVisibleColumn() const;

    DatasetModel *mModel = nullptr;
    FilterHeader *mHeader = nullptr;
    QTimer mFilterTimer;
    bool mEditable = false;
    bool mOnFilterRow = false;
    bool mSyncing = false;
    int mLastColumn = -1;
    // What the dataset's view looked like at the last reset: a reset that changed only the
    // filter or the order keeps the column widths, any other one is a (re)load and fits them.
    QMap<int, QString> mSeenFilters;
    int mSeenSortColumn = -1;
    Qt::SortOrder mSeenSortOrder = Qt::AscendingOrder;
};

} // namespace Spisarka
