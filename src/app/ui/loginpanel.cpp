#include "loginpanel.h"

#include "app/userrights.h"
#include "common/cp1250.h"
#include "common/polishconventions.h"
#include "db/datamodule.h"
#include "db/funkcje.h"
#include "widgets/icons.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace Spisarka {

namespace {

// Blanks at the end of a text, as a column that drops them on writing would leave it.
QString withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

} // namespace

LoginPanel::LoginPanel(QWidget *page) : QObject(page), mPage(page)
{
    page->setObjectName(QStringLiteral("pglogowanie"));
    page->installEventFilter(this);

    pnLogowanie = new QFrame(page);
    pnLogowanie->setObjectName(QStringLiteral("pnLogowanie"));
    pnLogowanie->setFixedSize(408, 226);
    pnLogowanie->setFrameShape(QFrame::StyledPanel);
    pnLogowanie->setStyleSheet(QStringLiteral(
        "#pnLogowanie { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e4ecf7);"
        " border: 1px solid #9fb4d0; border-radius: 6px; }"
        // The password's characters show as "*", whatever mark the platform's style would use. The
        // rule must live here: under a parent with a style sheet, the field's own one is not used,
        // and it goes by type because the field is named only after the sheet is set.
        " QLineEdit { lineedit-password-character: 42; }"));

    sLabel1 = new QLabel(QStringLiteral("Logowanie do programu \"Spisarka by KEV\""), pnLogowanie);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    // As large as the panel's width allows, whatever font the system substitutes for Tahoma.
    QFont titleFont = sLabel1->font();
    const qreal basePointSize = titleFont.pointSizeF();
    titleFont.setBold(true);
    titleFont.setPointSizeF(basePointSize * 1.5);
    while (titleFont.pointSizeF() > basePointSize
           && QFontMetrics(titleFont).horizontalAdvance(sLabel1->text()) > 376)
        titleFont.setPointSizeF(titleFont.pointSizeF() - 0.5);
    sLabel1->setFont(titleFont);
    sLabel1->setStyleSheet(QStringLiteral("color: #1f3f6e;"));
    sLabel1->setGeometry(16, 14, 376, 30);

    auto *rule = new QFrame(pnLogowanie);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #9fb4d0;"));
    rule->setGeometry(16, 48, 376, 2);

    sLabel2 = new QLabel(QStringLiteral("Użytkownik"), pnLogowanie);
    sLabel2->setObjectName(QStringLiteral("sLabel2"));
    sLabel2->setGeometry(24, 76, 80, 22);
    sComboBox1 = new QComboBox(pnLogowanie);
    sComboBox1->setObjectName(QStringLiteral("sComboBox1"));
    sComboBox1->setEditable(false);
    sComboBox1->setGeometry(108, 76, 180, 24);
    sLabel2->setBuddy(sComboBox1);

    sLabel3 = new QLabel(QStringLiteral("Hasło"), pnLogowanie);
    sLabel3->setObjectName(QStringLiteral("sLabel3"));
    sLabel3->setGeometry(24, 114, 80, 22);
    sEdit1 = new QLineEdit(pnLogowanie);
    sEdit1->setObjectName(QStringLiteral("sEdit1"));
    sEdit1->setEchoMode(QLineEdit::Password);
    sEdit1->setGeometry(108, 114, 180, 24);
    sLabel3->setBuddy(sEdit1);

    btnZaloguj = new QToolButton(pnLogowanie);
    btnZaloguj->setObjectName(QStringLiteral("btnZaloguj"));
    btnZaloguj->setText(QStringLiteral("&Zaloguj"));
    btnZaloguj->setIcon(Icons::login());
    btnZaloguj->setIconSize(QSize(32, 32));
    btnZaloguj->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnZaloguj->setGeometry(408 - 105 - 12, 226 - 73 - 12, 105, 73);
    connect(btnZaloguj, &QToolButton::clicked, this, &LoginPanel::loginRequested);
    // Enter after the password logs in, as the button does.
    connect(sEdit1, &QLineEdit::returnPressed, this, [this] {
        if (btnZaloguj->isEnabled())
            Q_EMIT loginRequested();
    });

    QWidget::setTabOrder(sComboBox1, sEdit1);
    QWidget::setTabOrder(sEdit1, btnZaloguj);
}

QString LoginPanel::code() const { return sComboBox1->currentText(); }

void LoginPanel::centre()
{
    pnLogowanie->move((mPage->width() - pnLogowanie->width()) / 2, (mPage->height() - pnLogowanie->height()) / 2);
}

bool LoginPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The page also gets its final size after the window's own resize handler has run.
    if (watched == mPage && event->type() == QEvent::Resize)
        centre();
    return QObject::eventFilter(watched, event);
}

QStringList LoginPanel::readCodes(const QString &sql)
{
    SqlQuery &q = *dm().ADQtmp;
    q.close();
    q.clearSql();
    q.addSql(sql);
    q.open();
    QStringList codes;
    for (q.first(); !q.eof(); q.next()) {
        // An account without a code could be chosen by nobody on purpose and would log in
        // whoever picks the blank entry: it is never offered.
        const QString code = q.asString(QStringLiteral("user_kod"));
        if (!code.trimmed().isEmpty())
            codes.append(code);
    }
    q.close();
    return codes;
}

void LoginPanel::appendUsers()
{
    // In the order of the codes, as after a logout: the server's own order changes as rows do.
    QStringList codes = readCodes(QStringLiteral("select user_kod from cdn.KEVInwUsers order by user_kod"));
    PolishConventions::sort(codes);
    // Adding to an empty list would choose its first code; the user chooses one himself.
    const int chosen = sComboBox1->currentIndex();
    sComboBox1->addItems(codes);
    sComboBox1->setCurrentIndex(chosen);
}

void LoginPanel::reloadUsersByCode()
{
    const int position = sComboBox1->currentIndex();
    QStringList codes = readCodes(QStringLiteral("select user_kod from cdn.KEVInwUsers order by user_kod"));
    PolishConventions::sort(codes);
    sComboBox1->clear();
    sComboBox1->addItems(codes);
    sComboBox1->setCurrentIndex(position < codes.size() ? position : -1);
}

// The scrambled password must equal the stored one exactly: a comparison that ignores blanks
// at its ends or letter case lets in a password without its last letter ("podró" for "podróż",
// whose scrambled last letter is a blank) or with another letter. The one allowance is a stored
// password that lacks the trailing blanks of the typed one: the first installations stored
// passwords in a column that drops them (and the old comparison ignored them), so it is that
// very password. A typed character the table cannot hold can be in no stored password: it would
// have been stored as "?", and every such password of four letters would be "????".
LoginPanel::Check LoginPanel::check(UserRights *rights) const
{
    const QString kod = code();
    // No code chosen (or only blanks) names no account, whatever the table holds.
    if (kod.trimmed().isEmpty())
        return Check::Refused;
    const QString typed = sEdit1->text();
    if (!Cp1250::canEncode(typed))
        return Check::Refused;
    const QString pass = ScrambleText(typed, ScrambleDirection::Add);
    const SqlDialect &dialect = dm().dialect();
    SqlQuery &q = *dm().ADQtmp;
    q.close();
    q.clearSql();
    q.addSql(QStringLiteral("SELECT * FROM cdn.KEVInwUsers WHERE ltrim(rtrim(user_kod)) = ltrim(rtrim(:kod))"));
    q.addSql(QStringLiteral("AND (%1 OR %2)")
                 .arg(dialect.exactTextEquals(QStringLiteral("user_pass"), QStringLiteral(":pass")),
                      dialect.exactTextEquals(QStringLiteral("user_pass"), QStringLiteral(":stored"))));
    q.bindValue(QStringLiteral(":kod"), kod);
    q.bindValue(QStringLiteral(":pass"), pass);
    q.bindValue(QStringLiteral(":stored"), withoutTrailingBlanks(pass));
    q.open();
    const int ileu = q.recordCount();
    if (ileu == 1)
        *rights = UserRights::fromRow(q);
    q.close();
    if (ileu == 0)
        return Check::Refused;
    if (ileu != 1)
        return Check::Ambiguous;
    return Check::Accepted;
}

void LoginPanel::setLoggedIn(bool loggedIn)
{
    sComboBox1->setEnabled(!loggedIn);
    sEdit1->setEnabled(!loggedIn);
    btnZaloguj->setEnabled(!loggedIn);
    pnLogowanie->setVisible(!loggedIn);
    if (!loggedIn) {
        sEdit1->clear();
        centre();
    }
}

} // namespace Spisarka
