#pragma once
#include "db/datamodule.h"
#include "sheets/ui/items.h"
#include "widgets/messageservice.h"

#include <QDialog>
#include <QToolButton>

namespace Spisarka::Test {

// The message boxes among what the scripted message service showed (not the dialogs it ran).
// taken: the service forgets what it showed, so that the next call sees only what came later.
inline QList<MessageService::Shown> messageBoxes(bool taken = false)
{
    QList<MessageService::Shown> out;
    const QList<MessageService::Shown> shown =
        taken ? MessageService::instance().takeShown() : MessageService::instance().shown();
    for (const auto &s : shown)
        if (s.kind == MessageService::Kind::Message)
            out.append(s);
    return out;
}

// A dialog handler answering the asset picker with its first asset (any other dialog: rejected).
inline int chooseFirstAsset(QDialog *dialog)
{
    auto *picker = qobject_cast<TfrmItems *>(dialog);
    if (!picker)
        return int(QDialog::Rejected);
    dm().ADQItems->setCurrentRow(0);
    picker->AdvGlowButton3->click();
    return picker->result();
}

} // namespace Spisarka::Test
