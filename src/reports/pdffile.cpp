/*
 * Writes one PDF through a QSaveFile. The constructor opens the temporary file and sets up a
 * QPdfWriter on it, the caller paints through writer(), and commit() replaces the target. The
 * destructor discards anything not committed.
 */
#include "pdffile.h"

#include "reporterror.h"
#include "common/failuretext.h"

#include <QDir>
#include <QPdfWriter>

namespace Spisarka {

PdfFile::PdfFile(const QString &fileName, const QPageLayout &layout, const QString &title, int resolution)
    : mFileName(fileName)
    , mFile(fileName)
{
    // Writing in place would leave a broken file behind a failure; the PDF never needs it.
    mFile.setDirectWriteFallback(false);
    if (!mFile.open(QIODevice::WriteOnly))
        throw ReportError(failure(mFileName, mFile.errorString()));
    mWriter = std::make_unique<QPdfWriter>(&mFile);
    // Minimum margins go to zero first because QPageLayout refuses margins below its minimum. With
    // no margins the paintable area is the whole paper, which item geometry measured from the
    // paper's corner needs.
    QPageLayout paper(layout);
    paper.setMinimumMargins(QMarginsF());
    paper.setMargins(QMarginsF());
    mWriter->setPageLayout(paper);
    // A resolution of 0 or below keeps the writer's own.
    if (resolution > 0)
        mWriter->setResolution(resolution);
    mWriter->setCreator(QStringLiteral("Spisarka"));
    if (!title.isEmpty())
        mWriter->setTitle(title);
}

PdfFile::~PdfFile()
{
    // The writer goes first so that it no longer holds the device. After a successful commit the
    // file is closed, and nothing is cancelled.
    mWriter.reset();
    if (mFile.isOpen())
        mFile.cancelWriting();
}

void PdfFile::commit()
{
    mWriter.reset();
    if (mFile.error() != QFileDevice::NoError) {
        // The reason is taken before cancelWriting, which replaces the file's error with its own.
        const QString reason = mFile.errorString();
        mFile.cancelWriting();
        throw ReportError(failure(mFileName, reason));
    }
    if (!mFile.commit())
        throw ReportError(failure(mFileName, mFile.errorString()));
}

QString PdfFile::failure(const QString &fileName, const QString &reason)
{
    QString text = QStringLiteral("Nie można zapisać pliku PDF „%1”.").arg(QDir::toNativeSeparators(fileName));
    // The database's sentence for a read-only medium speaks of the database; a PDF needs its own.
    const FailureText::Kind kind = FailureText::classify(reason);
    // Only these four kinds add a sentence. Any other kind gets just the system's reason, and an
    // empty reason adds nothing.
    if (kind == FailureText::Kind::ReadOnly)
        text +=
            QStringLiteral("\nFolder albo dysk jest tylko do odczytu. Wybierz inne miejsce albo sprawdź uprawnienia.");
    else if (kind == FailureText::Kind::NoPermission || kind == FailureText::Kind::NoSuchFile ||
             kind == FailureText::Kind::DiskFull)
        text += QLatin1Char('\n') + FailureText::lead(kind);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

} // namespace Spisarka
