#pragma once
#include <QStyledItemDelegate>

namespace Spisarka {

// The cell editor of counted quantities: whole numbers of pieces from 0 to 999,999,999, typed in a
// spin box without a frame; the model hears of a value only when it differs from the cell's.
class QuantityDelegate : public QStyledItemDelegate
{
public:
    // editorName: the spin box's object name (empty: none); arrows: its step buttons shown.
    explicit QuantityDelegate(QObject *parent, const QString &editorName = QString(), bool arrows = true);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    static constexpr int Maximum = 999999999;

private:
    QString mEditorName;
    bool mArrows;
};

} // namespace Spisarka
