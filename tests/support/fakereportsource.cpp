/*
 * Provides FakeReportSource's documents: open() records each request, throws on the configured
 * call, and returns a FakeDocument that reads the source's settings live and writes its results
 * back into the source's lists, so the source must outlive its documents. A document lays out one
 * page per layoutMore() call up to the set page count. For PDF export and real printing it hands
 * off to ReportDocument; otherwise it lays out every page and records only the printer and page
 * count.
 */
#include "fakereportsource.h"

#include "common/dberror.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QThread>

namespace Spisarka::Test {

namespace {

class FakeDocument : public ReportDocument
{
public:
    FakeDocument(FakeReportSource &source, int pages, QString title)
        : mSource(source), mPages(pages), mTitle(std::move(title))
    {
    }

    QPageLayout pageLayout() const override
    {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20));
    }
    // Reports only the pages laid out so far, not mPages.
    int pageCount() const override { return mLaidOut; }
    bool isComplete() const override { return mLaidOut >= mPages; }
    void layoutMore() override
    {
        // The step counter rises on every call, even after completion, so failAtLayoutStep 1 with
        // 3 pages throws on the second call, after one page is laid out.
        if (mSteps++ == mSource.failAtLayoutStep)
            throw DbError(mSource.failure);
        if (mLaidOut < mPages)
            ++mLaidOut;
    }
    void paintPage(int index, QPainter &painter, qreal scale) const override
    {
        if (mSource.pageDelayMs > 0)
            QThread::msleep(mSource.pageDelayMs);
        painter.scale(scale, scale);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(10); // 10 points on the scaled painter
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawRect(QRectF(30, 30, 535, 782));
        painter.drawText(QPointF(50, 60), QStringLiteral("%1, strona %2 z %3").arg(mTitle).arg(index + 1).arg(mPages));
    }
    bool exportPdf(const QString &path, const PageProgress &progress) override
    {
        // Recorded before exporting, so a failed or cancelled export still lists the path.
        mSource.pdfFiles << path;
        const bool finished = ReportDocument::exportPdf(path, progress);
        // Thrown only after the base export finished; an export that returns false never throws.
        if (finished && !mSource.exportFailure.isEmpty())
            throw DbError(mSource.exportFailure);
        return finished;
    }
    bool print(QPrinter &printer, const PageProgress &progress) override
    {
        if (!mSource.printFailure.isEmpty())
            throw DbError(mSource.printFailure);
        // A false result from real printing returns before anything is recorded.
        if (mSource.realPrinting && !ReportDocument::print(printer, progress))
            return false;
        // Without real printing, all pages are laid out so that the recorded page count is the
        // full one.
        if (!mSource.realPrinting)
            layoutAll();
        mSource.printedTo << printer.printerName();
        mSource.printedPages << pageCount();
        return true;
    }

private:
    FakeReportSource &mSource;
    int mPages;
    QString mTitle;
    int mLaidOut = 0;
    int mSteps = 0;
};

} // namespace

std::unique_ptr<ReportDocument> FakeReportSource::open(const ReportRequest &request)
{
    // Taken before appending, so failAtOpen 0 throws on the first call, whose request is still
    // recorded.
    const int index = int(requests.size());
    requests << request;
    if (index == failAtOpen)
        throw DbError(failure);
    return std::make_unique<FakeDocument>(*this, pages, QStringLiteral("Raport %1").arg(index + 1));
}

QString FakeReportSource::describe(const ReportParameter &parameter)
{
    // A positive position wins over the name: position 2 holding Int 5 gives "#2=i:5".
    const QString key = parameter.position > 0 ? QStringLiteral("#%1").arg(parameter.position) : parameter.name;
    const QVariant &v = parameter.value;
    QString value;
    switch (v.typeId()) {
    case QMetaType::Int: value = QStringLiteral("i:") + v.toString(); break;
    case QMetaType::Bool: value = v.toBool() ? QStringLiteral("b:true") : QStringLiteral("b:false"); break;
    case QMetaType::QString: value = QStringLiteral("s:") + v.toString(); break;
    default: value = QStringLiteral("?:") + v.toString(); break;
    }
    return key + QLatin1Char('=') + value;
}

QStringList FakeReportSource::describe(const QList<ReportParameter> &parameters)
{
    QStringList out;
    for (const ReportParameter &p : parameters)
        out << describe(p);
    return out;
}

} // namespace Spisarka::Test
