#include "countrowsmodel.h"

#include "db/dataset.h"

#include <QColor>

namespace Spisarka {

CountRowsModel::CountRowsModel(Dataset *dataset, int quantityColumn, const QString &onSheetField, QObject *parent)
    : DatasetModel(dataset, parent)
    , mQuantityColumn(quantityColumn)
    , mOnSheetField(onSheetField)
{
}

void CountRowsModel::setQuantityEditable(bool editable)
{
    mQuantityEditable = editable;
}

QColor CountRowsModel::notOnSheetColor()
{
    return QColor(255, 214, 153);
}

QVariant CountRowsModel::data(const QModelIndex &index, int role) const
{
    if ((role == Qt::BackgroundRole || role == Qt::ToolTipRole) && index.isValid() && dataset()) {
        const int field = dataset()->fieldIndex(mOnSheetField);
        if (field < 0 || index.row() >= dataset()->recordCount() || dataset()->cell(index.row(), field).toBool())
            return {};
        if (role == Qt::BackgroundRole)
            return notOnSheetColor();
        return notOnSheetHint();
    }
    return DatasetModel::data(index, role);
}

Qt::ItemFlags CountRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && mQuantityEditable && index.column() == mQuantityColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool CountRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !quantityEdited)
        return false;
    quantityEdited(index.row(), value.toInt());
    return true;
}

} // namespace Spisarka
