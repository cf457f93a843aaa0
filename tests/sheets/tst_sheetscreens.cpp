/*
 * Qt Test cases for the sheet windows: the register grid, the sheet editor, the count sheet editor
 * and the generation dialog, over data that ScreensCases::fill loads. Some slots run shared
 * ScreensCases checks on this database. The others open editors as the register would, through
 * openEditor, and then check the headers, the progress text "Policzono X z Y pozycji, różnice: Z",
 * the surplus panel, read-only behaviour and the layout at 1024 x 768. Dialogs and message boxes
 * are scripted through MessageService, whose script is reset before and after each test.
 * Screenshots are written only when SPISARKA_SCREENSHOT_DIR is set.
 */
#include "app/userrights.h"
#include "counts/countsheetstore.h"
#include "counts/ui/arkpomelem.h"
#include "db/datamodule.h"
#include "sheets/sheetlist.h"
#include "sheets/sheetoverlap.h"
#include "sheets/ui/dodajpozycje.h"
#include "sheets/ui/sheetregister.h"
#include "sheets/ui/surpluspanel.h"
#include "sheets/ui/sheetchangespanel.h"
#include "sheets/ui/unitarkusz.h"
#include "support/screenscases.h"
#include "support/scriptedwindows.h"
#include "support/testdatabase.h"
#include "widgets/dbgrid.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using namespace Spisarka;
using namespace Spisarka::Test;
using namespace Qt::StringLiterals;

// What the sheet windows show the committee, on the embedded engine: the lists in the order of
// their keys, place and person of a sheet, its progress and the surplus off it, the question
// before a sheet whose assets stand on other open sheets, and windows that only show saying so.
class TestSheetScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // These slots hand this test's database to the shared ScreensCases checks.
    void registerInNumberOrder() { ScreensCases::registerInNumberOrder(*mDb); }
    void elementsInLpOrder() { ScreensCases::elementsInLpOrder(*mDb); }
    void pickersAndCountSheetsInNumberOrder() { ScreensCases::pickersAndCountSheetsInNumberOrder(*mDb); }
    void usersInCodeOrder() { ScreensCases::usersInCodeOrder(*mDb); }
    void progressAndSurplus() { ScreensCases::progressAndSurplus(*mDb); }
    void equipmentSurplus() { ScreensCases::equipmentSurplus(*mDb); }
    void generationOverlap() { ScreensCases::generationOverlap(*mDb); }

    void registerShowsPlaceAndPerson();
    void editorHeaderShowsPlaceAndPerson();
    void newSheetShowsItsPlace();
    void generationAsksAboutOtherOpenSheets_data();
    void generationAsksAboutOtherOpenSheets();
    void editorShowsProgressAndSurplus();
    void progressFollowsAddRemoveAndTypedCounts();
    void readOnlySheetEditor_data();
    void readOnlySheetEditor();
    void readOnlyCountSheetEditor_data();
    void readOnlyCountSheetEditor();
    void editorAt1024x768();
    void demoSheetAt1024x768();

private:
    std::unique_ptr<TfrmArkusz> openEditor(int sheetId);
    int sheet(const QString &number) { return ScreensCases::sheetId(*mDb, number); }

    // Replaced in demoSheetAt1024x768 by a database built with a different argument.
    std::unique_ptr<TestDatabase> mDb;
};

void TestSheetScreens::init()
{
    mDb = std::make_unique<TestDatabase>(0);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    ScreensCases::fill(*mDb);
    MessageService::instance().resetScript();
}

void TestSheetScreens::cleanup()
{
    // Clears handlers that a test queued but the code never used, so they can't answer the next
    // test's dialogs.
    MessageService::instance().resetScript();
    mDb.reset();
}

// As the register opens a sheet: its row current in the list, editable while in the buffer.
std::unique_ptr<TfrmArkusz> TestSheetScreens::openEditor(int sheetId)
{
    // Lists every kind, so any sheet can be located. Returns null if the sheet is not listed or if
    // preparing it reports cancellation.
    SheetList::load(mDb->dm(), 0);
    if (!dm().ADQArkusze->locate(u"ian_ianId"_s, sheetId))
        return nullptr;
    auto editor = std::make_unique<TfrmArkusz>();
    editor->EditMode = true;
    editor->Editable = dm().ADQArkusze->asInteger(u"ian_Status"_s) == 1;
    // Starts as true, so a PrepareSheet that never clears it yields null.
    bool cancelled = true;
    editor->PrepareSheet(cancelled);
    return cancelled ? nullptr : std::move(editor);
}

void TestSheetScreens::registerShowsPlaceAndPerson()
{
    UserRights rights;
    QWidget page;
    SheetRegister sheets(&page, &rights, &page);
    sheets.setKindFilter(0);
    const DatasetModel *model = sheets.grid()->model();
    QStringList captions;
    for (int c = 0; c < model->columnCount(); ++c)
        captions.append(model->headerData(c, Qt::Horizontal).toString());
    // Columns 4 and 5 carry the place and the responsible person.
    QCOMPARE(captions, (QStringList{u"Numer dokumentu"_s, u"Typ"_s, u"Status"_s, u"Data wystawienia"_s,
                                    u"Miejsce użytkowania"_s, u"Osoba odpowiedzialna"_s}));
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows.append(model->index(r, 0).data().toString() + u'|' + model->index(r, 4).data().toString() + u'|' +
                    model->index(r, 5).data().toString());
    QCOMPARE(rows, (QStringList{u"AI/1/2026|Magazyn|Ewa Zielińska"_s, u"AI/2/2026|Hala A|Anna Nowak"_s,
                                u"AI/1/2027|Biuro|Jan Kowalski"_s}));
}

void TestSheetScreens::editorHeaderShowsPlaceAndPerson()
{
    auto editor = openEditor(sheet(u"AI/2/2026"_s));
    QVERIFY(editor);
    QCOMPARE(editor->edtMiejsceUzytkowania->text(), u"Hala A"_s);
    // The place comes from the generation and cannot be edited here.
    QVERIFY(!editor->edtMiejsceUzytkowania->isEnabled());
    QCOMPARE(editor->cmbOsobaOdpowiedzialna->currentText(), u"Anna Nowak"_s);
    // The place is the generation's: a save keeps it.
    editor->cmbOsobaOdpowiedzialna->setEditText(u"Jan Kowalski"_s);
    // Saves, and the dialog must close as accepted. The sheet is then reopened from the database.
    editor->AdvGlowButton4->click();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    editor = openEditor(sheet(u"AI/2/2026"_s));
    QCOMPARE(editor->edtMiejsceUzytkowania->text(), u"Hala A"_s);
    QCOMPARE(editor->cmbOsobaOdpowiedzialna->currentText(), u"Jan Kowalski"_s);
}

void TestSheetScreens::newSheetShowsItsPlace()
{
    // No other sheet holds the cards: no question comes between.
    mDb->exec(u"delete from cdn.KEVInwArkuszeElem"_s);
    mDb->exec(u"delete from cdn.KEVInwArkusze"_s);
    GenerationCases::fillRegister(*mDb);
    // Picks fixed assets, the place "Hala A" and the person "Anna Nowak" in the generation dialog,
    // then generates.
    MessageService::instance().pushDialogHandler([](QDialog *dialog) {
        auto *generation = qobject_cast<TfrmDodajPozycje *>(dialog);
        generation->cbTyp->setCurrentIndex(1);
        generation->cmbMiejsca->setCurrentIndex(generation->cmbMiejsca->findText(u"Hala A"_s));
        generation->cmbOsoba->setCurrentIndex(generation->cmbOsoba->findText(u"Anna Nowak"_s));
        generation->AdvGlowButton1Click();
        return generation->result();
    });
    TfrmArkusz editor;
    editor.NumberPending = true;
    bool cancelled = true;
    editor.PrepareSheet(cancelled);
    QVERIFY(!cancelled);
    QCOMPARE(editor.edtMiejsceUzytkowania->text(), u"Hala A"_s);
    QCOMPARE(editor.cmbOsobaOdpowiedzialna->currentText(), u"Anna Nowak"_s);
    // Two generated elements, none counted yet.
    QCOMPARE(editor.lblPostep->text(), u"Policzono 0 z 2 pozycji, różnice: 2"_s);
}

void TestSheetScreens::generationAsksAboutOtherOpenSheets_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("go on") << true;
    QTest::newRow("stop") << false;
}

// Cards 1 to 3 stand on the open fixed-asset sheet AI/2/2026; a new sheet of every fixed asset
// would count them twice.
void TestSheetScreens::generationAsksAboutOtherOpenSheets()
{
    QFETCH(bool, goOn);
    const QString headers = u"select count(*) from cdn.KEVInwArkusze"_s;
    const QString elements = u"select count(*) from cdn.KEVInwArkuszeElem"_s;
    const int headersBefore = mDb->scalar(headers).toInt(), elementsBefore = mDb->scalar(elements).toInt();
    MessageService &ms = MessageService::instance();
    ms.pushDialogHandler([](QDialog *dialog) {
        auto *generation = qobject_cast<TfrmDodajPozycje *>(dialog);
        generation->cbTyp->setCurrentIndex(1);
        generation->AdvGlowButton1Click();
        return generation->result();
    });
    // Answers the overlap question. This is pushed after the generation handler.
    ms.pushButton(goOn ? QMessageBox::Yes : QMessageBox::No);
    TfrmArkusz editor;
    editor.NumberPending = true;
    // Starts as false, so the "stop" row proves that PrepareSheet sets it.
    bool cancelled = false;
    editor.PrepareSheet(cancelled);

    const auto shown = messageBoxes();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text,
             u"Pozycje nowego arkusza, które są już na innych otwartych arkuszach tego typu: 3"
             " (AI/2/2026).\nMogą zostać policzone dwukrotnie.\n\nCzy mimo to wygenerować arkusz?"_s);
    QCOMPARE(shown.first().caption, u"Pozycje na innych arkuszach"_s);
    QCOMPARE(shown.first().icon, MessageService::Icon::Warning);
    // Enter goes on, as the generation always did.
    QCOMPARE(shown.first().defaultButton, QMessageBox::Yes);
    QCOMPARE(cancelled, !goOn);
    QCOMPARE(mDb->scalar(headers).toInt(), headersBefore + (goOn ? 1 : 0));
    // Going on adds one header and four elements, and the editor's element list shows those four.
    QCOMPARE(mDb->scalar(elements).toInt(), elementsBefore + (goOn ? 4 : 0));
    if (goOn)
        QCOMPARE(dm().ADQElem->recordCount(), 4);
}

void TestSheetScreens::editorShowsProgressAndSurplus()
{
    const int id = ScreensCases::countTheSheet(*mDb);
    auto editor = openEditor(id);
    QVERIFY(editor);
    QCOMPARE(editor->lblPostep->text(), u"Policzono 2 z 3 pozycji, różnice: 2"_s);
    QVERIFY(editor->grpNadwyzki->isVisibleTo(editor.get()));
    QCOMPARE(editor->grpNadwyzki->title(), u"Nadwyżki spoza arkusza"_s);
    const DatasetModel *surplus = editor->grpNadwyzki->grid()->model();
    QCOMPARE(surplus->rowCount(), 2);
    // Row 1 of the surplus is card ST/4, counted 3 on count sheet 1 but absent from the sheet.
    QCOMPARE(surplus->index(1, SurplusPanel::colNrInw).data().toString(), u"ST/4"_s);
    QCOMPARE(surplus->index(1, SurplusPanel::colNazwa).data().toString(), u"Brama"_s);
    QCOMPARE(surplus->index(1, SurplusPanel::colIlosc).data().toString(), u"3"_s);
    QCOMPARE(surplus->index(1, SurplusPanel::colArkuszPom).data().toString(), u"1"_s);

    // The surplus asset added to the sheet leaves the surplus.
    QCOMPARE(editor->addPickedAsset(4, 1).value_or(-1), 3);
    // Label updates are compared with QTRY, since they may arrive after the click returns.
    QTRY_COMPARE(editor->lblPostep->text(), u"Policzono 3 z 4 pozycji, różnice: 3"_s);
    QCOMPARE(surplus->rowCount(), 1);

    // Recalculation after a card left the register: its element is no longer listed.
    mDb->exec(u"delete from cdn.Trwale where srt_srtId = 3"_s);
    editor->AdvGlowButton5->click();
    // Recalculation drops the element of deleted card 3, leaving 3 elements with 2 differences.
    QTRY_COMPARE(editor->lblPostep->text(), u"Policzono 3 z 3 pozycji, różnice: 2"_s);

    // Nothing off the sheet: the panel gives the elements its room.
    mDb->exec(u"delete from cdn.KEVInwArkuszePomElem where aipe_itemId = 99"_s);
    editor = openEditor(id);
    QVERIFY(!editor->grpNadwyzki->isVisibleTo(editor.get()));
}

void TestSheetScreens::progressFollowsAddRemoveAndTypedCounts()
{
    // An empty open sheet: elements can be added and removed (no count sheets).
    auto editor = openEditor(sheet(u"AI/1/2027"_s));
    QVERIFY(editor);
    QCOMPARE(editor->lblPostep->text(), u"Policzono 0 z 0 pozycji, różnice: 0"_s);
    MessageService &ms = MessageService::instance();
    // Each add opens an asset picker, and chooseFirstAsset answers it.
    ms.pushDialogHandler(chooseFirstAsset);
    editor->AdvGlowButton3->click();
    QTRY_COMPARE(editor->lblPostep->text(), u"Policzono 0 z 1 pozycji, różnice: 1"_s);
    ms.pushDialogHandler(chooseFirstAsset);
    editor->AdvGlowButton3->click();
    QTRY_COMPARE(editor->lblPostep->text(), u"Policzono 0 z 2 pozycji, różnice: 2"_s);
    dm().ADQElem->setCurrentRow(0);
    // Confirms removing element row 0.
    ms.pushButton(QMessageBox::Yes);
    editor->AdvGlowButton2->click();
    QTRY_COMPARE(editor->lblPostep->text(), u"Policzono 0 z 1 pozycji, różnice: 1"_s);

    // A confirmed sheet whose counts may be typed: each typed count shows at once.
    QCheckBox setting;
    setting.setObjectName(u"chbEdycjaIlosciArkusza"_s);
    setting.setChecked(true);
    const int confirmed = sheet(u"AI/2/2026"_s);
    mDb->exec(u"update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = %1"_s.arg(confirmed));
    editor = openEditor(confirmed);
    QVERIFY(editor);
    QVERIFY(editor->countedQuantityEditable());
    QCOMPARE(editor->lblPostep->text(), u"Policzono 0 z 3 pozycji, różnice: 3"_s);
    QAbstractItemModel *model = editor->cxGrid1->model();
    // Typing 1 for the first element counts it, leaving 2 differences.
    QVERIFY(model->setData(model->index(0, TfrmArkusz::colSpis), 1, Qt::EditRole));
    QTRY_COMPARE(editor->lblPostep->text(), u"Policzono 1 z 3 pozycji, różnice: 2"_s);
    // A typed 4 counts the second element, but the differences stay at 2.
    QVERIFY(model->setData(model->index(1, TfrmArkusz::colSpis), 4, Qt::EditRole));
    QTRY_COMPARE(editor->lblPostep->text(), u"Policzono 2 z 3 pozycji, różnice: 2"_s);
}

void TestSheetScreens::readOnlySheetEditor_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("countSetting"); // counts may be typed on confirmed sheets
    QTest::addColumn<QString>("caption");
    // The "confirmed, counts typed" row still refuses header typing below, because only status 1
    // takes it.
    QTest::newRow("buffer") << 1 << false << u"Edycja arkusza inwentaryzacyjnego o numerze AI/2/2026"_s;
    QTest::newRow("confirmed") << 0 << false << u"Podgląd arkusza inwentaryzacyjnego o numerze AI/2/2026"_s;
    QTest::newRow("confirmed, counts typed") << 0 << true << u"Edycja arkusza inwentaryzacyjnego o numerze AI/2/2026"_s;
}

void TestSheetScreens::readOnlySheetEditor()
{
    QFETCH(int, status);
    QFETCH(bool, countSetting);
    QFETCH(QString, caption);
    QCheckBox setting;
    setting.setObjectName(u"chbEdycjaIlosciArkusza"_s);
    setting.setChecked(countSetting);
    const int id = sheet(u"AI/2/2026"_s);
    mDb->exec(u"update cdn.KEVInwArkusze set ian_Status = %1 where ian_ianId = %2"_s.arg(status).arg(id));
    auto editor = openEditor(id);
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), caption);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    editor->cxSpinEdit1->selectAll();
    QTest::keyClicks(editor->cxSpinEdit1, u"7"_s);
    QTest::keyClicks(editor->cmbRodzajInw, u"x"_s);
    QTest::keyClicks(editor->edtMiejsceUzytkowania, u"x"_s);
    // The place never takes typed text, whatever the sheet's status.
    QCOMPARE(editor->edtMiejsceUzytkowania->text(), u"Hala A"_s);
    if (status == 1) {
        QCOMPARE(editor->cxSpinEdit1->value(), 7);
        return;
    }
    // On a confirmed sheet the typed 7 and "x" are ignored. The title stays "Podgląd" or "Edycja"
    // as first shown.
    QCOMPARE(editor->cxSpinEdit1->value(), 2);
    QCOMPARE(editor->cmbRodzajInw->currentText(), u"roczna"_s);
    QCOMPARE(editor->windowTitle(), caption);
}

void TestSheetScreens::readOnlyCountSheetEditor_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("caption");
    QTest::newRow("sheet in the buffer") << true << u"Elementy arkusza pomocniczego"_s;
    QTest::newRow("sheet confirmed") << false << u"Podgląd: Elementy arkusza pomocniczego"_s;
}

void TestSheetScreens::readOnlyCountSheetEditor()
{
    QFETCH(bool, editable);
    QFETCH(QString, caption);
    const int id = sheet(u"AI/2/2026"_s);
    // Count sheet number 4 holds item 1 counted once. Its description is then set to "opis".
    const int countSheet = ScreensCases::addCountSheet(*mDb, id, 4, {{1, 1}});
    mDb->exec(u"update cdn.KEVInwArkuszePom set aip_Opis = 'opis' where aip_aipId = %1"_s.arg(countSheet));
    // The count sheet editor works from the current sheet and the current count sheet, so both
    // datasets are loaded and positioned first.
    SheetList::load(mDb->dm(), 0);
    QVERIFY(dm().ADQArkusze->locate(u"ian_ianId"_s, id));
    CountSheetStore::load(mDb->dm(), id);
    QVERIFY(dm().ADQPomocnicze->locate(u"aip_aipId"_s, countSheet));
    UserRights rights;
    TfrmArkPomElem editor;
    editor.EditMode = true;
    editor.Editable = editable;
    editor.Rights = &rights;
    QVERIFY(editor.PrepareCountSheet(id));
    QCOMPARE(editor.windowTitle(), caption);
    QCOMPARE(editor.memOpis->isReadOnly(), !editable);
    QCOMPARE(editor.speNumerArkPom->isReadOnly(), !editable);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.memOpis->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor.memOpis, u" nowy"_s);
    editor.speNumerArkPom->selectAll();
    QTest::keyClicks(editor.speNumerArkPom, u"9"_s);
    // Typed text lands only when the editor is editable.
    QCOMPARE(editor.memOpis->toPlainText(), editable ? u"opis nowy"_s : u"opis"_s);
    QCOMPARE(editor.speNumerArkPom->value(), editable ? 9 : 4);
}

// The editor as the committee sees it on a screen of 1024 x 768: place, person, progress and the
// surplus off the sheet all in view beside a usable element list. With SPISARKA_SCREENSHOT_DIR set
// the picture is written there as sheet-editor-1024x768.png.
void TestSheetScreens::editorAt1024x768()
{
    const int id = ScreensCases::countTheSheet(*mDb);
    auto editor = openEditor(id);
    QVERIFY(editor);
    editor->resize(1024, 768);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QCOMPARE(editor->size(), QSize(1024, 768));
    const QRect window = editor->rect();
    // Each widget must be visible and lie wholly inside the window's rectangle.
    for (QWidget *w : std::initializer_list<QWidget *>{editor->edtMiejsceUzytkowania, editor->cmbOsobaOdpowiedzialna,
                                                       editor->lblPostep, editor->grpNadwyzki, editor->cxGrid1}) {
        QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
        QVERIFY2(window.contains(QRect(w->mapTo(editor.get(), QPoint(0, 0)), w->size())), qPrintable(w->objectName()));
    }
    // Room for at least ten elements, and the whole progress text.
    QVERIFY(editor->cxGrid1->viewport()->height() >= 10 * editor->cxGrid1->verticalHeader()->defaultSectionSize());
    // A label narrower than its size hint would cut off the progress text.
    QVERIFY(editor->lblPostep->width() >= editor->lblPostep->sizeHint().width());
    const QImage picture = editor->grab().toImage();
    QCOMPARE(picture.size(), QSize(1024, 768));
    const QString dir = qEnvironmentVariable("SPISARKA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(picture.save(QDir(dir).filePath(u"sheet-editor-1024x768.png"_s)));
    }
}

// A sheet of the demo register half counted, with three cards counted that are not on it: the
// picture the committee gets before printing (sheet-editor-demo-1024x768.png, and the same sheet
// confirmed, opened for viewing, as sheet-editor-preview-1024x768.png).
void TestSheetScreens::demoSheetAt1024x768()
{
    // Releases the database from init() before building the demo one.
    mDb.reset();
    mDb = std::make_unique<TestDatabase>(300);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    const int id = mDb->generateSheet(1);
    mDb->exec(u"update cdn.KEVInwArkusze set ian_MiejsceUzytkowania = 'Hala produkcyjna A',"
              " ian_OsobaOdpowiedzialna = 'Anna Nowak', ian_RodzajInwentaryzacji = 'roczna',"
              " ian_SposobPrzeprowadzenia = 'spis z natury' where ian_ianId = %1"_s.arg(id));
    const QList<int> items = mDb->sheetItems(id, 30);
    QCOMPARE(items.size(), 30);
    // Up to three fixed assets (srt_Typ 11) that are not on the sheet. Counted on a count sheet,
    // they form the surplus.
    const QList<int> offSheet =
        mDb->ids(u"select srt_srtId from cdn.Trwale where srt_Typ = 11 and srt_srtId not in"
                 " (select aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = %1)"_s.arg(id))
            .mid(0, 3);
    QCOMPARE(offSheet.size(), 3);
    QList<QPair<int, int>> first, second;
    // The first count sheet counts items 0 to 24 once, except items 0 to 2, which are counted
    // twice.
    for (int i = 0; i < 25; ++i)
        first.append({items.at(i), i < 3 ? 2 : 1});
    // The second count sheet counts items 25 to 29 as 0 and the three off-sheet assets once each.
    for (int i = 25; i < 30; ++i)
        second.append({items.at(i), 0});
    for (int item : offSheet)
        second.append({item, 1});
    ScreensCases::addCountSheet(*mDb, id, 1, first);
    ScreensCases::addCountSheet(*mDb, id, 2, second);
    const int total = mDb->scalar(u"select count(*) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(id)).toInt();

    const QString dir = qEnvironmentVariable("SPISARKA_SCREENSHOT_DIR");
    for (const bool confirmed : {false, true}) {
        mDb->exec(
            u"update cdn.KEVInwArkusze set ian_Status = %1 where ian_ianId = %2"_s.arg(confirmed ? 0 : 1).arg(id));
        if (confirmed) {
            // Two counts typed in after the confirmation, shown with their record.
            const QList<int> elements = mDb->ids(u"select aie_aieId from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(id));
            mDb->exec(u"insert into cdn.KEVInwArkuszeZmiany(aiez_ianId, aiez_aieId, aiez_IloscPrzed, aiez_IloscPo,"
                      " aiez_UserKod, aiez_Data) values (%1, %2, 0, 1, 'ADMIN', '2026-12-13 10:15:00'),"
                      " (%1, %3, 2, 1, 'KOMISJA', '2026-12-13 10:20:00')"_s.arg(id).arg(elements.at(40)).arg(elements.at(1)));
        }
        auto editor = openEditor(id);
        QVERIFY(editor);
        // 25 + 5 items appear on count sheets, so 30 are counted. The differences are total - 22:
        // of items 3 to 24 (counted once), none is a difference, and every other element is one.
        QCOMPARE(editor->lblPostep->text(), u"Policzono 30 z %1 pozycji, różnice: %2"_s.arg(total).arg(total - 22));
        QCOMPARE(editor->grpNadwyzki->rows()->recordCount(), 3);
        QCOMPARE(editor->windowTitle().startsWith(confirmed ? u"Podgląd "_s : u"Edycja "_s), true);
        editor->resize(1024, 768);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        // The changes panel shows only on the confirmed pass. Its button is clicked before the
        // picture is taken.
        QCOMPARE(editor->pnlZmiany->isVisible(), confirmed);
        if (confirmed) {
            QVERIFY2(editor->pnlZmiany->lblZmiany->text().contains(u"2"_s), qPrintable(editor->pnlZmiany->lblZmiany->text()));
            editor->pnlZmiany->btnZmiany->click();
        }
        const QImage picture = editor->grab().toImage();
        QCOMPARE(picture.size(), QSize(1024, 768));
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            const QString name =
                confirmed ? u"sheet-editor-preview-1024x768.png"_s : u"sheet-editor-demo-1024x768.png"_s;
            QVERIFY(picture.save(QDir(dir).filePath(name)));
        }
    }
}

QTEST_MAIN(TestSheetScreens)
#include "tst_sheetscreens.moc"
