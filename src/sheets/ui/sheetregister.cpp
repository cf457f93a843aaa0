#include "sheetregister.h"

#include "db/datamodule.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace Spisarka {

// Placeholder until the register is built: the kind filter and the add button only.
SheetRegister::SheetRegister(QWidget *page, const UserRights *rights, QWidget *mainWindow)
    : QObject(page), mPage(page), mRights(rights), mMainWindow(mainWindow)
{
    auto *layout = new QVBoxLayout(page);
    mKind = new QComboBox(page);
    mKind->setObjectName(QStringLiteral("AdvOfficeComboBox1"));
    mKind->addItems({QStringLiteral("<wszystkie>"), QStringLiteral("środków trwałych"), QStringLiteral("wyposażenia"),
                     QStringLiteral("wartości niematerialnych i prawnych")});
    layout->addWidget(mKind);
    auto *add = new QPushButton(QStringLiteral("Dodaj"), page);
    add->setObjectName(QStringLiteral("btnDodajArkusz"));
    layout->addWidget(add);
    layout->addStretch();
    mAddButton = add;
}

void SheetRegister::AdvOfficeComboBox1Change() {}

void SheetRegister::setKindFilter(int index)
{
    mKind->setCurrentIndex(index);
    AdvOfficeComboBox1Change();
}

QWidget *SheetRegister::addButton() const { return mAddButton; }

} // namespace Spisarka
