#pragma once
// Time for the exchange waits. Every wait of the exchange is bounded, lets
// the window stay alive between attempts and stops when the program is
// closing; tests swap in a virtual clock so that a 60-second bound takes no
// real time.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace quizora {

using Millis = std::chrono::milliseconds;

class Pacer {
public:
    virtual ~Pacer() = default;
    // Monotonic time.
    virtual Millis now() = 0;
    // Waits about d, keeping the window alive; returns early when closing.
    virtual void pause(Millis d) = 0;
    // The program is closing: waits end, retries stop.
    virtual bool closing() = 0;
};

// Real time. `idle` runs between slices of a wait (a window processes its
// pending messages there); it runs on the waiting thread.
class RealPacer : public Pacer {
public:
    explicit RealPacer(std::function<void()> idle = {}) : m_idle(std::move(idle)) {}

    Millis now() override {
        return std::chrono::duration_cast<Millis>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    void pause(Millis d) override {
        const auto end = std::chrono::steady_clock::now() + d;
        while (!closing()) {
            if (m_idle) m_idle();
            auto left = end - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) break;
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(left, kSlice));
        }
    }
    bool closing() override { return m_closing.load(); }
    // May be called from any thread.
    void requestClose() { m_closing = true; }

private:
    static constexpr Millis kSlice{10};
    std::function<void()> m_idle;
    std::atomic<bool> m_closing{false};
};

// Time that moves only when someone waits: for tests.
class VirtualPacer : public Pacer {
public:
    Millis now() override { return m_now; }
    void pause(Millis d) override {
        m_now += d;
        ++pauses;
        if (onPause) onPause(m_now);
    }
    bool closing() override { return closeAfter.count() > 0 && m_now >= closeAfter; }

    // Called after every pause with the new time (a test changes the world here).
    std::function<void(Millis)> onPause;
    // When set, the program counts as closing from that time on.
    Millis closeAfter{0};
    int pauses = 0;

private:
    Millis m_now{0};
};

// Calls attempt() until it returns true, at most `attempts` times, pausing
// `step` between attempts; false when all failed or the program is closing.
template <class Attempt>
bool retryAttempts(Pacer& pacer, int attempts, Millis step, Attempt&& attempt) {
    for (int i = 0; i < attempts; ++i) {
        if (i > 0) {
            pacer.pause(step);
            if (pacer.closing()) return false;
        }
        if (attempt()) return true;
    }
    return false;
}

// Calls attempt() until it returns true or `total` has passed since the first
// attempt, pausing `step` between attempts.
template <class Attempt>
bool retryFor(Pacer& pacer, Millis total, Millis step, Attempt&& attempt) {
    const Millis start = pacer.now();
    while (true) {
        if (attempt()) return true;
        if (pacer.closing() || pacer.now() - start >= total) return false;
        pacer.pause(step);
        if (pacer.closing()) return false;
    }
}

}  // namespace quizora
