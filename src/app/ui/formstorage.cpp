#include "formstorage.h"

#include "app/settingsstore.h"

namespace Spisarka {

void FormStorage::restore(QWidget *, const SettingsStore &) {}

void FormStorage::save(QWidget *, SettingsStore &store)
{
    if (!store.isReadOnly())
        store.updateFile();
}

} // namespace Spisarka
