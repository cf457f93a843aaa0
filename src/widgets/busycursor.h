#pragma once
#include <QApplication>
#include <QCursor>

namespace Spisarka {

// The busy indicator of work that may take a while on a large register: the wait cursor for the
// lifetime of the object.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace Spisarka
