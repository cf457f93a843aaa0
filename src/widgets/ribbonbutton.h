#pragma once
#include <QStringList>
#include <QToolButton>

namespace Spisarka {

// A large ribbon button: a 32-pixel picture above a caption of up to three lines, 67 to 77
// pixels wide. QToolButton cannot wrap its text, so the button breaks the caption itself
// (text() keeps the caption unchanged) and paints a light, Office-like highlight of its own,
// which looks the same under every platform style.
class RibbonButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int MinimumWidth = 67;
    static constexpr int MaximumWidth = 77;

    explicit RibbonButton(QWidget *parent = nullptr);
    RibbonButton(const QString &text, const QIcon &icon, QWidget *parent = nullptr);

    // The caption as shown: broken between words into as few lines as fit the widest button.
    QStringList captionLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QStringList linesFor(int available) const;
};

} // namespace Spisarka
