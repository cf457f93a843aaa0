/*
 * Tests the two settings pages and how their controls travel to and from the TMSForm2 section of
 * settings.ini. SettingsWindow stands in for the main window: a top-level widget holding a
 * ConfigPage and a PrintConfigPage. A typical test writes a settings file and opens a
 * SettingsStore on it. It calls FormStorage::restore, changes controls, calls FormStorage::save,
 * then rereads the file with a fresh store. The checks cover captions, placement, defaults and
 * malformed stored values, and the visibility rules tied to the collector type and the prefix box.
 * They also cover the administrator-only boxes, and the rule that a save reaches the file only
 * after a Zapisz button makes the store writable.
 */
#include "common/settingsstore.h"
#include "app/storedcontrols.h"
#include "app/ui/configpage.h"
#include "app/ui/formstorage.h"
#include "app/ui/printconfigpage.h"
#include "app/userrights.h"
#include "common/appoptions.h"
#include "common/cp1250.h"
#include "db/funkcje.h"
#include "reports/shippedtemplates.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace Spisarka;

namespace {

// The part of the main window the settings live in: a top-level window named like it, holding
// both settings pages.
struct SettingsWindow
{
    QWidget window;
    ConfigPage *general;
    PrintConfigPage *print;

    // The window takes the object name TMSForm2, the same as the section the tests read saved keys
    // from. Only the general page is given the store; the print page is reached through the
    // window.
    explicit SettingsWindow(SettingsStore *store)
    {
        window.setObjectName(QStringLiteral("TMSForm2"));
        auto *layout = new QVBoxLayout(&window);
        general = new ConfigPage(&window);
        print = new PrintConfigPage(&window);
        layout->addWidget(general);
        layout->addWidget(print);
        general->setStore(store);
    }

    template <class T>
    T *control(const QString &name) const
    {
        return window.findChild<T *>(name);
    }

    // The control's value as the settings file would hold it.
    QString valueText(const QString &name) const
    {
        // The radio group has no single widget value, so its index comes from the page. Other
        // names are tried as line edit, check box and spin box, in that order. A name that matches
        // none gives a marker string that no expected value equals.
        if (name == QLatin1String("rgTypKolektora"))
            return QString::number(general->rgTypKolektoraIndex());
        if (auto *edit = control<QLineEdit>(name))
            return edit->text();
        // Check boxes read as TRUE or FALSE, the words the settings file uses.
        if (auto *box = control<QCheckBox>(name))
            return box->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        // The spin box gives its number, so a stored word that the restore turned into 0 reads
        // back as "0".
        if (auto *spin = control<QSpinBox>(name))
            return QString::number(spin->value());
        return QStringLiteral("<no control>");
    }
};

// What the user reads for a control: its own caption, or the label standing for it.
QString captionOf(QWidget *control)
{
    // Group boxes and buttons carry their own caption, and a label stands for itself. Any other
    // control is described by the label whose buddy it is, searched across the whole top-level
    // window. The first such label found wins.
    if (auto *group = qobject_cast<QGroupBox *>(control))
        return group->title();
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    const auto labels = control->window()->findChildren<QLabel *>();
    for (QLabel *label : labels)
        if (label->buddy() == control)
            return label->text();
    return QStringLiteral("<no caption>");
}

// Top-left corner of a control in the coordinates of the page.
QPoint at(QWidget *page, const char *name)
{
    QWidget *control = page->findChild<QWidget *>(QString::fromLatin1(name));
    // (-1, -1) for a missing control makes the ordering checks fail instead of dereferencing null.
    return control ? control->mapTo(page, QPoint()) : QPoint(-1, -1);
}

QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    // An unreadable or missing file compares as an empty byte array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSettingsPages : public QObject
{
    Q_OBJECT

private:
    // Inside the temporary folder that initTestCase also makes the program folder.
    QString settingsFile() const { return mDir.filePath(QStringLiteral("settings.ini")); }

    // A settings file as a configured installation has it, loaded into a read-only store (the
    // state after start-up).
    void writeFile(const QString &tmsForm2 = QString())
    {
        // Truncate makes each call replace the whole file. Lines end in CRLF, and the [TMSForm2]
        // text is written as CP1250 bytes, so callers pass whole lines with their own line ends.
        // The password is ScrambleText's Add output of a plain word, which
        // restoreFillsConnectionAndAppliesRules expects to read back in Edit6.
        QFile f(settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[sql]\r\nserwer=SRV\\OPTIMA\r\nbaza=CDN_Firma\r\nuzytkownik=sa\r\nhaslo=");
        f.write(Cp1250::encode(ScrambleText(QStringLiteral("tajne"), ScrambleDirection::Add)));
        f.write("\r\nautoryzacjaWin=FALSE\r\n\r\n[TMSForm2]\r\n");
        f.write(Cp1250::encode(tmsForm2));
    }

    QTemporaryDir mDir;

private Q_SLOTS:
    // Runs once. The program folder becomes the test's temporary folder, so the file dialog's
    // start folder checked in templateButtonsFillTheirField resolves there.
    void initTestCase()
    {
        messages().setScripted(true);
        AppOptions::current().programDir = mDir.path();
    }

    // Each test starts with no settings file and a reset message script.
    void init()
    {
        messages().resetScript();
        QFile::remove(settingsFile());
    }

    void controlsCarryTheirCaptions_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        // Each row pairs an object name with the caption captionOf must find for it. The five
        // "..." file buttons and the three radio options are added by the loops below.
        const char *const rows[][2] = {
            {"AdvGroupBox1", "BAZA MSSQL"},
            {"Edit3", "Serwer"},
            {"Edit4", "Baza"},
            {"Edit5", "Użytkownik"},
            {"Edit6", "Hasło"},
            {"checkBox12", "Logowanie NT"},
            {"AdvGlowButton3", "Konfiguruj"},
            {"AdvGlowButton9", "Konfiguracja użytkowników programu"},
            {"rgTypKolektora", "Obsługiwany typ kolektora"},
            {"cxTextEdit1", "Katalog z plikami odczytów z kolektora"},
            {"cxTextEdit2", "Katalog do programu Data_Read.exe, czytającego dane z kolektora"},
            {"edtSciezkaKolektorWindows", "Ścieżka do pliku z odczytami na kolektorze z systemem Windows"},
            {"chbKolektor", "Umożliwiaj edycję pozycji na arkuszach pomocniczych tylko za pomocą kolektora"},
            {"chbWymuszajRodzajInw", "Wymuszaj wypełnienie sposobu i rodzaju inwentaryzacji"},
            {"chbDopisuj", "Do numerów inwentaryzacyjnych na etykietach dopisywane są na początku:"},
            {"edtST", "Dla ŚT"},
            {"edtWNP", "Dla WNP"},
            {"edtWYP", "Dla WYP"},
            {"chbEdycjaIlosciArkusza", "Umożliwiaj ręczną edycję ilości wg spisu na potwierdzonych arkuszach"},
            {"AdvGlowButton17", "Zapisz ustawienia"},
            {"AdvEdit1", "Plik wydruku podkładki do inwentaryzacji:"},
            {"AdvEdit3", "Plik wydruku arkusza różnic inwentaryzacyjnych:"},
            {"AdvEdit4", "Plik wydruku podkładki do inwentaryzacji - wzór 2:"},
            {"AdvEdit5", "Plik wydruku arkusza różnic inwentaryzacyjnych - wzór 2:"},
            {"AdvEdit2", "Plik wydruku arkusza pomocniczego:"},
            {"AdvSpinEdit1", "Ilość kopii:"},
            {"chbWyborDrukarki", "Pokaż okno wyboru drukarki (jeśli nie zaznaczone, to wydrukuje na drukarkę domyślną)"},
            {"chbExportPDF", "Eksportuj wydruk do PDF (jeśli zaznaczone, to program dodatkowo wyeksportuje wydruk do "
                             "pliku pdf w podkatalogu PDF)"},
            {"AdvGlowButton16", "Zapisz ustawienia"},
        };
        for (const auto &row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromUtf8(row[1]);
        for (const char *button : {"AdvGlowButton1", "AdvGlowButton10", "AdvGlowButton19", "AdvGlowButton20",
                                   "AdvGlowButton4"})
            QTest::newRow(button) << QString::fromLatin1(button) << QStringLiteral("...");
        const char *const options[] = {"CipherLab 8300", "Emulator klawiatury", "Kolektor z systemem Windows"};
        for (int i = 0; i < 3; ++i)
            QTest::addRow("option %d", i) << QStringLiteral("rgTypKolektora_%1").arg(i) << QString::fromUtf8(options[i]);
    }

    void controlsCarryTheirCaptions()
    {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        // A default-constructed store is enough, because only the widgets and their captions are
        // inspected.
        SettingsStore store;
        SettingsWindow w(&store);
        QWidget *widget = w.control<QWidget>(control);
        QVERIFY(widget);
        QCOMPARE(captionOf(widget), caption);
    }

    void pagesLaidOutAsDescribed()
    {
        SettingsStore store;
        SettingsWindow w(&store);
        // Both pages are stacked in one window, hence the height. Positions are read only after
        // the window is exposed and laid out.
        w.window.resize(1219, 1100);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // Every control on screen, whatever the visibility rules would hide.
        for (QWidget *hidden : {static_cast<QWidget *>(w.general->cxLabel2), static_cast<QWidget *>(w.general->cxTextEdit2),
                                static_cast<QWidget *>(w.general->cxLabel3),
                                static_cast<QWidget *>(w.general->edtSciezkaKolektorWindows),
                                static_cast<QWidget *>(w.general->lblST), static_cast<QWidget *>(w.general->edtST),
                                static_cast<QWidget *>(w.general->lblWNP), static_cast<QWidget *>(w.general->edtWNP),
                                static_cast<QWidget *>(w.general->lblWYP), static_cast<QWidget *>(w.general->edtWYP)})
            hidden->show();
        // Lets the layouts place the widgets that were just shown before any position is read.
        QApplication::processEvents();

        // Each name must lie strictly below the one before it. A missing name has y = -1 and
        // fails.
        auto topToBottom = [](QWidget *page, const QList<const char *> &names) {
            for (int i = 1; i < names.size(); ++i)
                QVERIFY2(at(page, names[i - 1]).y() < at(page, names[i]).y(), names[i]);
        };
        // Left to right on one row: x must increase, and y may differ by less than 8 pixels.
        auto leftToRight = [](QWidget *page, const QList<const char *> &names) {
            for (int i = 1; i < names.size(); ++i) {
                QVERIFY2(at(page, names[i - 1]).x() < at(page, names[i]).x(), names[i]);
                QVERIFY2(qAbs(at(page, names[i - 1]).y() - at(page, names[i]).y()) < 8, names[i]);
            }
        };

        QWidget *general = w.general;
        topToBottom(general, {"AdvGroupBox1", "AdvGlowButton9"});
        topToBottom(general, {"Edit3", "Edit4", "Edit5", "Edit6", "AdvGlowButton3"});
        QVERIFY(at(general, "AdvGlowButton9").x() < at(general, "rgTypKolektora").x());
        // The connection group box must end left of the collector radio group, so the two stand in
        // separate columns.
        QVERIFY(at(general, "AdvGroupBox1").x() + w.general->AdvGroupBox1->width() < at(general, "rgTypKolektora").x());
        topToBottom(general, {"rgTypKolektora", "cxLabel1", "cxTextEdit1", "cxLabel2", "cxTextEdit2", "cxLabel3",
                              "edtSciezkaKolektorWindows", "chbKolektor", "chbWymuszajRodzajInw", "chbDopisuj", "edtST",
                              "chbEdycjaIlosciArkusza", "AdvGlowButton17"});
        leftToRight(general, {"rgTypKolektora_0", "rgTypKolektora_1", "rgTypKolektora_2"});
        leftToRight(general, {"lblST", "edtST", "lblWNP", "edtWNP", "lblWYP", "edtWYP"});

        QWidget *print = w.print;
        topToBottom(print, {"AdvEdit1", "AdvEdit3", "AdvEdit4", "AdvEdit5", "AdvEdit2", "AdvSpinEdit1",
                            "chbWyborDrukarki", "chbExportPDF", "AdvGlowButton16"});
        const QList<QPair<const char *, const char *>> rows{{"AdvEdit1", "AdvGlowButton1"},
                                                            {"AdvEdit3", "AdvGlowButton10"},
                                                            {"AdvEdit4", "AdvGlowButton19"},
                                                            {"AdvEdit5", "AdvGlowButton20"},
                                                            {"AdvEdit2", "AdvGlowButton4"}};
        // For each template field: its buddy label ends before the field, the field ends before
        // its "..." button, and the vertical centres of label and field differ by less than 8
        // pixels.
        for (const auto &row : rows) {
            QLineEdit *field = w.control<QLineEdit>(QString::fromLatin1(row.first));
            QLabel *label = nullptr;
            for (QLabel *l : w.print->findChildren<QLabel *>())
                if (l->buddy() == field)
                    label = l;
            QVERIFY2(label, row.first);
            QVERIFY(label->mapTo(print, QPoint()).x() + label->width() <= at(print, row.first).x());
            QVERIFY(at(print, row.first).x() + field->width() <= at(print, row.second).x());
            QVERIFY(qAbs(label->mapTo(print, QPoint()).y() + label->height() / 2
                         - (at(print, row.first).y() + field->height() / 2)) < 8);
        }
    }

    // level goes into user_dostep. Only 2 lets the boxes change, even for user id 1; 1, 0 and -1
    // do not. ticked stores both restricted boxes as TRUE before restore.
    void loosenedControlsOnlyForAdministrators_data()
    {
        QTest::addColumn<int>("userId");
        QTest::addColumn<int>("level"); // user_dostep; -2: nobody logged in yet
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("mayChange");
        QTest::newRow("Administrator") << 7 << 2 << false << true;
        QTest::newRow("Administrator, ticked") << 7 << 2 << true << true;
        QTest::newRow("main administrator") << 1 << 2 << true << true;
        QTest::newRow("Użytkownik") << 7 << 1 << false << false;
        QTest::newRow("Użytkownik, ticked") << 7 << 1 << true << false;
        QTest::newRow("Archiwalny") << 7 << 0 << true << false;
        QTest::newRow("no access level") << 7 << -1 << false << false;
        QTest::newRow("nobody logged in") << 0 << -2 << true << false;
    }

    // Typing counted quantities on confirmed sheets, and count-sheet rows without the collector,
    // loosen a control: only an administrator changes those boxes; the others see their value.
    // "Zapisz ustawienia" and the rest of the page stay open to everybody.
    void loosenedControlsOnlyForAdministrators()
    {
        QFETCH(int, userId);
        QFETCH(int, level);
        QFETCH(bool, ticked);
        QFETCH(bool, mayChange);
        // Both restricted boxes are stored together, so one ticked flag drives both.
        writeFile(ticked ? QStringLiteral("chbEdycjaIlosciArkusza_Checked=TRUE\r\nchbKolektor_Checked=TRUE\r\n")
                         : QString());
        SettingsStore store(settingsFile());
        // Read-only, as after start-up, so the later check shows that AdvGlowButton17 is what
        // makes the store writable.
        store.setReadOnly(true);
        SettingsWindow w(&store);
        UserRights rights;
        rights.user_id = userId;
        rights.user_dostep = level;
        // For -2 the page never gets rights, the state before anyone has logged in. Those boxes
        // must then be locked too.
        if (level != -2)
            w.general->setRights(&rights);
        FormStorage::restore(&w.window, store);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));

        for (QCheckBox *box : {w.general->chbEdycjaIlosciArkusza, w.general->chbKolektor}) {
            QCOMPARE(box->isEnabled(), mayChange);
            QCOMPARE(box->isChecked(), ticked);
            // The click lands near the left edge, on the indicator. A disabled box ignores it, so
            // its state stays as restored.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            QCOMPARE(box->isChecked(), mayChange ? !ticked : ticked);
        }
        for (QWidget *open : std::initializer_list<QWidget *>{
                 w.general->chbWymuszajRodzajInw, w.general->chbDopisuj, w.general->cxTextEdit1,
                 w.general->rgTypKolektora, w.general->AdvGlowButton17, w.print->AdvSpinEdit1})
            QVERIFY2(open->isEnabled(), qPrintable(open->objectName()));
        // An open box is changed and the save button pressed. The file must hold whatever state
        // the two restricted boxes ended in. Example, "Użytkownik, ticked": mayChange is false,
        // the box stays ticked, and TRUE is stored.
        w.general->chbWymuszajRodzajInw->setChecked(true);
        w.general->AdvGlowButton17->click();
        QVERIFY(!store.isReadOnly());
        FormStorage::save(&w.window, store);
        SettingsStore reread(settingsFile());
        const QString section = QStringLiteral("TMSForm2");
        QCOMPARE(reread.readString(section, QStringLiteral("chbWymuszajRodzajInw_Checked")), QStringLiteral("TRUE"));
        const QString stored = (mayChange ? !ticked : ticked) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        QCOMPARE(reread.readString(section, QStringLiteral("chbEdycjaIlosciArkusza_Checked")), stored);
        QCOMPARE(reread.readString(section, QStringLiteral("chbKolektor_Checked")), stored);
    }

    // "Konfiguruj" puts the new connection into the fields while the page is on screen; the group's
    // caption follows the engine the dialog stored.
    void captionFollowsReconfiguredEngine()
    {
        writeFile();
        SettingsStore store(settingsFile());
        // Written into the store after it has loaded the file, so restore sees SQLite and this
        // path in place of the file's connection keys.
        store.writeString(QStringLiteral("sql"), QStringLiteral("silnik"), QStringLiteral("SQLite"));
        store.writeString(QStringLiteral("sql"), QStringLiteral("baza"), QStringLiteral("C:/Spisarka/spis.sqlite"));
        SettingsWindow w(&store);
        FormStorage::restore(&w.window, store);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QCOMPARE(w.general->AdvGroupBox1->title(), QStringLiteral("BAZA SQLite"));
        QCOMPARE(w.general->Edit4->text(), QStringLiteral("C:/Spisarka/spis.sqlite"));

        store.writeString(QStringLiteral("sql"), QStringLiteral("silnik"), QStringLiteral("MSSQL"));
        store.writeString(QStringLiteral("sql"), QStringLiteral("baza"), QStringLiteral("CDN_Firma"));
        // Only Edit4's text changes after the engine key. The expected title shows that an edit of
        // that field refreshes the caption from the engine held in the store.
        w.general->Edit4->setText(QStringLiteral("CDN_Firma"));
        QCOMPARE(w.general->AdvGroupBox1->title(), QStringLiteral("BAZA MSSQL"));
    }

    void restoreReadsStoredTexts_data()
    {
        // Each row stores one line, or nothing, and names the control and its expected valueText.
        QTest::addColumn<QString>("line");   // empty: key missing
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("expected");

        QTest::newRow("missing folder takes default") << QString() << "cxTextEdit1" << "odczyty";
        QTest::newRow("missing Windows path takes default")
            << QString() << "edtSciezkaKolektorWindows" << "\\odczyty.txt";
        QTest::newRow("stored folder") << QStringLiteral("cxTextEdit1_Text=C:\\dane\\odczyty") << "cxTextEdit1"
                                       << "C:\\dane\\odczyty";
        // Lower-case yes counts as true, N as false, and any other word reads FALSE.
        QTest::newRow("yes in lower case") << QStringLiteral("chbEdycjaIlosciArkusza_Checked=yes")
                                           << "chbEdycjaIlosciArkusza" << "TRUE";
        QTest::newRow("N") << QStringLiteral("chbExportPDF_Checked=N") << "chbExportPDF" << "FALSE";
        QTest::newRow("not a yes/no word") << QStringLiteral("chbWyborDrukarki_Checked=tak") << "chbWyborDrukarki"
                                           << "FALSE";
        QTest::newRow("copies") << QStringLiteral("AdvSpinEdit1_Value=3") << "AdvSpinEdit1" << "3";
        // A word for the copy count reads as 0. Collector index 3 lies past the three options and
        // falls back to 0.
        QTest::newRow("text for copies") << QStringLiteral("AdvSpinEdit1_Value=trzy") << "AdvSpinEdit1" << "0";
        QTest::newRow("collector type") << QStringLiteral("rgTypKolektora_ItemIndex=2") << "rgTypKolektora" << "2";
        QTest::newRow("collector type out of range") << QStringLiteral("rgTypKolektora_ItemIndex=3") << "rgTypKolektora"
                                                     << "0";
        QTest::newRow("template path") << QStringLiteral("AdvEdit5_Text=C:\\Spisarka\\Różnice 2.rpt") << "AdvEdit5"
                                       << "C:\\Spisarka\\Różnice 2.rpt";
        // A missing template key takes the shipped file, but an empty stored value stays empty.
        QTest::newRow("missing template takes the shipped one") << QString() << "AdvEdit1"
                                                                << ShippedTemplates::underlay();
        QTest::newRow("missing count-sheet template") << QString() << "AdvEdit2" << ShippedTemplates::countSheet();
        QTest::newRow("empty template kept") << QStringLiteral("AdvEdit3_Text=") << "AdvEdit3" << QString();
    }

    void restoreReadsStoredTexts()
    {
        QFETCH(QString, line);
        QFETCH(QString, control);
        QFETCH(QString, expected);

        writeFile(line);
        SettingsStore store(settingsFile());
        SettingsWindow w(&store);
        FormStorage::restore(&w.window, store);
        QCOMPARE(w.valueText(control), expected);
    }

    void restoreFillsConnectionAndAppliesRules()
    {
        // Index 1 is the keyboard emulator option, which hides both collector paths. The ticked
        // prefix box shows the WNP field with its stored text.
        writeFile(QStringLiteral("rgTypKolektora_ItemIndex=1\r\nchbDopisuj_Checked=TRUE\r\nedtWNP_Text=N-\r\n"));
        SettingsStore store(settingsFile());
        SettingsWindow w(&store);
        FormStorage::restore(&w.window, store);

        QCOMPARE(w.general->Edit3->text(), QStringLiteral("SRV\\OPTIMA"));
        QCOMPARE(w.general->Edit4->text(), QStringLiteral("CDN_Firma"));
        // Edit6 holds the unscrambled password, masked by password echo mode.
        QCOMPARE(w.general->Edit6->text(), QStringLiteral("tajne"));
        QCOMPARE(w.general->Edit6->echoMode(), QLineEdit::Password);
        QVERIFY(!w.general->checkBox12->isChecked());
        // "Emulator klawiatury" and ticked prefixes, as stored.
        QVERIFY(!w.general->cxTextEdit2->isVisibleTo(w.general));
        QVERIFY(!w.general->edtSciezkaKolektorWindows->isVisibleTo(w.general));
        QVERIFY(w.general->edtWNP->isVisibleTo(w.general));
        QVERIFY(w.general->lblWNP->isVisibleTo(w.general));
        QCOMPARE(w.general->edtWNP->text(), QStringLiteral("N-"));
    }

    void saveWritesOnlyAfterZapisz_data()
    {
        // An empty button means neither Zapisz button is pressed. The file must then stay byte for
        // byte as written.
        QTest::addColumn<QString>("button");   // empty: not pressed
        QTest::newRow("general page") << "AdvGlowButton17";
        QTest::newRow("print page") << "AdvGlowButton16";
        QTest::newRow("not pressed") << "";
    }

    void saveWritesOnlyAfterZapisz()
    {
        QFETCH(QString, button);
        writeFile(QStringLiteral("AdvSpinEdit1_Value=1\r\n"));
        // Raw bytes are kept so the not-pressed case can compare the whole file, line ends and
        // encoding included.
        const QByteArray before = fileBytes(settingsFile());
        {
            SettingsStore store(settingsFile());
            // Read-only, as after start-up. Only a Zapisz click may open it for writing.
            store.setReadOnly(true);
            SettingsWindow w(&store);
            FormStorage::restore(&w.window, store);
            QCOMPARE(w.print->AdvSpinEdit1->value(), 1);

            w.print->AdvSpinEdit1->setValue(2);
            if (!button.isEmpty())
                w.control<QPushButton>(button)->click();
            // The values are taken when the window closes, not when the button is pressed.
            w.print->AdvSpinEdit1->setValue(4);
            w.general->edtST->setText(QStringLiteral("ST/"));
            // Index 2 selects the Windows collector. The reread window must show this by making
            // its path field visible.
            w.general->setRgTypKolektoraIndex(2);
            w.general->chbKolektor->setChecked(true);
            FormStorage::save(&w.window, store);
        }
        // Without a click the store stays read-only, and save must leave the file untouched even
        // though controls changed.
        if (button.isEmpty()) {
            QCOMPARE(fileBytes(settingsFile()), before);
            return;
        }
        SettingsStore reread(settingsFile());
        const QString section = QStringLiteral("TMSForm2");
        QCOMPARE(reread.readString(section, QStringLiteral("AdvSpinEdit1_Value")), QStringLiteral("4"));
        QCOMPARE(reread.readString(section, QStringLiteral("edtST_Text")), QStringLiteral("ST/"));
        QCOMPARE(reread.readString(section, QStringLiteral("rgTypKolektora_ItemIndex")), QStringLiteral("2"));
        // Untouched controls are saved too: PDF export as FALSE and the reading folder as its
        // default "odczyty".
        QCOMPARE(reread.readString(section, QStringLiteral("chbExportPDF_Checked")), QStringLiteral("FALSE"));
        QCOMPARE(reread.readString(section, QStringLiteral("cxTextEdit1_Text")), QStringLiteral("odczyty"));
        // Kept, so that starting the program again does not loosen the collector-only rule.
        QCOMPARE(reread.readString(section, QStringLiteral("chbKolektor_Checked")), QStringLiteral("TRUE"));
        // Connection fields never become control keys in TMSForm2; the sql section keeps its own
        // keys.
        for (const char *key : {"Edit3_Text", "Edit4_Text", "Edit5_Text", "Edit6_Text", "checkBox12_Checked"})
            QVERIFY2(!reread.valueExists(section, QString::fromLatin1(key)), key);
        // The connection keys are left as they were.
        QCOMPARE(reread.readString(QStringLiteral("sql"), QStringLiteral("serwer")), QStringLiteral("SRV\\OPTIMA"));

        // The next run shows what was saved.
        SettingsWindow next(&reread);
        // A second window restored from the reread store must show the saved values and apply the
        // collector rule to them.
        FormStorage::restore(&next.window, reread);
        QCOMPARE(next.print->AdvSpinEdit1->value(), 4);
        QCOMPARE(next.general->edtST->text(), QStringLiteral("ST/"));
        QVERIFY(next.general->edtSciezkaKolektorWindows->isVisibleTo(next.general));
        QVERIFY(next.general->chbKolektor->isChecked());
    }

    // "Ilość kopii:" N prints N + 1 copies; the page says so beside the field, as the field
    // changes and as it comes from the settings file.
    void copiesShownBesideTheField_data()
    {
        // typed -1 leaves the value as read. The text shown is value + 1: stored 3 shows "= 4
        // egz.", and typing 0 over a stored 3 shows "= 1 egz.".
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("typed"); // -1: left as read
        QTest::addColumn<QString>("shown");
        QTest::newRow("default") << QString() << -1 << "= 1 egz.";
        QTest::newRow("stored 3") << QStringLiteral("AdvSpinEdit1_Value=3") << -1 << "= 4 egz.";
        QTest::newRow("typed 1") << QString() << 1 << "= 2 egz.";
        QTest::newRow("typed back to 0") << QStringLiteral("AdvSpinEdit1_Value=3") << 0 << "= 1 egz.";
    }

    void copiesShownBesideTheField()
    {
        QFETCH(QString, line);
        QFETCH(int, typed);
        QFETCH(QString, shown);
        writeFile(line);
        SettingsStore store(settingsFile());
        SettingsWindow w(&store);
        FormStorage::restore(&w.window, store);
        if (typed >= 0) {
            // selectAll and then key clicks replace the value the way a user types, so the label
            // must follow each edit, not only setValue.
            w.print->AdvSpinEdit1->selectAll();
            QTest::keyClicks(w.print->AdvSpinEdit1, QString::number(typed));
        }
        auto *label = w.control<QLabel>(QStringLiteral("lblIloscEgzemplarzy"));
        QVERIFY(label);
        QCOMPARE(label->text(), shown);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // The label stands right of the spin box, and their vertical centres differ by less than 8
        // pixels.
        QVERIFY(at(w.print, "AdvSpinEdit1").x() + w.print->AdvSpinEdit1->width() <= at(w.print, "lblIloscEgzemplarzy").x());
        QVERIFY(qAbs(at(w.print, "AdvSpinEdit1").y() + w.print->AdvSpinEdit1->height() / 2
                     - (at(w.print, "lblIloscEgzemplarzy").y() + label->height() / 2)) < 8);
    }

    void fieldsHoldOneLine_data()
    {
        QTest::addColumn<QString>("field");
        // Every free-text path field on both pages, template fields included.
        for (const char *name : {"cxTextEdit1", "cxTextEdit2", "edtSciezkaKolektorWindows", "edtST", "edtWNP", "edtWYP",
                                 "AdvEdit1", "AdvEdit2", "AdvEdit3", "AdvEdit4", "AdvEdit5"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // A folder pasted with a line break (and a section after it) stays one line: typed into the
    // field, then through the settings file into the next run.
    void fieldsHoldOneLine()
    {
        QFETCH(QString, field);
        writeFile();
        {
            SettingsStore store(settingsFile());
            SettingsWindow w(&store);
            auto *edit = w.control<QLineEdit>(field);
            QVERIFY(edit);
            edit->clear();
            // The field is expected to drop the CR and LF characters, so the pasted text becomes
            // one line. A line break reaching the file could start a section of its own.
            edit->insert(QStringLiteral("C:\\odczyty\r\n[sql]\r\nserwer=OBCY"));
            QCOMPARE(edit->text(), QStringLiteral("C:\\odczyty[sql]serwer=OBCY"));
            // Called on the general page, it makes the store writable, so the save below reaches
            // the file.
            w.general->AdvGlowButton16Click();
            FormStorage::save(&w.window, store);
        }
        SettingsStore reread(settingsFile());
        // The server key keeps its written value, so the pasted "[sql]" did not become a real
        // section.
        QCOMPARE(reread.readString(QStringLiteral("sql"), QStringLiteral("serwer")), QStringLiteral("SRV\\OPTIMA"));
        QCOMPARE(reread.readString(QStringLiteral("TMSForm2"), field + QStringLiteral("_Text")),
                 QStringLiteral("C:\\odczyty[sql]serwer=OBCY"));
    }

    void collectorTypeRule_data()
    {
        // Option 0 shows the Data_Read folder, option 2 the Windows path, and option 1 neither.
        // The reading folder shows for every option.
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("dataReadShown");
        QTest::addColumn<bool>("windowsPathShown");
        QTest::newRow("CipherLab 8300") << 0 << true << false;
        QTest::newRow("Emulator klawiatury") << 1 << false << false;
        QTest::newRow("Kolektor z systemem Windows") << 2 << false << true;
    }

    void collectorTypeRule()
    {
        QFETCH(int, option);
        QFETCH(bool, dataReadShown);
        QFETCH(bool, windowsPathShown);

        ConfigPage page;
        page.cxTextEdit2->setText(QStringLiteral("C:\\CipherLab"));
        page.edtSciezkaKolektorWindows->setText(QStringLiteral("\\Moje\\odczyty.txt"));
        // Away first, so that the click is what sets the rule.
        page.findChild<QRadioButton *>(QStringLiteral("rgTypKolektora_%1").arg((option + 1) % 3))->click();
        // Together with the click above: (option + 1) % 3 first picks a different option, for
        // example 0 when option is 2. The rule therefore runs because of this click, not from the
        // page's initial state.
        page.findChild<QRadioButton *>(QStringLiteral("rgTypKolektora_%1").arg(option))->click();

        QCOMPARE(page.rgTypKolektoraIndex(), option);
        QCOMPARE(page.cxLabel2->isVisibleTo(&page), dataReadShown);
        QCOMPARE(page.cxTextEdit2->isVisibleTo(&page), dataReadShown);
        QCOMPARE(page.cxLabel3->isVisibleTo(&page), windowsPathShown);
        QCOMPARE(page.edtSciezkaKolektorWindows->isVisibleTo(&page), windowsPathShown);
        QVERIFY(page.cxTextEdit1->isVisibleTo(&page));
        // Hiding a field keeps its text.
        QCOMPARE(page.cxTextEdit2->text(), QStringLiteral("C:\\CipherLab"));
        QCOMPARE(page.edtSciezkaKolektorWindows->text(), QStringLiteral("\\Moje\\odczyty.txt"));
    }

    void prefixRule()
    {
        // The six prefix labels and fields show only while chbDopisuj is ticked. Unticking hides
        // them but keeps the typed text.
        ConfigPage page;
        const QList<QWidget *> prefixWidgets{page.lblST, page.edtST, page.lblWNP, page.edtWNP, page.lblWYP, page.edtWYP};
        auto shown = [&] {
            int n = 0;
            for (QWidget *w : prefixWidgets)
                n += w->isVisibleTo(&page) ? 1 : 0;
            return n;
        };
        QCOMPARE(shown(), 0);
        page.chbDopisuj->click();
        QCOMPARE(shown(), 6);
        page.edtST->setText(QStringLiteral("T"));
        page.edtWYP->setText(QStringLiteral("W"));
        page.chbDopisuj->click();
        QCOMPARE(shown(), 0);
        QCOMPARE(page.edtST->text(), QStringLiteral("T"));
        QCOMPARE(page.edtWYP->text(), QStringLiteral("W"));
        // The other check box runs the same rule: ticking the prefix box without a click of its
        // own takes effect with it.
        page.chbDopisuj->setChecked(true);
        page.chbWymuszajRodzajInw->click();
        QCOMPARE(shown(), 6);
    }

    void placementRoundTrip_data()
    {
        QTest::addColumn<QRect>("normal");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << QRect(40, 30, 620, 410) << false;
        // The maximized row checks that a save made while maximized still records the normal
        // rectangle.
        QTest::newRow("maximized") << QRect(25, 20, 500, 380) << true;
    }

    void placementRoundTrip()
    {
        QFETCH(QRect, normal);
        QFETCH(bool, maximized);
        writeFile();
        {
            SettingsStore store(settingsFile());
            SettingsWindow w(&store);
            // The geometry is set before showing, so the normal geometry is the given rect even
            // when the window is then maximized.
            w.window.setGeometry(normal);
            if (maximized)
                w.window.showMaximized();
            else
                w.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w.window));
            FormStorage::save(&w.window, store);
        }
        SettingsStore store(settingsFile());
        // Placement is stored under these five keys in the same section as the controls.
        for (const char *key : {"Flags", "ShowCmd", "MinMaxPos", "NormPos", "PixelsPerInch"})
            QVERIFY2(store.valueExists(QStringLiteral("TMSForm2"), QString::fromLatin1(key)), key);

        SettingsWindow w(&store);
        FormStorage::restore(&w.window, store);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QCOMPARE(w.window.isMaximized(), maximized);
        // normalGeometry rather than geometry, so the maximized case compares the restored-down
        // rectangle.
        QCOMPARE(w.window.normalGeometry().size(), normal.size());
        QCOMPARE(w.window.normalGeometry().topLeft(), normal.topLeft());
    }

    void templateButtonsFillTheirField_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::newRow("pre-count list") << "AdvGlowButton1" << "AdvEdit1";
        QTest::newRow("differences") << "AdvGlowButton10" << "AdvEdit3";
        QTest::newRow("pre-count list 2") << "AdvGlowButton19" << "AdvEdit4";
        QTest::newRow("differences 2") << "AdvGlowButton20" << "AdvEdit5";
        QTest::newRow("count sheet") << "AdvGlowButton4" << "AdvEdit2";
    }

    void templateButtonsFillTheirField()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        PrintConfigPage page;
        const QString chosen = mDir.filePath(QStringLiteral("wzory/Podkładka.rpt"));

        // The queued name answers the open-file dialog. The clicked button's field must show it
        // with native separators.
        messages().pushFileName(chosen);
        page.findChild<QPushButton *>(button)->click();
        // Only AdvEdit followed by one digit, which gives the five template fields.
        const QList<QLineEdit *> fields = page.findChildren<QLineEdit *>(QRegularExpression(QStringLiteral("^AdvEdit\\d$")));
        QCOMPARE(fields.size(), 5);
        // The other fields keep what a new installation starts with: the shipped templates.
        for (QLineEdit *f : fields)
            QCOMPARE(f->text(), f->objectName() == field ? QDir::toNativeSeparators(chosen)
                                                         : StoredControls::defaultValue(f->objectName()).toString());
        // Exactly one OpenFile request, with the rpt filter, starting in the program folder.
        const auto shown = messages().takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageService::Kind::OpenFile);
        QCOMPARE(shown[0].text, QStringLiteral("Szablony wydruków (*.rpt)"));
        QCOMPARE(shown[0].folder, AppOptions::current().programDir);

        // Cancelling the dialog leaves the field as it was.
        page.findChild<QPushButton *>(button)->click();
        QCOMPARE(page.findChild<QLineEdit *>(field)->text(), QDir::toNativeSeparators(chosen));
    }
};

QTEST_MAIN(TestSettingsPages)
#include "tst_settingspages.moc"
