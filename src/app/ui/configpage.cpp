#include "configpage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace Spisarka {

ConfigPage::ConfigPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet3"));
    auto *form = new QFormLayout(this);
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    Edit3 = edit("Edit3");
    Edit4 = edit("Edit4");
    Edit5 = edit("Edit5");
    Edit6 = edit("Edit6");
    Edit6->setEchoMode(QLineEdit::Password);
    checkBox12 = new QCheckBox(QStringLiteral("Logowanie NT"), this);
    checkBox12->setObjectName(QStringLiteral("checkBox12"));
    checkBox12->setEnabled(false);
    AdvGlowButton3 = new QPushButton(QStringLiteral("Konfiguruj"), this);
    AdvGlowButton3->setObjectName(QStringLiteral("AdvGlowButton3"));
    AdvGlowButton9 = new QPushButton(QStringLiteral("Konfiguracja użytkowników programu"), this);
    AdvGlowButton9->setObjectName(QStringLiteral("AdvGlowButton9"));
    form->addRow(QStringLiteral("Serwer"), Edit3);
    form->addRow(QStringLiteral("Baza"), Edit4);
    form->addRow(QStringLiteral("Użytkownik"), Edit5);
    form->addRow(QStringLiteral("Hasło"), Edit6);
    form->addRow(checkBox12);
    form->addRow(AdvGlowButton3);
    form->addRow(AdvGlowButton9);
}

} // namespace Spisarka
