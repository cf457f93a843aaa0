/*
 * Drives the sheet editor and the count sheet editor through their buttons and keys against a
 * generated test database. It checks that icon-only buttons carry hints and accessible names, and
 * that each shortcut key does exactly what a click does. init gives every test a fresh database
 * with one generated sheet, and openEditor puts an editor into a named state. trace turns what
 * followed into one comparable string, built from the questions and windows the scripted
 * MessageService records, the collector-read counter, the editor's close result and the
 * book-quantity total. Windows opened along the way go to dialog handlers pushed onto
 * MessageService, which inspect them and return a result.
 */
#include "app/ui/configpage.h"
#include "app/ui/mainwindow.h"
#include "app/userrights.h"
#include "common/appoptions.h"
#include "counts/countsheetstore.h"
#include "counts/readingsimport.h"
#include "counts/repeatedscans.h"
#include "counts/ui/arkpomelem.h"
#include "counts/ui/repeatedscansdialog.h"
#include "db/datamodule.h"
#include "sheets/sheetlist.h"
#include "sheets/ui/dodajzeznakowego.h"
#include "sheets/ui/unitarkusz.h"
#include "support/testdatabase.h"
#include "widgets/dbgrid.h"
#include "widgets/filterheader.h"
#include "widgets/messageservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <memory>

using namespace Spisarka;
using namespace Qt::StringLiterals;

namespace {

// The exact question texts the editors ask. Expected traces compare them verbatim after the prefix
// "asked ".
const QString RemoveQuestion = u"Czy na pewno chcesz usunąć podświetlony rekord?"_s;
const QString SaveChangesQuestion = u"Zapisać zmiany?"_s;
const QString LeaveBufferQuestion =
    u"Czy na pewno chcesz wyciągnąć z bufora bieżący arkusz? Dalsza edycja nie będzie możliwa"_s;

// Buttons that show a picture and no caption.
bool showsIconOnly(const QAbstractButton *button)
{
    // A button without an icon never counts, whatever its text.
    if (button->icon().isNull())
        return false;
    // Whitespace-only text counts as no caption.
    if (button->text().trimmed().isEmpty())
        return true;
    // A tool button in icon-only style shows no caption even when it has text.
    const auto *tool = qobject_cast<const QToolButton *>(button);
    return tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly;
}

// The icon-only buttons of a window (its hidden ones and those of its pop-ups included) that do
// not say what they do, as hint and as name for screen readers.
QStringList unexplainedButtons(const QWidget *window, const QString &where)
{
    QStringList out;
    // findChildren searches the whole subtree, so buttons inside nested widgets are included even
    // when they are hidden.
    const auto buttons = window->findChildren<QAbstractButton *>();
    for (const QAbstractButton *b : buttons) {
        if (!showsIconOnly(b))
            continue;
        // When no accessible name is set, the button's text stands in for it, so an icon-only tool
        // button with text passes the name check.
        const QString name = b->accessibleName().isEmpty() ? b->text() : b->accessibleName();
        QStringList missing;
        if (b->toolTip().trimmed().isEmpty())
            missing << u"hint"_s;
        if (name.trimmed().isEmpty())
            missing << u"accessible name"_s;
        // A report reads like `main window: QToolButton "btnX" (panel) has no hint and accessible
        // name`.
        if (!missing.isEmpty())
            out << u"%1: %2 \"%3\" (%4) has no %5"_s.arg(where, QString::fromLatin1(b->metaObject()->className()),
                                                         b->objectName(), b->parentWidget()->objectName(),
                                                         missing.join(u" and "_s));
    }
    return out;
}

// The program's classes a widget tree is made of ("TfrmArkusz", "DbGrid", ...).
QSet<QString> programClasses(const QWidget *window)
{
    QSet<QString> out;
    // findChildren leaves out the window itself, so it is added first.
    QList<const QObject *> objects{window};
    const auto children = window->findChildren<QWidget *>();
    objects.append(QList<const QObject *>(children.cbegin(), children.cend()));
    // Every superclass of each object is walked, so a program class also counts as walked when
    // only a subclass of it appears in the tree. The prefix "Spisarka::" is 10 characters, which
    // mid(10) cuts off.
    for (const QObject *o : objects)
        for (const QMetaObject *m = o->metaObject(); m; m = m->superClass())
            if (const QString name = QString::fromLatin1(m->className()); name.startsWith(u"Spisarka::"_s))
                out.insert(name.mid(10));
    return out;
}

// The widget classes the program's sources declare, with whether each is a window of its own.
QMap<QString, bool> declaredWidgetClasses()
{
    // Qt base classes that make a declared class a window of its own.
    static const QSet<QString> windows{u"QDialog"_s, u"QMainWindow"_s};
    // Qt base classes of plain widgets. A class deriving from any other class, including another
    // program class, is not listed at all.
    static const QSet<QString> widgets{u"QWidget"_s,     u"QFrame"_s,      u"QGroupBox"_s,       u"QTableView"_s,
                                       u"QHeaderView"_s, u"QToolButton"_s, u"QAbstractButton"_s, u"QLabel"_s,
                                       u"QScrollArea"_s, u"QTabWidget"_s,  u"QStackedWidget"_s,  u"QTableWidget"_s};
    QMap<QString, bool> out;
    // The test data folder lies in the tests folder beside the sources (it need not exist).
    const QString src = QDir::cleanPath(qEnvironmentVariable("SPISARKA_TEST_DATA") + u"/../../src"_s);
    // The pattern matches only declarations at the start of a line with one public Qt base: "class
    // Foo final : public QDialog" gives Foo mapped to true.
    static const QRegularExpression declaration(u"^class\\s+(\\w+)\\s*(?:final\\s*)?:\\s*public\\s+(Q\\w+)"_s,
                                                QRegularExpression::MultilineOption);
    QDirIterator it(src, {u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Only headers in a ui or widgets folder are read.
        if (!path.contains(u"/ui/"_s) && !path.contains(u"/widgets/"_s))
            continue;
        QFile file(path);
        // Unreadable headers are skipped without a report.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = declaration.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            // The window bases are checked first, so a class with a window base is always marked
            // as a window.
            if (windows.contains(match.captured(2)))
                out.insert(match.captured(1), true);
            else if (widgets.contains(match.captured(2)))
                out.insert(match.captured(1), false);
        }
    }
    return out;
}

// A key as the keyboard gives it: to the window, through Qt's shortcut handling, to the focus.
void press(QWidget *window, const QKeySequence &key)
{
    // Only the first key combination of the sequence is sent.
    const QKeyCombination k = key[0];
    // The key is sent to the window handle rather than to a widget, so Qt's shortcut map sees it
    // before the focus widget does, as with a real keyboard.
    QTest::keyClick(window->windowHandle(), k.key(), k.keyboardModifiers());
}

void type(QWidget *window, const QString &text)
{
    // One key click per character, using its Latin-1 code, the way a scanner's keystrokes arrive.
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

bool activate(QWidget *window)
{
    window->show();
    window->activateWindow();
    // Returns false if the window system never reports the window active; openEditor then returns
    // null.
    return QTest::qWaitForWindowActive(window);
}

QKeySequence keyNamed(const QString &name)
{
    // PortableText reads names such as "Ctrl+S", "Ins" and "Esc" the same way on every platform.
    return QKeySequence::fromString(name, QKeySequence::PortableText);
}

} // namespace

// Icon-only buttons say what they do, and the two counting windows answer the keyboard: each key
// runs its button's own handler, never for a button that is hidden or disabled, never from a
// window opened over the editor (the code list a scanner types into), and never in place of
// what Insert and Delete do in a field being typed in.
class TestButtonsAndKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyWindowExplainsItsIconButtons();
    void editorButtonsSayWhatTheyDo_data();
    void editorButtonsSayWhatTheyDo();
    void keysReachTheButtonsHandlers_data();
    void keysReachTheButtonsHandlers();
    void keysWorkAsTheEditorOpens_data();
    void keysWorkAsTheEditorOpens();
    void keysOfUnavailableButtonsDoNothing_data();
    void keysOfUnavailableButtonsDoNothing();
    void ctrlFGoesToTheFilterRow_data();
    void ctrlFGoesToTheFilterRow();
    void fieldsKeepInsertAndDelete_data();
    void fieldsKeepInsertAndDelete();
    void scannerTypingIntoTheCodeListTriggersNothing_data();
    void scannerTypingIntoTheCodeListTriggersNothing();
    void tooltipPictures();

private:
    // The editor in one of its states, shown and active, the keyboard in its grid. States:
    // "count" (a new count sheet with one row), "count read-only" (its inventory sheet confirmed),
    // "count collector-only"; "sheet" (in the buffer, "Bufor" cleared but not saved), "sheet
    // confirmed", "sheet with count sheets"; "sheet as stored" and "count as stored" (six rows) as
    // they open, nothing changed.
    std::unique_ptr<QDialog> openEditor(const QString &state, bool focusGrid = true);
    // What happened since the editor was opened, as the user sees it: questions and messages,
    // windows opened, the collector read, the editor closed, book quantities recalculated.
    QString trace(QDialog *editor);
    int bookTotal() const;

    // Recreated for every test in init and released in cleanup.
    std::unique_ptr<Test::TestDatabase> mDb;
    // Set only by the scanner test, and kept until cleanup so the settings stay in place while the
    // collector import runs.
    std::unique_ptr<ConfigPage> mSettings;
    // A member so that it outlives any editor that holds a pointer to it.
    UserRights mRights;
    // Id of the sheet generated in init. Every editor, query and update works on it.
    int mSheet = 0;
    // Counted by the collectorImport replacement that openEditor installs, read and reset by
    // trace.
    int mCollectorReads = 0;
    // Book-quantity total recorded right after openEditor's update, so trace can tell whether a
    // recalculation changed it.
    int mBookBefore = 0;
};

void TestButtonsAndKeys::init()
{
    mDb = std::make_unique<Test::TestDatabase>(60);
    // If setup fails, init fails with the database's own error text.
    QVERIFY2(mDb->isValid(), qPrintable(mDb->errorString()));
    // Clears answers and shown messages left over from an earlier test.
    MessageService::instance().resetScript();
    // openEditor sets user_kolektor for one state only, so the rights start from defaults each
    // time.
    mRights = UserRights();
    mSheet = mDb->generateSheet(1);
    mCollectorReads = 0;
}

void TestButtonsAndKeys::cleanup()
{
    // tooltipPictures may leave a hint on screen.
    QToolTip::hideText();
    MessageService::instance().resetScript();
    mSettings.reset();
    mDb.reset();
    // everyWindowExplainsItsIconButtons turns demo mode on, and it is a global option.
    AppOptions::current().demo = false;
}

int TestButtonsAndKeys::bookTotal() const
{
    // Sum of the current quantities over all items of the test sheet.
    return mDb->scalar(u"select sum(aie_IloscBiezaca) from cdn.KEVInwArkuszeElem where aie_ainId = %1"_s.arg(mSheet))
        .toInt();
}

std::unique_ptr<QDialog> TestButtonsAndKeys::openEditor(const QString &state, bool focusGrid)
{
    // Changed since the sheet was read: book quantities the recalculation would put right.
    const bool asStored = state.endsWith(u" as stored"_s);
    if (!asStored)
        mDb->exec(u"update cdn.KEVInwArkuszeElem set aie_IloscBiezaca = 7 where aie_ainId = %1"_s.arg(mSheet));
    // The baseline is taken after the update, so only a recalculation made later shows in trace.
    mBookBefore = bookTotal();
    // Status 0 makes the sheet editor not editable, because Editable below is set only for status
    // 1.
    if (state == u"sheet confirmed"_s)
        mDb->exec(u"update cdn.KEVInwArkusze set ian_Status = 0 where ian_ianId = %1"_s.arg(mSheet));
    // A count sheet that cannot be created yields null, which makes the caller's QVERIFY fail.
    if (state == u"sheet with count sheets"_s && CountSheetStore::create(mDb->dm(), mSheet).id <= 0)
        return nullptr;
    SheetList::load(mDb->dm(), 0);
    // Both editors read from the current record of dm().ADQArkusze, so the sheet list is loaded
    // and positioned on the test sheet first.
    if (!dm().ADQArkusze->locate(u"ian_ianId"_s, mSheet))
        return nullptr;

    DbGrid *grid = nullptr;
    std::unique_ptr<QDialog> window;
    if (state.startsWith(u"count"_s)) {
        CountSheetStore::load(mDb->dm(), mSheet);
        auto editor = std::make_unique<TfrmArkPomElem>();
        editor->EditMode = false;
        editor->Editable = state != u"count read-only"_s;
        // Only the "count collector-only" state sets this flag. Every other state clears it again.
        mRights.user_kolektor = state == u"count collector-only"_s;
        editor->Rights = &mRights;
        // F9 and the collector button then only bump a counter instead of reading a real
        // collector.
        editor->collectorImport = [this](TfrmArkPomElem &) { ++mCollectorReads; };
        if (!editor->PrepareCountSheet(mSheet))
            return nullptr;
        // One item normally, six for "count as stored".
        const QList<int> items = mDb->sheetItems(mSheet, asStored ? 6 : 1);
        for (const int item : items) {
            // Takes the first row of the query, with its two columns split at '|' into inventory
            // number and name.
            const QStringList asset =
                mDb->texts(u"select srt_NrInwent, srt_Nazwa from cdn.Trwale where srt_srtId = %1"_s.arg(item))
                    .value(0)
                    .split(u'|');
            editor->AddCountRow(item, asset.value(0), u"szt"_s, 1, asset.value(1));
        }
        grid = editor->cxGrid1;
        window = std::move(editor);
    } else {
        auto editor = std::make_unique<TfrmArkusz>();
        editor->EditMode = true;
        // A "sheet confirmed" state has status 0 here and opens read-only.
        editor->Editable = dm().ADQArkusze->asInteger(u"ian_Status"_s) == 1;
        bool cancelled = true;
        // PrepareSheet reports through cancelled. Opening counts as failed unless it clears the
        // flag.
        editor->PrepareSheet(cancelled);
        if (cancelled)
            return nullptr;
        // Clearing the buffer box leaves the sheet changed but unsaved. This is why saving asks
        // LeaveBufferQuestion and closing asks SaveChangesQuestion.
        if (editor->Editable && !asStored)
            editor->chbBufor->setChecked(false);
        grid = editor->cxGrid1;
        window = std::move(editor);
    }
    if (!activate(window.get()))
        return nullptr;
    // keysWorkAsTheEditorOpens passes false to check where focus lands on its own.
    if (focusGrid)
        grid->setFocus();
    // Row 0 is current, so Delete and quantity changes have a row to act on.
    grid->dataset()->setCurrentRow(0);
    // Drains whatever opening showed, so trace reports only what the test does afterwards.
    MessageService::instance().takeShown();
    return window;
}

QString TestButtonsAndKeys::trace(QDialog *editor)
{
    // Lets queued reactions to the key or click run before anything is read.
    QCoreApplication::processEvents();
    QStringList out;
    for (const MessageService::Shown &s : MessageService::instance().takeShown())
        out << (s.kind == MessageService::Kind::Dialog ? u"window "_s : u"asked "_s) + s.text;
    if (mCollectorReads)
        out << u"collector read %1×"_s.arg(mCollectorReads);
    // The result is QDialog's: 0 when rejected, 1 when accepted.
    if (!editor->isVisible())
        out << u"closed with %1"_s.arg(editor->result());
    if (bookTotal() != mBookBefore)
        out << u"book quantities recalculated"_s;
    // The counter is reset so a later trace of the same editor counts only new reads.
    mCollectorReads = 0;
    return out.join(u"; "_s);
}

// The program walked through as a user would reach each window, plus the two windows the
// collector import opens; then the sources are asked which window classes there are.
void TestButtonsAndKeys::everyWindowExplainsItsIconButtons()
{
    // A second, editable sheet (status 1) with its own id, used by the walk below.
    mDb->exec(u"insert into cdn.KEVInwArkusze(ian_ianId, ian_Typ, ian_Rok, ian_numerNr, ian_NumerPelny, ian_Status,"
              " ian_DataWyst) values (900, 1, 2026, 12, 'AI/12/2026', 1, '2026-12-12')"_s);
    QStringList problems;
    QSet<QString> walked;
    QSet<QString> windows;
    const auto check = [&](QWidget *window, const QString &where) {
        // Qt makes some pop-ups only when first needed: the calendars of the date fields.
        const auto dates = window->findChildren<QDateEdit *>();
        for (QDateEdit *date : dates)
            if (date->calendarPopup())
                date->calendarWidget();
        problems << unexplainedButtons(window, where);
        walked += programClasses(window);
        // The class name of every checked top-level window, without its namespace prefix. Classes
        // declared as windows must show up here.
        windows.insert(QString::fromLatin1(window->metaObject()->className()).mid(10));
    };
    // Builds a dialog handler that checks the dialog, optionally opens deeper windows from it,
    // then returns Rejected so the window closes without changes.
    const auto checked = [&](const QString &where, std::function<void(QDialog *)> also = {}) {
        // check is captured by reference; where and also are copied, so the handler stays valid
        // after this call returns.
        return [=, &check](QDialog *dialog) {
            check(dialog, where);
            if (also)
                also(dialog);
            return int(QDialog::Rejected);
        };
    };

    // Demo mode is switched on before the main window is made; cleanup turns it off again.
    AppOptions::current().demo = true;
    auto main = std::make_unique<TTMSForm2>();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    check(main.get(), u"login"_s);
    auto *codes = main->findChild<QComboBox *>(u"sComboBox1"_s);
    // Logs in as ADMIN by choosing that code in the login combo box and clicking the login button.
    codes->setCurrentIndex(codes->findText(u"ADMIN"_s));
    main->findChild<QAbstractButton *>(u"btnZaloguj"_s)->click();
    QCOMPARE(main->state(), TTMSForm2::State::Sheets);
    check(main.get(), u"main window"_s);

    MessageService &ms = MessageService::instance();
    auto *grid = main->findChild<DbGrid *>(u"cxGrid1"_s);
    QVERIFY(grid->dataset()->locate(u"ian_ianId"_s, 900));
    // Each handler is pushed before the click that opens its window. The inner handler is pushed
    // from inside the outer one, just before the click that opens the nested window.
    ms.pushDialogHandler(checked(u"sheet editor"_s, [&](QDialog *editor) {
        ms.pushDialogHandler(checked(u"asset picker"_s));
        editor->findChild<QAbstractButton *>(u"AdvGlowButton3"_s)->click();
    }));
    main->findChild<QAbstractButton *>(u"AdvGlowButton5"_s)->click();
    ms.pushDialogHandler(checked(u"generation"_s));
    main->findChild<QAbstractButton *>(u"btnDodajArkusz"_s)->click();
    ms.pushDialogHandler(checked(u"count sheets"_s, [&](QDialog *register_) {
        ms.pushDialogHandler(checked(u"count sheet editor"_s));
        register_->findChild<QAbstractButton *>(u"btnDodajArkuszPom"_s)->click();
    }));
    main->findChild<QAbstractButton *>(u"AdvGlowButton8"_s)->click();

    // The settings page is reached by calling its handler directly.
    main->btnKonfOgolneClick();
    ms.pushDialogHandler(checked(u"users"_s, [&](QDialog *users) {
        ms.pushDialogHandler(checked(u"user"_s));
        users->findChild<QAbstractButton *>(u"AdvGlowButton4"_s)->click();
    }));
    main->findChild<QAbstractButton *>(u"AdvGlowButton9"_s)->click();
    ms.pushDialogHandler(checked(u"connection"_s));
    main->findChild<QAbstractButton *>(u"AdvGlowButton3"_s)->click();
    {
        // Both windows are made by hand, because the walk above does not open them. They are
        // scoped so they are destroyed before the main window that parents them.
        TForm4 codeList(main.get());
        check(&codeList, u"code list"_s);
        RepeatedScansDialog repeated({{1, u"ST/1"_s, u"Krzesło"_s, 2, 0}}, 1, main.get());
        check(&repeated, u"repeated readings"_s);
    }
    // The main window and its children go before the source scan.
    main.reset();

    // Buttons are checked before classes, so a missing hint is reported first.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"\n"_s)));
    const QMap<QString, bool> declared = declaredWidgetClasses();
    // Guards against a scan that found nothing. TfrmArkusz must be declared as a window, and
    // DbGrid must be declared as a plain widget; the default true makes a missing DbGrid fail too.
    QVERIFY2(declared.value(u"TfrmArkusz"_s) && !declared.value(u"DbGrid"_s, true),
             "the sources were not found through SPISARKA_TEST_DATA");
    QStringList missed;
    // Window classes must have been checked as top-level windows. Other widget classes only need
    // to appear somewhere in a walked tree.
    for (auto it = declared.cbegin(); it != declared.cend(); ++it)
        if (!(it.value() ? windows : walked).contains(it.key()))
            missed << it.key();
    QVERIFY2(missed.isEmpty(), qPrintable(u"not walked: "_s + missed.join(u", "_s)));
}

void TestButtonsAndKeys::editorButtonsSayWhatTheyDo_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("name");

    // Rows are named "state button", e.g. "sheet AdvGlowButton4".
    const auto row = [](const char *state, const char *button, const QString &hint, const QString &name) {
        QTest::addRow("%s %s", state, button)
            << QString::fromLatin1(state) << QString::fromLatin1(button) << hint << name;
    };
    // A hint names the key where the button has one. The accessible name is the hint without the
    // key: "Zapisz (Ctrl+S)" becomes "Zapisz".
    row("sheet", "AdvGlowButton4", u"Zapisz (Ctrl+S)"_s, u"Zapisz"_s);
    row("sheet", "AdvGlowButton1", u"Zamknij bez zapisywania (Esc)"_s, u"Zamknij bez zapisywania"_s);
    row("sheet", "AdvGlowButton3", u"Dodaj pozycję (Ins)"_s, u"Dodaj pozycję"_s);
    row("sheet", "AdvGlowButton2", u"Usuń podświetloną pozycję (Del)"_s, u"Usuń podświetloną pozycję"_s);
    row("sheet", "AdvGlowButton5", u"Przelicz ilości (F5)"_s, u"Przelicz ilości"_s);
    row("sheet", "btnEksportXLS", u"Eksport listy do Excel-a"_s, u"Eksport listy do Excel-a"_s);
    row("count", "AdvGlowButton4", u"Zapisz (Ctrl+S)"_s, u"Zapisz"_s);
    row("count", "AdvGlowButton1", u"Zamknij bez zapisywania (Esc)"_s, u"Zamknij bez zapisywania"_s);
    row("count", "AdvGlowButton3", u"Wybierz środki z listy (Ins)"_s, u"Wybierz środki z listy"_s);
    row("count", "AdvGlowButton6", u"Zmień ilość podświetlonej pozycji"_s, u"Zmień ilość podświetlonej pozycji"_s);
    row("count", "AdvGlowButton2", u"Usuń podświetloną pozycję (Del)"_s, u"Usuń podświetloną pozycję"_s);
    row("count", "AdvGlowButton7", u"Wczytaj odczyty z kolektora (F9)"_s, u"Wczytaj odczyty z kolektora"_s);
    row("count", "btnEksportXLS", u"Eksport listy do Excel-a"_s, u"Eksport listy do Excel-a"_s);
}

void TestButtonsAndKeys::editorButtonsSayWhatTheyDo()
{
    QFETCH(QString, state);
    QFETCH(QString, button);
    QFETCH(QString, hint);
    QFETCH(QString, name);
    const auto editor = openEditor(state);
    QVERIFY(editor);
    const auto *b = editor->findChild<QAbstractButton *>(button);
    QVERIFY(b);
    QCOMPARE(b->toolTip(), hint);
    QCOMPARE(b->accessibleName(), name);
}

void TestButtonsAndKeys::keysReachTheButtonsHandlers_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("effect");

    // Saving a sheet whose buffer box was cleared asks before leaving the buffer, as openEditor
    // prepared it.
    QTest::newRow("sheet: save") << u"sheet"_s << u"AdvGlowButton4"_s << u"Ctrl+S"_s
                                 << u"asked "_s + LeaveBufferQuestion;
    // The question's default answer of the scripted service is "Nie": the window closes unsaved.
    QTest::newRow("sheet: close") << u"sheet"_s << u"AdvGlowButton1"_s << u"Esc"_s
                                  << u"asked "_s + SaveChangesQuestion + u"; closed with 0"_s;
    QTest::newRow("sheet: add") << u"sheet"_s << u"AdvGlowButton3"_s << u"Ins"_s << u"window frmItems"_s;
    QTest::newRow("sheet: remove") << u"sheet"_s << u"AdvGlowButton2"_s << u"Del"_s << u"asked "_s + RemoveQuestion;
    QTest::newRow("sheet: recalculate") << u"sheet"_s << u"AdvGlowButton5"_s << u"F5"_s
                                        << u"book quantities recalculated"_s;
    // A count sheet saves without a question and closes accepted.
    QTest::newRow("count: save") << u"count"_s << u"AdvGlowButton4"_s << u"Ctrl+S"_s << u"closed with 1"_s;
    QTest::newRow("count: close") << u"count"_s << u"AdvGlowButton1"_s << u"Esc"_s
                                  << u"asked "_s + SaveChangesQuestion + u"; closed with 0"_s;
    QTest::newRow("count: add") << u"count"_s << u"AdvGlowButton3"_s << u"Ins"_s << u"window frmItems"_s;
    QTest::newRow("count: remove") << u"count"_s << u"AdvGlowButton2"_s << u"Del"_s << u"asked "_s + RemoveQuestion;
    QTest::newRow("count: collector") << u"count"_s << u"AdvGlowButton7"_s << u"F9"_s << u"collector read 1×"_s;
    // A collector-only user still reads the collector and saves.
    QTest::newRow("collector-only: collector")
        << u"count collector-only"_s << u"AdvGlowButton7"_s << u"F9"_s << u"collector read 1×"_s;
    QTest::newRow("collector-only: save")
        << u"count collector-only"_s << u"AdvGlowButton4"_s << u"Ctrl+S"_s << u"closed with 1"_s;
}

// The key and the click, each on a fresh editor in the same state, do the same.
void TestButtonsAndKeys::keysReachTheButtonsHandlers()
{
    QFETCH(QString, state);
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(QString, effect);

    // Each route gets its own editor. openEditor repeats the quantity update, so both start from
    // the same data and baseline.
    auto clicked = openEditor(state);
    QVERIFY(clicked);
    clicked->findChild<QAbstractButton *>(button)->click();
    const QString byButton = trace(clicked.get());
    // The clicked editor is destroyed before the second one opens, so nothing from it reaches the
    // key's trace.
    clicked.reset();

    auto pressed = openEditor(state);
    QVERIFY(pressed);
    press(pressed.get(), keyNamed(key));
    const QString byKey = trace(pressed.get());

    // The effect is checked on the click first, so a broken handler is told apart from a broken
    // key.
    QCOMPARE(byButton, effect);
    QCOMPARE(byKey, byButton);
}

void TestButtonsAndKeys::keysWorkAsTheEditorOpens_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("sheet") << u"sheet"_s;
    QTest::newRow("count") << u"count"_s;
}

// The keyboard starts in the rows, not in a header field that would keep Insert to itself.
void TestButtonsAndKeys::keysWorkAsTheEditorOpens()
{
    QFETCH(QString, state);
    // The grid is not focused by hand here.
    auto editor = openEditor(state, false);
    QVERIFY(editor);
    // Without any help, the keyboard must already be in the rows.
    QCOMPARE(QApplication::focusWidget(), editor->findChild<DbGrid *>(u"cxGrid1"_s));
    press(editor.get(), keyNamed(u"Ins"_s));
    QCOMPARE(trace(editor.get()), u"window frmItems"_s);
}

void TestButtonsAndKeys::keysOfUnavailableButtonsDoNothing_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");

    // In a confirmed sheet, save, add, remove and recalculate all have no effect.
    for (const auto &[button, key] : {std::pair{"AdvGlowButton4", "Ctrl+S"},
                                      {"AdvGlowButton3", "Ins"},
                                      {"AdvGlowButton2", "Del"},
                                      {"AdvGlowButton5", "F5"}})
        QTest::addRow("confirmed sheet: %s", key)
            << u"sheet confirmed"_s << QString::fromLatin1(button) << QString::fromLatin1(key);
    // Once count sheets exist, rows of the sheet cannot be removed.
    QTest::newRow("sheet with count sheets: Del") << u"sheet with count sheets"_s << u"AdvGlowButton2"_s << u"Del"_s;
    // A read-only count sheet ignores save, add, remove and the collector.
    for (const auto &[button, key] : {std::pair{"AdvGlowButton4", "Ctrl+S"},
                                      {"AdvGlowButton3", "Ins"},
                                      {"AdvGlowButton2", "Del"},
                                      {"AdvGlowButton7", "F9"}})
        QTest::addRow("read-only count sheet: %s", key)
            << u"count read-only"_s << QString::fromLatin1(button) << QString::fromLatin1(key);
    // A collector-only user cannot add or remove rows by hand. F9 and Ctrl+S still work, as
    // keysReachTheButtonsHandlers checks.
    QTest::newRow("collector-only: Ins") << u"count collector-only"_s << u"AdvGlowButton3"_s << u"Ins"_s;
    QTest::newRow("collector-only: Del") << u"count collector-only"_s << u"AdvGlowButton2"_s << u"Del"_s;
}

void TestButtonsAndKeys::keysOfUnavailableButtonsDoNothing()
{
    QFETCH(QString, state);
    QFETCH(QString, button);
    QFETCH(QString, key);
    auto editor = openEditor(state);
    QVERIFY(editor);
    const auto *b = editor->findChild<QAbstractButton *>(button);
    // The button must be unavailable before its key is tried; otherwise the row tests the wrong
    // state.
    QVERIFY(!b->isVisible() || !b->isEnabled());
    press(editor.get(), keyNamed(key));
    // An empty trace means no question, no window, no collector read, no close and no
    // recalculation.
    QCOMPARE(trace(editor.get()), QString());
}

void TestButtonsAndKeys::ctrlFGoesToTheFilterRow_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("filter");
    // Each row gives the grid column made current and the object name of the filter editor Ctrl+F
    // must focus.
    QTest::newRow("sheet") << u"sheet"_s << int(TfrmArkusz::colNazwa) << u"filter_srt_Nazwa"_s;
    QTest::newRow("count") << u"count"_s << int(TfrmArkPomElem::colNazwa1) << u"filter_Nazwa"_s;
    // The first shown column when the current one is hidden.
    QTest::newRow("count, hidden column") << u"count"_s << int(TfrmArkPomElem::colID) << u"filter_Lp"_s;
}

void TestButtonsAndKeys::ctrlFGoesToTheFilterRow()
{
    QFETCH(QString, state);
    QFETCH(int, column);
    QFETCH(QString, filter);
    auto editor = openEditor(state);
    QVERIFY(editor);
    auto *grid = editor->findChild<DbGrid *>(u"cxGrid1"_s);
    // Text is put in first, so the selection check below can tell "all selected" from "empty".
    grid->filterHeader()->setFilterText(column, u"x"_s);
    grid->setCurrentIndex(grid->model()->index(0, column));
    press(editor.get(), keyNamed(u"Ctrl+F"_s));
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(edit);
    QCOMPARE(edit->objectName(), filter);
    QVERIFY(grid->filterHeader()->isEditor(edit));
    QVERIFY(grid->isOnFilterRow());
    // What was typed there before is selected: the next letter replaces it.
    QCOMPARE(edit->selectedText(), edit->text());
    // Ctrl+F only moves focus; it must not start any other command.
    QCOMPARE(trace(editor.get()), QString());
}

void TestButtonsAndKeys::fieldsKeepInsertAndDelete_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("field");
    QTest::newRow("count: filter row") << u"count"_s << u"filter"_s;
    QTest::newRow("count: quantity spin editor") << u"count"_s << u"quantity"_s;
    QTest::newRow("count: description") << u"count"_s << u"memOpis"_s;
    QTest::newRow("count: number") << u"count"_s << u"speNumerArkPom"_s;
    QTest::newRow("sheet: filter row") << u"sheet"_s << u"filter"_s;
    QTest::newRow("sheet: kind of inventory") << u"sheet"_s << u"cmbRodzajInw"_s;
    QTest::newRow("sheet: number") << u"sheet"_s << u"cxSpinEdit1"_s;
}

// Delete removes the character after the cursor, Insert does nothing; neither asks about rows.
void TestButtonsAndKeys::fieldsKeepInsertAndDelete()
{
    QFETCH(QString, state);
    QFETCH(QString, field);
    auto editor = openEditor(state);
    QVERIFY(editor);
    auto *grid = editor->findChild<DbGrid *>(u"cxGrid1"_s);
    std::function<QString()> text;
    // Each branch focuses a field with known text and gives a way to read that text back.
    if (field == u"filter"_s) {
        QLineEdit *edit =
            grid->filterHeader()->editor(state == u"count"_s ? TfrmArkPomElem::colNazwa1 : int(TfrmArkusz::colNazwa));
        edit->setFocus();
        edit->setText(u"rz"_s);
        text = [edit] { return edit->text(); };
    } else if (field == u"quantity"_s) {
        // The change-quantity button opens an in-grid spin editor. Focus may sit on a child of the
        // spin box, so parents are walked up to it.
        editor->findChild<QAbstractButton *>(u"AdvGlowButton6"_s)->click();
        QWidget *focus = QApplication::focusWidget();
        while (focus && !qobject_cast<QSpinBox *>(focus))
            focus = focus->parentWidget();
        auto *spin = qobject_cast<QSpinBox *>(focus);
        QVERIFY(spin);
        text = [spin] { return spin->text(); };
    } else if (auto *plain = editor->findChild<QTextEdit *>(field)) {
        plain->setFocus();
        plain->setPlainText(u"opis"_s);
        text = [plain] { return plain->toPlainText(); };
    } else if (auto *spin = editor->findChild<QSpinBox *>(field)) {
        spin->setFocus();
        spin->setValue(42);
        text = [spin] { return spin->text(); };
    } else if (auto *combo = editor->findChild<QComboBox *>(field)) {
        combo->setFocus();
        combo->setEditText(u"roczna"_s);
        text = [combo] { return combo->currentText(); };
    }
    // Fails when the named field was not found in the editor.
    QVERIFY(text);
    // Drains anything shown while the field was prepared.
    MessageService::instance().takeShown();
    const QString before = text();
    // Non-empty text is needed so that Delete has something to remove.
    QVERIFY(!before.isEmpty());
    // Home, then Insert must change nothing, then Delete removes the first character: "rz" becomes
    // "z", 42 becomes "2", "roczna" becomes "oczna".
    press(editor.get(), QKeySequence(Qt::Key_Home));
    press(editor.get(), QKeySequence(Qt::Key_Insert));
    QCOMPARE(text(), before);
    press(editor.get(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(text(), before.mid(1));
    QCOMPARE(trace(editor.get()), QString());
}

void TestButtonsAndKeys::scannerTypingIntoTheCodeListTriggersNothing_data()
{
    QTest::addColumn<bool>("modal");
    QTest::newRow("modal, as the import shows it") << true;
    // The keys belong to the editor's own window: they stay out of any other, modal or not.
    QTest::newRow("not modal") << false;
}

// The code list is a window of its own over the count sheet editor. A scanner types codes and
// Enter there; the editor's keys, pressed in between, reach neither the editor nor the list.
void TestButtonsAndKeys::scannerTypingIntoTheCodeListTriggersNothing()
{
    QFETCH(bool, modal);
    // The settings page points the collector at a folder "odczyty" inside the test database's
    // folder, which is created below.
    mSettings = std::make_unique<ConfigPage>();
    mSettings->cxTextEdit1->setText(u"odczyty"_s);
    mSettings->setRgTypKolektoraIndex(1);
    QVERIFY(QDir().mkpath(mDb->dir() + u"/odczyty"_s));
    // Zero, so the import does not pause before reading.
    ReadingsImport::settleWaitMs = 0;
    // Two inventory numbers from the query, skipping the first five rows.
    const QStringList codes =
        mDb->texts(u"select srt_NrInwent from cdn.Trwale where srt_Typ = 11 order by srt_srtId"_s).mid(5, 2);
    QCOMPARE(codes.size(), 2);

    auto window = openEditor(u"count"_s);
    QVERIFY(window);
    auto *editor = qobject_cast<TfrmArkPomElem *>(window.get());
    // The real import replaces openEditor's counter, so F9 opens the code list.
    editor->collectorImport = TfrmArkPomElem::defaultCollectorImport();

    QString typed;
    QStringList whileTyping;
    int rowsWhileTyping = -1;
    MessageService &ms = MessageService::instance();
    ms.pushDialogHandler([&](QDialog *dialog) {
        auto *form = qobject_cast<TForm4 *>(dialog);
        // Any other dialog is rejected untouched.
        if (!form)
            return int(QDialog::Rejected);
        form->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
        // The list must be the active window; otherwise the keys below would go elsewhere.
        if (!activate(form))
            return int(QDialog::Rejected);
        // Drains whatever opening the list showed, so only reactions to the typing are collected.
        ms.takeShown();
        type(form, codes[0]);
        press(form, QKeySequence(Qt::Key_Return));
        // The editor's own keys, pressed in the middle of the scanning, must reach neither the
        // list nor the editor.
        for (const char *key : {"Ins", "Del", "Ctrl+S", "F9", "F5", "Ctrl+F"})
            press(form, keyNamed(QString::fromLatin1(key)));
        type(form, codes[1]);
        press(form, QKeySequence(Qt::Key_Return));
        for (const auto &s : ms.takeShown())
            whileTyping << s.text;
        // Still one row: nothing may be added while the list is open.
        rowsWhileTyping = editor->rowCount();
        typed = form->Memo1->toPlainText();
        // If a key already closed the list, its own result is returned without clicking save.
        if (!form->isVisible())
            return form->result();
        form->AdvGlowButton4->click();
        return form->result();
    });
    // F9 runs the import, and the handler above runs inside this call.
    press(editor, keyNamed(u"F9"_s));

    QCOMPARE(whileTyping, QStringList());
    QCOMPARE(rowsWhileTyping, 1);
    // Each code is followed by the newline its Enter produced.
    QCOMPARE(typed, codes.join(u'\n') + u'\n');
    // "Zapisz" of the list brings both codes in, once.
    QCOMPARE(editor->rowCount(), 3);
    // The imported codes follow the editor's original row 0, in scan order.
    QCOMPARE(editor->rows()[1].code, codes[0]);
    QCOMPARE(editor->rows()[2].code, codes[1]);
    // Importing must leave the editor open.
    QVERIFY(editor->isVisible());
}

// Pictures of both editors with a hint shown, for people to look at: only when
// $SPISARKA_SCREENSHOTS names a folder. The hint must show there too.
void TestButtonsAndKeys::tooltipPictures()
{
    const QString dir = qEnvironmentVariable("SPISARKA_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("SPISARKA_SCREENSHOTS is not set");
    // The "as stored" states open with nothing changed, so the pictures show each editor as it
    // looks when opened.
    for (const auto &[state, button, file] :
         {std::tuple{u"sheet as stored"_s, "AdvGlowButton5", u"sheet-editor-tooltip.png"_s},
          {u"count as stored"_s, "AdvGlowButton7", u"count-sheet-editor-tooltip.png"_s}}) {
        auto editor = openEditor(state);
        QVERIFY(editor);
        // The editor is placed at the screen's corner before the grab.
        editor->move(0, 0);
        auto *b = editor->findChild<QAbstractButton *>(QString::fromLatin1(button));
        // The hint is shown at the button's centre, the way hovering would show it.
        QToolTip::showText(b->mapToGlobal(QPoint(b->width() / 2, b->height() / 2)), b->toolTip(), b);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), b->toolTip());
        // A short pause before the grab.
        QTest::qWait(200);
        // The grabbed area is the editor's frame plus every visible tooltip label, so a hint
        // reaching past the editor is kept whole.
        QRect area = editor->frameGeometry();
        for (const QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                area |= w->frameGeometry();
        const QPixmap picture =
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        QVERIFY(picture.save(dir + u'/' + file));
        // Hidden before the next editor opens, so only its own hint is grabbed.
        QToolTip::hideText();
    }
}

// Creates the application object that the widget tests need and runs each test slot with init
// before it and cleanup after it.
QTEST_MAIN(TestButtonsAndKeys)
#include "tst_buttonsandkeys.moc"
