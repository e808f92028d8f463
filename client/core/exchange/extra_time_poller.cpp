/*
 * Fetches one named file from the station's server again and again on a thread of its own, keeping
 * the newest bytes under a mutex for readers that must not wait on the network. The destructor
 * stops the pacer before joining, so a pause in progress ends at once, and a fetch counter with a
 * condition variable serves waitForFetch.
 */
#include "exchange/extra_time_poller.h"

#include "exchange/stop_pacer.h"
#include "exchange/tcp_station_client.h"
#include "extra_time.h"

namespace quizora::cln {

ExtraTimePoller::ExtraTimePoller(const TcpStationClient& client, std::string name, Millis period)
    : m_pacer(std::make_unique<StopPacer>()),
      m_client(client.quietCopyFor(*m_pacer)),
      m_name(std::move(name)),
      m_period(period) {
    m_thread = std::thread([this] { run(); });
}

ExtraTimePoller::~ExtraTimePoller() {
    m_pacer->stop();
    m_thread.join();
}

std::optional<std::string> ExtraTimePoller::latest() const {
    std::lock_guard lock(m_mutex);
    return m_latest;
}

bool ExtraTimePoller::waitForFetch(Millis timeout) {
    std::unique_lock lock(m_mutex);
    // The one under way may have begun before the call: wait for two ends.
    const std::uint64_t target = m_fetches + 2;
    return m_fetched.wait_for(lock, timeout, [&] { return m_fetches >= target; });
}

void ExtraTimePoller::run() {
    while (!m_pacer->closing()) {
        auto bytes = m_client->getOnce(m_name);
        if (bytes && bytes->size() > kMaxExtraTimeBytes) bytes.reset();
        {
            std::lock_guard lock(m_mutex);
            m_latest = std::move(bytes);
            ++m_fetches;
        }
        m_fetched.notify_all();
        m_pacer->pause(m_period);
    }
}

}  // namespace quizora::cln
