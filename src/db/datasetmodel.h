#pragma once
#include <QAbstractTableModel>
#include <QPointer>

#include "dataset.h"

namespace Spisarka {

class SqlQuery;

// A table model over a Dataset for the grids: a chosen list of fields with captions (all fields
// when none is chosen). Editing is allowed only for the fields made editable, and only when the
// dataset is a SqlQuery that can post: an edit is posted at once.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString caption;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        bool editable = false;
    };

    explicit DatasetModel(Dataset *dataset, QObject *parent = nullptr);

    Dataset *dataset() const { return mDataset; }
    void setColumns(const QList<Column> &columns);
    QList<Column> columns() const { return mColumns; }
    void setReadOnly(bool readOnly) { mReadOnly = readOnly; }
    // Index of a column of this model in the dataset, -1 when the dataset lacks the field.
    int datasetColumn(int modelColumn) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order) override;

Q_SIGNALS:
    // A posted edit failed; the text is the server's.
    void errorOccurred(const QString &text);

private:
    void refreshColumnMap();

    QPointer<Dataset> mDataset;
    QList<Column> mColumns;
    QList<int> mMap;
    bool mExplicitColumns = false;
    bool mReadOnly = true;
};

} // namespace Spisarka
