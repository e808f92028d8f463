/*
 * Wraps a frame client with the station's server requests: LIST, FPUT, FGET and FDEL. Each has a
 * single-attempt form and a retrying form that waits by the Pacer, and requests and replies go to
 * a log sink when one is given. Copies open their own connections to the same host, port and
 * timings for another pacer. ListPoller runs LIST on its own thread, keeps the newest reply under
 * a mutex and numbers requests, so a waiter sees only a reply to a request sent after it began.
 */
#include "exchange/tcp_station_client.h"

#include "exchange/stop_pacer.h"

namespace quizora::cln {

namespace {

// Five attempts each: 20 ms apart for puts and gets, 200 ms apart for LIST and FDEL.
constexpr int kAttempts = 5;
constexpr Millis kShortPause{20};
constexpr Millis kLongPause{200};
constexpr Millis kListPeriod{200};

}  // namespace

TcpStationClient::TcpStationClient(std::string host, int port, Pacer& pacer, LogSink* log,
                                   net::FrameClientTimings timings)
    : m_pacer(pacer), m_log(log), m_client(std::move(host), port, pacer, timings) {}

std::unique_ptr<TcpStationClient> TcpStationClient::copyFor(Pacer& pacer) const {
    return std::make_unique<TcpStationClient>(m_client.host(), m_client.port(), pacer, m_log,
                                              m_client.timings());
}

std::unique_ptr<TcpStationClient> TcpStationClient::quietCopyFor(Pacer& pacer) const {
    return std::make_unique<TcpStationClient>(m_client.host(), m_client.port(), pacer, nullptr,
                                              m_client.timings());
}

std::optional<std::string> TcpStationClient::listOnce() {
    log(">LIST");
    auto reply = m_client.request("LIST");
    if (reply) log("*" + *reply);
    return reply;
}

std::optional<std::string> TcpStationClient::list() {
    std::optional<std::string> reply;
    retryAttempts(m_pacer, kAttempts, kLongPause, [&] { return (reply = listOnce()).has_value(); });
    return reply;
}

bool TcpStationClient::putOnce(const std::string& name, std::string_view data) {
    auto reply = putReply(name, data);
    // Only an FPUT reply counts as written.
    return reply && *reply == "FPUT";
}

std::optional<std::string> TcpStationClient::putReply(const std::string& name,
                                                      std::string_view data) {
    std::string request;
    // Reserves room for "FPUT", the name, '|' and the data. The request is logged before the data
    // is appended, so file contents never reach the log.
    request.reserve(5 + name.size() + data.size());
    request = "FPUT";
    request += name;
    request += '|';
    log(request);
    request += data;
    return m_client.request(request);
}

bool TcpStationClient::put(const std::string& name, std::string_view data) {
    return retryAttempts(m_pacer, kAttempts, kShortPause, [&] { return putOnce(name, data); });
}

std::optional<std::string> TcpStationClient::getOnce(const std::string& name) {
    log("FGET" + name);
    auto bytes = m_client.requestFile("FGET" + name);
    if (bytes) log("Result = 1");
    return bytes;
}

std::optional<std::string> TcpStationClient::get(const std::string& name) {
    std::optional<std::string> bytes;
    retryAttempts(m_pacer, kAttempts, kShortPause,
                  [&] { return (bytes = getOnce(name)).has_value(); });
    return bytes;
}

std::optional<std::string> TcpStationClient::delOnce(const std::string& name) {
    log("FDEL" + name);
    auto reply = m_client.request("FDEL" + name);
    if (reply) log("> " + *reply);
    return reply;
}

std::optional<std::string> TcpStationClient::del(const std::string& name) {
    std::optional<std::string> reply;
    retryAttempts(m_pacer, kAttempts, kLongPause,
                  [&] { return (reply = delOnce(name)).has_value(); });
    return reply;
}

// ---- ListPoller ----

ListPoller::ListPoller(std::string host, int port, LogSink* log, net::FrameClientTimings timings)
    : m_host(std::move(host)),
      m_port(port),
      m_log(log),
      m_timings(timings),
      m_pacer(std::make_unique<StopPacer>()) {}

ListPoller::~ListPoller() {
    stop();
}

void ListPoller::start() {
    // A start while the thread runs is ignored. reset clears an earlier stop so the new loop runs.
    if (m_thread.joinable()) return;
    m_pacer->reset();
    m_thread = std::thread([this] { run(); });
}

void ListPoller::stop() {
    if (!m_thread.joinable()) return;
    m_pacer->stop();
    m_thread.join();
}

void ListPoller::run() {
    // The client lives on the thread and waits by the poller's pacer, so stop also cuts its retry
    // pauses short.
    TcpStationClient client(m_host, m_port, *m_pacer, m_log, m_timings);
    while (!m_pacer->closing()) {
        std::uint64_t number;
        {
            std::lock_guard lock(m_mutex);
            // Numbered before sending. A reply is stored together with the number of the request
            // it answers, and failed lists store nothing.
            number = ++m_sent;
        }
        auto reply = client.list();
        if (reply) {
            {
                std::lock_guard lock(m_mutex);
                m_reply = std::move(reply);
                m_repliedTo = number;
            }
            m_replied.notify_all();
        }
        m_pacer->pause(kListPeriod);
    }
}

std::optional<std::string> ListPoller::lastReply() const {
    std::lock_guard lock(m_mutex);
    return m_reply;
}

std::optional<std::string> ListPoller::waitForReply(Millis timeout) {
    std::unique_lock lock(m_mutex);
    const auto sent = m_sent;
    // For example, if m_sent is 4 at the call, a reply to request 4, possibly sent before the
    // call, does not count. The waiter needs m_repliedTo of 5 or more.
    if (!m_replied.wait_for(lock, timeout, [&] { return m_repliedTo > sent; })) return std::nullopt;
    return m_reply;
}

}  // namespace quizora::cln
