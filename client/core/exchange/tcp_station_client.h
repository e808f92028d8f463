#pragma once
// The station's TCP requests to the server, each on a connection of its own,
// with their attempts and pauses, and the list thread that keeps the last
// "LIST" reply.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "log_sink.h"
#include "net/frame_client.h"
#include "pacer.h"

namespace quizora::cln {

class StopPacer;

class TcpStationClient {
public:
    TcpStationClient(std::string host, int port, Pacer& pacer, LogSink* log = nullptr,
                     net::FrameClientTimings timings = {});

    // A client of the same server for another thread: its own connections,
    // waiting by `pacer`.
    std::unique_ptr<TcpStationClient> copyFor(Pacer& pacer) const;
    // The same without the exchange log: for requests repeated every second,
    // which would bury the log.
    std::unique_ptr<TcpStationClient> quietCopyFor(Pacer& pacer) const;

    // The running-test table text; 5 attempts 200 ms apart.
    std::optional<std::string> list();
    // Writes a record; true when the server answered "FPUT". 5 attempts 20 ms apart.
    bool put(const std::string& name, std::string_view data);
    // A file's bytes; 5 attempts 20 ms apart.
    std::optional<std::string> get(const std::string& name);
    // One attempt, for callers with their own loop (the package wait).
    std::optional<std::string> getOnce(const std::string& name);
    // One "FPUT" attempt: the server's reply ("FPUT", "FERR"), nothing when
    // none came.
    std::optional<std::string> putReply(const std::string& name, std::string_view data);
    // The server's reply ("FDEL", "NOFL", "FERR"); 5 attempts 200 ms apart.
    std::optional<std::string> del(const std::string& name);

private:
    std::optional<std::string> listOnce();
    bool putOnce(const std::string& name, std::string_view data);
    std::optional<std::string> delOnce(const std::string& name);
    void log(const std::string& line) {
        if (m_log) m_log->line(line);
    }

    Pacer& m_pacer;
    LogSink* m_log;
    net::FrameClient m_client;
};

// The list thread: asks "LIST" every 200 ms (each time with the attempts of
// list()) and keeps the last reply. A server that does not answer leaves the
// last reply in place.
class ListPoller {
public:
    ListPoller(std::string host, int port, LogSink* log = nullptr,
               net::FrameClientTimings timings = {});
    ~ListPoller();
    ListPoller(const ListPoller&) = delete;
    ListPoller& operator=(const ListPoller&) = delete;

    void start();
    // Ends the thread; a request under way is abandoned.
    void stop();
    bool running() const { return m_thread.joinable(); }

    // The last reply; nothing before the first one.
    std::optional<std::string> lastReply() const;
    // Waits until a reply to a request sent after the call has been stored,
    // or `timeout` has passed; the reply, if one came. A request already on
    // its way at the call may carry the state from before it, so its reply
    // does not count.
    std::optional<std::string> waitForReply(Millis timeout);

private:
    void run();

    std::string m_host;
    int m_port;
    LogSink* m_log;
    net::FrameClientTimings m_timings;
    std::unique_ptr<StopPacer> m_pacer;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_replied;
    std::optional<std::string> m_reply;
    std::uint64_t m_sent = 0;       // requests begun
    std::uint64_t m_repliedTo = 0;  // the number of the request last answered
};

}  // namespace quizora::cln
