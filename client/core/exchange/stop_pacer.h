#pragma once
// Real time for a background exchange thread: its waits end at once when
// the thread is told to stop, so closing the program never waits out a
// pause.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "pacer.h"

namespace quizora::cln {

class StopPacer : public Pacer {
public:
    Millis now() override {
        return std::chrono::duration_cast<Millis>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    void pause(Millis d) override {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, d, [this] { return m_stop; });
    }
    bool closing() override {
        std::lock_guard lock(m_mutex);
        return m_stop;
    }
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
    }
    // Ready for the thread to be started again.
    void reset() {
        std::lock_guard lock(m_mutex);
        m_stop = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};

}  // namespace quizora::cln
