#pragma once
#include "reports/printjob.h"

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace Spisarka {

// The progress dialog of long print and PDF jobs: which pass (copy) and which page. It appears
// only when a job takes longer than a moment; its "Anuluj" stops the job. It stays on screen at
// the end of a stage (no auto-close) so that a short gap between stages does not flicker: whoever
// shows a message or a dialog meanwhile closes it first, or the window-modal progress would sit
// over the message and hold it.
class OutputProgress
{
public:
    explicit OutputProgress(QWidget *parent);
    ~OutputProgress();
    OutputProgress(const OutputProgress &) = delete;
    OutputProgress &operator=(const OutputProgress &) = delete;

    // false once the user asked to stop. Brings the dialog back after close().
    bool update(const PrintProgress &progress);
    void close();
    static QString text(const PrintProgress &progress);

private:
    QWidget *mParent;
    QPointer<QProgressDialog> mDialog;
};

} // namespace Spisarka
