#pragma once
#include "reports/printjob.h"

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

class QAbstractButton;

namespace Spisarka {

class PreviewWidget;
class ReportSource;
class TTMSForm2;

// The print and preview commands of the main window and the count sheet register. They read the
// print settings, the connection, the company texts and the selected record from the main window
// at the moment of use, run the passes through PrintJob and show failures in the standard error
// box. The preview fills the viewer on the page "Podgląd".
class PrintCommands : public QObject
{
    Q_OBJECT
public:
    PrintCommands(TTMSForm2 *mainWindow, PreviewWidget *viewer);
    ~PrintCommands() override;

    // The print commands of the main window of this program run, for windows that print through it.
    static PrintCommands *ofMainWindow();

    // "Wydruk podkładka inw." / "Wzór 2 podkładka inw." (sender btnDodajArkuszPom).
    void AdvGlowButton12Click(QAbstractButton *sender);
    // "Wydruk arkusza inw." / "Wzór 2 arkusza inw." (sender AdvGlowButton18).
    void AdvGlowButton13Click(QAbstractButton *sender);
    // "Drukuj" of the count sheet register (window): the count sheet selected there. Installed as
    // the print command of every count sheet register.
    void btnDrukujAkrPomClick(QWidget *window = nullptr);
    // The four buttons of "Podgląd wydruku", told apart by their names.
    void btnPodgladArkusz2Click(QAbstractButton *sender);

    // parent: the window the command's dialogs belong to (the main window when null).
    PrintJob::Result print(PrintCommand command, QWidget *parent = nullptr);
    // true when a new report is on the preview page.
    bool preview(PreviewCommand command);

    // The report engine and the clock (tests put their own in place).
    void setReportSource(std::shared_ptr<ReportSource> source) { mSource = std::move(source); }
    ReportSource *reportSource() const { return mSource.get(); }
    void setClock(std::function<QDateTime()> clock) { mClock = std::move(clock); }

    // What the commands read from the main window.
    PrintSettings settings(PrintCommand command) const;
    PrintRecord record(PrintCommand command) const;
    ReportTexts texts() const;
    QString templatePath(PreviewCommand command) const;
    QDateTime now() const { return mClock(); }

private:
    TTMSForm2 *mMain;
    PreviewWidget *mViewer;
    std::shared_ptr<ReportSource> mSource;
    std::function<QDateTime()> mClock;
};

} // namespace Spisarka
