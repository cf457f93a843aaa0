#include "enginereportsource.h"

#include "preparedreport.h"
#include "reportengine.h"
#include "reportlayout.h"
#include "reporttemplate.h"

#include <QPrinter>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace Spisarka {

namespace {

// A report of the engine. The preview asks for its pages: the rows are read here, then a worker
// thread counts the pages and lays them out one after another, and each call of layoutMore()
// takes the pages laid out so far, so that the preview shows the first page while the others are
// still being laid out, and the window never waits for more than one page. A PDF file or a
// printout of a report not laid out yet is streamed instead (pages counted, then each painted as
// soon as it is laid out), so that a report of thousands of pages is never held whole.
class EngineDocument : public ReportDocument
{
public:
    explicit EngineDocument(std::unique_ptr<ReportEngine> engine) : mEngine(std::move(engine)) {}
    ~EngineDocument() override
    {
        if (mShared)
            mShared->stop.store(true);
        if (mWorker.joinable())
            mWorker.join();
    }

    QPageLayout pageLayout() const override
    {
        return mPages ? mPages->pageLayout() : QPageLayout();
    }
    int pageCount() const override { return mPages ? mPages->pageCount() : 0; }
    bool isComplete() const override { return mComplete; }

    void readData() override
    {
        if (mInput)
            return;
        mInput = std::make_shared<const ReportRenderInput>(mEngine->renderInput());
    }

    void layoutMore() override
    {
        if (mComplete)
            return;
        readData();
        if (!mShared)
            startLayout();
        std::vector<PreparedPage> taken;
        bool done = false;
        std::exception_ptr failure;
        {
            std::unique_lock lock(mShared->mutex);
            mShared->ready.wait(lock, [&] { return !mShared->pages.empty() || mShared->done; });
            taken.swap(mShared->pages);
            done = mShared->done;
            failure = mShared->failure;
        }
        if (!mPages)
            mPages = std::make_shared<PreparedReport>(mInput->tmpl->pageLayout, mInput->tmpl->fonts);
        for (PreparedPage &page : taken)
            mPages->appendPage(std::move(page));
        if (done) {
            mComplete = true;
            if (failure)
                std::rethrow_exception(failure);
        }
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
    // What the worker hands over: pages not taken yet, and how it ended.
    struct Shared {
        std::mutex mutex;
        std::condition_variable ready;
        std::vector<PreparedPage> pages;
        bool done = false;
        std::exception_ptr failure;
        std::atomic<bool> stop{false};
    };
    struct Stopped {
    };

    void startLayout()
    {
        mShared = std::make_shared<Shared>();
        // A thread of its own: whoever waits for its pages may itself be a pooled task.
        mWorker = std::thread([shared = mShared, input = mInput] {
            std::exception_ptr failure;
            try {
                const ReportLayout layout(*input);
                const int pages = layout.run(0, true, [&](PreparedPage &&) {
                    if (shared->stop.load())
                        throw Stopped();
                });
                layout.run(pages, false, [&](PreparedPage &&page) {
                    if (shared->stop.load())
                        throw Stopped();
                    {
                        const std::lock_guard lock(shared->mutex);
                        shared->pages.push_back(std::move(page));
                    }
                    shared->ready.notify_all();
                });
            } catch (const Stopped &) {
            } catch (...) {
                failure = std::current_exception();
            }
            {
                const std::lock_guard lock(shared->mutex);
                shared->done = true;
                shared->failure = failure;
            }
            shared->ready.notify_all();
        });
    }

    std::unique_ptr<ReportEngine> mEngine;
    std::shared_ptr<const ReportRenderInput> mInput;
    std::shared_ptr<Shared> mShared;
    std::thread mWorker;
    std::shared_ptr<PreparedReport> mPages;
    bool mComplete = false;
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
