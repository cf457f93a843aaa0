#pragma once
#include <QObject>
#include <QStringList>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace Spisarka {

struct UserRights;

// The login page of the main window (pglogowanie): the centred panel with the list of user codes,
// the password field and the button. It reads the codes and checks a code and password against
// the program's user table; the main window decides what a result means for its ribbon and pages.
class LoginPanel : public QObject
{
    Q_OBJECT
public:
    // Builds the panel into page; page is the stacked page named pglogowanie.
    explicit LoginPanel(QWidget *page);

    QWidget *page() const { return mPage; }

    QFrame *pnLogowanie;
    QLabel *sLabel1;
    QLabel *sLabel2;
    QLabel *sLabel3;
    QComboBox *sComboBox1;
    QLineEdit *sEdit1;
    QToolButton *btnZaloguj;

    enum class Check { Accepted, Refused, Ambiguous };

    // The chosen code; empty when nothing is chosen.
    QString code() const;

    // Centres the panel on the page with whole-pixel (truncating) division.
    void centre();

    // The start list: the codes in the table's own order, appended to what the list holds.
    // Throws DbError; the list is left as it was then.
    void appendUsers();
    // The list after a logout: emptied, refilled ordered by code, and the entry at the position
    // chosen before is chosen again (whatever code now stands there). Throws DbError.
    void reloadUsersByCode();

    // Finds the users with the chosen code whose stored password is exactly the typed one
    // scrambled; on exactly one match loads that user's rights into *rights. Throws DbError.
    Check check(UserRights *rights) const;

    // Logged in: the controls are disabled and the panel hidden. Logged out: enabled, shown,
    // the password emptied and the panel centred.
    void setLoggedIn(bool loggedIn);

Q_SIGNALS:
    void loginRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QStringList readCodes(const QString &sql);

    QWidget *mPage;
};

} // namespace Spisarka
