/*
 * Tests user administration against one embedded-engine database shared by every case. init clears
 * the message script, deletes every user but id 1, inserts JNOWAK with access level 1 and five of
 * the nine rights, rereads the shared list query and makes a fresh list window. Each dialog opens
 * through the scripted message service: scriptDialog queues a handler that records what the
 * add/edit dialog showed, fills its fields and presses its button, so one click on the window's
 * Add or Edit runs one scripted showing. Results are read back directly (column, count, changes),
 * through the list query and its grid, and through the login panel's own check.
 */
#include "app/ui/configpage.h"
#include "app/ui/loginpanel.h"
#include "app/userrights.h"
#include "common/dberror.h"
#include "db/funkcje.h"
#include "support/testdatabase.h"
#include "users/ui/dodaj.h"
#include "users/ui/userconfig.h"
#include "users/userstore.h"
#include "widgets/dbgrid.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>
#include <functional>
#include <memory>

using namespace Spisarka;

namespace {

// What became of one showing of the add/edit dialog, driven by a test script.
struct DialogRun
{
    bool shown = false;
    bool closed = false;       // the dialog finished (OK or cancelled)
    // Stays Rejected unless the dialog actually closed, so a refusal that keeps it open reads as
    // Rejected.
    int result = QDialog::Rejected;
    QString caption;
    QString buttonText;
    // Overwritten on each showing; the default only holds when no add/edit dialog ran.
    bool levelEnabled = true;
    QString focused;           // object name of the field given the focus
    UserStore::Account start;  // what the dialog showed when it opened
};

} // namespace

// User administration on the embedded engine: the list window, the add/edit dialog and the
// statements behind them. The main administrator ADMIN (id 1) comes with the schema; each test
// starts from ADMIN plus the account JNOWAK.
class TestUserAdmin : public QObject
{
    Q_OBJECT

private:
    Test::TestDatabase mDb;
    std::unique_ptr<TfrmUserConfig> mForm;

    // The data module's users query behind the window's grid. selectRow moves its cursor, and Edit
    // and Delete act on the row it points at.
    SqlQuery &list() { return *mDb.dm().usersADOQuery; }

    int count(const QString &where = QStringLiteral("1 = 1"))
    {
        // With the default condition "1 = 1" every row is counted.
        return mDb.scalar(QStringLiteral("select count(*) from cdn.KEVInwUsers where ") + where).toInt();
    }

    // Every write on the test's connection counts here, so "nothing written" can be checked.
    int changes() { return mDb.scalar(QStringLiteral("select total_changes()")).toInt(); }

    QString column(const QString &code, const QString &name)
    {
        // The code is bound as a parameter, so codes with quotes such as O'Neil are looked up as
        // typed. The column name is spliced into the text, so only known column names belong here.
        QSqlQuery q(mDb.dm().ADConnection1.database());
        q.prepare(QStringLiteral("select %1 from cdn.KEVInwUsers where user_kod = :kod").arg(name));
        q.bindValue(QStringLiteral(":kod"), code);
        if (!q.exec() || !q.next())
            return QStringLiteral("<none>");
        return q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString();
    }

    // The login page's own check, with the code chosen from its list and the password typed.
    LoginPanel::Check logIn(const QString &code, const QString &password, UserRights *rights = nullptr)
    {
        QWidget page;
        // The panel is parented to a throwaway page and dies with it at the end of the call.
        LoginPanel panel(&page);
        UserRights loaded;
        try {
            panel.appendUsers();
            // findText gives -1 for a code that is not listed, which leaves nothing chosen before
            // the check runs.
            panel.sComboBox1->setCurrentIndex(panel.sComboBox1->findText(code));
            panel.sEdit1->setText(password);
            const LoginPanel::Check result = panel.check(&loaded);
            // The rights the check loaded are copied out only when the caller asks for them.
            if (rights)
                *rights = loaded;
            return result;
        } catch (const DbError &) {
            // A DbError from the panel becomes Ambiguous, so a test expecting Accepted or Refused
            // fails on the comparison instead of the exception ending the program.
            return LoginPanel::Check::Ambiguous;
        }
    }

    void selectRow(const QString &code) { QVERIFY(list().locate(QStringLiteral("Kod"), code)); }

    // Scripts the next dialog: fill changes the fields, then "Dodaj"/"Zapisz" is pressed.
    void scriptDialog(DialogRun *run, const std::function<void(TfrmDodaj *)> &fill)
    {
        // The handler answers the next dialog the service runs. Any dialog other than the add/edit
        // form is rejected without being filled.
        messages().pushDialogHandler([run, fill](QDialog *d) {
            auto *form = qobject_cast<TfrmDodaj *>(d);
            if (!form)
                return int(QDialog::Rejected);
            run->shown = true;
            run->caption = form->windowTitle();
            run->buttonText = form->btnDodaj->text();
            run->levelEnabled = form->ComboBox1->isEnabled();
            // The fields are read before fill runs, so start is what the dialog loaded for the new
            // or edited account.
            run->start = form->account();
            // btnDodajClick finishes the dialog only when it accepts the input. Watching finished
            // tells a save or an unchanged close apart from a refusal that keeps the dialog open.
            QObject::connect(form, &QDialog::finished, form, [run] { run->closed = true; });
            fill(form);
            form->btnDodajClick();
            // Read after the press, so on a refusal it names the field the dialog moved the focus
            // to.
            if (QWidget *f = form->focusWidget())
                run->focused = f->objectName();
            // When the dialog stayed open its own result is meaningless, so Rejected is recorded
            // and returned instead.
            run->result = run->closed ? form->result() : int(QDialog::Rejected);
            return run->result;
        });
    }

    // level is the combo index: 0 Archiwalny, 1 Użytkownik, 2 Administrator. -1 leaves no level
    // chosen, which is stored as user_dostep -1.
    static void fillNew(TfrmDodaj *f, const QString &code, const QString &name, const QString &password,
                        const QString &repeat, int level)
    {
        f->AdvEdit2->setText(code);
        f->AdvEdit3->setText(name);
        f->AdvEdit1->setText(password);
        f->AdvEdit4->setText(repeat);
        f->ComboBox1->setCurrentIndex(level);
    }

private Q_SLOTS:
    // Every case depends on the fixture, so an invalid one stops the run with the reason.
    void initTestCase() { QVERIFY2(mDb.isValid(), qPrintable(mDb.errorString())); }

    void init()
    {
        messages().resetScript();
        // Id 1 is the main administrator ADMIN from the schema and survives between cases.
        mDb.exec(QStringLiteral("delete from cdn.KEVInwUsers where user_id <> 1"));
        UserStore::Account a;
        a.kod = QStringLiteral("JNOWAK");
        a.nazwisko = QStringLiteral("Jan Nowak");
        a.haslo = QStringLiteral("stare");
        a.dostep = 1;
        // In UserStore::rightColumns order, so index 1 is user_AIDodawanie and index 8 is
        // user_kolektor, the two that editWritesTheRow expects to stay 1.
        a.rights = {true, true, false, false, true, false, false, false, true};
        // Written through the module's scratch query rather than the list query, which openList
        // then rereads so that JNOWAK is listed.
        UserStore(*mDb.dm().ADQtmp).insert(a);
        UserStore::openList(list());
        // A new window for every case; cleanup destroys it before the next init.
        mForm = std::make_unique<TfrmUserConfig>();
    }

    void cleanup() { mForm.reset(); }

    void openedFromConfigPage()
    {
        // Closed first, so the codes read from the grid prove that opening from the configuration
        // page reads the list again.
        list().close();
        ConfigPage page;
        UserRights admin;
        admin.user_id = UserStore::MainAdministratorId;
        page.setRights(&admin);
        QString caption;
        QStringList codes;
        QStringList captions;
        // The handler inspects the window without running it and answers Accepted. Column 1 of the
        // grid holds the code.
        messages().pushDialogHandler([&](QDialog *d) {
            caption = d->windowTitle();
            if (auto *form = qobject_cast<TfrmUserConfig *>(d)) {
                for (int row = 0; row < form->DBAdvGrid2->model()->rowCount(); ++row)
                    codes.append(form->DBAdvGrid2->model()->index(row, 1).data().toString());
                captions = {form->GroupBox1->title(), form->AdvGlowButton4->text(), form->AdvGlowButton7->text(),
                            form->AdvGlowButton8->text()};
            }
            return int(QDialog::Accepted);
        });
        page.AdvGlowButton9->click();
        QCOMPARE(caption, QStringLiteral("Konfiguracja użytkowników"));
        QCOMPARE(codes, (QStringList{"ADMIN", "JNOWAK"}));
        QCOMPARE(captions, (QStringList{"Konfiguracja użytkowników", "Dodaj", "Edytuj", "Usuń"}));
        // Once the dialog has been answered, no dialog remains as a child of the page.
        QVERIFY(page.findChildren<QDialog *>().isEmpty());
    }

    void openedOnlyByAdministrators_data()
    {
        QTest::addColumn<int>("userId");
        QTest::addColumn<int>("level"); // user_dostep
        QTest::addColumn<bool>("opens");
        // Id 1 opens at any level. Any other id opens only with user_dostep 2, and -1 stands for
        // no level at all.
        QTest::newRow("main administrator, any level") << 1 << 0 << true;
        QTest::newRow("access level Administrator") << 7 << 2 << true;
        QTest::newRow("access level Użytkownik") << 7 << 1 << false;
        QTest::newRow("access level Archiwalny") << 7 << 0 << false;
        QTest::newRow("no access level") << 7 << -1 << false;
    }

    // Whoever opens user administration can grant himself every right.
    void openedOnlyByAdministrators()
    {
        QFETCH(int, userId);
        QFETCH(int, level);
        QFETCH(bool, opens);
        ConfigPage page;
        UserRights rights;
        rights.user_id = userId;
        rights.user_dostep = level;
        page.setRights(&rights);
        bool opened = false;
        messages().pushDialogHandler([&](QDialog *) {
            opened = true;
            return int(QDialog::Rejected);
        });
        // Clears what earlier steps recorded, so only what this click showed is counted.
        messages().takeShown();
        page.AdvGlowButton9->click();
        QCOMPARE(opened, opens);
        const QList<MessageService::Shown> shown = messages().takeShown();
        if (opens) {
            // When opened, the single record is the dialog; when refused, it is one message box
            // and no dialog.
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().kind, MessageService::Kind::Dialog);
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().text, QStringLiteral("Nie masz uprawnień do wykonania tej operacji."));
            QCOMPARE(shown.first().caption, QStringLiteral("Brak uprawnień"));
            // The handler queued above was never used, so the script is cleared before the next
            // case.
            messages().resetScript();
        }
    }

    void addStoresAccount()
    {
        DialogRun run;
        scriptDialog(&run, [](TfrmDodaj *f) {
            fillNew(f, QStringLiteral("AKOWAL"), QStringLiteral("Anna Kowalska"), QStringLiteral("zażółć1234"),
                    QStringLiteral("zażółć1234"), 2);
            f->chbAIPodglad->setChecked(true);
            f->chbAPEdycja->setChecked(true);
            f->chbKolektor->setChecked(true);
        });
        mForm->AdvGlowButton4->click();

        QCOMPARE(run.caption, QStringLiteral("Dodawanie nowego uzytkownika"));
        QCOMPARE(run.buttonText, QStringLiteral("Dodaj"));
        // A new account starts from a default Account, with every field empty.
        QCOMPARE(run.start, UserStore::Account());
        QCOMPARE(run.result, int(QDialog::Accepted));
        QCOMPARE(column(QStringLiteral("AKOWAL"), QStringLiteral("user_Nazwisko")), QStringLiteral("Anna Kowalska"));
        // Only the scrambled form is stored. Checking that it differs from the typed text shows
        // the password is not kept as typed.
        const QString scrambled = ScrambleText(QStringLiteral("zażółć1234"), ScrambleDirection::Add);
        QCOMPARE(column(QStringLiteral("AKOWAL"), QStringLiteral("user_pass")), scrambled);
        QVERIFY(scrambled != QStringLiteral("zażółć1234"));
        QCOMPARE(column(QStringLiteral("AKOWAL"), QStringLiteral("user_dostep")), QStringLiteral("2"));
        // The ticked boxes map to AIPodglad (index 0), APEdycja (index 6) and kolektor (index 8).
        // Every other right is 0.
        const QStringList expectedRights{"1", "0", "0", "0", "0", "0", "1", "0", "1"};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(column(QStringLiteral("AKOWAL"), UserStore::rightColumns()[i]), expectedRights[i]);
        // The new account logs in with its own password and gets exactly the rights ticked.
        UserRights rights;
        QCOMPARE(logIn(QStringLiteral("AKOWAL"), QStringLiteral("zażółć1234"), &rights), LoginPanel::Check::Accepted);
        QCOMPARE(rights.user_dostep, 2);
        const bool loaded[] = {rights.user_AIPodglad, rights.user_AIDodawanie, rights.user_AIEdycja,
                               rights.user_AIUsuwanie, rights.user_APPodglad, rights.user_APDodawanie,
                               rights.user_APEdycja, rights.user_APUsuwanie, rights.user_kolektor};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(loaded[i], expectedRights[i] == QLatin1String("1"));
        // JNOWAK's password "stare" does not open the new account.
        QCOMPARE(logIn(QStringLiteral("AKOWAL"), QStringLiteral("stare")), LoginPanel::Check::Refused);

        // The list was read again, ordered by code; it shows the same mask for every password.
        QCOMPARE(list().recordCount(), 3);
        QStringList codes;
        for (list().first(); !list().eof(); list().next())
            codes.append(list().asString(QStringLiteral("Kod")));
        // AKOWAL lands between ADMIN and JNOWAK because the reread list is sorted by code.
        QCOMPARE(codes, (QStringList{"ADMIN", "AKOWAL", "JNOWAK"}));
        QVERIFY(list().locate(QStringLiteral("Kod"), QStringLiteral("AKOWAL")));
        QCOMPARE(list().asString(QStringLiteral("Hasło")), UserStore::PasswordMask);
        QCOMPARE(list().asString(QStringLiteral("Dostęp")), QStringLiteral("Administrator"));
        // Five grid columns with the password in column 3; row 1 is AKOWAL, as in the query order.
        QCOMPARE(mForm->DBAdvGrid2->model()->columnCount(), 5);
        const QAbstractItemModel *grid = mForm->DBAdvGrid2->model();
        QCOMPARE(grid->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Hasło"));
        QCOMPARE(grid->index(1, 1).data().toString(), QStringLiteral("AKOWAL"));
        QCOMPARE(grid->index(1, 3).data().toString(), UserStore::PasswordMask);
    }

    // The scrambled form is reversible and as long as the password: the list gives away neither.
    void passwordsMasked()
    {
        // Lengths 0, 1, 10 and 40, with Polish letters among them, all have to give the same mask.
        const QStringList passwords{QString(), QStringLiteral("a"), QStringLiteral("zażółć1234"), QString(40, u'x')};
        for (int i = 0; i < passwords.size(); ++i) {
            DialogRun run;
            scriptDialog(&run, [&](TfrmDodaj *f) {
                fillNew(f, QStringLiteral("MASKA%1").arg(i), QStringLiteral("Maska"), passwords[i], passwords[i], 1);
            });
            mForm->AdvGlowButton4->click();
            QCOMPARE(run.result, int(QDialog::Accepted));
        }
        // The window is shown and waited on before its grid model is read.
        mForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(mForm.get()));
        const QAbstractItemModel *grid = mForm->DBAdvGrid2->model();
        // ADMIN and JNOWAK from init plus the four accounts added above.
        QCOMPARE(grid->rowCount(), 2 + passwords.size());
        for (int row = 0; row < grid->rowCount(); ++row)
            QCOMPARE(grid->index(row, 3).data().toString(), UserStore::PasswordMask);
        // Editing still starts from the account's own password.
        for (int i = 0; i < passwords.size(); ++i) {
            selectRow(QStringLiteral("MASKA%1").arg(i));
            DialogRun run;
            // An empty fill leaves the dialog unchanged, so it closes without writing, but start
            // still records what it loaded.
            scriptDialog(&run, [](TfrmDodaj *) {});
            mForm->AdvGlowButton7->click();
            QCOMPARE(run.start.haslo, passwords[i]);
        }
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("editing");   // JNOWAK edited, else a new account
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");

        const QString taken = QStringLiteral("Użytkownik o podanym kodzie jest już w bazie. Proszę wpisać inny kod.");
        // Each is one character over the 50-character limit that the messages name; the code case
        // below uses 11 characters against the limit of 10.
        const QString name51(51, QLatin1Char('n'));
        const QString pass51(51, QLatin1Char('p'));
        QTest::newRow("passwords differ") << false << "NOWY" << "Nowy" << "abc" << "abd" << "Niezgodne hasła"
                                          << "AdvEdit1";
        QTest::newRow("passwords differ, editing") << true << "JNOWAK" << "Jan Nowak" << "nowe" << "stare"
                                                   << "Niezgodne hasła" << "AdvEdit1";
        QTest::newRow("code taken") << false << "ADMIN" << "Drugi" << "x" << "x" << taken << "AdvEdit2";
        QTest::newRow("renamed to a taken code") << true << "ADMIN" << "Jan Nowak" << "stare" << "stare" << taken
                                                 << "AdvEdit2";
        QTest::newRow("code too long") << false << "ABCDEFGHIJK" << "Nowy" << "x" << "x"
                                       << "Pole „Kod:” może mieć najwyżej 10 znaków." << "AdvEdit2";
        QTest::newRow("name too long") << true << "JNOWAK" << name51 << "stare" << "stare"
                                       << "Pole „Nazwisko:” może mieć najwyżej 50 znaków." << "AdvEdit3";
        QTest::newRow("password too long") << false << "NOWY" << "Nowy" << pass51 << pass51
                                           << "Pole „Hasło:” może mieć najwyżej 50 znaków." << "AdvEdit1";
        // An account nobody can name: refused before anything else, even with empty passwords.
        const QString unstorable = QStringLiteral("Hasło zawiera znaki, których nie można zapisać.");
        QTest::newRow("password outside Windows-1250") << false << "NOWY" << "Nowy" << "αβγδ" << "αβγδ" << unstorable
                                                       << "AdvEdit1";
        QTest::newRow("password outside Windows-1250, editing") << true << "JNOWAK" << "Jan Nowak" << "stare☃"
                                                                << "stare☃" << unstorable << "AdvEdit1";
        QTest::newRow("no code") << false << "" << "" << "" << "" << "Podaj kod użytkownika." << "AdvEdit2";
        // The passwords here also differ, so the blank code has to be refused ahead of the
        // mismatch.
        QTest::newRow("blank code") << false << "   " << "Nowy" << "abc" << "abd" << "Podaj kod użytkownika."
                                    << "AdvEdit2";
        QTest::newRow("code emptied, editing") << true << "" << "Jan Nowak" << "stare" << "stare"
                                               << "Podaj kod użytkownika." << "AdvEdit2";
    }

    void refusals()
    {
        QFETCH(bool, editing);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        // Taken from SQLite's total_changes() before the dialog runs, so any write during a
        // refusal would raise it.
        const int before = changes();
        DialogRun run;
        scriptDialog(&run, [&](TfrmDodaj *f) { fillNew(f, code, name, password, repeat, 1); });
        if (editing) {
            selectRow(QStringLiteral("JNOWAK"));
            mForm->AdvGlowButton7->click();
        } else {
            mForm->AdvGlowButton4->click();
        }

        QVERIFY(run.shown);
        QVERIFY2(!run.closed, "the dialog stays open");
        QCOMPARE(messages().lastText(), message);
        QCOMPARE(run.focused, focus);
        QCOMPARE(changes(), before);
        // ADMIN and JNOWAK only: no row was added, and the edited row was not renamed away.
        QCOMPARE(count(), 2);
    }

    void editWritesTheRow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("one right") << "right";
        QTest::newRow("name, own code kept") << "name";
        QTest::newRow("code") << "code";
    }

    void editWritesTheRow()
    {
        QFETCH(QString, change);
        // The edit dialog opens on the row the list cursor points at.
        selectRow(QStringLiteral("JNOWAK"));
        DialogRun run;
        scriptDialog(&run, [&](TfrmDodaj *f) {
            if (change == QLatin1String("right"))
                f->chbAPUsuwanie->setChecked(true);
            else if (change == QLatin1String("name"))
                f->AdvEdit3->setText(QStringLiteral("Jan Nowak-Kowalski"));
            else
                f->AdvEdit2->setText(QStringLiteral("JNOWAK2"));
        });
        mForm->AdvGlowButton7->click();

        // In edit mode the caption carries the account's code and the button reads "Zapisz".
        QCOMPARE(run.caption, QStringLiteral("Edycja uzytkownika JNOWAK"));
        QCOMPARE(run.buttonText, QStringLiteral("Zapisz"));
        QVERIFY(run.levelEnabled);
        // The dialog gets the stored password back unscrambled, and the level JNOWAK got in init.
        QCOMPARE(run.start.haslo, QStringLiteral("stare"));
        QCOMPARE(run.start.dostep, 1);
        QCOMPARE(run.result, int(QDialog::Accepted));
        // Renaming to JNOWAK2 moves the row, so it is read back under the new code.
        const QString code = change == QLatin1String("code") ? QStringLiteral("JNOWAK2") : QStringLiteral("JNOWAK");
        // Only the changed part differs; the other values are still the ones init stored.
        QCOMPARE(column(code, QStringLiteral("user_APUsuwanie")), QString::fromLatin1(change == QLatin1String("right") ? "1" : "0"));
        QCOMPARE(column(code, QStringLiteral("user_Nazwisko")),
                 QString::fromLatin1(change == QLatin1String("name") ? "Jan Nowak-Kowalski" : "Jan Nowak"));
        QCOMPARE(column(code, QStringLiteral("user_AIDodawanie")), QStringLiteral("1"));
        QCOMPARE(column(code, QStringLiteral("user_kolektor")), QStringLiteral("1"));
        QCOMPARE(column(code, QStringLiteral("user_dostep")), QStringLiteral("1"));
        // An edit that leaves the password fields alone keeps the account's old password working.
        QCOMPARE(logIn(code, QStringLiteral("stare")), LoginPanel::Check::Accepted);
        QCOMPARE(count(), 2);
        QVERIFY(list().locate(QStringLiteral("Kod"), code));
    }

    void noChangeClosesWithoutWriting()
    {
        selectRow(QStringLiteral("JNOWAK"));
        const int before = changes();
        DialogRun run;
        scriptDialog(&run, [](TfrmDodaj *) {});
        mForm->AdvGlowButton7->click();
        QVERIFY(run.closed);
        // With nothing changed the dialog closes as Rejected instead of saving.
        QCOMPARE(run.result, int(QDialog::Rejected));
        QVERIFY(run.start.rights[0] && run.start.rights[8]);
        QCOMPARE(changes(), before);
        // The only record is the dialog; no message box was shown.
        QVERIFY(messages().shown().size() == 1);   // the dialog itself, no message
    }

    void mainAdministrator()
    {
        selectRow(QStringLiteral("ADMIN"));
        DialogRun run;
        scriptDialog(&run, [](TfrmDodaj *f) { f->AdvEdit3->setText(QStringLiteral("Główny administrator")); });
        mForm->AdvGlowButton7->click();
        // The level combo is disabled for ADMIN, yet the rest of the account can still be saved.
        QVERIFY(!run.levelEnabled);
        QCOMPARE(run.result, int(QDialog::Accepted));
        QCOMPARE(column(QStringLiteral("ADMIN"), QStringLiteral("user_Nazwisko")), QStringLiteral("Główny administrator"));

        messages().resetScript();
        selectRow(QStringLiteral("ADMIN"));
        // Yes is queued in case a confirmation is asked; the single warning shows that deletion is
        // refused without one, and the row stays.
        messages().pushButton(QMessageBox::Yes);
        mForm->AdvGlowButton8->click();
        const auto shown = messages().takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Nie można usunąć głównego administratora."));
        QCOMPARE(shown[0].caption, QStringLiteral("Uwaga!"));
        QCOMPARE(shown[0].icon, MessageService::Icon::Warning);
        QCOMPARE(count(QStringLiteral("user_id = 1")), 1);
    }

    void deleteAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("remaining");
        // Yes deletes JNOWAK and leaves only ADMIN; No leaves both.
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
        QTest::newRow("no") << int(QMessageBox::No) << 2;
    }

    void deleteAsks()
    {
        QFETCH(int, answer);
        QFETCH(int, remaining);
        selectRow(QStringLiteral("JNOWAK"));
        messages().pushButton(QMessageBox::StandardButton(answer));
        mForm->AdvGlowButton8->click();
        const auto shown = messages().takeShown();
        QCOMPARE(shown.size(), 1);
        // The two sentences of the question are separated by a carriage return.
        QCOMPARE(shown[0].text, QStringLiteral("Czy na pewno chcesz usunąć tego użytkownika?\rOperacja jest nieodwracalna."));
        QCOMPARE(shown[0].caption, QStringLiteral("Potwierdź usunięcie użytkownika"));
        QCOMPARE(count(), remaining);
        QCOMPARE(list().recordCount(), remaining);
    }

    void noUsableRowDoesNothing()
    {
        // A filter on the code column that matches nobody leaves the list empty.
        mForm->DBAdvGrid2->setFilterText(1, QStringLiteral("nikt taki"));
        mForm->DBAdvGrid2->applyFilterNow();
        QCOMPARE(list().recordCount(), 0);
        mForm->AdvGlowButton7->click();
        mForm->AdvGlowButton8->click();
        // With no current row, neither Edit nor Delete shows anything, not even a dialog.
        QVERIFY(messages().shown().isEmpty());
    }

    void unchosenLevelListedEmpty()
    {
        DialogRun run;
        scriptDialog(&run, [](TfrmDodaj *f) {
            fillNew(f, QStringLiteral("BEZ"), QStringLiteral("Bez poziomu"), QString(), QString(), -1);
        });
        mForm->AdvGlowButton4->click();
        QCOMPARE(run.result, int(QDialog::Accepted));
        // The unchosen level is stored as -1 and listed with an empty Dostęp.
        QCOMPARE(column(QStringLiteral("BEZ"), QStringLiteral("user_dostep")), QStringLiteral("-1"));
        QVERIFY(list().locate(QStringLiteral("Kod"), QStringLiteral("BEZ")));
        QCOMPARE(list().asString(QStringLiteral("Dostęp")), QString());

        // Opened for editing, it shows no level and counts as unchanged.
        DialogRun edit;
        // The locate above left the cursor on BEZ, so the edit opens that account.
        scriptDialog(&edit, [](TfrmDodaj *) {});
        mForm->AdvGlowButton7->click();
        QCOMPARE(edit.start.dostep, -1);
        QVERIFY(edit.closed);
        // A level of -1 read back and left alone counts as no change, so the dialog closes
        // Rejected.
        QCOMPARE(edit.result, int(QDialog::Rejected));
    }

    // A failure of the statement itself (here a trigger refusing the row): the error box, the
    // dialog stays open, nothing is written.
    void databaseErrorKeepsDialogOpen()
    {
        // The trigger aborts every insert into the users table with its own text.
        mDb.exec(QStringLiteral("create trigger cdn.tst_users_refused before insert on KEVInwUsers "
                                "begin select raise(abort, 'zapis odrzucony'); end"));
        DialogRun run;
        scriptDialog(&run, [](TfrmDodaj *f) {
            fillNew(f, QStringLiteral("NOWY"), QStringLiteral("Nowy"), QStringLiteral("x"), QStringLiteral("x"), 1);
        });
        mForm->AdvGlowButton4->click();
        // Dropped right after the click, so the trigger refuses no write in later cases.
        mDb.exec(QStringLiteral("drop trigger cdn.tst_users_refused"));

        QVERIFY(run.shown);
        QVERIFY2(!run.closed, "the dialog stays open");
        const auto shown = messages().shown();
        QVERIFY(!shown.isEmpty());
        // The last record is an error box carrying the engine's text from the trigger.
        QCOMPARE(shown.last().icon, MessageService::Icon::Error);
        QVERIFY(shown.last().text.contains(QStringLiteral("zapis odrzucony")));
        QCOMPARE(count(), 2);
    }

    void dialogCaptions_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        const char *const rows[][2] = {
            {"AdvEdit2", "Kod:"},
            {"AdvEdit3", "Nazwisko:"},
            {"AdvEdit1", "Hasło:"},
            {"AdvEdit4", "Powtórz hasło:"},
            {"ComboBox1", "Dostęp:"},
            {"chbAIPodglad", "Podgląd"},
            {"chbAIDodawanie", "Dodawanie"},
            {"chbAIEdycja", "Edycja"},
            {"chbAIUsuwanie", "Usuwanie"},
            {"chbAPPodglad", "Podgląd"},
            {"chbAPDodawanie", "Dodawanie"},
            {"chbAPEdycja", "Edycja"},
            {"chbAPUsuwanie", "Usuwanie"},
            {"chbKolektor", "Umożliwiaj edycję pozycji na arkuszach pomocniczych tylko za pomocą kolektora"},
        };
        // Each row is named after its control; the captions are decoded as UTF-8 for the Polish
        // letters.
        for (const auto &row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromUtf8(row[1]);
    }

    void dialogCaptions()
    {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        TfrmDodaj form;
        QWidget *widget = form.findChild<QWidget *>(control);
        QVERIFY(widget);
        QString shown = QStringLiteral("<no caption>");
        // A check box carries its own text. Any other control takes the text of the label whose
        // buddy it is, and "<no caption>" remains when there is neither.
        if (auto *box = qobject_cast<QCheckBox *>(widget))
            shown = box->text();
        for (QLabel *label : form.findChildren<QLabel *>())
            if (label->buddy() == widget)
                shown = label->text();
        QCOMPARE(shown, caption);
        if (auto *levels = qobject_cast<QComboBox *>(widget)) {
            QStringList items;
            for (int i = 0; i < levels->count(); ++i)
                items.append(levels->itemText(i));
            // The item order gives the level numbers used elsewhere: 0 Archiwalny, 1 Użytkownik, 2
            // Administrator.
            QCOMPARE(items, (QStringList{"Archiwalny", "Użytkownik", "Administrator"}));
        }
    }

    void quotesStoredAsTyped()
    {
        const QString code = QStringLiteral("O'Neil");
        // Quotes, double quotes and SQL-like text must be stored and read back unchanged.
        const QString name = QStringLiteral("d'Artagnan \"Muszkieter\" ' or '1'='1");
        const QString password = QStringLiteral("p'a\"ss--");
        DialogRun run;
        scriptDialog(&run, [&](TfrmDodaj *f) { fillNew(f, code, name, password, password, 0); });
        mForm->AdvGlowButton4->click();
        QCOMPARE(run.result, int(QDialog::Accepted));
        QCOMPARE(column(code, QStringLiteral("user_Nazwisko")), name);
        QCOMPARE(column(code, QStringLiteral("user_pass")), ScrambleText(password, ScrambleDirection::Add));
        // The login panel finds the code and accepts the password as typed.
        QCOMPARE(logIn(code, password), LoginPanel::Check::Accepted);

        // Read back for editing exactly as typed, and still unique by that code.
        QVERIFY(list().locate(QStringLiteral("Kod"), code));
        DialogRun edit;
        scriptDialog(&edit, [](TfrmDodaj *) {});
        mForm->AdvGlowButton7->click();
        QCOMPARE(edit.start.kod, code);
        QCOMPARE(edit.start.nazwisko, name);
        QCOMPARE(edit.start.haslo, password);

        DialogRun again;
        scriptDialog(&again, [&](TfrmDodaj *f) { fillNew(f, code, name, password, password, 0); });
        mForm->AdvGlowButton4->click();
        // Adding the same code again is refused and the dialog stays open.
        QVERIFY(!again.closed);
        // Exactly one code starting with O, so neither the edit nor the refused add wrote a second
        // row.
        QCOMPARE(count(QStringLiteral("user_kod like 'O%'")), 1);
    }
};

// Creates the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(TestUserAdmin)
#include "tst_useradmin.moc"
