#include "run_form_poller.h"

#include <QEventLoop>
#include <QMetaObject>

namespace quizora::srv {

RunPoller::RunPoller(std::function<void()> poll, QObject* parent)
    : QObject(parent), m_poll(std::move(poll)), m_worker(new QObject) {
    m_thread.setObjectName(QStringLiteral("RunPoller"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

RunPoller::~RunPoller() {
    waitIdle();
    m_thread.quit();
    m_thread.wait();
}

bool RunPoller::start() {
    if (m_busy) return false;
    m_busy = true;
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            // The poll guards its own steps; nothing may leave the window
            // waiting for an answer that never comes.
            try {
                m_poll();
            } catch (...) {
            }
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_busy = false;
                    emit pollFinished();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}

void RunPoller::waitIdle() {
    if (!m_busy) return;
    QEventLoop loop;
    connect(this, &RunPoller::pollFinished, &loop, &QEventLoop::quit);
    // A box the poll asks for opens here, on the window thread.
    while (m_busy) loop.exec();
}

}  // namespace quizora::srv
