#pragma once
// In TCP mode the station asks for "extra." N on a thread of its own, every
// half second, so that the test clock reads the latest answer without ever
// waiting for the network: a server that has gone quiet holds this thread,
// never the window.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "pacer.h"

namespace quizora::cln {

class StopPacer;
class TcpStationClient;

inline constexpr Millis kExtraTimePollPeriod{500};

class ExtraTimePoller {
public:
    // Asks `client`'s server for the file `name` until destroyed.
    ExtraTimePoller(const TcpStationClient& client, std::string name,
                    Millis period = kExtraTimePollPeriod);
    ~ExtraTimePoller();
    ExtraTimePoller(const ExtraTimePoller&) = delete;
    ExtraTimePoller& operator=(const ExtraTimePoller&) = delete;

    // The file's bytes as last fetched; nothing before the first answer and
    // when the server has none (or does not serve such files).
    std::optional<std::string> latest() const;
    // Waits until a fetch that began after the call has ended, or `timeout`
    // has passed; true when one ended.
    bool waitForFetch(Millis timeout);

private:
    void run();

    std::unique_ptr<StopPacer> m_pacer;
    std::unique_ptr<TcpStationClient> m_client;
    std::string m_name;
    Millis m_period;

    mutable std::mutex m_mutex;
    std::condition_variable m_fetched;
    std::optional<std::string> m_latest;
    std::uint64_t m_fetches = 0;
    std::thread m_thread;
};

}  // namespace quizora::cln
