/*
 * Runs the program's windows and a few Qt widgets on a 1024 × 768 screen in the Polish locale,
 * checking that everything fits and reads as Polish. main writes an offscreen screen description
 * before the QApplication is built, installs PolishDesktop, then hands the test object to QTest.
 * unreachable measures one window against the screen's available area, and checkDialog wraps it
 * into handlers pushed on the message service, so that dialogs opened by clicks get shown,
 * measured, recorded and rejected. everyWindowFits walks the login screen, the register, the
 * settings pages and then the dialogs, collecting every problem and checking them together at the
 * end.
 */
#include "app/storedcontrols.h"
#include "app/ui/formstorage.h"
#include "app/ui/mainwindow.h"
#include "common/appoptions.h"
#include "common/polishconventions.h"
#include "common/settingsstore.h"
#include "sheets/ui/dodajzeznakowego.h"
#include "support/testdatabase.h"
#include "widgets/dbgrid.h"
#include "widgets/messageservice.h"
#include "widgets/polishdesktop.h"
#include "widgets/screenfit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

const QSize SmallScreen(1024, 768);

// Every fit check measures against the available geometry, which excludes desktop panels, not
// against the full screen.
QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Walks the ancestors from the parent up to, but not including, the window itself, so a window
// that is itself a scroll area does not exempt its own buttons.
bool insideScrollArea(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(w))
            return true;
    // No scroll area on the way, so the button has to be within the window's edges to be
    // reachable.
    return false;
}

// What of the window cannot be reached: the window beyond the screen's available area, a
// minimum size larger than it, or a shown button (outside scrolled areas) beyond the window's
// edges. Empty when everything is within reach. Screenshots go to $SPISARKA_SCREENSHOTS.
QString unreachable(QWidget *window, const QString &name)
{
    // Layouts settle (and scroll bars appear) before anything is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Handles whatever the posted layout requests produced, such as resizes, before sizes are
    // read.
    QCoreApplication::processEvents();
    // Each screenshot is named after the check, for example register.png, and grab renders the
    // window even on the offscreen platform.
    if (const QString dir = qEnvironmentVariable("SPISARKA_SCREENSHOTS"); !dir.isEmpty())
        window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    QStringList problems;
    const QRect area = available();
    // frameGeometry includes the title bar, and the whole frame must lie inside the area, not just
    // overlap it.
    if (!area.contains(window->frameGeometry()))
        problems << u"window %1,%2 %3×%4 beyond %5×%6"_s.arg(window->frameGeometry().x())
                        .arg(window->frameGeometry().y())
                        .arg(window->frameGeometry().width())
                        .arg(window->frameGeometry().height())
                        .arg(area.width())
                        .arg(area.height());
    // Takes the larger of each dimension: a hint of 900×800 with an explicit minimum of 1000×600
    // gives 1000×800, too tall for a 728-high area.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (minimum.width() > area.width() || minimum.height() > area.height())
        problems << u"minimum %1×%2"_s.arg(minimum.width()).arg(minimum.height());
    // A page may scroll down, but no page may need scrolling sideways to reach its fields.
    const auto areas = window->findChildren<QScrollArea *>();
    // Scroll areas on hidden pages are skipped, since isVisibleTo is false for them.
    for (const QScrollArea *scroll : areas)
        if (scroll->isVisibleTo(window) && scroll->horizontalScrollBar()->isVisible())
            problems << u"scroll area %1 scrolls sideways"_s.arg(scroll->objectName());
    const auto buttons = window->findChildren<QAbstractButton *>();
    for (const QAbstractButton *b : buttons) {
        // findChildren also returns buttons of child dialogs, so those belonging to another
        // top-level window are left to that window's own check.
        if (b->window() != window || !b->isVisibleTo(window) || insideScrollArea(b, window))
            continue;
        // The rectangle is in the window's own coordinates, like window->rect(), and the report
        // gives its right and bottom edges.
        const QRect r(b->mapTo(window, QPoint(0, 0)), b->size());
        if (!window->rect().contains(r))
            problems << u"button %1 \"%2\" at %3,%4"_s.arg(b->objectName(), b->text()).arg(r.right()).arg(r.bottom());
    }
    // No problems join to an empty string, which callers compare with QString().
    return problems.join(u"; "_s);
}

// Shows a modal window the way the message service does, checks it and closes it.
std::function<int(QDialog *)> checkDialog(QStringList *problems, QString *opened, const QString &name,
                                          std::function<void(QDialog *)> also = {})
{
    // Copies the pointers, name and extra step, so problems and opened must outlive every call of
    // the handler. The object name is recorded first so the test knows which dialog opened even
    // when it fails to show. The extra step runs while the dialog is still shown, letting it open
    // nested dialogs, and the handler returns Rejected in place of the dialog's own result.
    return [=](QDialog *d) {
        *opened = d->objectName();
        d->show();
        if (!QTest::qWaitForWindowExposed(d))
            problems->append(name + u": not shown"_s);
        else if (const QString p = unreachable(d, name); !p.isEmpty())
            problems->append(name + u": "_s + p);
        if (also)
            also(d);
        d->hide();
        return int(QDialog::Rejected);
    };
}

} // namespace

// The program on a 1024 × 768 screen, in Polish: every window fits and can be worked with, Qt's
// own dialogs speak Polish, dates read as dd.MM.yyyy and drop-down lists stay short.
class TestSmallScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before every test function, so each test runs with the message service in
    // scripted mode.
    void init() { MessageService::instance().setScripted(true); }

    // Passes only when main's screen description took effect, or the real display has this size.
    void theScreenIs1024x768() { QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), SmallScreen); }

    // DontUseNativeDialog forces Qt's widget-based dialog, whose buttons and labels exist as child
    // widgets to find; ampersands are removed because the mnemonic marker's place is not part of
    // the check.
    void qtDialogsSpeakPolish()
    {
        QFileDialog save(nullptr, u"Eksport"_s);
        save.setOption(QFileDialog::DontUseNativeDialog);
        save.setAcceptMode(QFileDialog::AcceptSave);
        auto *buttons = save.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"Anuluj"_s);
        QCOMPARE(buttons->button(QDialogButtonBox::Save)->text().remove(u'&'), u"Zachowaj"_s);
        QCOMPARE(save.findChild<QLabel *>(u"lookInLabel"_s)->text().remove(u'&'), u"Szukaj w:"_s);
        QFileDialog open(nullptr, u"Szablon"_s);
        open.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(open.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->text().remove(u'&'),
                 u"Otwórz"_s);
    }

    void calendarAndDatesArePolish()
    {
        QCOMPARE(QLocale().language(), QLocale::Polish);
        QCalendarWidget calendar;
        calendar.setSelectedDate(QDate(2026, 12, 12));
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        // The month button shows the month of the selected date, December.
        auto *month = calendar.findChild<QToolButton *>(u"qt_calendar_monthbutton"_s);
        QVERIFY(month);
        QCOMPARE(month->text(), u"grudzień"_s);
        // dayName counts from Monday as 1.
        QCOMPARE(calendar.locale().dayName(1, QLocale::ShortFormat), u"pon."_s);

        QDateEdit edit(QDate(2026, 12, 12));
        edit.setDisplayFormat(PolishConventions::dateFormat());
        QCOMPARE(edit.text(), u"12.12.2026"_s);
    }

    // 200 items with the current one in the middle would let an unlimited popup grow to fill the
    // screen.
    void dropDownListsStayShort()
    {
        QComboBox combo;
        for (int i = 0; i < 200; ++i)
            combo.addItem(u"Miejsce %1"_s.arg(i));
        combo.setCurrentIndex(100);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QCOMPARE(combo.maxVisibleItems(), PolishDesktop::VisibleListItems);
        combo.showPopup();
        QWidget *popup = combo.view()->window();
        // The popup may appear only after events are processed, so QTRY_VERIFY waits for it.
        QTRY_VERIFY(popup->isVisible());
        // The popup's height is printed on failure.
        QVERIFY2(popup->height() < available().height() / 2, qPrintable(QString::number(popup->height())));
        combo.hidePopup();
    }

    void fitted_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        const QRect area(0, 0, 1024, 728);
        // Already inside the area, so unchanged.
        QTest::newRow("fits already") << QRect(10, 20, 800, 600) << QSize() << QRect(10, 20, 800, 600);
        // Only the width exceeds 1024, so it is cut to 1024 and the position stays.
        QTest::newRow("too large") << QRect(0, 0, 1219, 706) << QSize() << QRect(0, 0, 1024, 706);
        // The width is cut to 1024 and x set to 0; 700 fits in 728, but the bottom at 1000 does
        // not, so y becomes 728 − 700 = 28.
        QTest::newRow("too tall, moved up") << QRect(50, 300, 1100, 700) << QSize() << QRect(0, 28, 1024, 700);
        // The right edge at 1300 is past 1024, so x moves to 1024 − 400 = 624.
        QTest::newRow("beyond the right edge") << QRect(900, 10, 400, 300) << QSize() << QRect(624, 10, 400, 300);
        QTest::newRow("left of the screen") << QRect(-2000, -50, 400, 300) << QSize() << QRect(0, 0, 400, 300);
        // The size stops at the 1100×800 minimum rather than the area, and the window is placed at
        // the area's top-left corner.
        QTest::newRow("minimum larger than the area keeps the corner")
            << QRect(300, 300, 1200, 900) << QSize(1100, 800) << QRect(0, 0, 1100, 800);
    }

    void fitted()
    {
        QFETCH(QRect, rect);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        // The area is given explicitly, so these cases do not depend on the real screen.
        QCOMPARE(ScreenFit::fitted(rect, QRect(0, 0, 1024, 728), minimum), expected);
    }

    void restoredPlacementFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<int>("pixelsPerInch");
        // Rows vary where the stored window was and the pixels per inch stored with it.
        QTest::newRow("from a larger screen") << QRect(200, 150, 1600, 1150) << 96;
        QTest::newRow("on a screen no longer attached") << QRect(2200, 100, 900, 600) << 96;
        QTest::newRow("at another resolution") << QRect(0, 0, 900, 700) << 48;
    }

    void restoredPlacementFitsTheScreen()
    {
        QFETCH(QRect, stored);
        QFETCH(int, pixelsPerInch);
        // A fresh settings file in a temporary directory, so nothing from other runs is read.
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(u"settings.ini"_s));
        StoredControls::Placement p;
        p.left = stored.left();
        p.top = stored.top();
        p.width = stored.width();
        p.height = stored.height();
        p.pixelsPerInch = pixelsPerInch;
        StoredControls::writePlacement(store, p);
        QMainWindow window;
        window.setCentralWidget(new QWidget);
        // Reads back the placement written above; only containment in the available area is
        // checked, not the exact position.
        FormStorage::restore(&window, store);
        QVERIFY2(available().contains(window.geometry()),
                 qPrintable(u"%1,%2 %3×%4"_s.arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())));
    }

    void messageBoxKeepsTheSheetNumberTogether()
    {
        const QString text = u"Czy na pewno chcesz usunąć arkusz inwentaryzacyjny o numerze AI/12/2026?"_s;
        // Comparing after removing U+2060 shows boxText only inserts word joiners, characters that
        // forbid a line break where they stand.
        const QString shown = MessageService::boxText(text);
        QCOMPARE(QString(shown).remove(QChar(0x2060)), text);
        // The widest line width at which the plain text breaks inside the number.
        const QFont font = QApplication::font();
        // Lays the text out with the application font at a fixed width and returns each line's
        // substring.
        auto lines = [&](const QString &t, qreal width) {
            QTextLayout layout(t, font);
            layout.beginLayout();
            QStringList out;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                out << t.mid(line.textStart(), line.textLength());
            }
            layout.endLayout();
            return out;
        };
        // A line ending in a slash, with or without a joiner after it, means the break fell inside
        // AI/12/2026.
        auto brokenInNumber = [](const QStringList &ls) {
            for (const QString &l : ls)
                if (l.trimmed().endsWith(u'/') || l.trimmed().endsWith(QString(u'/') + QChar(0x2060)))
                    return true;
            return false;
        };
        int breaking = 0;
        // Scans from 600 down to 101 pixels and keeps the widest width at which the plain text
        // breaks inside the number.
        for (int width = 600; width > 100 && !breaking; --width)
            if (brokenInNumber(lines(text, width)))
                breaking = width;
        QVERIFY2(breaking, "the plain text never breaks in the number");
        // At that same width the joined text must not break in the number, and its last line must
        // hold the whole number, moved down together.
        const QStringList shownLines = lines(shown, breaking);
        QVERIFY2(!brokenInNumber(shownLines), qPrintable(shownLines.join(u" | "_s)));
        QVERIFY(shownLines.last().contains(u"AI/"_s));

        // The message box is only built when screenshots are wanted.
        if (const QString dir = qEnvironmentVariable("SPISARKA_SCREENSHOTS"); !dir.isEmpty()) {
            QMessageBox box(QMessageBox::Question, u"Potwierdź usunięcie arkusza"_s, shown,
                            QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            box.grab().save(dir + u"/question.png"_s);
        }
    }

    void everyWindowFits()
    {
        Test::TestDatabase db(50);
        QVERIFY2(db.isValid(), qPrintable(db.errorString()));
        // One sheet dated 12 December 2026 with the number AI/12/2026; the register is expected to
        // show exactly this row.
        db.exec(u"insert into cdn.KEVInwArkusze(ian_ianId, ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status,"
                " ian_DataWyst) values (1, 1, 2026, 12, 'AI/12/2026', 1, '2026-12-12')"_s);
        // Demo mode is switched off again at the end of the test.
        AppOptions::current().demo = true;
        auto window = std::make_unique<TTMSForm2>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(unreachable(window.get(), u"login"_s), QString());

        auto *codes = window->findChild<QComboBox *>(u"sComboBox1"_s);
        codes->setCurrentIndex(codes->findText(u"ADMIN"_s));
        // Enter in the password field logs in.
        QTest::keyClick(window->findChild<QLineEdit *>(u"sEdit1"_s), Qt::Key_Return);
        QCOMPARE(window->state(), TTMSForm2::State::Sheets);
        QCOMPARE(unreachable(window.get(), u"register"_s), QString());
        auto *close = window->findChild<QAbstractButton *>(u"AdvGlowButton7"_s);
        QVERIFY(close->isVisible());
        auto *grid = window->findChild<QAbstractItemView *>(u"cxGrid1"_s);
        // Column 3 holds the sheet's date in Polish form.
        QCOMPARE(grid->model()->index(0, 3).data().toString(), u"12.12.2026"_s);
        // The filter row matches what the cell shows.
        auto *register_ = qobject_cast<DbGrid *>(grid);
        // The filter matches the displayed text: "12.12" finds the row, the ISO-style "2026-12"
        // and the wrong "11.12" find nothing.
        for (const auto &[typed, rows] : {std::pair{u"12.12"_s, 1}, {u"2026-12"_s, 0}, {u"11.12"_s, 0}}) {
            register_->setFilterText(3, typed);
            // Applied at once, so the row count can be read right after.
            register_->applyFilterNow();
            QCOMPARE(grid->model()->rowCount(), rows);
        }
        register_->clearFilter();
        QCOMPARE(grid->model()->rowCount(), 1);

        // Calls the page slots directly and measures each page.
        window->btnKonfOgolneClick();
        QCOMPARE(unreachable(window.get(), u"general-settings"_s), QString());
        window->AdvGlowButton11Click();
        QCOMPARE(unreachable(window.get(), u"print-settings"_s), QString());
        window->btnArkuszeClick();

        // Problems from every dialog are gathered and checked once at the end, so every dialog
        // gets measured even when an earlier one fails.
        QStringList problems;
        QString opened;
        // "Edycja" (and Enter on the row, which does the same) opens the editor; "Dodaj" the
        // generation dialog, centred over the main window although its own parent is not shown.
        messages().pushDialogHandler(checkDialog(&problems, &opened, u"sheet-editor"_s));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(opened, u"frmArkusz"_s);
        QPoint generationCentre;
        messages().pushDialogHandler(checkDialog(&problems, &opened, u"generation"_s, [&](QDialog *d) {
            generationCentre = d->frameGeometry().center();
        }));
        window->findChild<QAbstractButton *>(u"btnDodajArkusz"_s)->click();
        QCOMPARE(opened, u"frmDodajPozycje"_s);
        // The generation dialog's centre must lie within 8 pixels (Manhattan distance) of the main
        // window's centre.
        QVERIFY2((generationCentre - window->frameGeometry().center()).manhattanLength() <= 8,
                 qPrintable(u"%1,%2"_s.arg(generationCentre.x()).arg(generationCentre.y())));

        messages().pushDialogHandler(checkDialog(&problems, &opened, u"count-sheets"_s, [&](QDialog *d) {
            // The inner handler is pushed before the click, so the editor opened from within
            // count-sheets is measured while count-sheets is still shown.
            messages().pushDialogHandler(checkDialog(&problems, &opened, u"count-sheet-editor"_s));
            d->findChild<QAbstractButton *>(u"btnDodajArkuszPom"_s)->click();
        }));
        window->findChild<QAbstractButton *>(u"AdvGlowButton8"_s)->click();
        QCOMPARE(opened, u"frmArkPomElem"_s);

        // Opens the general-settings page again before its buttons are clicked.
        window->btnKonfOgolneClick();
        messages().pushDialogHandler(checkDialog(&problems, &opened, u"users"_s, [&](QDialog *d) {
            messages().pushDialogHandler(checkDialog(&problems, &opened, u"user"_s));
            d->findChild<QAbstractButton *>(u"AdvGlowButton4"_s)->click();
        }));
        window->findChild<QAbstractButton *>(u"AdvGlowButton9"_s)->click();
        QCOMPARE(opened, u"frmDodaj"_s);
        messages().pushDialogHandler(checkDialog(&problems, &opened, u"connection"_s));
        window->findChild<QAbstractButton *>(u"AdvGlowButton3"_s)->click();
        QCOMPARE(opened, u"Form3"_s);
        {
            // Built with the main window as parent and destroyed at the end of the block, before
            // the problems are checked.
            TForm4 codeList(window.get());
            messages().pushDialogHandler(checkDialog(&problems, &opened, u"code-list"_s));
            messages().execDialog(&codeList);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"\n"_s)));

        // The window is destroyed before demo mode is switched off.
        window.reset();
        AppOptions::current().demo = false;
    }
};

int main(int argc, char **argv)
{
    // The offscreen platform's screen made a 1024 × 768 one (under a real display, that display).
    QTemporaryDir config;
    // Also matches values that already carry options after "offscreen".
    if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(u"offscreen"_s)) {
        QFile file(config.filePath(u"screen.json"_s));
        // Without the description the screen size would be wrong, so the run stops with 1.
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768,)"
                   R"( "logicalDpi": 96}]})");
        file.close();
        // Must happen before QApplication is constructed, since the platform plugin reads this
        // variable then; config stays alive until main returns, keeping the file in place.
        qputenv("QT_QPA_PLATFORM", (u"offscreen:configfile="_s + file.fileName()).toLocal8Bit());
    }
    QApplication app(argc, argv);
    // Installed before any test runs, so every test sees the Polish setup.
    PolishDesktop::install(app);
    TestSmallScreen test;
    // The test object runs once, with the command-line arguments passed on to QTest.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smallscreen.moc"
