#pragma once
#include "rowstore.h"

#include <QCollator>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>
#include <vector>

namespace Spisarka {

// Rows read from a statement, held in memory with a current row, a filter by column texts and a
// sort order: what the grids show and what the windows read their "current row" from. The view
// is the list of rows the filter lets through, in the sort order; positions below are view
// positions unless a name says "source". Rows are kept column by column (RowStore); the folded
// texts the filter searches and the collation ranks the sort uses are built per column on first
// use and kept until the rows are replaced.
class Dataset : public QObject
{
    Q_OBJECT
public:
    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    // Field access on the current row; a missing field throws DbError.
    int fieldIndex(const QString &name) const;        // -1 when missing
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    QStringList fieldNames() const { return mFields; }
    int fieldCount() const { return int(mFields.size()); }
    QVariant value(const QString &name) const;
    QString asString(const QString &name) const;
    int asInteger(const QString &name) const;
    double asFloat(const QString &name) const;
    QDateTime asDateTime(const QString &name) const;
    bool isNull(const QString &name) const;

    // Navigation over the view.
    int recordCount() const { return int(mView.size()); }  // rows passing the filter
    int sourceRowCount() const { return mStore.rowCount(); }
    bool isEmpty() const { return mView.empty(); }
    bool eof() const { return mEof; }
    int currentRow() const { return mCurrent; }            // -1 when none
    void setCurrentRow(int row);
    void first();
    void next();
    bool locate(const QString &field, const QVariant &value);

    // Cell access by view position (for models).
    QVariant cell(int row, int column) const { return mStore.value(mView[row], column); }
    QString displayText(int row, int column) const;
    static QString displayText(const QVariant &v);

    // Filter: a row passes when, for every column with a filter text, its display text contains
    // that text, ignoring letter case (Polish letters included).
    void setColumnFilter(int column, const QString &text);
    void setColumnFilters(const QMap<int, QString> &filters);
    QMap<int, QString> columnFilters() const { return mFilters; }
    void clearFilter();
    // Filter texts as the user types them. On a dataset of many rows the search runs on a worker
    // thread and the view changes when it ends (filterApplied); texts typed before that drop the
    // search in progress, which never shows. Any change of the rows, the order or the filter in
    // the meantime first applies the typed texts as they are. Fewer rows are filtered at once.
    void typeColumnFilters(const QMap<int, QString> &filters);
    bool isFiltering() const { return bool(mSearch); }
    // Drops the search of typed texts in progress; the view keeps its filter.
    void cancelTypedFilter();
    // The search in progress ends now and its rows are shown.
    void finishTypedFilter();
    // From how many rows a typed filter is searched on a worker thread (tests lower it).
    static int backgroundFilterRows();
    static void setBackgroundFilterRows(int rows);
    // Sort the view by a column (-1: source order).
    void sortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return mSortColumn; }
    Qt::SortOrder sortOrder() const { return mSortOrder; }

    // Edits the current row in memory (used by posting queries).
    void setCell(int viewRow, int column, const QVariant &value);

    // In-place changes of single rows, without a reset of the view. A row comes as the values of
    // the named fields (fields the dataset lacks are ignored, missing ones stay null).
    // Adds a row after the others (in the view where the sort order puts it, when it passes the
    // filter); returns its view position or -1 when the filter hides it.
    int insertRow(const QStringList &fields, const std::vector<QVariant> &values);
    // Removes the row whose key field holds the value; false when there is none.
    bool removeRow(const QString &keyField, const QVariant &key);
    // Removes the rows with these keys at once (one reset of the views when more than one goes);
    // returns how many there were.
    int removeRows(const QString &keyField, const QList<qint64> &keys);
    // Copies the rows of `changes` (key field plus changed fields) onto the rows with the same
    // key; rows that are not here are skipped. Returns the number of rows changed.
    int updateRows(const QString &keyField, const Dataset &changes);
    // Source row whose column holds the value, -1 when none.
    int findSourceRow(int column, const QVariant &value) const;
    // View position of a source row, -1 when the filter hides it.
    int viewPosition(int sourceRow) const;

    // Replaces the whole content (used by SqlQuery and tests).
    void setData(QStringList fields, std::vector<std::vector<QVariant>> rows);
    void setRows(QStringList fields, RowStore rows);
    void clear();

    // Bytes held by the rows and by the caches built over them.
    qsizetype memoryBytes() const;
    const RowStore &store() const { return mStore; }

Q_SIGNALS:
    void aboutToReset();
    void reset();                 // fields, rows, filter or order changed
    void currentRowChanged(int row);
    void rowChanged(int row);
    void rowsChanged();           // values of many rows changed in place
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void filterApplied();         // the view follows new filter texts

protected:
    void rebuildView(int keepSourceRow = -1) { rebuild(keepSourceRow, true); }
    int currentSourceRow() const { return mCurrent >= 0 && mCurrent < int(mView.size()) ? mView[mCurrent] : -1; }
    QVariant currentValue(const QString &name) const;
    // Drops the rows before new ones are read, so that the old and the new never take memory
    // together; the views are told now, setData() ends the reset.
    void releaseRows();

private:
    struct FoldedColumn {
        PodBuffer<char16_t> chars;
        PodBuffer<quint32> start;
        PodBuffer<quint32> length;
        QStringView at(int sourceRow) const { return QStringView(chars.data() + start[sourceRow], length[sourceRow]); }
    };

    struct Search;
    static std::unique_ptr<FoldedColumn> foldColumn(const RowStore &store, int column, const std::atomic<bool> *cancelled);
    static void runSearch(const RowStore &store, Search &search);
    QMap<int, QString> cleanedFilters(const QMap<int, QString> &filters) const;
    bool narrows(const QMap<int, QString> &filters) const;
    // Stops the search in progress and waits for its thread; returns it (null when there was none).
    std::shared_ptr<Search> stopSearch();
    // Before rows, order or filter change: typed texts whose search has not ended apply now.
    void settleSearch();
    void showSearch(const std::shared_ptr<Search> &search);

    // announce: emit aboutToReset first (false when the caller already did, before changing data).
    void rebuild(int keepSourceRow, bool announce);
    void finishSetData();
    void showView(int keepSourceRow);
    void sortView();
    const FoldedColumn &folded(int column) const;
    void refold(int sourceRow, int column);
    const PodBuffer<quint32> &ranks(int column) const;
    int compareSource(int a, int b, int column) const;
    bool passesFilter(int sourceRow) const;
    void forgetCaches();
    void cellChanged(int sourceRow, int column);
    QCollator &collator() const;

    QStringList mFields;
    RowStore mStore;
    std::vector<int> mView;
    mutable std::vector<std::unique_ptr<FoldedColumn>> mFolded;     // per column, lazily
    mutable std::vector<std::unique_ptr<PodBuffer<quint32>>> mRanks; // per column, lazily
    mutable std::vector<qint8> mAscendingKey;                       // per column: -1 unknown, 0 no, 1 yes
    mutable std::unique_ptr<QCollator> mCollator;
    QMap<int, QString> mFilters;
    std::vector<std::pair<int, QString>> mNeedles; // folded filter texts
    int mSortColumn = -1;
    Qt::SortOrder mSortOrder = Qt::AscendingOrder;
    int mCurrent = -1;
    bool mEof = true;
    bool mResetAnnounced = false;
    std::shared_ptr<Search> mSearch;  // typed filter texts being searched on a worker thread
};

} // namespace Spisarka
