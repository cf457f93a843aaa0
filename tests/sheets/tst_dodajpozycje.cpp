/*
 * Tests the dialog that generates a new stocktaking sheet, against a test database seeded with
 * register rows. Choosing a kind in cbTyp reveals a filter panel. Its group, place and person
 * lists are read from the tables for that kind, and clearing the card-state boxes widens them.
 * Pressing Generuj validates the input through the message service and moves focus to the field at
 * fault. request() collects the final choice. Each test gets a fresh database and dialog from
 * init, and cleanup releases the dialog before the database.
 */
#include "sheets/ui/dodajpozycje.h"
#include "support/generationcases.h"
#include "support/testdatabase.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Spisarka;
using namespace Qt::StringLiterals;

// Seed rows shared by every test. Row 2 (Maszyny) reaches the fixed-asset group list only once
// chbBezKartZbytych is cleared, and type-12 row 4 (Licencje, Serwerownia) joins it only when
// chbBezKartZlikwidowanych is cleared too. The dated Biuro place is still listed. The single sheet
// row supplies the only entries of the rodzaj and sposób lists.
static const QStringList RegisterRows = {
    u"insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
    " (1, 11, 'ST/1', 'Hala', 'Budynki', 0), (2, 11, 'ST/2', 'Tokarka', 'Maszyny', 2),"
    " (4, 12, 'WNP/1', 'Licencja', 'Licencje', 0)"_s,
    u"insert into cdn.TrwaleMiejscaUzytkowania(srMU_srtId, srMU_Nazwa, srMU_DataOd, srMU_DataDo) values"
    " (1, 'Hala A', null, null), (1, 'Biuro', '2010-01-01', '2015-12-31'), (4, 'Serwerownia', null, null)"_s,
    u"insert into cdn.TrwaleOsobyOdpowiedzialne(srOO_srtId, srOO_PrcImieNazwisko, srOO_DataOd, srOO_DataDo) values"
    " (1, 'Anna Nowak', null, null)"_s,
    u"insert into cdn.Wyposazenie(wyp_wypId, wyp_NrInwent, wyp_Nazwa, wyp_JednostkaMiary, wyp_Ilosc, wyp_Stan) values"
    " (1, 'W/1', 'Krzesło', 'szt', 2.5, 0)"_s,
    u"insert into cdn.WyposazenieMiejscaUzytkowania(wyMU_wypId, wyMU_Nazwa, wyMU_DataOd, wyMU_DataDo) values"
    " (1, 'Biuro', null, null)"_s,
    u"insert into cdn.WyposazenieOsobyOdpowiedzialne(wyOO_wypId, WyOO_PrcImieNazwisko, wyOO_DataOd, wyOO_DataDo)"
    " values (1, 'Jan Kowalski', null, null)"_s,
    u"insert into cdn.KEVInwArkusze(ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status, ian_DataWyst,"
    " ian_RodzajInwentaryzacji, ian_SposobPrzeprowadzenia) values (1, 2026, 1, 'AI/1/2026', 1, '2026-01-02',"
    " 'Roczna', 'Spis z natury')"_s,
};

// Returns every item text in order, empty ones included, so comparisons check both sorting and any
// empty item. An empty combo gives an empty list, as cmbGrupy does for equipment.
static QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out.append(combo->itemText(i));
    return out;
}

class TestDodajPozycje : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startsWithNoKind();
    void kindShowsItsFilters_data();
    void kindShowsItsFilters();
    void clearingCardStateBoxesWidensLists();
    void switchingKindKeepsOfferedChoice_data();
    void switchingKindKeepsOfferedChoice();
    void validation_data();
    void validation();
    void requestReadsTheChoice();
    void emptyItemIsAChoice();
    void emptyItemIsNeverChosenForTheUser_data();
    void emptyItemIsNeverChosenForTheUser();
    void cancelRejects();

private:
    // Built in init and reset in cleanup after mDialog.
    std::unique_ptr<Test::TestDatabase> mDb;
    std::unique_ptr<TfrmDodajPozycje> mDialog;
};

void TestDodajPozycje::init()
{
    // The seed rows are written before the dialog exists.
    mDb = std::make_unique<Test::TestDatabase>(0);
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    Test::GenerationCases::fillRegister(*mDb, RegisterRows);
    mDialog = std::make_unique<TfrmDodajPozycje>();
}

void TestDodajPozycje::cleanup()
{
    mDialog.reset();
    mDb.reset();
}

void TestDodajPozycje::startsWithNoKind()
{
    QCOMPARE(mDialog->windowTitle(), u"Generowanie nowego arkusza"_s);
    // The empty first entry means no kind is chosen, so indexes 1 to 3 are the kinds that the
    // other tests select.
    QCOMPARE(items(mDialog->cbTyp), (QStringList{QString(), u"środków trwałych"_s, u"wyposażenia"_s,
                                                 u"wartości niematerialnych i prawnych"_s}));
    QCOMPARE(mDialog->cbTyp->currentIndex(), 0);
    // isVisibleTo is used because the dialog is never shown here; plain isVisible would be false
    // for every child.
    QVERIFY(!mDialog->AdvPanel5->isVisibleTo(mDialog.get()));
    // All three card-state boxes start ticked, so the lists start at their narrowest.
    for (const char *name : {"chbBezStanowZerowych", "chbBezKartZbytych", "chbBezKartZlikwidowanych"})
        QVERIFY(mDialog->findChild<QCheckBox *>(QLatin1String(name))->isChecked());
    QVERIFY(mDialog->findChild<QComboBox *>(u"cmbRodzajInw"_s)->isEditable());
    QVERIFY(mDialog->findChild<QComboBox *>(u"cmbSposobPrzepr"_s)->isEditable());
    QVERIFY(!mDialog->findChild<QComboBox *>(u"cmbMiejsca"_s)->isEditable());
    // The '&' mnemonic markers are stripped, so only the visible caption is compared.
    QCOMPARE(mDialog->findChild<QPushButton *>(u"AdvGlowButton1"_s)->text().remove(u'&'), u"Generuj"_s);
    QCOMPARE(mDialog->findChild<QPushButton *>(u"AdvGlowButton2"_s)->text().remove(u'&'), u"Anuluj"_s);
}

void TestDodajPozycje::kindShowsItsFilters_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("groupShown");
    QTest::addColumn<bool>("zeroBoxShown");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QStringList>("persons");

    // Fixed assets show the group list and hide the zero-state box, and they list only their own
    // places and persons. Equipment is the reverse: it has no groups at all. Intangibles have no
    // responsible person, so only "<wszystkie>" is offered.
    QTest::newRow("fixed assets") << 1 << true << false << QStringList{u"<wszystkie>"_s, u"Budynki"_s}
                                  << QStringList{u"<wszystkie>"_s, u"Biuro"_s, u"Hala A"_s}
                                  << QStringList{u"<wszystkie>"_s, u"Anna Nowak"_s};
    QTest::newRow("equipment") << 2 << false << true << QStringList{} << QStringList{u"<wszystkie>"_s, u"Biuro"_s}
                               << QStringList{u"<wszystkie>"_s, u"Jan Kowalski"_s};
    QTest::newRow("intangibles") << 3 << true << false << QStringList{u"<wszystkie>"_s, u"Licencje"_s}
                                 << QStringList{u"<wszystkie>"_s, u"Serwerownia"_s} << QStringList{u"<wszystkie>"_s};
}

void TestDodajPozycje::kindShowsItsFilters()
{
    QFETCH(int, kind);
    QFETCH(bool, groupShown);
    QFETCH(bool, zeroBoxShown);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, places);
    QFETCH(QStringList, persons);

    // The lists are refilled at once when the index changes, which is why they are compared with
    // no waiting.
    mDialog->cbTyp->setCurrentIndex(kind);
    QVERIFY(mDialog->AdvPanel5->isVisibleTo(mDialog.get()));
    QCOMPARE(mDialog->cmbGrupy->isVisibleTo(mDialog.get()), groupShown);
    QCOMPARE(mDialog->findChild<QLabel *>(u"lblGrupy"_s)->isVisibleTo(mDialog.get()), groupShown);
    QCOMPARE(mDialog->chbBezStanowZerowych->isVisibleTo(mDialog.get()), zeroBoxShown);
    QCOMPARE(items(mDialog->cmbGrupy), groups);
    QCOMPARE(items(mDialog->cmbMiejsca), places);
    QCOMPARE(items(mDialog->cmbOsoba), persons);
    QCOMPARE(items(mDialog->cmbRodzajInw), QStringList{u"Roczna"_s});
    QCOMPARE(items(mDialog->cmbSposobPrzepr), QStringList{u"Spis z natury"_s});
    // A freshly filled place list starts at "<wszystkie>", not at its first real place.
    QCOMPARE(mDialog->cmbMiejsca->currentIndex(), 0);

    // Going back to the empty kind hides the panel again.
    mDialog->cbTyp->setCurrentIndex(0);
    QVERIFY(!mDialog->AdvPanel5->isVisibleTo(mDialog.get()));
}

void TestDodajPozycje::clearingCardStateBoxesWidensLists()
{
    mDialog->cbTyp->setCurrentIndex(1);
    // The group is chosen before the boxes are cleared, so the test can show the choice survives
    // the refills.
    mDialog->cmbGrupy->setCurrentText(u"Budynki"_s);
    mDialog->chbBezKartZbytych->click();
    // Clearing the sold-card box adds Maszyny. Clearing the liquidated-card box then adds Licencje
    // and Serwerownia as well, and the lists stay sorted.
    QCOMPARE(items(mDialog->cmbGrupy), (QStringList{u"<wszystkie>"_s, u"Budynki"_s, u"Maszyny"_s}));
    mDialog->chbBezKartZlikwidowanych->click();
    QCOMPARE(items(mDialog->cmbGrupy), (QStringList{u"<wszystkie>"_s, u"Budynki"_s, u"Licencje"_s, u"Maszyny"_s}));
    QCOMPARE(items(mDialog->cmbMiejsca), (QStringList{u"<wszystkie>"_s, u"Biuro"_s, u"Hala A"_s, u"Serwerownia"_s}));
    QCOMPARE(mDialog->cmbGrupy->currentText(), u"Budynki"_s);
}

void TestDodajPozycje::switchingKindKeepsOfferedChoice_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("afterSwitch");
    // Biuro is a place for both fixed assets and equipment, so it stays chosen. Hala A exists only
    // for fixed assets, so the equipment list falls back to "<wszystkie>".
    QTest::newRow("offered by both kinds") << u"Biuro"_s << u"Biuro"_s;
    QTest::newRow("fixed assets only") << u"Hala A"_s << u"<wszystkie>"_s;
}

void TestDodajPozycje::switchingKindKeepsOfferedChoice()
{
    QFETCH(QString, place);
    QFETCH(QString, afterSwitch);
    mDialog->cbTyp->setCurrentIndex(1);
    mDialog->cmbMiejsca->setCurrentText(place);
    QCOMPARE(mDialog->cmbMiejsca->currentText(), place);
    mDialog->cbTyp->setCurrentIndex(2);
    QCOMPARE(mDialog->cmbMiejsca->currentText(), afterSwitch);
}

void TestDodajPozycje::validation_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("forcing"); // -1 no such setting, 0 cleared, 1 ticked
    QTest::addColumn<QString>("rodzaj");
    QTest::addColumn<QString>("sposob");
    QTest::addColumn<QString>("text");    // empty: accepted
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("focus");

    // The no-kind check comes first and focuses cbTyp. The rodzaj check focuses cmbRodzajInw, and
    // the sposób check focuses cmbSposobPrzepr.
    QTest::newRow("no kind") << 0 << 1 << u"Roczna"_s << u"Spis"_s << u"Wybierz typ arkusza inwentaryzacyjnego"_s
                             << u"Nie wybrano typu"_s << u"cbTyp"_s;
    QTest::newRow("forced, no kind of stocktaking")
        << 1 << 1 << QString() << u"Spis"_s << u"Wybierz lub wpisz rodzaj inwentaryzacji"_s << u"Nie wybrano rodzaju"_s
        << u"cmbRodzajInw"_s;
    QTest::newRow("forced, no way") << 2 << 1 << u"Roczna"_s << QString()
                                    << u"Wybierz lub wpisz sposób przeprowadzenia inwentaryzacji"_s
                                    << u"Nie wybrano sposobu przeprowadzenia"_s << u"cmbSposobPrzepr"_s;
    // Whitespace-only texts pass, so the emptiness check does not trim.
    QTest::newRow("forced, blanks count as filled") << 3 << 1 << u" "_s << u"  "_s << QString() << QString() << QString();
    // When the box is cleared or missing, empty rodzaj and sposób are both accepted.
    QTest::newRow("not forced") << 1 << 0 << QString() << QString() << QString() << QString() << QString();
    QTest::newRow("no setting") << 1 << -1 << QString() << QString() << QString() << QString() << QString();
}

void TestDodajPozycje::validation()
{
    QFETCH(int, kind);
    QFETCH(int, forcing);
    QFETCH(QString, rodzaj);
    QFETCH(QString, sposob);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(QString, focus);

    // The setting box has no parent, lives only for this test, and is found by the dialog by its
    // object name.
    std::unique_ptr<QCheckBox> setting;
    if (forcing >= 0) {
        setting = std::make_unique<QCheckBox>();
        setting->setObjectName(u"chbWymuszajRodzajInw"_s);
        setting->setChecked(forcing == 1);
    }
    // The dialog must be shown and active so that QApplication::focusWidget can report where
    // validation moved the focus.
    mDialog->show();
    QVERIFY(QTest::qWaitForWindowActive(mDialog.get()));
    mDialog->cbTyp->setCurrentIndex(kind);
    mDialog->cmbRodzajInw->setEditText(rodzaj);
    mDialog->cmbSposobPrzepr->setEditText(sposob);
    // Messages from earlier steps are discarded, so only those caused by Generuj are counted.
    messages().takeShown();

    mDialog->AdvGlowButton1->click();
    const QList<MessageService::Shown> shown = messages().takeShown();
    if (text.isEmpty()) {
        QVERIFY(shown.isEmpty());
        // Generuj accepts the dialog once every check passes.
        QCOMPARE(mDialog->result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, text);
    QCOMPARE(shown[0].caption, caption);
    QCOMPARE(shown[0].icon, MessageService::Icon::Warning);
    // A failed check leaves the dialog open.
    QVERIFY(mDialog->isVisible());
    // QTRY_COMPARE waits because the focus change may land after the click returns.
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
}

void TestDodajPozycje::requestReadsTheChoice()
{
    // The group and person are chosen, while the place stays at "<wszystkie>".
    mDialog->cbTyp->setCurrentIndex(1);
    mDialog->cmbGrupy->setCurrentText(u"Budynki"_s);
    mDialog->cmbOsoba->setCurrentText(u"Anna Nowak"_s);
    mDialog->cmbRodzajInw->setEditText(u"Kwartalna"_s);
    mDialog->cmbSposobPrzepr->setCurrentText(u"Spis z natury"_s);
    // A typed text survives the lists being read again.
    mDialog->chbBezStanowZerowych->click();

    // A chosen group or person becomes a set optional. The place left at "<wszystkie>" gives no
    // optional, but placeText keeps the shown text. The clicked zero-state box reads false and the
    // untouched boxes read true.
    const GenerationRequest r = mDialog->request();
    QCOMPARE(r.kind, 1);
    QCOMPARE(r.group.value_or(QString()), u"Budynki"_s);
    QVERIFY(!r.place);
    QCOMPARE(r.placeText, u"<wszystkie>"_s);
    QCOMPARE(r.person.value_or(QString()), u"Anna Nowak"_s);
    QCOMPARE(r.personText, u"Anna Nowak"_s);
    QCOMPARE(r.rodzajInwentaryzacji, u"Kwartalna"_s);
    QCOMPARE(r.sposobPrzeprowadzenia, u"Spis z natury"_s);
    QCOMPARE(r.bezStanowZerowych, false);
    QCOMPARE(r.bezKartZbytych, true);
    QCOMPARE(r.bezKartZlikwidowanych, true);
    QCOMPARE(r.today, QDate::currentDate());
}

// A place entered without a name is listed as an empty item; choosing it filters for it.
void TestDodajPozycje::emptyItemIsAChoice()
{
    // The row is inserted after the dialog exists but before a kind is chosen, and it still
    // appears, because the lists are read when the kind is selected.
    mDb->exec(u"insert into cdn.TrwaleMiejscaUzytkowania(srMU_srtId, srMU_Nazwa) values (1, null)"_s);
    mDialog->cbTyp->setCurrentIndex(1);
    const int empty = mDialog->cmbMiejsca->findText(QString());
    // The index must be above 0, because index 0 is "<wszystkie>".
    QVERIFY(empty > 0);
    mDialog->cmbMiejsca->setCurrentIndex(empty);
    const GenerationRequest r = mDialog->request();
    // Choosing the empty item sets the place to an empty string, which differs from the missing
    // value that means no filter. The untouched person stays missing.
    QVERIFY(r.place.has_value());
    QCOMPARE(*r.place, QString());
    QVERIFY(!r.person);
}

void TestDodajPozycje::emptyItemIsNeverChosenForTheUser_data()
{
    QTest::addColumn<QList<int>>("kinds"); // chosen one after the other
    QTest::newRow("first fill, fixed assets") << QList<int>{1};
    QTest::newRow("first fill, equipment") << QList<int>{2};
    QTest::newRow("equipment, back to fixed assets") << QList<int>{1, 2, 1};
    QTest::newRow("equipment, on to intangibles") << QList<int>{2, 3};
}

// Cards without a group, place or person give an empty item in the lists. It is chosen only by
// the user: the lists start at "<wszystkie>", and nothing carries it over by itself.
void TestDodajPozycje::emptyItemIsNeverChosenForTheUser()
{
    QFETCH(QList<int>, kinds);
    // These rows give null groups, places and persons for cards of type 11, type 12 and equipment,
    // so every kind has an empty item to ignore.
    for (const QString &sql :
         {u"insert into cdn.Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, SrT_Stan) values"
          " (5, 11, 'ST/5', 'Bez grupy', null, 0), (6, 12, 'WNP/6', 'Bez grupy', null, 0)"_s,
          u"insert into cdn.TrwaleMiejscaUzytkowania(srMU_srtId, srMU_Nazwa) values (5, null), (6, null)"_s,
          u"insert into cdn.TrwaleOsobyOdpowiedzialne(srOO_srtId, srOO_PrcImieNazwisko) values (5, null), (6, null)"_s,
          u"insert into cdn.WyposazenieMiejscaUzytkowania(wyMU_wypId, wyMU_Nazwa) values (1, null)"_s,
          u"insert into cdn.WyposazenieOsobyOdpowiedzialne(wyOO_wypId, WyOO_PrcImieNazwisko) values (1, null)"_s})
        mDb->exec(sql);
    for (int kind : kinds)
        mDialog->cbTyp->setCurrentIndex(kind);
    QVERIFY(mDialog->cmbMiejsca->findText(QString()) > 0);
    QVERIFY(mDialog->cmbOsoba->findText(QString()) > 0);
    // Equipment has no group list, so cmbGrupy has no current item (-1) when equipment was chosen
    // last.
    const bool trwale = kinds.last() != 2;
    if (trwale)
        QVERIFY(mDialog->cmbGrupy->findText(QString()) > 0);
    QCOMPARE(mDialog->cmbMiejsca->currentIndex(), 0);
    QCOMPARE(mDialog->cmbOsoba->currentIndex(), 0);
    QCOMPARE(mDialog->cmbGrupy->currentIndex(), trwale ? 0 : -1);
    // With every list at "<wszystkie>", no filter is set and the texts read "<wszystkie>".
    const GenerationRequest r = mDialog->request();
    QVERIFY(!r.group && !r.place && !r.person);
    QCOMPARE(r.placeText, u"<wszystkie>"_s);
    QCOMPARE(r.personText, u"<wszystkie>"_s);
}

void TestDodajPozycje::cancelRejects()
{
    // The result is preset to Accepted, so the test proves that Anuluj sets Rejected and does not
    // merely keep a default.
    mDialog->setResult(QDialog::Accepted);
    mDialog->AdvGlowButton2->click();
    QCOMPARE(mDialog->result(), int(QDialog::Rejected));
}

// QTEST_MAIN provides the QApplication the widgets need. The .moc include is needed because the
// test class is declared in this .cpp.
QTEST_MAIN(TestDodajPozycje)
#include "tst_dodajpozycje.moc"
