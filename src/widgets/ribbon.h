#pragma once
#include <QList>
#include <QPixmap>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace Spisarka {

class RibbonGroup;

// The main window's ribbon, 149 pixels high: a caption strip with the window title, a row of
// page tabs with the one page selected, and the page itself holding the button groups left to
// right and the logo at its right edge. Only the one page the program has is supported.
class Ribbon : public QWidget
{
    Q_OBJECT

public:
    static constexpr int FixedHeight = 149;
    static constexpr int LogoWidth = 161;

    explicit Ribbon(QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    QString caption() const { return mCaption; }

    void setPageCaption(const QString &caption);
    QString pageCaption() const { return mPageCaption; }
    // The page area (object name "AdvPage1"), parent of the groups and the logo.
    QWidget *page() const { return mPage; }

    RibbonGroup *addGroup(const QString &objectName, const QString &caption);
    QList<RibbonGroup *> groups() const;

    void setLogo(const QPixmap &logo);
    // The label holding the logo (object name "Image1").
    QLabel *logoArea() const { return mLogo; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect captionRect() const;
    QRect tabRect() const;
    QRect pageRect() const;

    QString mCaption;
    QString mPageCaption;
    QWidget *mPage = nullptr;
    QHBoxLayout *mPageLayout = nullptr;
    QLabel *mLogo = nullptr;
};

} // namespace Spisarka
