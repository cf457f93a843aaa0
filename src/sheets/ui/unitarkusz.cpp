#include "unitarkusz.h"

namespace Spisarka {

TfrmArkusz::TfrmArkusz(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmArkusz"));
    setWindowTitle(QStringLiteral("Arkusz inwentaryzacyjny"));
}

void TfrmArkusz::PrepareSheet(bool &Cancelled)
{
    Cancelled = true;
}

} // namespace Spisarka
