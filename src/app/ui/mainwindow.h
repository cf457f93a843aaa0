#pragma once
#include "app/companyheader.h"
#include "common/settingsstore.h"
#include "app/userrights.h"

#include <QMainWindow>

class QLabel;
class QStackedWidget;

namespace Spisarka {

class ConfigPage;
class LoginPanel;
class PreviewWidget;
class PrintCommands;
class PrintConfigPage;
class Ribbon;
class RibbonButton;
class RibbonGroup;
class SheetRegister;

// The program's main window: the ribbon, the pages (sheet register, the two settings pages, the
// login page and the print preview) and the status bar. It runs the start-up (connection, schema,
// company header, login list), switches the ribbon and pages between its states, and keeps the
// logged-in user's rights, the company header and the settings store for the other windows.
class TTMSForm2 : public QMainWindow
{
    Q_OBJECT
public:
    enum class State { LoggedOut, Sheets, GeneralSettings, PrintSettings, Preview, StartStopped };

    // Builds the window and runs the start-up (FormCreate). Check terminated() before showing it.
    explicit TTMSForm2(QWidget *parent = nullptr);
    ~TTMSForm2() override;

    // The first-start connection dialog was left without OK: the program is to end unshown.
    bool terminated() const { return mTerminated; }
    State state() const { return mState; }

    const UserRights &userRights() const { return mRights; }
    QString currentUserCode() const;
    const CompanyHeader &companyHeader() const { return mCompanyHeader; }
    SettingsStore &settingsStore() { return mStore; }
    QString statusText() const;

    ConfigPage *configPage() const { return mConfigPage; }
    PrintConfigPage *printConfigPage() const { return mPrintConfigPage; }
    SheetRegister *sheetRegister() const { return mRegister; }
    QWidget *previewPage() const { return mPreviewPage; }
    // The report viewer on the preview page and the print and preview commands.
    PreviewWidget *previewViewer() const { return mViewer; }
    PrintCommands *printCommands() const { return mPrintCommands; }

    // The one way the windows refuse an action for lack of rights.
    void showRightsRefused();

    // Ribbon navigation.
    void btnArkuszeClick();
    void btnKonfOgolneClick();
    void AdvGlowButton11Click();
    void btnPowrotClick();
    // Shows the preview page; the ribbon stays as on the sheet page.
    void showPreviewPage();

    void FormResize();
    void zmianapozycji();

    // Login and logout. LogZalogujClick returns false when the list could not be read.
    bool LogZalogujClick();
    void btnZalogujClick();
    void Logowanie();
    void LogWylogujClick();

    // "Konfiguruj" on the configuration page: the connection dialog, then a new connection.
    void AdvGlowButton3Click();
    // "Zapisz ustawienia": the settings reach the file when the window closes.
    void AdvGlowButton16Click();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildRibbon();
    void buildPages();
    void buildPreviewPage();
    void connectPrinting();
    void FormCreate();
    bool runFirstStartDialog();
    void connectAtStart();
    void fillConnectionFields();
    void setStatus(const QString &text);

    void enterSheets();
    void enterSettings(QWidget *page, State state);
    void enterStartStopped();
    void showLoginPage();

    SettingsStore mStore;
    UserRights mRights;
    CompanyHeader mCompanyHeader;
    State mState = State::LoggedOut;
    bool mTerminated = false;
    bool mRestored = false;
    bool mDemoConnection = false;

    Ribbon *mRibbon = nullptr;
    RibbonGroup *tbLogowanie = nullptr;
    RibbonGroup *tbImport = nullptr;
    RibbonGroup *tbKonfiguracja = nullptr;
    RibbonGroup *tbPodgladWydruku = nullptr;
    RibbonButton *LogZaloguj = nullptr;
    RibbonButton *LogWyloguj = nullptr;
    RibbonButton *btnArkusze = nullptr;
    RibbonButton *AdvGlowButton12 = nullptr;
    RibbonButton *btnDodajArkuszPom = nullptr;
    RibbonButton *AdvGlowButton13 = nullptr;
    RibbonButton *AdvGlowButton18 = nullptr;
    QList<RibbonButton *> mPreviewButtons;

    QStackedWidget *PageControl1 = nullptr;
    QWidget *mSheetsPage = nullptr;
    ConfigPage *mConfigPage = nullptr;
    LoginPanel *mLogin = nullptr;
    PrintConfigPage *mPrintConfigPage = nullptr;
    QWidget *mPreviewPage = nullptr;
    PreviewWidget *mViewer = nullptr;
    PrintCommands *mPrintCommands = nullptr;
    QWidget *mEmptyPage = nullptr;
    SheetRegister *mRegister = nullptr;
    QLabel *mStatusPanel = nullptr;
};

} // namespace Spisarka
