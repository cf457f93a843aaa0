#pragma once
#include <QHeaderView>
#include <QList>
#include <QStringList>

class QLineEdit;
class QTableView;

namespace Spisarka {

// The column header of a grid with a filter row under the captions: one line edit per section,
// kept under its section when columns are resized, moved, hidden or scrolled. The header only
// collects the texts; the grid decides when and how they filter.
class FilterHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit FilterHeader(QTableView *view);

    // One editor per section, named "filter_<name>". Texts of names that stay are kept.
    void setFilterNames(const QStringList &names);
    QStringList filterNames() const { return mNames; }
    int filterCount() const { return int(mEditors.size()); }
    QLineEdit *editor(int section) const;
    bool isEditor(const QWidget *widget) const;

    QString filterText(int section) const;
    // Sets a text without it counting as typed (no filterEdited).
    void setFilterText(int section, const QString &text);

    QSize sizeHint() const override;

Q_SIGNALS:
    void filterEdited(int section);      // the user changed the text
    void filterCommitted(int section);   // Enter in the editor
    void leaveRequested();               // arrow down: back to the rows

protected:
    void updateGeometries() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int editorHeight() const;
    void adjustPositions();

    QList<QLineEdit *> mEditors;
    QStringList mNames;
};

} // namespace Spisarka
