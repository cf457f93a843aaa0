#pragma once
#include <QWidget>

namespace Spisarka {

class ReportDocument;

// One page of a report on screen, as paper on a grey desk, at a zoom factor.
class PreviewPage : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewPage(QWidget *parent = nullptr);

    void setPage(const ReportDocument *document, int index, qreal zoom);
    // The paper's size in points.
    QSizeF paperSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal pixelsPerPoint() const;

    const ReportDocument *mDocument = nullptr;
    int mIndex = -1;
    qreal mZoom = 1.0;
};

} // namespace Spisarka
