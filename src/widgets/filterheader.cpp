#include "filterheader.h"

#include <QAction>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

namespace Spisarka {

namespace {

// The little cross Qt puts into the field is a picture alone: it says what it does.
void explainClearButton(QLineEdit *edit)
{
    const QString hint = QStringLiteral("Wyczyść filtr");
    const auto buttons = edit->findChildren<QToolButton *>();
    for (QToolButton *clear : buttons) {
        if (QAction *action = clear->defaultAction())
            action->setToolTip(hint);
        clear->setToolTip(hint);
        clear->setAccessibleName(hint);
    }
}

} // namespace

FilterHeader::FilterHeader(QTableView *view) : QHeaderView(Qt::Horizontal, view)
{
    setHighlightSections(false);
    connect(this, &QHeaderView::sectionResized, this, &FilterHeader::adjustPositions);
    connect(this, &QHeaderView::sectionMoved, this, &FilterHeader::adjustPositions);
    connect(this, &QHeaderView::geometriesChanged, this, &FilterHeader::adjustPositions);
    // The view connected its own scrolling to the bar first, so the header offset is already
    // updated when this runs.
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FilterHeader::adjustPositions);
}

void FilterHeader::setFilterNames(const QStringList &names)
{
    if (names == mNames)
        return;
    QHash<QString, QString> kept;
    for (int i = 0; i < mEditors.size(); ++i)
        kept.insert(mNames.at(i), mEditors.at(i)->text());
    qDeleteAll(mEditors);
    mEditors.clear();
    mNames = names;
    for (int i = 0; i < names.size(); ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("filter_") + names.at(i));
        edit->setClearButtonEnabled(true);
        explainClearButton(edit);
        edit->setText(kept.value(names.at(i)));
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this, i] { Q_EMIT filterEdited(i); });
        connect(edit, &QLineEdit::returnPressed, this, [this, i] { Q_EMIT filterCommitted(i); });
        edit->show();
        mEditors.append(edit);
    }
    updateGeometries();
}

QLineEdit *FilterHeader::editor(int section) const
{
    return section >= 0 && section < mEditors.size() ? mEditors.at(section) : nullptr;
}

bool FilterHeader::isEditor(const QWidget *widget) const
{
    for (const QLineEdit *edit : mEditors)
        if (widget && (widget == edit || edit->isAncestorOf(widget)))
            return true;
    return false;
}

QString FilterHeader::filterText(int section) const
{
    const QLineEdit *edit = editor(section);
    return edit ? edit->text() : QString();
}

void FilterHeader::setFilterText(int section, const QString &text)
{
    if (QLineEdit *edit = editor(section))
        edit->setText(text);
}

int FilterHeader::editorHeight() const
{
    return mEditors.isEmpty() ? 0 : mEditors.first()->sizeHint().height();
}

QSize FilterHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(s.height() + editorHeight());
    return s;
}

void FilterHeader::updateGeometries()
{
    // The captions keep the viewport; the filter row lives in the margin below it.
    setViewportMargins(0, 0, 0, editorHeight());
    QHeaderView::updateGeometries();
    adjustPositions();
}

void FilterHeader::adjustPositions()
{
    const int h = editorHeight();
    const int y = height() - h;
    for (int i = 0; i < mEditors.size(); ++i) {
        QLineEdit *edit = mEditors.at(i);
        // A section being hidden is first shrunk to nothing and only then marked hidden.
        if (i >= count() || isSectionHidden(i) || sectionSize(i) == 0) {
            edit->hide();
            continue;
        }
        // Viewport positions already account for scrolling and right-to-left layout.
        const int x = sectionViewportPosition(i);
        const int w = sectionSize(i);
        edit->setGeometry(x, y, w, h);
        edit->show();
    }
}

bool FilterHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down
        && isEditor(qobject_cast<QWidget *>(watched))) {
        Q_EMIT leaveRequested();
        return true;
    }
    return QHeaderView::eventFilter(watched, event);
}

} // namespace Spisarka
