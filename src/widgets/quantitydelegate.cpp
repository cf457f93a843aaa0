/*
 * Edits a cell in a frameless QSpinBox limited to 0..Maximum. createEditor builds the box,
 * setEditorData loads the cell's edit value, and setModelData writes back only a changed value.
 */
#include "quantitydelegate.h"

#include <QSpinBox>

namespace Spisarka {

QuantityDelegate::QuantityDelegate(QObject *parent, const QString &editorName, bool arrows)
    : QStyledItemDelegate(parent)
    , mEditorName(editorName)
    , mArrows(arrows)
{
}

QWidget *QuantityDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *spin = new QSpinBox(parent);
    if (!mEditorName.isEmpty())
        spin->setObjectName(mEditorName);
    spin->setRange(0, Maximum);
    spin->setFrame(false);
    spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!mArrows)
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return spin;
}

void QuantityDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A cell value that does not convert to an int shows as 0.
    static_cast<QSpinBox *>(editor)->setValue(index.data(Qt::EditRole).toInt());
}

void QuantityDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *spin = static_cast<QSpinBox *>(editor);
    // Parses text that is still being typed, so a number entered without pressing Enter is not
    // lost.
    spin->interpretText();
    // Opening a cell showing 5 and leaving it at 5 sends nothing to the model.
    if (spin->value() != index.data(Qt::EditRole).toInt())
        model->setData(index, spin->value(), Qt::EditRole);
}

} // namespace Spisarka
