#pragma once
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolButton;

namespace Spisarka {

class ReportDocument;
class PreviewPage;

// The report viewer of the preview page: one page at a time with its own toolbar (first,
// previous, page number, next, last; zoom, fit width; print, save as PDF). It shows the first
// pages of a report at once and lays out the rest in small steps while the user looks. It keeps
// its report until the next one replaces it.
class PreviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewWidget(QWidget *parent = nullptr);
    ~PreviewWidget() override;

    // Shows the report from its first page at 100 per cent; the previous one is released.
    void setDocument(std::shared_ptr<ReportDocument> document);
    ReportDocument *document() const { return mDocument.get(); }

    int currentPage() const { return mPage; } // 0-based
    int pageCount() const;
    bool layoutComplete() const;
    int zoomPercent() const { return mZoom; }

    void showPage(int index);
    void setZoomPercent(int percent);
    void fitWidth();
    // The toolbar's print and save buttons: the whole report, through the message service.
    void printDocument();
    void saveAsPdf();

Q_SIGNALS:
    void pageCountChanged(int pages);

private:
    void layoutStep();
    void updateControls();
    void applyZoom();

    std::shared_ptr<ReportDocument> mDocument;
    int mPage = 0;
    int mZoom = 100;
    bool mFitWidth = false;

    QToolButton *mFirst;
    QToolButton *mPrevious;
    QSpinBox *mPageNumber;
    QLabel *mPageTotal;
    QToolButton *mNext;
    QToolButton *mLast;
    QComboBox *mZoomBox;
    QToolButton *mFitWidthButton;
    QToolButton *mPrint;
    QToolButton *mSavePdf;
    QScrollArea *mScroll;
    PreviewPage *mPageView;
    QTimer *mLayoutTimer;
};

} // namespace Spisarka
