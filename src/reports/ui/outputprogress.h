#pragma once
#include "reports/printjob.h"

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace Spisarka {

// The progress dialog of long print and PDF jobs: which pass (copy) and which page. It appears
// only when a job takes longer than a moment; its "Anuluj" stops the job.
class OutputProgress
{
public:
    explicit OutputProgress(QWidget *parent);
    ~OutputProgress();
    OutputProgress(const OutputProgress &) = delete;
    OutputProgress &operator=(const OutputProgress &) = delete;

    // false once the user asked to stop.
    bool update(const PrintProgress &progress);
    static QString text(const PrintProgress &progress);

private:
    QWidget *mParent;
    QPointer<QProgressDialog> mDialog;
};

} // namespace Spisarka
