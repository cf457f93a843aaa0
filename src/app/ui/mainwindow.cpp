/*
 * The main window of the program. The constructor builds the ribbon groups and the stacked pages,
 * then FormCreate runs the start-up. That start-up takes the connection from the settings, the
 * demo file or the first-start dialog, then installs the schema, loads the company header and
 * reads the user list for the login panel. Each enter* method shows and hides ribbon groups, picks
 * a page and sets mState. The login panel's loginRequested leads to Logowanie, which stores the
 * user's rights in mRights; the register and the configuration page hold pointers to mRights.
 * Start-up and "Konfiguruj" switch mStore's read-only flag, and every close saves the window into
 * mStore.
 */
#include "mainwindow.h"

#include "app/ui/configpage.h"
#include "app/ui/formstorage.h"
#include "app/ui/loginpanel.h"
#include "app/ui/printconfigpage.h"
#include "app/versiontext.h"
#include "common/appoptions.h"
#include "common/dberror.h"
#include "db/connectionsettings.h"
#include "db/datamodule.h"
#include "db/demoregister.h"
#include "db/funkcje.h"
#include "db/schemainstaller.h"
#include "db/ui/polacz.h"
#include "reports/ui/previewwidget.h"
#include "reports/ui/printcommands.h"
#include "sheets/ui/sheetregister.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"
#include "widgets/ribbon.h"
#include "widgets/ribbonbutton.h"
#include "widgets/ribbongroup.h"
#include "widgets/screenfit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

namespace Spisarka {

namespace {

// The data group's width when all five of its buttons are visible. It is set when the ribbon is
// built and again in enterSheets, because enterSettings narrows the group to NarrowDataGroupWidth.
constexpr int FullDataGroupWidth = 379;
constexpr int NarrowDataGroupWidth = 71;
// Set once when the ribbon is built; enterSettings only hides this group and never resizes it.
constexpr int PreviewGroupWidth = 288;
// The number of assets passed to DemoRegister::create, used only when the demo file is missing or
// empty.
constexpr int DemoAssets = 2000;

const QString ProgramTitle = QStringLiteral("Spisarka by KEV");

// The demo database as the keys of section sql would describe it. They are kept apart from the
// settings file, which a demo run must not change.
SettingsStore demoConnectionKeys(const QString &file)
{
    // A fresh store rather than mStore. connectAtStart and fillConnectionFields both read these
    // keys, so the connection in use and the fields shown for it always agree.
    SettingsStore keys;
    const QString &section = ConnectionSettings::Section;
    keys.writeString(section, QStringLiteral("serwer"), QString());
    keys.writeString(section, QStringLiteral("baza"), file);
    keys.writeBool(section, QStringLiteral("autoryzacjaWin"), false);
    keys.writeString(section, QStringLiteral("silnik"), QStringLiteral("SQLite"));
    return keys;
}

} // namespace

// mStore is built from the settings file in the initialiser list, before buildPages hands &mStore
// to the configuration page.
TTMSForm2::TTMSForm2(QWidget *parent)
    : QMainWindow(parent), mStore(AppOptions::current().settingsFile())
{
    setObjectName(QStringLiteral("TMSForm2"));
    setWindowTitle(ProgramTitle);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The designed size; ScreenFit::fitToScreen below may shrink it.
    resize(1219, 706);

    // The ribbon must exist first: buildRibbon sets the central widget and its column layout,
    // which buildPages adds the page stack to. connectPrinting also uses the ribbon's print
    // buttons.
    buildRibbon();
    buildPages();

    auto *bar = statusBar();
    bar->setObjectName(QStringLiteral("AdvOfficeStatusBar1"));
    mStatusPanel = new QLabel(bar);
    mStatusPanel->setObjectName(QStringLiteral("AdvOfficeStatusBar1Panel1"));
    // Stretch 1 lets the single label take the whole width of the status bar.
    bar->addWidget(mStatusPanel, 1);

    // The designed size, but never larger than the screen (1024 × 768 included).
    ScreenFit::fitToScreen(this);
    // Runs last because it writes into the configuration page, calls setStatus and switches pages.
    // It may set mTerminated, which the caller checks before showing the window.
    FormCreate();
}

TTMSForm2::~TTMSForm2() = default;

void TTMSForm2::buildRibbon()
{
    // A margin-free column: the ribbon on top, then the page stack added by buildPages.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    mRibbon = new Ribbon(central);
    mRibbon->setObjectName(QStringLiteral("AdvToolBarPager1"));
    mRibbon->setCaption(ProgramTitle);
    mRibbon->setPageCaption(QStringLiteral("Inwentaryzacja"));
    column->addWidget(mRibbon);

    // Groups appear in the ribbon in the order they are added here.
    tbLogowanie = mRibbon->addGroup(QStringLiteral("tbLogowanie"), QStringLiteral("Logowanie"));
    LogZaloguj = tbLogowanie->addButton(QStringLiteral("LogZaloguj"), QStringLiteral("Zaloguj"), Icons::login());
    LogWyloguj = tbLogowanie->addButton(QStringLiteral("LogWyloguj"), QStringLiteral("Wyloguj"), Icons::logout());

    tbImport = mRibbon->addGroup(QStringLiteral("tbImport"), QStringLiteral("Dane"));
    btnArkusze = tbImport->addButton(QStringLiteral("btnArkusze"), QStringLiteral("Arkusze"), Icons::sheets());
    AdvGlowButton12 = tbImport->addButton(QStringLiteral("AdvGlowButton12"), QStringLiteral("Wydruk podkładka inw."),
                                          Icons::print());
    btnDodajArkuszPom = tbImport->addButton(QStringLiteral("btnDodajArkuszPom"),
                                            QStringLiteral("Wzór 2 podkładka inw."), Icons::printPattern2());
    AdvGlowButton13 = tbImport->addButton(QStringLiteral("AdvGlowButton13"), QStringLiteral("Wydruk arkusza inw."),
                                          Icons::print());
    AdvGlowButton18 = tbImport->addButton(QStringLiteral("AdvGlowButton18"), QStringLiteral("Wzór 2 arkusza inw."),
                                          Icons::printPattern2());
    tbImport->setGroupWidth(FullDataGroupWidth);

    tbKonfiguracja = mRibbon->addGroup(QStringLiteral("tbKonfiguracja"), QStringLiteral("Konfiguracja"));
    // Kept local: these two buttons are only needed for the connects below.
    RibbonButton *btnKonfOgolne =
        tbKonfiguracja->addButton(QStringLiteral("btnKonfOgolne"), QStringLiteral("Ogólne"), Icons::settings());
    RibbonButton *AdvGlowButton11 =
        tbKonfiguracja->addButton(QStringLiteral("AdvGlowButton11"), QStringLiteral("Wydruki"), Icons::printers());

    tbPodgladWydruku = mRibbon->addGroup(QStringLiteral("tbPodgladWydruku"), QStringLiteral("Podgląd wydruku"));
    // The four preview buttons are kept in a list so that connectPrinting can give each one the
    // same command, and enterSheets and enterSettings can show or hide them as a group.
    mPreviewButtons = {
        tbPodgladWydruku->addButton(QStringLiteral("btnPodgladPodkl"), QStringLiteral("Podkładka"), Icons::preview()),
        tbPodgladWydruku->addButton(QStringLiteral("btnPodgladPodkl2"), QStringLiteral("Wzór 2 podkładki"),
                                    Icons::previewPattern2()),
        tbPodgladWydruku->addButton(QStringLiteral("btnPodgladArkusz"), QStringLiteral("Arkusz"), Icons::preview()),
        tbPodgladWydruku->addButton(QStringLiteral("btnPodgladArkusz2"), QStringLiteral("Wzór 2 arkusza"),
                                    Icons::previewPattern2())};
    tbPodgladWydruku->setGroupWidth(PreviewGroupWidth);

    // The logo is built at the window's device pixel ratio.
    mRibbon->setLogo(Icons::logo(QSize(Ribbon::LogoWidth, 96), devicePixelRatioF()));

    // The bool that LogZalogujClick returns is dropped here. On failure that method itself puts
    // the login group back as it was.
    connect(LogZaloguj, &RibbonButton::clicked, this, [this] { LogZalogujClick(); });
    connect(LogWyloguj, &RibbonButton::clicked, this, &TTMSForm2::LogWylogujClick);
    connect(btnArkusze, &RibbonButton::clicked, this, &TTMSForm2::btnArkuszeClick);
    connect(btnKonfOgolne, &RibbonButton::clicked, this, &TTMSForm2::btnKonfOgolneClick);
    connect(AdvGlowButton11, &RibbonButton::clicked, this, &TTMSForm2::AdvGlowButton11Click);
}

void TTMSForm2::buildPages()
{
    // The page stack sits under the ribbon in the central column and takes the rest of the height.
    PageControl1 = new QStackedWidget(centralWidget());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    centralWidget()->layout()->addWidget(PageControl1);

    mSheetsPage = new QWidget(PageControl1);
    mSheetsPage->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addWidget(mSheetsPage);
    // The register gets a pointer to mRights, so it sees the rights that Logowanie later assigns
    // without being told.
    mRegister = new SheetRegister(mSheetsPage, &mRights, this);
    // A close requested by the register goes through closeEvent, so the window is saved just as
    // with any other close.
    connect(mRegister, &SheetRegister::closeRequested, this, &QWidget::close);

    mConfigPage = new ConfigPage(PageControl1);
    mConfigPage->setStore(&mStore);
    mConfigPage->setRights(&mRights);
    PageControl1->addWidget(mConfigPage);
    // The "Konfiguruj" button on the configuration page opens the connection dialog.
    connect(mConfigPage->AdvGlowButton3, &QAbstractButton::clicked, this, &TTMSForm2::AdvGlowButton3Click);

    auto *loginPage = new QWidget(PageControl1);
    PageControl1->addWidget(loginPage);
    // The panel builds itself into loginPage; mLogin->page() returns that page when it has to be
    // shown.
    mLogin = new LoginPanel(loginPage);
    connect(mLogin, &LoginPanel::loginRequested, this, &TTMSForm2::btnZalogujClick);

    mPrintConfigPage = new PrintConfigPage(PageControl1);
    PageControl1->addWidget(mPrintConfigPage);

    // Built before connectPrinting, because PrintCommands needs mViewer.
    buildPreviewPage();

    // Shown while the start-up has stopped: no page at all.
    mEmptyPage = new QWidget(PageControl1);
    PageControl1->addWidget(mEmptyPage);
    // The start state until FormCreate picks another page; it stays shown if the start-up ends
    // early.
    PageControl1->setCurrentWidget(mEmptyPage);
    connectPrinting();
}

// The page "Podgląd": the strip with "Powrót" above the panel the report viewer fills.
void TTMSForm2::buildPreviewPage()
{
    mPreviewPage = new QWidget(PageControl1);
    mPreviewPage->setObjectName(QStringLiteral("pgPodglad"));
    PageControl1->addWidget(mPreviewPage);
    auto *column = new QVBoxLayout(mPreviewPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *AdvPanel10 = new QFrame(mPreviewPage);
    AdvPanel10->setObjectName(QStringLiteral("AdvPanel10"));
    // A fixed-height strip, so the viewer below gets every other pixel.
    AdvPanel10->setFixedHeight(41);
    AdvPanel10->setFrameShape(QFrame::StyledPanel);
    auto *strip = new QHBoxLayout(AdvPanel10);
    strip->setContentsMargins(6, 4, 6, 4);
    auto *btnPowrot = new QPushButton(QStringLiteral("Powrót"), AdvPanel10);
    btnPowrot->setObjectName(QStringLiteral("btnPowrot"));
    btnPowrot->setMinimumWidth(90);
    strip->addWidget(btnPowrot);
    strip->addStretch(1);
    column->addWidget(AdvPanel10);

    auto *AdvPanel4 = new QFrame(mPreviewPage);
    AdvPanel4->setObjectName(QStringLiteral("AdvPanel4"));
    auto *panel = new QVBoxLayout(AdvPanel4);
    panel->setContentsMargins(0, 0, 0, 0);
    mViewer = new PreviewWidget(AdvPanel4);
    panel->addWidget(mViewer);
    // Stretch 1 gives the viewer panel all the height the strip leaves.
    column->addWidget(AdvPanel4, 1);

    connect(btnPowrot, &QPushButton::clicked, this, &TTMSForm2::btnPowrotClick);
}

void TTMSForm2::connectPrinting()
{
    // The commands share the viewer on the preview page.
    mPrintCommands = new PrintCommands(this, mViewer);
    // Both buttons reach one handler, and the pressed button is passed so the handler can tell
    // them apart. The two loops below work the same way.
    for (RibbonButton *button : {AdvGlowButton12, btnDodajArkuszPom})
        connect(button, &RibbonButton::clicked, this, [this, button] { mPrintCommands->AdvGlowButton12Click(button); });
    for (RibbonButton *button : {AdvGlowButton13, AdvGlowButton18})
        connect(button, &RibbonButton::clicked, this, [this, button] { mPrintCommands->AdvGlowButton13Click(button); });
    for (RibbonButton *button : mPreviewButtons)
        connect(button, &RibbonButton::clicked, this,
                [this, button] { mPrintCommands->btnPodgladArkusz2Click(button); });
}

// ---- start-up ------------------------------------------------------------------------------

void TTMSForm2::FormCreate()
{
    // Before a login, only the login group is visible.
    tbKonfiguracja->hide();
    tbImport->hide();
    tbPodgladWydruku->hide();

    // Writable while the first-start dialog runs; that dialog gets &mStore, and
    // runFirstStartDialog calls updateFile.
    mStore.setReadOnly(false);
    const AppOptions &options = AppOptions::current();
    mDemoConnection = options.demo;
    // A demo run or keys already in section sql skip the dialog. If the dialog is left without OK,
    // the program is to end, with the empty page and the store read-only.
    if (mDemoConnection || ConnectionSettings::configured(mStore)) {
        fillConnectionFields();
    } else if (!runFirstStartDialog()) {
        mStore.setReadOnly(true);
        mTerminated = true;
        return;
    }

    SchemaInstaller installer(dm());
    bool installing = false;
    // Shows each failure that the installer handled without throwing, one error box each.
    auto showHandledFailures = [this, &installer] {
        for (const QString &text : installer.handledFailures())
            messages().message(text, QString(), MessageService::Icon::Error, QMessageBox::Ok, this);
    };
    // installing is true only while InstallSchema runs. It tells the catch whether the installer's
    // list of handled failures was reached before the throw.
    try {
        connectAtStart();
        // Read-only once connected. In this file, "Konfiguruj", "Zapisz ustawienia" and a failed
        // start make it writable again.
        mStore.setReadOnly(true);
        installing = true;
        installer.InstallSchema();
        installing = false;
        showHandledFailures();
        // Loaded only after the schema install has succeeded.
        mCompanyHeader = CompanyHeader::LoadCompanyHeader(dm());
    } catch (const DbError &e) {
        // What the installer got past happened before the failure and is shown first.
        if (installing)
            showHandledFailures();
        messages().error(e.message(), this);
        // Whichever step failed, the settings of this run may still be saved when it ends.
        mStore.setReadOnly(false);
        // The stopped state keeps "Zaloguj" visible, so the user list can be asked for again.
        enterStartStopped();
        return;
    }

    // The version joins the title only after a successful start.
    const QString title = ProgramTitle + QStringLiteral(" - ") + VersionText();
    setWindowTitle(title);
    mRibbon->setCaption(title);

    // A failed read of the user list also ends in the stopped state; that method has already shown
    // the error.
    if (!LogZalogujClick()) {
        enterStartStopped();
        return;
    }
    PageControl1->setCurrentWidget(mLogin->page());
}

bool TTMSForm2::runFirstStartDialog()
{
    // The dialog gets the store itself.
    TForm3 dialog(&mStore, this);
    if (messages().execDialog(&dialog) != QDialog::Accepted)
        return false;
    // Copies the dialog's choice into the read-only connection fields. Edit4 gets the SQLite file
    // when SQLite was chosen, otherwise the text of ComboBox2; checkBox12 follows RadioButton1.
    mConfigPage->Edit3->setText(dialog.ComboBox1->currentText());
    mConfigPage->Edit4->setText(dialog.sqliteChosen() ? dialog.sqliteFile() : dialog.ComboBox2->currentText());
    mConfigPage->Edit5->setText(dialog.Edit2->text());
    mConfigPage->Edit6->setText(dialog.Edit3->text());
    mConfigPage->checkBox12->setChecked(dialog.RadioButton1->isChecked());
    // Written now, then locked again until something in this file makes the store writable.
    mStore.updateFile();
    mStore.setReadOnly(true);
    return true;
}

void TTMSForm2::connectAtStart()
{
    Tdm &data = dm();
    // For a normal run the connection is dropped first, so that the parameters rebuilt from mStore
    // take effect on connect.
    if (!mDemoConnection) {
        data.ADConnection1.disconnect();
        BuildConnectionParams(data.ADConnection1, mStore);
        data.ADConnection1.connect();
        return;
    }
    // The demo register is made once and then kept, with whatever sheets were made on it; an
    // empty file (a write that never happened) is made again.
    const QString file = AppOptions::current().demoDatabaseFile();
    const QFileInfo demo(file);
    QString error;
    // A missing file, or one of 0 bytes, is created with DemoAssets assets; an existing non-empty
    // file is used as it is. A creation failure becomes a DbError, which FormCreate catches.
    if ((!demo.exists() || demo.size() == 0)
        && !DemoRegister::create(file, DemoAssets, DemoRegister::DefaultSeed, &error))
        throw DbError(error);
    data.connectWith(connectionParams(ConnectionSettings::read(demoConnectionKeys(file))));
}

// The read-only connection fields of the configuration page show the connection in use: the
// keys of section sql, or the demo file when the program runs on it.
void TTMSForm2::fillConnectionFields()
{
    if (mDemoConnection)
        mConfigPage->fillConnectionFields(demoConnectionKeys(AppOptions::current().demoDatabaseFile()));
    else
        mConfigPage->fillConnectionFields(mStore);
}

// ---- states and navigation -----------------------------------------------------------------

void TTMSForm2::enterSheets()
{
    // The full ribbon: "Zaloguj" hidden, "Wyloguj" shown, all data and preview groups visible.
    tbLogowanie->show();
    LogZaloguj->hide();
    LogWyloguj->show();
    // Restored to full width, because enterSettings may have narrowed it.
    tbImport->setGroupWidth(FullDataGroupWidth);
    for (RibbonButton *button : {AdvGlowButton12, btnDodajArkuszPom, AdvGlowButton13, AdvGlowButton18})
        button->show();
    tbImport->show();
    // The register's own add button follows the print buttons: shown here, hidden on the settings
    // pages.
    mRegister->addButton()->show();
    tbKonfiguracja->show();
    tbPodgladWydruku->show();
    PageControl1->setCurrentWidget(mSheetsPage);
    mState = State::Sheets;
}

void TTMSForm2::enterSettings(QWidget *page, State state)
{
    // Both settings pages share one ribbon, told apart only by the page and the state passed in.
    tbLogowanie->show();
    // In a group this narrow only "Arkusze" fits; the second pattern button goes with the others
    // so that nothing is squeezed into the remaining pixels.
    for (RibbonButton *button : {AdvGlowButton12, btnDodajArkuszPom, AdvGlowButton13, AdvGlowButton18})
        button->hide();
    mRegister->addButton()->hide();
    tbPodgladWydruku->hide();
    tbImport->setGroupWidth(NarrowDataGroupWidth);
    tbImport->show();
    tbKonfiguracja->show();
    PageControl1->setCurrentWidget(page);
    mState = state;
}

void TTMSForm2::enterStartStopped()
{
    // Only the login group stays, with both of its buttons, over the empty page.
    tbImport->hide();
    tbKonfiguracja->hide();
    tbPodgladWydruku->hide();
    LogZaloguj->show();
    LogWyloguj->show();
    tbLogowanie->show();
    PageControl1->setCurrentWidget(mEmptyPage);
    mState = State::StartStopped;
}

// Changes only the page and the state; each caller arranges the ribbon itself.
void TTMSForm2::showLoginPage()
{
    PageControl1->setCurrentWidget(mLogin->page());
    mState = State::LoggedOut;
}

void TTMSForm2::btnArkuszeClick() { enterSheets(); }

void TTMSForm2::btnKonfOgolneClick() { enterSettings(mConfigPage, State::GeneralSettings); }

void TTMSForm2::AdvGlowButton11Click() { enterSettings(mPrintConfigPage, State::PrintSettings); }

// "Powrót" on the preview page goes back to the sheet page with the full ribbon.
void TTMSForm2::btnPowrotClick() { btnArkuszeClick(); }

void TTMSForm2::showPreviewPage()
{
    // The ribbon is left as it was, which is the sheet page's ribbon.
    PageControl1->setCurrentWidget(mPreviewPage);
    mState = State::Preview;
}

void TTMSForm2::FormResize() { zmianapozycji(); }

// Keeps the login panel centred as the window changes size.
void TTMSForm2::zmianapozycji() { mLogin->centre(); }

void TTMSForm2::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// ---- login and logout ----------------------------------------------------------------------

bool TTMSForm2::LogZalogujClick()
{
    // The visibility before the call is kept, so a failed read can restore it exactly. On success
    // both stay hidden until enterSheets shows the group again.
    const bool groupHidden = tbLogowanie->isHidden();
    const bool buttonHidden = LogZaloguj->isHidden();
    tbLogowanie->hide();
    LogZaloguj->hide();
    // setStatus repaints at once, so this text is visible while the database read below blocks.
    setStatus(QStringLiteral(" Pobieranie listy użytkowników ..."));
    try {
        mLogin->appendUsers();
    } catch (const DbError &e) {
        // The ribbon stays usable so that the list can be asked for again.
        tbLogowanie->setHidden(groupHidden);
        LogZaloguj->setHidden(buttonHidden);
        messages().error(e.message(), this);
        return false;
    }
    setStatus(QStringLiteral(" Zakończono pobieranie listy użytkowników ..."));
    // Centred before it is shown, so the panel does not appear in its old place.
    zmianapozycji();
    mLogin->pnLogowanie->show();
    showLoginPage();
    return true;
}

void TTMSForm2::btnZalogujClick() { Logowanie(); }

void TTMSForm2::Logowanie()
{
    // Taken before the check, so the messages name the code that was checked.
    const QString code = mLogin->code();
    LoginPanel::Check result = LoginPanel::Check::Ambiguous;
    UserRights rights;
    // If guarded reports a failure, nothing below runs and the window stays as it was.
    if (!messages().guarded([&] { result = mLogin->check(&rights); }, this))
        return;
    switch (result) {
    case LoginPanel::Check::Accepted:
        // Rights are copied only on acceptance. The register and the configuration page read them
        // through their pointers to mRights.
        mRights = rights;
        mConfigPage->applyRights();
        setStatus(QStringLiteral(" Zalogowano : ") + code);
        // Disables and hides the panel before the sheet page is shown.
        mLogin->setLoggedIn(true);
        enterSheets();
        // The register's filter is set after the sheet page is entered; if this fails, the login
        // stands.
        messages().guarded([this] { mRegister->setKindFilter(0); }, this);
        break;
    case LoginPanel::Check::Refused:
        messages().showMessage(QStringLiteral("Nie można zalogować użytkownika: ") + code
                                   + QStringLiteral(" - błędne hasło."),
                               this);
        setStatus(QStringLiteral(" Nie można zalogować użytkownika: ") + code);
        break;
    case LoginPanel::Check::Ambiguous:
        // Nothing is shown or changed in this case.
        break;
    }
}

void TTMSForm2::LogWylogujClick()
{
    // The list is read first: if the database cannot be reached the window stays as it was.
    if (!messages().guarded([this] { mLogin->reloadUsersByCode(); }, this))
        return;
    tbKonfiguracja->hide();
    tbImport->hide();
    tbPodgladWydruku->hide();
    // Enables and shows the panel, empties the password and centres it.
    mLogin->setLoggedIn(false);
    // Nobody is logged in any more: the status bar must not say otherwise.
    setStatus(QString());
    // As after a successful LogZalogujClick, the login group is hidden while the login page is
    // shown.
    tbLogowanie->hide();
    zmianapozycji();
    showLoginPage();
}

QString TTMSForm2::currentUserCode() const { return mLogin->code(); }

void TTMSForm2::showRightsRefused() { messages().rightsRefused(this); }

QString TTMSForm2::statusText() const { return mStatusPanel->text(); }

void TTMSForm2::setStatus(const QString &text)
{
    // repaint() paints immediately, so the text shows even while the caller still holds the event
    // loop.
    mStatusPanel->setText(text);
    mStatusPanel->repaint();
}

// ---- connection and settings ---------------------------------------------------------------

void TTMSForm2::AdvGlowButton3Click()
{
    // The dialog starts from the fields on the configuration page, which show the connection in
    // use.
    TForm3 dialog(&mStore, this);
    dialog.ComboBox1->setEditText(mConfigPage->Edit3->text());
    dialog.Edit2->setText(mConfigPage->Edit5->text());
    dialog.Edit3->setText(mConfigPage->Edit6->text());
    dialog.ComboBox2->setEditText(mConfigPage->Edit4->text());
    // The authentication choice is passed through the dialog's own click handlers, following
    // checkBox12.
    if (mConfigPage->checkBox12->isChecked())
        dialog.RadioButton1Click();
    else
        dialog.RadioButton2Click();
    // When the current engine is SQLite, the dialog opens in SQLite mode with the file from Edit4.
    if (dm().ADConnection1.engine() == SqlDialect::Engine::SQLite)
        dialog.setSqlite(true, mConfigPage->Edit4->text());
    if (messages().execDialog(&dialog) != QDialog::Accepted)
        return;

    mConfigPage->Edit3->setText(dialog.ComboBox1->currentText());
    mConfigPage->Edit4->setText(dialog.sqliteChosen() ? dialog.sqliteFile() : dialog.ComboBox2->currentText());
    mConfigPage->Edit5->setText(dialog.Edit2->text());
    mConfigPage->Edit6->setText(dialog.Edit3->text());
    mConfigPage->checkBox12->setChecked(dialog.RadioButton1->isChecked());
    // The new keys, and every other setting, reach the file when the window closes.
    mStore.setReadOnly(false);
    // From here on, the connection and its fields come from mStore, so showEvent no longer fills
    // the demo keys.
    mDemoConnection = false;

    // A failed connect is reported by guarded, and the query of sheets stays closed.
    messages().guarded(
        [this] {
            Tdm &data = dm();
            data.ADConnection1.disconnect();
            // The rows read from the old database go with its connection: should the new one fail,
            // a register still listing them would let "Edytuj" or "Usuń" reach a sheet of the same
            // id in whatever database the next statement connects to.
            data.ADQArkusze->close();
            BuildConnectionParams(data.ADConnection1, mStore);
            data.ADConnection1.connect();
            // The register reads its list again through the new connection.
            mRegister->AdvOfficeComboBox1Change();
        },
        this);
}

// Only unlocks the store; closeEvent does the writing.
void TTMSForm2::AdvGlowButton16Click() { mStore.setReadOnly(false); }

void TTMSForm2::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The placement is restored only on the first show.
    if (mRestored)
        return;
    mRestored = true;
    // The placement saved in mStore is brought back.
    FormStorage::restore(this, mStore);
    // The placement was fitted to the screen's area; now the frame around it is known as well.
    ScreenFit::fitToScreen(this);
    // Restoring shows the keys of section sql; the demo database is not among them.
    if (mDemoConnection)
        fillConnectionFields();
}

void TTMSForm2::closeEvent(QCloseEvent *event)
{
    // Every close passes here, including one asked for by the sheet register, and saves the window
    // through FormStorage into mStore.
    FormStorage::save(this, mStore);
    event->accept();
}

} // namespace Spisarka
