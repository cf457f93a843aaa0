/*
 * Makes the tool buttons for row commands: a 28-pixel icon on a button at least 48 by 44, with the
 * hint used as both tooltip and accessible name.
 */
#include "rowcommandbutton.h"

#include <QToolButton>

namespace Spisarka {

QToolButton *rowCommandButton(QWidget *parent, const char *name, const QIcon &icon, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(icon);
    b->setIconSize(QSize(28, 28));
    b->setMinimumSize(48, 44);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    return b;
}

} // namespace Spisarka
