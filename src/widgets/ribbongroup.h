#pragma once
#include <QFrame>
#include <QList>

class QHBoxLayout;

namespace Spisarka {

class RibbonButton;

// One group of a ribbon page: large buttons side by side with the group's caption under them.
// The group is either as wide as its visible buttons need (the default; hidden buttons take no
// room, and the width follows as buttons are shown and hidden) or held at a fixed width.
class RibbonGroup : public QFrame
{
    Q_OBJECT

public:
    explicit RibbonGroup(const QString &caption = {}, QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    QString caption() const { return mCaption; }

    // Takes ownership; buttons stand left to right in the order added.
    void addButton(RibbonButton *button);
    RibbonButton *addButton(const QString &objectName, const QString &text, const QIcon &icon);
    QList<RibbonButton *> buttons() const;

    void setGroupWidth(int width);
    void setAutoWidth();
    bool isAutoWidth() const { return mAutoWidth; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int captionHeight() const;
    void updateMargins();

    QString mCaption;
    QHBoxLayout *mRow = nullptr;
    bool mAutoWidth = true;
};

} // namespace Spisarka
