#pragma once
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace Spisarka {

// Rows read from a statement, held in memory with a current row, a filter by column texts and a
// sort order: what the grids show and what the windows read their "current row" from. The view
// is the list of rows the filter lets through, in the sort order; positions below are view
// positions unless a name says "source".
class Dataset : public QObject
{
    Q_OBJECT
public:
    explicit Dataset(QObject *parent = nullptr);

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
    int sourceRowCount() const { return int(mRows.size()); }
    bool isEmpty() const { return mView.empty(); }
    bool eof() const { return mEof; }
    int currentRow() const { return mCurrent; }            // -1 when none
    void setCurrentRow(int row);
    void first();
    void next();
    bool locate(const QString &field, const QVariant &value);

    // Cell access by view position (for models).
    const QVariant &cell(int row, int column) const { return mRows[mView[row]][column]; }
    QString displayText(int row, int column) const;
    static QString displayText(const QVariant &v);

    // Filter: a row passes when, for every column with a filter text, its display text contains
    // that text, ignoring letter case (Polish letters included).
    void setColumnFilter(int column, const QString &text);
    void setColumnFilters(const QMap<int, QString> &filters);
    QMap<int, QString> columnFilters() const { return mFilters; }
    void clearFilter();
    // Sort the view by a column (-1: source order).
    void sortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return mSortColumn; }
    Qt::SortOrder sortOrder() const { return mSortOrder; }

    // Edits the current row in memory (used by posting queries).
    void setCell(int viewRow, int column, const QVariant &value);

    // Replaces the whole content (used by SqlQuery and tests).
    void setData(QStringList fields, std::vector<std::vector<QVariant>> rows);
    void clear();

Q_SIGNALS:
    void aboutToReset();
    void reset();                 // fields, rows, filter or order changed
    void currentRowChanged(int row);
    void rowChanged(int row);

protected:
    void rebuildView(int keepSourceRow = -1) { rebuild(keepSourceRow, true); }
    int currentSourceRow() const { return mCurrent >= 0 && mCurrent < int(mView.size()) ? mView[mCurrent] : -1; }
    const QVariant &currentValue(const QString &name) const;
    const std::vector<QVariant> &sourceRow(int sourceRow) const { return mRows[sourceRow]; }

private:
    // announce: emit aboutToReset first (false when the caller already did, before changing data).
    void rebuild(int keepSourceRow, bool announce);
    void sortView();
    const QString &folded(int sourceRow, int column) const;

    QStringList mFields;
    std::vector<std::vector<QVariant>> mRows;
    std::vector<int> mView;
    mutable std::vector<std::vector<QString>> mFoldedCache; // per column, lazily
    QMap<int, QString> mFilters;
    int mSortColumn = -1;
    Qt::SortOrder mSortOrder = Qt::AscendingOrder;
    int mCurrent = -1;
    bool mEof = true;
};

} // namespace Spisarka
