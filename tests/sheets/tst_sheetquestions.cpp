#include "app/userrights.h"
#include "sheets/sheetgenerator.h"
#include "sheets/sheetlist.h"
#include "sheets/ui/dodajpozycje.h"
#include "sheets/ui/items.h"
#include "sheets/ui/sheetregister.h"
#include "sheets/ui/unitarkusz.h"
#include "support/scriptedwindows.h"
#include "support/testdatabase.h"
#include "users/ui/userconfig.h"
#include "users/userstore.h"
#include "widgets/dbgrid.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

const QString Abandon = u"Porzucić nowy arkusz? Wygenerowane pozycje zostaną usunięte."_s;

int generateEquipment(QDialog *dialog)
{
    auto *generation = qobject_cast<TfrmDodajPozycje *>(dialog);
    if (!generation)
        return int(QDialog::Rejected);
    generation->cbTyp->setCurrentIndex(2);
    generation->AdvGlowButton1Click();
    return generation->result();
}

} // namespace

// The questions before irreversible steps, and where the selection goes after a change.
class TestSheetQuestions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void irreversibleQuestionsDefaultToNo_data();
    void irreversibleQuestionsDefaultToNo();
    void closingANewSheetAsksFirst_data();
    void closingANewSheetAsksFirst();
    void addedElementIsSelected();
    void registerSelectsTheSavedSheet();

private:
    std::unique_ptr<TfrmArkusz> openEditor(int sheetId);
    int count(const QString &sql) const { return mDb->scalar(sql).toInt(); }

    std::unique_ptr<Test::TestDatabase> mDb;
};

void TestSheetQuestions::init()
{
    mDb = std::make_unique<Test::TestDatabase>(100);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    messages().resetScript();
}

void TestSheetQuestions::cleanup()
{
    messages().resetScript();
    mDb.reset();
}


std::unique_ptr<TfrmArkusz> TestSheetQuestions::openEditor(int sheetId)
{
    SheetList::load(mDb->dm(), 0);
    if (!dm().ADQArkusze->locate(u"ian_ianId"_s, sheetId))
        return nullptr;
    auto editor = std::make_unique<TfrmArkusz>();
    editor->EditMode = true;
    editor->Editable = dm().ADQArkusze->asInteger(u"ian_Status"_s) == 1;
    bool cancelled = true;
    editor->PrepareSheet(cancelled);
    return cancelled ? nullptr : std::move(editor);
}

void TestSheetQuestions::irreversibleQuestionsDefaultToNo_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("question");
    QTest::newRow("deleting a sheet") << u"sheet"_s
                                      << u"Czy na pewno chcesz usunąć arkusz inwentaryzacyjny o numerze AI/1/%1?"_s;
    QTest::newRow("deleting an element") << u"element"_s << u"Czy na pewno chcesz usunąć podświetlony rekord?"_s;
    QTest::newRow("taking a sheet out of the buffer")
        << u"buffer"_s << u"Czy na pewno chcesz wyciągnąć z bufora bieżący arkusz? Dalsza edycja nie będzie możliwa"_s;
    QTest::newRow("closing a new sheet") << u"abandon"_s << Abandon;
    QTest::newRow("deleting a user") << u"user"_s
                                     << u"Czy na pewno chcesz usunąć tego użytkownika?\rOperacja jest nieodwracalna."_s;
}

// Each question offers "Nie" as the button Enter presses; the scripted answer is that default,
// and nothing changes.
void TestSheetQuestions::irreversibleQuestionsDefaultToNo()
{
    QFETCH(QString, step);
    QFETCH(QString, question);
    const int id = mDb->generateSheet(2);
    const QString year = QString::number(QDate::currentDate().year());
    const int elements = count(u"select count(*) from cdn.KEVInwArkuszeElem"_s);
    UserRights rights;
    rights.user_AIUsuwanie = true;
    QWidget page;
    std::unique_ptr<TfrmArkusz> editor;

    if (step == u"sheet") {
        SheetRegister list(&page, &rights, &page);
        list.setKindFilter(0);
        QVERIFY(dm().ADQArkusze->locate(u"ian_ianId"_s, id));
        page.findChild<QPushButton *>(u"AdvGlowButton6"_s)->click();
    } else if (step == u"element" || step == u"buffer") {
        editor = openEditor(id);
        QVERIFY(editor);
        editor->show();
        if (step == u"element") {
            editor->cxGrid1->setFocus();
            editor->AdvGlowButton2->click();
        } else {
            editor->chbBufor->setChecked(false);
            editor->AdvGlowButton4->click();
        }
        QVERIFY(editor->isVisible());
    } else if (step == u"abandon") {
        messages().pushDialogHandler(generateEquipment);
        // Its assets stand on the open sheet generated above: going on is agreed to.
        messages().pushButton(QMessageBox::Yes);
        editor = std::make_unique<TfrmArkusz>();
        editor->NumberPending = true;
        bool cancelled = true;
        editor->PrepareSheet(cancelled);
        QVERIFY(!cancelled);
        editor->show();
        messages().takeShown();
        editor->AdvGlowButton1->click();
        QVERIFY(editor->isVisible());
    } else {
        mDb->exec(u"insert into cdn.KEVInwUsers(user_kod, user_Nazwisko, user_pass, user_dostep) values"
                  " ('JNOWAK', 'Jan Nowak', '', 1)"_s);
        UserStore::openList(*dm().usersADOQuery);
        TfrmUserConfig users;
        QVERIFY(dm().usersADOQuery->locate(u"Kod"_s, u"JNOWAK"_s));
        users.AdvGlowButton8Click();
        QCOMPARE(count(u"select count(*) from cdn.KEVInwUsers where user_kod = 'JNOWAK'"_s), 1);
    }

    const auto shown = Test::messageBoxes();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, question.contains(u"%1"_s) ? question.arg(year) : question);
    QCOMPARE(shown.first().defaultButton, QMessageBox::No);
    QCOMPARE(count(u"select count(*) from cdn.KEVInwArkusze where ian_ianId = %1 and ian_Status = 1"_s.arg(id)), 1);
    QVERIFY(count(u"select count(*) from cdn.KEVInwArkuszeElem"_s) >= elements);
}

void TestSheetQuestions::closingANewSheetAsksFirst_data()
{
    QTest::addColumn<bool>("escape"); // else the close button
    QTest::addColumn<bool>("yes");
    QTest::newRow("Escape, no") << true << false;
    QTest::newRow("Escape, yes") << true << true;
    QTest::newRow("close button, yes") << false << true;
}

void TestSheetQuestions::closingANewSheetAsksFirst()
{
    QFETCH(bool, escape);
    QFETCH(bool, yes);
    messages().pushDialogHandler(generateEquipment);
    TfrmArkusz editor;
    editor.NumberPending = true;
    bool cancelled = true;
    editor.PrepareSheet(cancelled);
    QVERIFY(!cancelled);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    messages().takeShown();
    messages().pushButton(yes ? QMessageBox::Yes : QMessageBox::No);
    if (escape)
        QTest::keyClick(&editor, Qt::Key_Escape);
    else
        editor.AdvGlowButton1->click();
    const auto shown = Test::messageBoxes();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, Abandon);
    QCOMPARE(editor.isVisible(), !yes);
    if (yes)
        QCOMPARE(editor.result(), int(QDialog::Rejected));

    // An existing sheet closes without a question.
    messages().takeShown();
    auto existing = openEditor(editor.SheetId);
    QVERIFY(existing);
    existing->show();
    QTest::keyClick(existing.get(), Qt::Key_Escape);
    QVERIFY(!existing->isVisible());
    QVERIFY(Test::messageBoxes().isEmpty());
}

void TestSheetQuestions::addedElementIsSelected()
{
    const int id = mDb->generateSheet(2);
    mDb->exec(u"delete from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_Lp > 2"_s.arg(id));
    auto editor = openEditor(id);
    QVERIFY(editor);
    for (int expected : {3, 4}) {
        QVERIFY(dm().ADQElem->locate(u"aie_Lp"_s, 1));
        messages().pushDialogHandler(Test::chooseFirstAsset);
        editor->AdvGlowButton3->click();
        QCOMPARE(dm().ADQElem->asInteger(u"aie_Lp"_s), expected);
        QCOMPARE(editor->cxGrid1->currentIndex().row(), dm().ADQElem->currentRow());
    }
}

void TestSheetQuestions::registerSelectsTheSavedSheet()
{
    mDb->generateSheet(1);
    mDb->generateSheet(2);
    UserRights rights;
    rights.user_AIDodawanie = true;
    QWidget page;
    SheetRegister list(&page, &rights, &page);
    list.setKindFilter(0);
    dm().ADQArkusze->first();
    int saved = 0;
    messages().pushDialogHandler(generateEquipment);
    // Its assets stand on the open equipment sheet: going on is agreed to.
    messages().pushButton(QMessageBox::Yes);
    messages().pushDialogHandler([&saved](QDialog *d) {
        auto *editor = qobject_cast<TfrmArkusz *>(d);
        saved = editor->SheetId;
        editor->AdvGlowButton4->click();
        return editor->result();
    });
    page.findChild<QPushButton *>(u"btnDodajArkusz"_s)->click();
    QVERIFY(saved > 0);
    QCOMPARE(dm().ADQArkusze->recordCount(), 3);
    QCOMPARE(dm().ADQArkusze->asInteger(u"ian_ianId"_s), saved);
}

QTEST_MAIN(TestSheetQuestions)
#include "tst_sheetquestions.moc"
