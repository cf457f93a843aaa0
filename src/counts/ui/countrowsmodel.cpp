/*
 * Presents the editor's dataset in the grid. Background and tooltip are derived per row from the
 * on-sheet field and an optional repeated-mark field. Edits of the quantity column go to the
 * quantityEdited callback instead of the dataset.
 */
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

QColor CountRowsModel::repeatedColor()
{
    return QColor(255, 179, 186);
}

QVariant CountRowsModel::data(const QModelIndex &index, int role) const
{
    if ((role == Qt::BackgroundRole || role == Qt::ToolTipRole) && index.isValid() && dataset()) {
        const Dataset &rows = *dataset();
        // Rows past the dataset's record count get no mark.
        if (index.row() >= rows.recordCount())
            return {};
        // A field that is not found (index below 0) means no mark of that kind; with no repeated
        // field set, only the on-sheet mark can show.
        const int onSheetField = rows.fieldIndex(mOnSheetField);
        const int repeatedField = mRepeatedField.isEmpty() ? -1 : rows.fieldIndex(mRepeatedField);
        const bool notOnSheet = onSheetField >= 0 && !rows.cell(index.row(), onSheetField).toBool();
        const QString repeated = repeatedField >= 0 ? rows.cell(index.row(), repeatedField).toString() : QString();
        // A repeated mark wins the background; the tooltip lists the repeated text first, then the
        // on-sheet hint.
        if (role == Qt::BackgroundRole) {
            if (!repeated.isEmpty())
                return repeatedColor();
            return notOnSheet ? QVariant(notOnSheetColor()) : QVariant();
        }
        QStringList hints;
        if (!repeated.isEmpty())
            hints.append(repeated);
        if (notOnSheet)
            hints.append(notOnSheetHint());
        return hints.isEmpty() ? QVariant() : QVariant(hints.join(QLatin1Char('\n')));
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
    // Accepted only while the quantity is editable and a callback is set; the model writes nothing
    // itself, and the callback decides what changes.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !quantityEdited)
        return false;
    quantityEdited(index.row(), value.toInt());
    return true;
}

} // namespace Spisarka
