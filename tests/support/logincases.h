#pragma once
#include "app/ui/loginpanel.h"
#include "app/userrights.h"
#include "common/dberror.h"
#include "db/datamodule.h"
#include "db/funkcje.h"
#include "users/userstore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

namespace Spisarka::Test {

// The login check of passwords whose scrambled form begins or ends with a blank, shared by the
// embedded-engine and the SQL Server suites (a fixture with the program's tables installed).
namespace LoginCases {

inline void blankEndedPasswords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("storedTrimmed"); // the row as an older installation may have stored it
    QTest::newRow("blank last (podróż)") << QStringLiteral("podróż") << false;
    QTest::newRow("blank first (µabc)") << QStringLiteral("µabc") << false;
    QTest::newRow("blank first, stored trimmed") << QStringLiteral("µabc") << true;
    QTest::newRow("blank last, stored trimmed") << QStringLiteral("podróż") << true;
    QTest::newRow("no blank") << QStringLiteral("zwykłe") << false;
}

// Every password that can be stored logs in with itself, and not with a wrong one.
template <class Fixture>
void blankEndedPasswords(Fixture &db)
{
    QFETCH(QString, password);
    QFETCH(bool, storedTrimmed);
    const QString code = QStringLiteral("TUBLANK");
    const QString scrambled = ScrambleText(password, ScrambleDirection::Add);
    if (password != QStringLiteral("zwykłe"))
        QVERIFY(scrambled.startsWith(QLatin1Char(' ')) || scrambled.endsWith(QLatin1Char(' ')));
    try {
        db.exec(QStringLiteral("delete from cdn.KEVInwUsers where user_kod = 'TUBLANK'"));
        UserStore::Account a;
        a.kod = code;
        a.haslo = password;
        a.dostep = 1;
        UserStore(*db.dm().ADQtmp).insert(a);
        if (storedTrimmed)
            db.exec(QStringLiteral("update cdn.KEVInwUsers set user_pass = ltrim(rtrim(user_pass)) where user_kod = 'TUBLANK'"));

        QWidget page;
        LoginPanel panel(&page);
        panel.appendUsers();
        panel.sComboBox1->setCurrentIndex(panel.sComboBox1->findText(code));
        QVERIFY(panel.sComboBox1->currentIndex() >= 0);
        UserRights rights;
        panel.sEdit1->setText(password);
        QCOMPARE(panel.check(&rights), LoginPanel::Check::Accepted);
        QCOMPARE(rights.user_dostep, 1);
        panel.sEdit1->setText(password + QStringLiteral("x"));
        QCOMPARE(panel.check(&rights), LoginPanel::Check::Refused);
        db.exec(QStringLiteral("delete from cdn.KEVInwUsers where user_kod = 'TUBLANK'"));
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

} // namespace LoginCases

} // namespace Spisarka::Test
