/*
 * Shows job progress in a window-modal QProgressDialog and reports whether the user asked to stop.
 * update() creates the dialog on first use, and again after close() has deleted it, since the
 * QPointer then reads null. text() builds the label from the stage, the copy and the page numbers.
 */
#include "outputprogress.h"

#include <QProgressDialog>

namespace Spisarka {

OutputProgress::OutputProgress(QWidget *parent) : mParent(parent) {}

OutputProgress::~OutputProgress()
{
    close();
}

void OutputProgress::close()
{
    // Deleting the dialog makes the QPointer read null, so the next update() builds a fresh one;
    // with no dialog the delete does nothing.
    delete mDialog;
}

QString OutputProgress::text(const PrintProgress &progress)
{
    QString stage;
    switch (progress.stage) {
    case PrintProgress::Stage::Layout: stage = QStringLiteral("Przygotowanie wydruku"); break;
    case PrintProgress::Stage::Pdf: stage = QStringLiteral("Zapis do pliku PDF"); break;
    case PrintProgress::Stage::Printer: stage = QStringLiteral("Drukowanie"); break;
    }
    QString text = stage;
    // The copy number is shown counting from one: pass 0 of 2 reads "kopia 1 z 2". A single pass
    // adds no copy part.
    if (progress.passes > 1)
        text += QStringLiteral(", kopia %1 z %2").arg(progress.pass + 1).arg(progress.passes);
    text += QStringLiteral(": strona %1").arg(progress.page);
    if (progress.pages > 0)
        text += QStringLiteral(" z %1").arg(progress.pages);
    return text;
}

bool OutputProgress::update(const PrintProgress &progress)
{
    if (!mDialog) {
        mDialog = new QProgressDialog(mParent);
        mDialog->setWindowTitle(QStringLiteral("Wydruk"));
        mDialog->setCancelButtonText(QStringLiteral("Anuluj"));
        mDialog->setWindowModality(Qt::WindowModal);
        // The dialog appears only if the job is still running after 700 ms.
        mDialog->setMinimumDuration(700);
        mDialog->setAutoClose(false);
        mDialog->setAutoReset(false);
    }
    // A cancelled job gets false at once, before the label and bar are touched.
    if (mDialog->wasCanceled())
        return false;
    mDialog->setLabelText(text(progress));
    // While the number of pages is not known the bar only shows that work goes on.
    mDialog->setMaximum(progress.pages > 0 ? progress.pages : 0);
    mDialog->setValue(progress.pages > 0 ? progress.page : 0);
    return !mDialog->wasCanceled();
}

} // namespace Spisarka
