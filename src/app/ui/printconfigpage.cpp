#include "printconfigpage.h"

namespace Spisarka {

PrintConfigPage::PrintConfigPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet4"));
}

} // namespace Spisarka
