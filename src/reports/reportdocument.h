#pragma once
#include <QPageLayout>
#include <QString>
#include <functional>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace Spisarka {

// Progress of a long output: page (1-based) of pages; pages is 0 while the count is not known
// yet. Returns false when the user asked to stop.
using PageProgress = std::function<bool(int page, int pages)>;

// A report run by the engine: its pages, laid out on demand. A preview shows the first pages at
// once and asks for more while the user looks; printing and exporting lay out all of them.
// A page is painted with the paper's top-left corner at the painter's origin, `scale` device units
// per point (1/72 inch); the paper itself is not filled.
// Failures (data that cannot be read while laying out, an unwritable file) throw DbError.
class ReportDocument
{
public:
    virtual ~ReportDocument() = default;

    virtual QPageLayout pageLayout() const = 0;
    // Pages laid out so far.
    virtual int pageCount() const = 0;
    virtual bool isComplete() const = 0;
    // Reads what the document shows from the database; on the thread that owns the connection,
    // before layoutMore() is called anywhere else. Later calls do nothing.
    virtual void readData() {}
    // Lays out at least one more page unless complete; meant to take a short while only (the
    // first page may take longer: the pages must be counted first).
    virtual void layoutMore() = 0;
    virtual void paintPage(int index, QPainter &painter, qreal scale) const = 0;

    void layoutAll(const PageProgress &progress = {});

    // Every page to a PDF file / to the printer as it is set up (one copy). Return false when
    // progress asked to stop. The defaults paint the pages.
    virtual bool exportPdf(const QString &path, const PageProgress &progress = {});
    virtual bool print(QPrinter &printer, const PageProgress &progress = {});

protected:
    // Throws DbError when the printer is no printer at all (Qt would quietly print nowhere).
    static void requirePrinter(const QPrinter &printer);
    void layoutFirstPage();
    bool paintAll(QPagedPaintDevice &device, QPainter &painter, const PageProgress &progress);
};

} // namespace Spisarka
