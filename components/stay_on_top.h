#pragma once
// Windows that stay on top step down while a box or dialog of the program
// is open, so that it can be seen, and return to their level afterwards.

#include <QPointer>
#include <QWidget>
#include <vector>

namespace quizora {

// Sets or clears the stay-on-top level of a window; a shown window stays
// shown (changing window flags hides it).
void setStayOnTop(QWidget* window, bool on);
bool staysOnTop(const QWidget* window);

// While alive, every shown top-level window that stays on top is a normal
// window; the destructor puts the ones that still exist back on top.
class StayOnTopGuard {
public:
    StayOnTopGuard();
    ~StayOnTopGuard();
    StayOnTopGuard(const StayOnTopGuard&) = delete;
    StayOnTopGuard& operator=(const StayOnTopGuard&) = delete;

    // How many windows stepped down.
    int dropped() const { return static_cast<int>(m_dropped.size()); }
    // A guard is alive: a window that puts itself back on top meanwhile
    // would cover the open box, so it leaves that to the guard.
    static bool anyOpen() { return s_open > 0; }

private:
    static inline int s_open = 0;  // window thread only
    std::vector<QPointer<QWidget>> m_dropped;
};

}  // namespace quizora
