#pragma once
#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

namespace Spisarka {

// A tool button of a window's row commands (add, remove, edit a row): its picture at 28 pixels
// on a button large enough to hit, and what it does as its hint and its name for screen readers.
QToolButton *rowCommandButton(QWidget *parent, const char *name, const QIcon &icon, const QString &hint);

} // namespace Spisarka
