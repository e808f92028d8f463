#pragma once
// The session window's poll on a thread of its own: with hundreds of
// stations one poll reads a thousand files, and the window must keep
// drawing and answering meanwhile. The window starts a poll, keeps its
// hands off the engine until pollFinished arrives on its own thread, and
// then draws the new state.

#include <QObject>
#include <QThread>
#include <functional>

namespace quizora::srv {

class RunPoller : public QObject {
    Q_OBJECT
public:
    // `poll` runs on the poller's thread, one call at a time.
    explicit RunPoller(std::function<void()> poll, QObject* parent = nullptr);
    ~RunPoller() override;

    // A poll is running on the other thread.
    bool busy() const { return m_busy; }
    // Starts one poll; false while one runs.
    bool start();
    // Runs the window's events until the poll in flight has finished.
    void waitIdle();

signals:
    // On the window thread, after the poll.
    void pollFinished();

private:
    std::function<void()> m_poll;
    QThread m_thread;
    QObject* m_worker;
    bool m_busy = false;
};

}  // namespace quizora::srv
