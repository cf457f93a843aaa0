#include "screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace Spisarka {

namespace {

QSize windowMinimum(const QWidget *window)
{
    return window->minimumSize().expandedTo(window->minimumSizeHint());
}

// The frame the system draws around the window, once the window exists (none before).
QMargins frameOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// The window's frame within the area; the client rectangle follows from the frame's margins.
void applyFitted(QWidget *window, const QRect &frame, const QRect &area)
{
    const QMargins margins = frameOf(window);
    const QSize minimum = windowMinimum(window).grownBy(margins);
    const QRect fit = ScreenFit::fitted(frame, area, minimum);
    const QSize client = fit.size().shrunkBy(margins);
    if (client != window->size())
        window->resize(client);
    if (fit.topLeft() != window->pos())
        window->move(fit.topLeft());
}

// The frame is known only once the window is shown: then the window is fitted again.
class RefitOnShow : public QObject
{
public:
    explicit RefitOnShow(QWidget *window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto *window = static_cast<QWidget *>(watched);
            const QRect area = ScreenFit::availableArea(window);
            if (!area.contains(window->frameGeometry()))
                applyFitted(window, window->frameGeometry(), area);
        }
        return QObject::eventFilter(watched, event);
    }
};

void refitWhenShown(QWidget *window)
{
    static const char *const watched = "spisarkaRefitOnShow";
    if (window->property(watched).toBool())
        return;
    window->setProperty(watched, true);
    new RefitOnShow(window);
}

} // namespace

QRect ScreenFit::availableArea(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect ScreenFit::fitted(const QRect &rect, const QRect &area, const QSize &minimum)
{
    if (area.isEmpty())
        return rect;
    const int width = std::max(std::min(rect.width(), area.width()), minimum.width());
    const int height = std::max(std::min(rect.height(), area.height()), minimum.height());
    // Inside the area; a window larger than the area keeps its top left corner in it, so that its
    // caption and first controls can be reached.
    const int left = std::max(std::min(rect.left(), area.right() + 1 - width), area.left());
    const int top = std::max(std::min(rect.top(), area.bottom() + 1 - height), area.top());
    return {left, top, width, height};
}

void ScreenFit::fitToScreen(QWidget *window)
{
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    applyFitted(window, QRect(window->pos(), window->size().grownBy(frameOf(window))), area);
    refitWhenShown(window);
}

void ScreenFit::placeDialog(QWidget *dialog)
{
    const QWidget *over = dialog->parentWidget();
    while (over && !over->window()->isVisible())
        over = over->parentWidget();
    const QRect area = availableArea(over ? over->window() : dialog);
    if (area.isEmpty())
        return;
    QSize size = dialog->size();
    // A dialog not shown yet has not been laid out: take what its layout asks for.
    if (!dialog->testAttribute(Qt::WA_Resized))
        size = dialog->sizeHint().expandedTo(windowMinimum(dialog));
    const QRect centre = over ? over->window()->frameGeometry() : area;
    QRect frame(QPoint(0, 0), size.grownBy(frameOf(dialog)));
    frame.moveCenter(centre.center());
    applyFitted(dialog, frame, area);
    refitWhenShown(dialog);
}

} // namespace Spisarka
