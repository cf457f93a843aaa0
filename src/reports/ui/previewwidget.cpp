/*
 * Hosts a toolbar and a scroll area holding a PreviewPage. setDocument resets the page and the
 * zoom. When the document is not yet complete, it starts a zero-interval timer whose layoutStep
 * asks the document for more pages between other events. Each change of page, zoom or page count
 * passes through updateControls, which keeps the buttons, the page spin box and the zoom text in
 * step. Printing and PDF export run inside messages().guarded with an OutputProgress that a scope
 * guard closes on every exit.
 */
#include "previewwidget.h"

#include "common/appoptions.h"
#include "common/dberror.h"
#include "reports/reportdocument.h"
#include "reports/ui/outputprogress.h"
#include "reports/ui/previewpage.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Spisarka {

namespace {

// Zoom limits in percent. setZoomPercent applies them to list choices, typed values and fit-width
// results alike.
constexpr int MinZoom = 10;
constexpr int MaxZoom = 400;

// The tip also serves as the accessible name. When a text is given, it is shown beside the icon.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &tip, const QIcon &icon,
                        const QString &text = QString())
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIcon(icon);
    if (!text.isEmpty()) {
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    b->setAutoRaise(true);
    return b;
}

} // namespace

PreviewWidget::PreviewWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CrystalActiveXReportViewer1"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("previewToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 3, 6, 3);
    QStyle *s = style();
    mFirst = toolButton(bar, "firstPage", QStringLiteral("Pierwsza strona"), s->standardIcon(QStyle::SP_MediaSkipBackward));
    mPrevious = toolButton(bar, "previousPage", QStringLiteral("Poprzednia strona"),
                           s->standardIcon(QStyle::SP_MediaSeekBackward));
    mPageNumber = new QSpinBox(bar);
    mPageNumber->setObjectName(QStringLiteral("pageNumber"));
    mPageNumber->setToolTip(QStringLiteral("Numer strony"));
    mPageNumber->setRange(1, 1);
    // Without keyboard tracking, valueChanged fires only when typing ends, so typing "12" does not
    // first jump to page 1.
    mPageNumber->setKeyboardTracking(false);
    mPageNumber->setMinimumWidth(70);
    mPageTotal = new QLabel(bar);
    mPageTotal->setObjectName(QStringLiteral("pageTotal"));
    mNext = toolButton(bar, "nextPage", QStringLiteral("Następna strona"), s->standardIcon(QStyle::SP_MediaSeekForward));
    mLast = toolButton(bar, "lastPage", QStringLiteral("Ostatnia strona"), s->standardIcon(QStyle::SP_MediaSkipForward));
    mZoomBox = new QComboBox(bar);
    mZoomBox->setObjectName(QStringLiteral("zoom"));
    mZoomBox->setToolTip(QStringLiteral("Powiększenie"));
    mZoomBox->setEditable(true);
    // Typed zoom values are not added to the list; the editingFinished handler reads them instead.
    mZoomBox->setInsertPolicy(QComboBox::NoInsert);
    // Each item carries its percent as data, so activated reads the number without parsing the
    // text.
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        mZoomBox->addItem(QStringLiteral("%1%").arg(z), z);
    mFitWidthButton = toolButton(bar, "fitWidth", QStringLiteral("Dopasuj do szerokości"), QIcon(),
                                 QStringLiteral("Szerokość strony"));
    mPrint = toolButton(bar, "printReport", QStringLiteral("Drukuj"), Icons::print(), QStringLiteral("Drukuj"));
    mSavePdf = toolButton(bar, "savePdf", QStringLiteral("Zapisz jako PDF"), s->standardIcon(QStyle::SP_DialogSaveButton),
                          QStringLiteral("Zapisz PDF"));
    row->addWidget(mFirst);
    row->addWidget(mPrevious);
    row->addWidget(mPageNumber);
    row->addWidget(mPageTotal);
    row->addWidget(mNext);
    row->addWidget(mLast);
    row->addSpacing(16);
    row->addWidget(mZoomBox);
    row->addWidget(mFitWidthButton);
    row->addStretch(1);
    row->addWidget(mPrint);
    row->addWidget(mSavePdf);
    column->addWidget(bar);

    mScroll = new QScrollArea(this);
    mScroll->setObjectName(QStringLiteral("previewArea"));
    mScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mScroll->setBackgroundRole(QPalette::Dark);
    mPageView = new PreviewPage(mScroll);
    mScroll->setWidget(mPageView);
    column->addWidget(mScroll, 1);

    mLayoutTimer = new QTimer(this);
    // With interval 0 the timer fires each time the event loop runs out of pending events, so
    // layout advances in steps and the window stays responsive.
    mLayoutTimer->setInterval(0);
    connect(mLayoutTimer, &QTimer::timeout, this, &PreviewWidget::layoutStep);

    connect(mFirst, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(mPrevious, &QToolButton::clicked, this, [this] { showPage(mPage - 1); });
    connect(mNext, &QToolButton::clicked, this, [this] { showPage(mPage + 1); });
    connect(mLast, &QToolButton::clicked, this, [this] { showPage(pageCount() - 1); });
    // The spin box counts from 1. When its value already names the current page, showPage is not
    // called, so the scroll position is not reset to the top.
    connect(mPageNumber, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != mPage)
            showPage(page - 1);
    });
    connect(mZoomBox, &QComboBox::activated, this,
            [this](int index) { setZoomPercent(mZoomBox->itemData(index).toInt()); });
    // "150 %" becomes 150. Unreadable text passes the current zoom back, and updateControls then
    // restores the shown value.
    connect(mZoomBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        QString text = mZoomBox->currentText();
        text.remove(QLatin1Char('%'));
        bool ok = false;
        const int z = text.trimmed().toInt(&ok);
        setZoomPercent(ok ? z : mZoom);
    });
    connect(mFitWidthButton, &QToolButton::clicked, this, &PreviewWidget::fitWidth);
    connect(mPrint, &QToolButton::clicked, this, &PreviewWidget::printDocument);
    connect(mSavePdf, &QToolButton::clicked, this, &PreviewWidget::saveAsPdf);

    updateControls();
}

PreviewWidget::~PreviewWidget() = default;

int PreviewWidget::pageCount() const { return mDocument ? mDocument->pageCount() : 0; }

// Without a document the layout counts as complete, so no ellipsis is shown.
bool PreviewWidget::layoutComplete() const { return !mDocument || mDocument->isComplete(); }

void PreviewWidget::setDocument(std::shared_ptr<ReportDocument> document)
{
    // The timer stops before the document is replaced, so no layout step runs in between.
    mLayoutTimer->stop();
    mDocument = std::move(document);
    mPage = 0;
    mZoom = 100;
    mFitWidth = false;
    // One step runs right away when there is no page yet, so the first page shows at once rather
    // than when the timer first fires.
    if (mDocument && mDocument->pageCount() == 0 && !mDocument->isComplete())
        layoutStep(); // the first page at once
    if (mDocument && !mDocument->isComplete())
        mLayoutTimer->start();
    // Called after that first step, so the page view receives the document and repaints at the
    // reset zoom.
    applyZoom();
    updateControls();
}

void PreviewWidget::layoutStep()
{
    // The timer also stops here on its own once there is nothing left to lay out.
    if (!mDocument || mDocument->isComplete()) {
        mLayoutTimer->stop();
        return;
    }
    const int before = mDocument->pageCount();
    try {
        mDocument->layoutMore();
    } catch (const DbError &e) {
        // The pages laid out so far stay on screen.
        mLayoutTimer->stop();
        messages().error(e.message(), this);
    }
    // Also stops the timer when this step finished the layout. After a DbError it was stopped
    // already.
    if (mDocument->isComplete())
        mLayoutTimer->stop();
    if (mDocument->pageCount() != before) {
        // The first page has just appeared. Passing the document again makes the page view, which
        // had nothing to paint at index 0, repaint.
        if (before == 0)
            applyZoom();
        updateControls();
        // Emitted only when the count actually changed.
        emit pageCountChanged(mDocument->pageCount());
    }
}

void PreviewWidget::showPage(int index)
{
    if (!mDocument)
        return;
    // With 5 pages, 7 becomes 4 and -1 becomes 0. The max(0, …) keeps the upper bound valid when
    // there are no pages.
    index = std::clamp(index, 0, std::max(0, pageCount() - 1));
    mPage = index;
    mPageView->setPage(mDocument.get(), mPage, mZoom / 100.0);
    // A newly shown page starts at its top.
    mScroll->verticalScrollBar()->setValue(0);
    updateControls();
}

void PreviewWidget::setZoomPercent(int percent)
{
    mFitWidth = false;
    // For example, 500 becomes 400 and 5 becomes 10.
    mZoom = std::clamp(percent, MinZoom, MaxZoom);
    applyZoom();
    updateControls();
}

void PreviewWidget::fitWidth()
{
    if (!mDocument)
        return;
    // Paper width in pixels at 100%: A4's 595 points at 96 dpi give about 793 pixels.
    const qreal paperPixels = mPageView->paperSize().width() * logicalDpiX() / 72.0;
    // Subtracts both desk margins (12 pixels each, as in PreviewPage) and the width of a vertical
    // scroll bar. Example: 1000 - 24 - 17 = 959, so 95900 / 793.3 truncates to 120%.
    const int available = mScroll->viewport()->width() - 2 * 12 - mScroll->verticalScrollBar()->sizeHint().width();
    // Gives up when there is no paper width or no visible room, for example before the viewport
    // has been laid out.
    if (paperPixels <= 0 || available <= 0)
        return;
    setZoomPercent(int(available * 100 / paperPixels));
    // Set after setZoomPercent, because that call clears the flag.
    mFitWidth = true;
}

// The percent becomes a factor: 125 becomes 1.25.
void PreviewWidget::applyZoom() { mPageView->setPage(mDocument.get(), mPage, mZoom / 100.0); }

void PreviewWidget::updateControls()
{
    const int pages = pageCount();
    const bool any = pages > 0;
    mFirst->setEnabled(any && mPage > 0);
    mPrevious->setEnabled(any && mPage > 0);
    mNext->setEnabled(any && mPage + 1 < pages);
    mLast->setEnabled(any && mPage + 1 < pages);
    {
        // With signals blocked, changing the range or value does not fire valueChanged and call
        // showPage again.
        const QSignalBlocker block(mPageNumber);
        mPageNumber->setRange(1, std::max(1, pages));
        mPageNumber->setValue(mPage + 1);
    }
    mPageNumber->setEnabled(any);
    // Reads "z 12…" while more pages are still being laid out.
    mPageTotal->setText(any ? QStringLiteral("z %1%2").arg(pages).arg(layoutComplete() ? QString() : QStringLiteral("…"))
                            : QString());
    // Blocked so that rewriting the edit text fires no combo box signals.
    const QSignalBlocker block(mZoomBox);
    mZoomBox->setEditText(QStringLiteral("%1%").arg(mZoom));
    mZoomBox->setEnabled(mDocument != nullptr);
    mFitWidthButton->setEnabled(mDocument != nullptr);
    mPrint->setEnabled(mDocument != nullptr);
    mSavePdf->setEnabled(mDocument != nullptr);
}

void PreviewWidget::printDocument()
{
    if (!mDocument)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Set before the printer dialog opens, so the dialog starts at one copy.
    printer.setCopyCount(1);
    if (!messages().choosePrinter(&printer, this))
        return;
    // The progress lives for the whole job. The scope guard closes it when print returns or
    // throws, so it is gone before the guarded call shows an error box.
    OutputProgress progress(this);
    messages().guarded(
        [&] {
            const auto closeProgress = qScopeGuard([&progress] { progress.close(); });
            mDocument->print(printer, [&](int page, int pages) {
                // Pass 0 of 1, at the printer stage. Returning false from update stops the job
                // once the user cancels.
                return progress.update({0, 1, PrintProgress::Stage::Printer, page, pages});
            });
        },
        this);
    updateControls();
}

void PreviewWidget::saveAsPdf()
{
    if (!mDocument)
        return;
    QString name = messages().saveFileName(this, QStringLiteral("Zapisz jako PDF"), AppOptions::current().programDir,
                                           QStringLiteral("Pliki PDF (*.pdf)"));
    if (name.isEmpty())
        return;
    // Adds the extension unless the suffix is "pdf" in any case: "raport" becomes "raport.pdf",
    // "raport.PDF" stays, and "raport.txt" becomes "raport.txt.pdf".
    if (QFileInfo(name).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        name += QStringLiteral(".pdf");
    OutputProgress progress(this);
    messages().guarded(
        [&] {
            const auto closeProgress = qScopeGuard([&progress] { progress.close(); });
            mDocument->exportPdf(name, [&](int page, int pages) {
                return progress.update({0, 1, PrintProgress::Stage::Pdf, page, pages});
            });
        },
        this);
    updateControls();
}

} // namespace Spisarka
