#include "enginereportsource.h"

#include "preparedreport.h"
#include "reportengine.h"

namespace Spisarka {

namespace {

// A report of the engine, laid out when its pages are first asked for; printing and the PDF file
// then paint the same prepared pages.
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
