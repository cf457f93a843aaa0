#pragma once
#include <QDialog>

class QGroupBox;
class QPushButton;

namespace Spisarka {

class DbGrid;

// The list of the program's user accounts (over the data module's usersADOQuery, which the
// caller opens) with adding, editing and deleting. Every change is written at once; the list is
// read again after each.
class TfrmUserConfig : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUserConfig(QWidget *parent = nullptr);

    void AdvGlowButton4Click();  // "Dodaj"
    void AdvGlowButton7Click();  // "Edytuj": the current row
    void AdvGlowButton8Click();  // "Usuń": the current row

    // Every column, the leading indicator column included, as wide as its content plus 4 pixels.
    void fitColumns();

    QGroupBox *GroupBox1;
    DbGrid *DBAdvGrid2;
    QPushButton *AdvGlowButton4;
    QPushButton *AdvGlowButton7;
    QPushButton *AdvGlowButton8;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshList(const QString &locateCode = QString());
};

} // namespace Spisarka
