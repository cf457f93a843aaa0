#pragma once
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Spisarka {

// The page "Konfiguracja" (TabSheet3): the read-only connection group, user administration and
// the data collector settings. Other windows read its controls at the moment of use.
class ConfigPage : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigPage(QWidget *parent = nullptr);

    // Connection fields of the group "BAZA MSSQL", filled from section "sql".
    QLineEdit *Edit3;      // server
    QLineEdit *Edit4;      // database
    QLineEdit *Edit5;      // user name
    QLineEdit *Edit6;      // password (plain, shown as '*')
    QCheckBox *checkBox12; // "Logowanie NT"
    QPushButton *AdvGlowButton3; // "Konfiguruj"
    QPushButton *AdvGlowButton9; // "Konfiguracja użytkowników programu"
};

} // namespace Spisarka
