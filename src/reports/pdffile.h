#pragma once
#include <QPageLayout>
#include <QPdfWriter>
#include <QSaveFile>
#include <QString>
#include <memory>

namespace Spisarka {

// A PDF file being written. The pages go to a temporary file in the target's folder, which takes
// the target's name only when commit() is called: a render that fails or is stopped half-way
// leaves a file already there under that name as it was, and no half-written one.
class PdfFile
{
public:
    // Throws ReportError (with the system's reason and a Polish sentence in front) when the
    // temporary file cannot be made.
    PdfFile(const QString &fileName, const QPageLayout &layout, const QString &title, int resolution);
    // Without commit() the temporary file is removed.
    ~PdfFile();
    PdfFile(const PdfFile &) = delete;
    PdfFile &operator=(const PdfFile &) = delete;

    QPdfWriter &writer() { return *mWriter; }
    // The painter on writer() must have ended. Throws ReportError when the file cannot be
    // finished or put in place; the target then stays as it was.
    void commit();

    // "Nie można zapisać pliku PDF „name”." and the system's reason with its Polish sentence.
    static QString failure(const QString &fileName, const QString &reason);

private:
    QString mFileName;
    QSaveFile mFile;
    std::unique_ptr<QPdfWriter> mWriter;
};

} // namespace Spisarka
