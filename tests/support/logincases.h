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

// The login's comparison of the typed password with the stored one, shared by the embedded-engine
// and the SQL Server suites (a fixture with the program's tables installed).
namespace LoginCases {

// How the account's password is in the table.
enum class Stored {
    AsWritten,   // as user administration writes it
    BlanksLost,  // without the trailing blanks of its scrambled form, as the first installations'
                 // column kept it
};

inline void passwords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    const int asWritten = int(Stored::AsWritten);
    const int blanksLost = int(Stored::BlanksLost);
    const QString podroz = QStringLiteral("podróż");     // "ż" in sixth place scrambles to a blank
    const QString ninth = QStringLiteral("12345678 ");    // the ninth byte stays as it is
    const QString leading = QStringLiteral("µabc");       // "µ" in first place scrambles to a blank
    // The password whose scrambled form is that of "µabc" without its leading blank.
    const QString leadingDropped =
        ScrambleText(ScrambleText(leading, ScrambleDirection::Add).mid(1), ScrambleDirection::Subtract);

    QTest::newRow("same") << QStringLiteral("zwykłe") << asWritten << QStringLiteral("zwykłe") << true;
    QTest::newRow("shorter") << QStringLiteral("zwykłe") << asWritten << QStringLiteral("zwykł") << false;
    QTest::newRow("longer") << QStringLiteral("zwykłe") << asWritten << QStringLiteral("zwykłe1") << false;
    QTest::newRow("wrong") << QStringLiteral("zwykłe") << asWritten << QStringLiteral("zwykła") << false;
    QTest::newRow("empty") << QString() << asWritten << QString() << true;
    QTest::newRow("empty, typed one") << QString() << asWritten << QStringLiteral("a") << false;
    QTest::newRow("scrambled blank last") << podroz << asWritten << podroz << true;
    QTest::newRow("scrambled blank last, typed without it") << podroz << asWritten << QStringLiteral("podró") << false;
    QTest::newRow("trailing blank") << ninth << asWritten << ninth << true;
    QTest::newRow("trailing blank, typed without it") << ninth << asWritten << QStringLiteral("12345678") << false;
    QTest::newRow("scrambled blank first") << leading << asWritten << leading << true;
    QTest::newRow("scrambled blank first, typed without it") << leading << asWritten << leadingDropped << false;
    QTest::newRow("Polish letters") << QStringLiteral("ZażółćGęślą") << asWritten << QStringLiteral("ZażółćGęślą")
                                    << true;
    // "Ó" and "ó" in second place scramble to "J" and "j".
    QTest::newRow("Polish letters, other case") << QStringLiteral("aÓb") << asWritten << QStringLiteral("aób") << false;
    // An older installation stored a password of characters outside the code page as "?"s.
    QTest::newRow("outside Windows-1250") << QStringLiteral("????") << asWritten << QStringLiteral("αβγδ") << false;
    QTest::newRow("question marks") << QStringLiteral("????") << asWritten << QStringLiteral("????") << true;
    QTest::newRow("older installation, blank last lost") << podroz << blanksLost << podroz << true;
    QTest::newRow("older installation, trailing blank lost") << ninth << blanksLost << ninth << true;
    QTest::newRow("older installation, other password") << podroz << blanksLost << QStringLiteral("podróża") << false;
}

template <class Fixture>
void passwords(Fixture &db)
{
    QFETCH(QString, password);
    QFETCH(int, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    const QString code = QStringLiteral("TUHASLO");
    try {
        db.exec(QStringLiteral("delete from cdn.KEVInwUsers where user_kod = 'TUHASLO'"));
        UserStore::Account a;
        a.kod = code;
        a.haslo = password;
        a.dostep = 1;
        UserStore(*db.dm().ADQtmp).insert(a);
        if (Stored(stored) == Stored::BlanksLost)
            db.exec(QStringLiteral("update cdn.KEVInwUsers set user_pass = rtrim(user_pass) where user_kod = 'TUHASLO'"));
        const QString scrambled = ScrambleText(password, ScrambleDirection::Add);
        QCOMPARE(db.texts(QStringLiteral("select user_pass from cdn.KEVInwUsers where user_kod = 'TUHASLO'")).value(0).size(),
                 Stored(stored) == Stored::BlanksLost ? scrambled.trimmed().size() : scrambled.size());

        QWidget page;
        LoginPanel panel(&page);
        panel.appendUsers();
        panel.sComboBox1->setCurrentIndex(panel.sComboBox1->findText(code));
        QVERIFY(panel.sComboBox1->currentIndex() >= 0);
        UserRights rights;
        panel.sEdit1->setText(typed);
        QCOMPARE(panel.check(&rights), accepted ? LoginPanel::Check::Accepted : LoginPanel::Check::Refused);
        if (accepted)
            QCOMPARE(rights.user_dostep, 1);
        db.exec(QStringLiteral("delete from cdn.KEVInwUsers where user_kod = 'TUHASLO'"));
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

} // namespace LoginCases

} // namespace Spisarka::Test
