#include "screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace quizora {

QRect fittedFrame(const QRect& frame, const QRect& available, const QSize& minimum) {
    if (!available.isValid()) return frame;
    const QSize size = frame.size().boundedTo(available.size()).expandedTo(minimum);
    // Where even the least size is larger, the top-left corner stays visible.
    const int x =
        std::max(available.left(), std::min(frame.left(), available.right() + 1 - size.width()));
    const int y =
        std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

void fitToScreen(QWidget* window) {
    if (!window || !window->isWindow() || window->isFullScreen() || window->isMaximized()) return;
    const QScreen* screen = window->screen();
    if (!screen) return;
    // The frame the window manager adds (none before the first show).
    const QRect frame = window->frameGeometry();
    const QSize decoration = frame.size() - window->size();
    const QRect fitted =
        fittedFrame(frame, screen->availableGeometry(), window->minimumSize() + decoration);
    if (fitted == frame) return;
    window->resize(fitted.size() - decoration);
    window->move(fitted.topLeft());
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Windows and dialogs; menus, lists and tips place themselves.
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)) fitToScreen(widget);
    }
    return QObject::eventFilter(watched, event);
}

void installScreenFit(QApplication& app) {
    app.installEventFilter(new ScreenFit(&app));
}

}  // namespace quizora
