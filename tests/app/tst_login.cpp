/*
 * Drives the login panel of the main window TTMSForm2 against a fresh test database. init creates
 * the TestDatabase and sets the demo option so the window connects to it; cleanup destroys the
 * window before the database and clears the option. Tests that need extra accounts call addUser,
 * which inserts them into cdn.KEVInwUsers with a scrambled password and nine rights digits, before
 * startWindow. logIn then picks a code in the combo box, types the password and clicks the button.
 * Checks cover the window state, status text, rights, which widgets are enabled and the messages
 * shown.
 */
#include "common/settingsstore.h"
#include "app/ui/mainwindow.h"
#include "common/appoptions.h"
#include "db/funkcje.h"
#include "support/logincases.h"
#include "support/testdatabase.h"
#include "widgets/messageservice.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace Spisarka;

// Logging in and out against the program's user table of a demo register.
class TestLogin : public QObject
{
    Q_OBJECT

private:
    // Finds a window widget by object name; a wrong name yields a null pointer.
    template <class T> T *child(const char *name) { return mWindow->findChild<T *>(QString::fromLatin1(name)); }
    QComboBox *codes() { return child<QComboBox>("sComboBox1"); }

    // The combo box texts in their listed order.
    QStringList listed()
    {
        QStringList out;
        for (int i = 0; i < codes()->count(); ++i)
            out.append(codes()->itemText(i));
        return out;
    }

    // The rights columns follow the order of UserRights; `rights` holds one digit per flag.
    void addUser(const QString &code, const QString &plainPassword, const QString &rights, int access)
    {
        // Uses the connection held by the test database's data module, the one the window logs in
        // against.
        QSqlQuery q(mDb->dm().ADConnection1.database());
        q.prepare(QStringLiteral(
            "insert into cdn.KEVInwUsers(user_kod, user_Nazwisko, user_pass, user_dostep, user_AIPodglad, "
            "user_AIDodawanie, user_AIEdycja, user_AIUsuwanie, user_APPodglad, user_APDodawanie, user_APEdycja, "
            "user_APUsuwanie, user_kolektor) values (:kod, :nazwisko, :pass, :dostep, :r0, :r1, :r2, :r3, :r4, :r5, "
            ":r6, :r7, :r8)"));
        q.bindValue(QStringLiteral(":kod"), code);
        q.bindValue(QStringLiteral(":nazwisko"), code.toLower());
        // Stored scrambled with ScrambleText in the Add direction; logins with the plain password
        // below show that the window accepts this form.
        q.bindValue(QStringLiteral(":pass"), ScrambleText(plainPassword, ScrambleDirection::Add));
        q.bindValue(QStringLiteral(":dostep"), access);
        // Digit i goes to :r{i}, so "100000000" sets only user_AIPodglad and "000010000" only
        // user_APPodglad. A missing digit gives an empty mid, which converts to 0.
        for (int i = 0; i < 9; ++i)
            q.bindValue(QStringLiteral(":r%1").arg(i), rights.mid(i, 1).toInt());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    void startWindow()
    {
        // Every call makes a new window; takeShown discards anything shown during start-up, so a
        // test sees only its own messages.
        mWindow = std::make_unique<TTMSForm2>();
        mWindow->show();
        messages().takeShown();
    }

    void logIn(const QString &code, const QString &password)
    {
        // An empty or unknown code gives -1, which leaves nothing chosen; this is how a test logs
        // in with no code.
        codes()->setCurrentIndex(codes()->findText(code));
        child<QLineEdit>("sEdit1")->setText(password);
        child<QAbstractButton>("btnZaloguj")->click();
    }

    std::unique_ptr<Test::TestDatabase> mDb;
    std::unique_ptr<TTMSForm2> mWindow;

private Q_SLOTS:
    void init()
    {
        mDb = std::make_unique<Test::TestDatabase>(50);
        QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
        // demo.sqlite in the program folder: the window connects to the test's database.
        AppOptions::current().demo = true;
    }

    void cleanup()
    {
        // The window goes first so it never outlives the database it is connected to.
        mWindow.reset();
        mDb.reset();
        // The option lives in the shared AppOptions::current, so it is cleared here for whatever
        // runs next.
        AppOptions::current().demo = false;
    }

    void adminWithEmptyPassword()
    {
        startWindow();
        logIn(QStringLiteral("ADMIN"), QString());
        // ADMIN with an empty password gets all eight view and edit rights, no kolektor and access
        // 2. The panel is hidden and its controls disabled, with no message shown.
        QCOMPARE(mWindow->state(), TTMSForm2::State::Sheets);
        QCOMPARE(mWindow->statusText(), QStringLiteral(" Zalogowano : ADMIN"));
        QCOMPARE(mWindow->currentUserCode(), QStringLiteral("ADMIN"));
        const UserRights &r = mWindow->userRights();
        QVERIFY(r.user_AIPodglad && r.user_AIDodawanie && r.user_AIEdycja && r.user_AIUsuwanie);
        QVERIFY(r.user_APPodglad && r.user_APDodawanie && r.user_APEdycja && r.user_APUsuwanie);
        QVERIFY(!r.user_kolektor);
        QCOMPARE(r.user_dostep, 2);
        QVERIFY(!codes()->isEnabled());
        QVERIFY(!child<QLineEdit>("sEdit1")->isEnabled());
        QVERIFY(!child<QAbstractButton>("btnZaloguj")->isEnabled());
        QVERIFY(child<QFrame>("pnLogowanie")->isHidden());
        QCOMPARE(child<QComboBox>("AdvOfficeComboBox1")->currentIndex(), 0);
        QVERIFY(messages().shown().isEmpty());
    }

    void passwords_data() { Test::LoginCases::passwords_data(); }
    // The shared cases in LoginCases run against this test's database.
    void passwords() { Test::LoginCases::passwords(*mDb); }

    void refused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << QStringLiteral("ADMIN") << QStringLiteral("tajne");
        // With no code chosen the message names nobody and so has two spaces in a row, as
        // noCodeMessageHasTwoBlanks checks on its own.
        QTest::newRow("no code chosen") << QString() << QString();
    }

    void refused()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        startWindow();
        logIn(code, password);
        QCOMPARE(mWindow->state(), TTMSForm2::State::LoggedOut);
        const auto shown = messages().takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QStringLiteral("Nie można zalogować użytkownika: ") + code
                                         + QStringLiteral(" - błędne hasło."));
        QCOMPARE(shown.first().icon, MessageService::Icon::None);
        QCOMPARE(mWindow->statusText(), QStringLiteral(" Nie można zalogować użytkownika: ") + code);
        QCOMPARE(child<QLineEdit>("sEdit1")->text(), password);
        // The rejected password stays in the field, masked by one asterisk per character.
        QCOMPARE(child<QLineEdit>("sEdit1")->displayText(), QString(password.size(), QLatin1Char('*')));
        QVERIFY(codes()->isEnabled());
        QVERIFY(!child<QFrame>("pnLogowanie")->isHidden());
    }

    void noCodeMessageHasTwoBlanks()
    {
        startWindow();
        logIn(QString(), QString());
        QCOMPARE(messages().lastText(), QStringLiteral("Nie można zalogować użytkownika:  - błędne hasło."));
    }

    void listOrderAndLogout()
    {
        // ZENON is added before BASIA but is listed after it, because the list is ordered by code.
        addUser(QStringLiteral("ZENON"), QStringLiteral("zenek1"), QStringLiteral("100000000"), 1);
        addUser(QStringLiteral("BASIA"), QString(), QStringLiteral("111111111"), 0);
        startWindow();
        // In the order of the codes from the start, not in the order the rows were added.
        QCOMPARE(listed(), (QStringList{QStringLiteral("ADMIN"), QStringLiteral("BASIA"), QStringLiteral("ZENON")}));
        // At start nothing is chosen in the list.
        QCOMPARE(codes()->currentIndex(), -1);

        logIn(QStringLiteral("ZENON"), QStringLiteral("zenek1"));
        QCOMPARE(mWindow->state(), TTMSForm2::State::Sheets);
        QVERIFY(mWindow->userRights().user_AIPodglad);
        QVERIFY(!mWindow->userRights().user_AIEdycja);
        // Index 2 is set here so that the later login can show it is put back to 0.
        child<QComboBox>("AdvOfficeComboBox1")->setCurrentIndex(2);

        child<QAbstractButton>("LogWyloguj")->click();
        QCOMPARE(mWindow->state(), TTMSForm2::State::LoggedOut);
        QCOMPARE(listed(), (QStringList{QStringLiteral("ADMIN"), QStringLiteral("BASIA"), QStringLiteral("ZENON")}));
        // The same position, and with the list in the same order the same code.
        QCOMPARE(codes()->currentText(), QStringLiteral("ZENON"));
        QVERIFY(codes()->isEnabled());
        QVERIFY(child<QLineEdit>("sEdit1")->text().isEmpty());
        QVERIFY(!child<QFrame>("pnLogowanie")->isHidden());
        // Nobody is logged in: the status bar says nothing of the last user.
        QVERIFY(!mWindow->statusText().contains(QStringLiteral("Zalogowano")));

        // An archived user with no password logs in like any other; the rights are replaced.
        codes()->setCurrentIndex(1);
        child<QAbstractButton>("btnZaloguj")->click();
        QCOMPARE(mWindow->state(), TTMSForm2::State::Sheets);
        QCOMPARE(mWindow->currentUserCode(), QStringLiteral("BASIA"));
        QVERIFY(mWindow->userRights().user_AIEdycja);
        QVERIFY(mWindow->userRights().user_kolektor);
        QCOMPARE(mWindow->userRights().user_dostep, 0);
        QCOMPARE(child<QComboBox>("AdvOfficeComboBox1")->currentIndex(), 0);
    }

    // The boxes that loosen a control on the page "Konfiguracja" follow whoever is logged in now,
    // not whoever was logged in first in this run.
    void loosenedControlsFollowTheUserLoggedIn()
    {
        addUser(QStringLiteral("ZENON"), QStringLiteral("zenek1"), QStringLiteral("111111111"), 1);
        startWindow();
        // ZENON, then ADMIN, then ZENON again. The two checkboxes must be enabled only for the
        // administrator, and the third login shows they are disabled again after the administrator
        // logs out.
        const struct {
            const char *code;
            const char *password;
            bool administrator;
        } logins[] = {{"ZENON", "zenek1", false}, {"ADMIN", "", true}, {"ZENON", "zenek1", false}};
        for (const auto &login : logins) {
            logIn(QString::fromLatin1(login.code), QString::fromLatin1(login.password));
            QCOMPARE(mWindow->state(), TTMSForm2::State::Sheets);
            child<QAbstractButton>("btnKonfOgolne")->click();
            QCOMPARE(mWindow->state(), TTMSForm2::State::GeneralSettings);
            for (const char *name : {"chbEdycjaIlosciArkusza", "chbKolektor"})
                QVERIFY2(child<QCheckBox>(name)->isEnabled() == login.administrator,
                         qPrintable(QStringLiteral("%1 as %2").arg(QLatin1String(name), QLatin1String(login.code))));
            // This button stays enabled for both users.
            QVERIFY(child<QAbstractButton>("AdvGlowButton17")->isEnabled());
            child<QAbstractButton>("LogWyloguj")->click();
            QCOMPARE(mWindow->state(), TTMSForm2::State::LoggedOut);
        }
    }

    void scrambledPasswordWithQuote()
    {
        // A password without a quote whose stored (scrambled) form holds one: some letter of the
        // code page is shifted onto the quote by the first key letter.
        QString password;
        // Tries each code point from 0xA0 up to 0x17F followed by "ubomir", and keeps the first
        // whose scrambled form contains a quote.
        for (char16_t c = 0xA0; c < 0x180 && password.isEmpty(); ++c) {
            const QString candidate = QString(QChar(c)) + QStringLiteral("ubomir");
            if (ScrambleText(candidate, ScrambleDirection::Add).contains(QLatin1Char('\'')))
                password = candidate;
        }
        QVERIFY(!password.contains(QLatin1Char('\'')));
        QVERIFY(ScrambleText(password, ScrambleDirection::Add).contains(QLatin1Char('\'')));
        // The code also holds a quote, and "000010000" grants only user_APPodglad, as the last two
        // checks show.
        addUser(QStringLiteral("O'NEIL"), password, QStringLiteral("000010000"), 1);
        startWindow();
        logIn(QStringLiteral("O'NEIL"), password);
        QCOMPARE(mWindow->state(), TTMSForm2::State::Sheets);
        QCOMPARE(mWindow->statusText(), QStringLiteral(" Zalogowano : O'NEIL"));
        QVERIFY(mWindow->userRights().user_APPodglad);
        QVERIFY(!mWindow->userRights().user_AIPodglad);
    }

    void databaseErrorLeavesPage()
    {
        startWindow();
        // With the table dropped the login query fails: one error message, the user stays logged
        // out, and the list stays usable.
        mDb->exec(QStringLiteral("drop table cdn.KEVInwUsers"));
        logIn(QStringLiteral("ADMIN"), QString());
        QCOMPARE(mWindow->state(), TTMSForm2::State::LoggedOut);
        const auto shown = messages().takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().icon, MessageService::Icon::Error);
        QVERIFY(codes()->isEnabled());
    }

    void rightsRefusal()
    {
        startWindow();
        // Called directly, without any action that needs rights.
        mWindow->showRightsRefused();
        QCOMPARE(messages().lastText(), QStringLiteral("Nie masz uprawnień do wykonania tej operacji."));
        QCOMPARE(messages().shown().last().caption, QStringLiteral("Brak uprawnień"));
    }

    // An account without a code (an older installation could save one) is never offered, and no
    // code chosen logs nobody in, even when such an account has an empty password.
    void blankAccountIsNoDoor()
    {
        // An empty code and a code of two spaces, both with all rights and empty passwords;
        // neither appears in the list.
        addUser(QString(), QString(), QStringLiteral("111111111"), 2);
        addUser(QStringLiteral("  "), QString(), QStringLiteral("111111111"), 2);
        startWindow();
        QCOMPARE(listed(), QStringList{QStringLiteral("ADMIN")});
        QCOMPARE(codes()->currentIndex(), -1);
        // With nothing chosen, the click is refused with the same two-space message.
        child<QAbstractButton>("btnZaloguj")->click();
        QCOMPARE(mWindow->state(), TTMSForm2::State::LoggedOut);
        QCOMPARE(messages().lastText(), QStringLiteral("Nie można zalogować użytkownika:  - błędne hasło."));

        logIn(QStringLiteral("ADMIN"), QString());
        QCOMPARE(mWindow->state(), TTMSForm2::State::Sheets);
        child<QAbstractButton>("LogWyloguj")->click();
        QCOMPARE(listed(), QStringList{QStringLiteral("ADMIN")});
        // After logout the status bar is empty.
        QCOMPARE(mWindow->statusText(), QString());
        // Enter in the password field does what the button does.
        codes()->setCurrentIndex(-1);
        // With no code chosen, Return refuses like the button; with index 0, ADMIN, and the empty
        // field it logs in.
        QTest::keyClick(child<QLineEdit>("sEdit1"), Qt::Key_Return);
        QCOMPARE(mWindow->state(), TTMSForm2::State::LoggedOut);
        codes()->setCurrentIndex(0);
        QTest::keyClick(child<QLineEdit>("sEdit1"), Qt::Key_Return);
        QCOMPARE(mWindow->state(), TTMSForm2::State::Sheets);
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
