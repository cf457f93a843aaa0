#pragma once
#include "db/datasetmodel.h"

#include <functional>

namespace Spisarka {

// The grid model of the count sheet editor's working copy: the quantity column becomes editable
// only while a quantity edit is in progress, and a row whose asset does not stand on the
// inventory sheet is marked with its own background and a tooltip, as is a row of an asset read
// more than once (that mark wins the background; the tooltip says both). The marks are read from
// the row's own fields, so painting costs no statement.
class CountRowsModel : public DatasetModel
{
    Q_OBJECT
public:
    CountRowsModel(Dataset *dataset, int quantityColumn, const QString &onSheetField, QObject *parent = nullptr);

    // The text field of the repeated-reading mark (empty text: no mark).
    void setRepeatedField(const QString &field) { mRepeatedField = field; }
    void setQuantityEditable(bool editable);
    bool isQuantityEditable() const { return mQuantityEditable; }
    // Receives an edited quantity: the view row and the new value.
    std::function<void(int, int)> quantityEdited;

    static QColor notOnSheetColor();
    static QString notOnSheetHint() { return QStringLiteral("Nie występuje w arkuszu inwentaryzacyjnym"); }
    static QColor repeatedColor();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    int mQuantityColumn;
    QString mOnSheetField;
    QString mRepeatedField;
    bool mQuantityEditable = false;
};

} // namespace Spisarka
