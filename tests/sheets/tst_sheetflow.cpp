/*
 * Drives one sheet's whole life through the real register page on a test database. `initTestCase`
 * builds the page, the rights and the register once. `generateEditConfirmView` then opens every
 * window by clicking, after first pushing a dialog handler that fills in and checks the generation
 * dialog, the sheet editor and the asset picker. Expected values come from direct SQL, kept apart
 * from the program's own queries, and are compared with the shared datasets of `dm()` and the
 * widgets. The steps must run in the order written, because each one starts from the sheet state
 * the previous one left.
 */
#include "app/userrights.h"
#include "db/datamodule.h"
#include "sheets/ui/dodajpozycje.h"
#include "sheets/ui/items.h"
#include "sheets/ui/sheetregister.h"
#include "sheets/ui/unitarkusz.h"
#include "support/testdatabase.h"
#include "widgets/dbgrid.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// One stocktaking from start to end as a user goes through it, through the register and the
// windows it opens, on the demo register: a fixed-asset sheet narrowed by place and person is
// generated, its header edited, elements added and removed, saved in the buffer, confirmed, and
// finally only viewed.
class TestSheetFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void generateEditConfirmView();

private:
    QList<int> listedElements() const;
    // Looks up a push button by object name anywhere under the page; it gives null when no push
    // button has that name.
    QPushButton *button(const char *name) const { return mPage->findChild<QPushButton *>(QLatin1String(name)); }

    std::unique_ptr<Test::TestDatabase> mDb;
    // The register receives the address of this member, so it lives as long as the test object and
    // its flags are set before the register is built.
    UserRights mRights;
    QWidget *mPage = nullptr;
    SheetRegister *mRegister = nullptr;
};

void TestSheetFlow::initTestCase()
{
    // Nothing else may run on an invalid database; the error string explains why it failed.
    mDb = std::make_unique<Test::TestDatabase>(3000);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    // The four flags are set before the register is constructed with a pointer to them.
    mRights.user_AIDodawanie = mRights.user_AIEdycja = mRights.user_AIUsuwanie = mRights.user_APPodglad = true;
    mPage = new QWidget;
    mPage->resize(900, 500);
    mRegister = new SheetRegister(mPage, &mRights, mPage);
    mRegister->setKindFilter(0);
    mPage->show();
    // Waiting for exposure lets the later mouse clicks on the grid reach a mapped viewport.
    QVERIFY(QTest::qWaitForWindowExposed(mPage));
    messages().resetScript();
}

void TestSheetFlow::cleanupTestCase()
{
    // The page, and the widgets parented to it, are deleted before the database is reset.
    delete mPage;
    mDb.reset();
}

// The cards the editor lists, as its grid's dataset holds them.
QList<int> TestSheetFlow::listedElements() const
{
    // Reads the editor's shared element dataset rather than the database, so unsaved rows count
    // too.
    const SqlQuery &elements = *dm().ADQElem;
    QList<int> out;
    for (int row = 0; row < elements.recordCount(); ++row)
        out.append(elements.cell(row, elements.fieldIndex(u"aie_aieId"_s)).toInt());
    // Sorted ascending so the result can be compared element by element with other sorted id
    // lists.
    std::sort(out.begin(), out.end());
    return out;
}

void TestSheetFlow::generateEditConfirmView()
{
    const QDate today = QDate::currentDate();
    const QString year = QString::number(today.year());
    // The issue day is 1 January, or 2 January when today is 1 January, so it always differs from
    // today: on 1 January the editor is given 2 January.
    const QDate issued(today.year(), 1, today.dayOfYear() == 1 ? 2 : 1);
    // The place and person in force today that share the most fixed assets in use; the expected
    // cards are read with the outer joins of the register, independently of the program's query.
    const QString inForce = u"'%1' between coalesce(%2_DataOd, '1900-01-01') and coalesce(%2_DataDo, '2999-12-31')"_s;
    // Left joins keep cards without a place or person, with nulls; both queries below share this
    // text, so the chosen cards match the counted pair exactly.
    const QString join = u" from cdn.Trwale left join cdn.TrwaleMiejscaUzytkowania on srMU_srtId = srt_srtId and "_s
        + inForce.arg(today.toString(Qt::ISODate), u"srMU"_s)
        + u" left join cdn.TrwaleOsobyOdpowiedzialne on srOO_srtId = srt_srtId and "_s
        + inForce.arg(today.toString(Qt::ISODate), u"srOO"_s) + u" where srt_Typ = 11 and SrT_Stan not in (1, 2)"_s;
    QSqlQuery pair(mDb->dm().ADConnection1.database());
    // Ties in the count are broken by place and then person, so the same pair is chosen on every
    // run.
    QVERIFY(pair.exec(u"select srMU_Nazwa, srOO_PrcImieNazwisko, count(distinct srt_srtId) as n"_s + join
                      + u" and srMU_Nazwa is not null and srOO_PrcImieNazwisko is not null"
                        " group by srMU_Nazwa, srOO_PrcImieNazwisko order by n desc, srMU_Nazwa, srOO_PrcImieNazwisko"_s));
    QVERIFY(pair.next());
    const QString place = pair.value(0).toString(), person = pair.value(1).toString();
    // With at least two cards, removing the first one still leaves an original card on the sheet.
    QVERIFY2(pair.value(2).toInt() >= 2, "the demo register has no place and person sharing two assets");
    QSqlQuery chosen(mDb->dm().ADConnection1.database());
    // Place and person are bound rather than spliced into the text, so names containing quotes
    // reach the query unchanged.
    QVERIFY(chosen.prepare(u"select distinct srt_srtId"_s + join + u" and srMU_Nazwa = ? and srOO_PrcImieNazwisko = ?"_s));
    chosen.addBindValue(place);
    chosen.addBindValue(person);
    QVERIFY(chosen.exec());
    QList<int> cards;
    while (chosen.next())
        cards.append(chosen.value(0).toInt());
    // Sorted because it is compared element by element with id lists and with `listedElements`.
    std::sort(cards.begin(), cards.end());
    // A sold card of the kind: the picker offers it, the generation left it out.
    const int soldCard = mDb->ids(u"select srt_srtId from cdn.Trwale where srt_Typ = 11 and SrT_Stan = 2"_s).value(0);
    QVERIFY(soldCard > 0);
    const QString soldNumber =
        mDb->scalar(u"select srt_NrInwent from cdn.Trwale where srt_srtId = %1"_s.arg(soldCard)).toString();

    // "Dodaj": the generation dialog, then the editor of the new sheet. The checks inside a window
    // run in a lambda of their own, so that a failed one still lets the handler answer.
    int sheetId = 0, removedCard = 0;
    // Each handler casts to the window it expects and rejects any other, so a dialog arriving out
    // of turn is closed instead of driven.
    messages().pushDialogHandler([&](QDialog *dialog) {
        auto *generation = qobject_cast<TfrmDodajPozycje *>(dialog);
        if (!generation)
            return int(QDialog::Rejected);
        generation->cbTyp->setCurrentIndex(1);
        // `findText` gives -1 when the name is not offered, which leaves the combo with no
        // selection.
        generation->cmbMiejsca->setCurrentIndex(generation->cmbMiejsca->findText(place));
        generation->cmbOsoba->setCurrentIndex(generation->cmbOsoba->findText(person));
        generation->cmbRodzajInw->setEditText(u"Roczna"_s);
        generation->cmbSposobPrzepr->setEditText(u"Spis z natury"_s);
        generation->AdvGlowButton1->click();
        // The dialog's result becomes the value of the exec that showed it.
        return generation->result();
    });
    messages().pushDialogHandler([&](QDialog *dialog) {
        auto *editor = qobject_cast<TfrmArkusz *>(dialog);
        if (!editor)
            return int(QDialog::Rejected);
        // Taken before the checks, so the id is known even when a check in the lambda returns
        // early.
        sheetId = editor->SheetId;
        [&] {
            QCOMPARE(editor->windowTitle(), u"Dodawanie nowego arkusza inwentaryzacyjnego o numerze AI/1/"_s + year);
            QCOMPARE(editor->Label3->text(), u"Typ: ŚT"_s);
            QCOMPARE(editor->cmbOsobaOdpowiedzialna->currentText(), person);
            // The stored elements must be exactly the expected cards, and the last `aie_Lp`
            // returned must equal their count: five cards end at 5.
            QCOMPARE(mDb->ids(u"select aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheetId)), cards);
            QCOMPARE(mDb->ids(u"select aie_Lp from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheetId)).constLast(),
                     cards.size());
            QCOMPARE(dm().ADQElem->recordCount(), cards.size());

            // The header: another way of conducting and another issue day of the same year.
            editor->cmbSposobPrzepr->setEditText(u"Spis z natury, komisja nr 2"_s);
            editor->cxDateEdit1->setDate(issued);

            // An element through the picker: the sold card, found through the picker's filter row.
            messages().pushDialogHandler([&](QDialog *window) {
                auto *picker = qobject_cast<TfrmItems *>(window);
                if (!picker)
                    return int(QDialog::Rejected);
                picker->cxGrid1->setFilterText(TfrmItems::colNrInw, soldNumber);
                picker->cxGrid1->applyFilterNow();
                // When the filtered row cannot be located the picker is rejected, nothing is
                // added, and the locate below fails.
                if (!dm().ADQItems->locate(u"ID"_s, soldCard))
                    return int(QDialog::Rejected);
                picker->AdvGlowButton3->click();
                return picker->result();
            });
            editor->AdvGlowButton3->click();
            // The added element takes the number after the generated ones: five cards give
            // `aie_Lp` 6.
            QVERIFY(dm().ADQElem->locate(u"aie_Lp"_s, cards.size() + 1));
            QCOMPARE(dm().ADQElem->asInteger(u"aie_IloscBiezaca"_s), 1);
            QCOMPARE(dm().ADQElem->asInteger(u"aie_Roznica"_s), -1);

            // The first element removed, after the question.
            QVERIFY(dm().ADQElem->locate(u"aie_Lp"_s, 1));
            // The card at `aie_Lp` 1 is read from the database before removal, to build the
            // expected list afterwards.
            removedCard = mDb->ids(u"select aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = %1 and aie_Lp = 1"_s
                                  .arg(sheetId))
                              .value(0);
            // Drains earlier messages so the `takeShown` after saving sees only the removal
            // question.
            messages().takeShown();
            messages().pushButton(QMessageBox::Yes);
            editor->AdvGlowButton2->click();
            QVERIFY(!dm().ADQElem->locate(u"aie_Lp"_s, 1));
            // One element added and one removed leave the count at the generated number.
            QCOMPARE(dm().ADQElem->recordCount(), cards.size());

            // Saved in the buffer: no question.
            editor->AdvGlowButton4->click();
            const QList<MessageService::Shown> shown = messages().takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, u"Czy na pewno chcesz usunąć podświetlony rekord?"_s);
        }();
        return editor->result();
    });
    // Both modal windows are driven before this click returns; a positive `sheetId` shows the
    // editor opened.
    button("btnDodajArkusz")->click();
    QVERIFY(sheetId > 0);

    const QString where = u" from cdn.KEVInwArkusze where ian_ianId = %1"_s.arg(sheetId);
    QSqlQuery header(mDb->dm().ADConnection1.database());
    QVERIFY(header.exec(u"select ian_Typ, ian_Status, ian_NumerPelny, ian_RodzajInwentaryzacji,"
                        " ian_SposobPrzeprowadzenia, ian_MiejsceUzytkowania, ian_OsobaOdpowiedzialna, ian_DataWyst"_s
                        + where));
    QVERIFY(header.next());
    QCOMPARE(header.value(0).toInt(), 1);
    // Status 1 is the value while the register shows "Bufor"; leaving the buffer below turns it
    // into 0.
    QCOMPARE(header.value(1).toInt(), 1);
    const QStringList texts = {u"AI/1/"_s + year, u"Roczna"_s, u"Spis z natury, komisja nr 2"_s, place, person};
    // The five expected texts match header columns 2 to 6 by position.
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(header.value(2 + i).toString(), texts.at(i));
    QCOMPARE(header.value(7).toDate(), issued);
    QList<int> onSheet = cards;
    // `removeOne` fails the check if the removed card was not among the generated ones.
    QVERIFY(onSheet.removeOne(removedCard));
    onSheet.append(soldCard);
    std::sort(onSheet.begin(), onSheet.end());
    QCOMPARE(mDb->ids(u"select aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(sheetId)), onSheet);

    // Listed in the register, in the buffer.
    SqlQuery &list = *dm().ADQArkusze;
    QVERIFY(list.locate(u"ian_ianId"_s, sheetId));
    QCOMPARE(list.asString(u"Status"_s), u"Bufor"_s);
    // The '&' mnemonic marker is stripped before the caption is compared.
    QCOMPARE(QString(button("AdvGlowButton5")->text()).remove(u'&'), u"Edycja"_s);
    // Deletion is available while the sheet is in the buffer; after confirming, the same button
    // must be disabled.
    QVERIFY(button("AdvGlowButton6")->isEnabled());

    // "Edycja": the sheet is taken out of the buffer.
    messages().pushDialogHandler([&](QDialog *dialog) {
        auto *editor = qobject_cast<TfrmArkusz *>(dialog);
        if (!editor)
            return int(QDialog::Rejected);
        [&] {
            QVERIFY(editor->Editable);
            QCOMPARE(editor->windowTitle(), u"Edycja arkusza inwentaryzacyjnego o numerze AI/1/"_s + year);
            QCOMPARE(editor->cmbSposobPrzepr->currentText(), u"Spis z natury, komisja nr 2"_s);
            editor->chbBufor->setChecked(false);
            messages().takeShown();
            messages().pushButton(QMessageBox::Yes);
            // Saving with the buffer box cleared asks first; the scripted Yes lets the save go
            // through.
            editor->AdvGlowButton4->click();
            QCOMPARE(messages().lastText(),
                     u"Czy na pewno chcesz wyciągnąć z bufora bieżący arkusz? Dalsza edycja nie będzie możliwa"_s);
        }();
        return editor->result();
    });
    button("AdvGlowButton5")->click();
    QCOMPARE(mDb->scalar(u"select ian_Status"_s + where).toInt(), 0);

    // Confirmed: "Zatwierdzony", "Podgląd", no deletion.
    QCOMPARE(list.asInteger(u"ian_ianId"_s), sheetId);
    QCOMPARE(list.asString(u"Status"_s), u"Zatwierdzony"_s);
    QCOMPARE(QString(button("AdvGlowButton5")->text()).remove(u'&'), u"Podgląd"_s);
    QVERIFY(!button("AdvGlowButton6")->isEnabled());
    // Column 2 of the visible grid must show the same status as the dataset.
    QCOMPARE(mRegister->grid()->model()->index(list.currentRow(), 2).data().toString(), u"Zatwierdzony"_s);

    // "Podgląd" by a double-click on the row: read-only, its elements still listed.
    bool viewed = false;
    messages().pushDialogHandler([&](QDialog *dialog) {
        auto *editor = qobject_cast<TfrmArkusz *>(dialog);
        if (!editor)
            return int(QDialog::Rejected);
        [&] {
            QVERIFY(!editor->Editable);
            QVERIFY(!editor->chbBufor->isChecked());
            for (QWidget *w : std::initializer_list<QWidget *>{editor->chbBufor, editor->cxDateEdit1,
                                                               editor->AdvGlowButton4, editor->AdvGlowButton3})
                QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
            QVERIFY(editor->AdvGlowButton1->isEnabled());
            QVERIFY(editor->btnEksportXLS->isEnabled());
            QCOMPARE(listedElements().size(), onSheet.size());
            viewed = true;
        }();
        // Clicked outside the lambda, so the window closes even when a check failed.
        editor->AdvGlowButton1->click();
        return editor->result();
    });
    DbGrid *grid = mRegister->grid();
    const QPoint row = grid->visualRect(grid->model()->index(list.currentRow(), 0)).center();
    // A single click first makes the row current, then the double-click opens it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row);
    QVERIFY(viewed);
    QCOMPARE(mDb->scalar(u"select ian_Status"_s + where).toInt(), 0);
    // Viewing wrote nothing, and the whole flow left exactly one sheet in the database.
    QCOMPARE(mDb->scalar(u"select count(*) from cdn.KEVInwArkusze"_s).toInt(), 1);
}

QTEST_MAIN(TestSheetFlow)
#include "tst_sheetflow.moc"
