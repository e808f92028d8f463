/*
 * setStayOnTop() changes the window flag and reshows a window that was visible. The guard counts
 * living guards in s_open, steps down each visible on-top window, and restores them in reverse
 * order. Windows destroyed meanwhile are skipped, since their QPointer turns null.
 */
#include "stay_on_top.h"

#include <QApplication>

namespace quizora {

bool staysOnTop(const QWidget* window) {
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void setStayOnTop(QWidget* window, bool on) {
    // Returning when the level already matches avoids a needless hide and reshow.
    if (!window || staysOnTop(window) == on) return;
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) window->setVisible(true);
}

StayOnTopGuard::StayOnTopGuard() {
    ++s_open;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !staysOnTop(w)) continue;
        setStayOnTop(w, false);
        m_dropped.emplace_back(w);
    }
}

StayOnTopGuard::~StayOnTopGuard() {
    --s_open;
    for (auto it = m_dropped.rbegin(); it != m_dropped.rend(); ++it)
        if (*it) setStayOnTop(it->data(), true);
}

}  // namespace quizora
