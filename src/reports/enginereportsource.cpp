#include "enginereportsource.h"

#include "preparedreport.h"
#include "reportengine.h"

#include <QPrinter>
#include <limits>

namespace Spisarka {

namespace {

// A report of the engine. The preview asks for its pages, which are then laid out and kept; a PDF
// file or a printout of a report not laid out yet is streamed instead (pages counted, then each
// painted as soon as it is laid out), so that a report of thousands of pages is never held whole.
class EngineDocument : public ReportDocument
{
public:
    explicit EngineDocument(std::unique_ptr<ReportEngine> engine) : mEngine(std::move(engine)) {}

    QPageLayout pageLayout() const override
    {
        return mPages ? mPages->pageLayout() : QPageLayout();
    }
    int pageCount() const override { return mPages ? mPages->pageCount() : 0; }
    bool isComplete() const override { return mPages != nullptr; }
    void layoutMore() override
    {
        if (!mPages)
            mPages = mEngine->preparePages();
    }
    void paintPage(int index, QPainter &painter, qreal scale) const override
    {
        if (mPages)
            mPages->paintPage(painter, index, scale);
    }
    bool exportPdf(const QString &path, const PageProgress &progress) override
    {
        if (mPages)
            return ReportDocument::exportPdf(path, progress);
        return mEngine->exportPdf(path, progress) >= 0;
    }
    bool print(QPrinter &printer, const PageProgress &progress) override
    {
        if (mPages)
            return ReportDocument::print(printer, progress);
        requirePrinter(printer);
        printer.setPrintRange(QPrinter::AllPages);
        return mEngine->printOut(printer, 1, std::numeric_limits<int>::max(), progress) >= 0;
    }

private:
    std::unique_ptr<ReportEngine> mEngine;
    std::shared_ptr<PreparedReport> mPages;
};

} // namespace

std::unique_ptr<ReportDocument> EngineReportSource::open(const ReportRequest &request)
{
    auto engine = std::make_unique<ReportEngine>();
    engine->openReport(request.templatePath, request.openMethod);
    engine->discardSavedData();
    ReportSubreport operatorPart = engine->openSubreport(QStringLiteral("operator"));
    operatorPart.discardSavedData();
    for (const ReportParameter &p : request.parameters) {
        if (p.position > 0)
            engine->setParameter(p.position, p.value);
        else
            engine->setParameter(p.name, p.value);
    }
    for (const ReportFormula &f : request.formulas)
        engine->setFormulaText(f.name, f.text);
    return std::make_unique<EngineDocument>(std::move(engine));
}

} // namespace Spisarka
