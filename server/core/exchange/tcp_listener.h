#pragma once
// The server's TCP listener. Every connection carries one request and its
// reply. Connections are served asynchronously by a small fixed pool of
// threads, so idle or silent connections cost a socket and a timer each,
// never a thread; their number is capped below the descriptor limit.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "exchange/record_gate.h"
#include "log_sink.h"
#include "net/block_sock.h"
#include "pacer.h"

namespace quizora::srv {

inline constexpr int kDefaultTcpPort = 12345;

// Called from the listener's threads: each must be safe to call from any
// thread at any time while the listener is open.
struct ListenerHooks {
    // The exchange folder with its trailing separator, taken when a
    // connection is accepted.
    std::function<std::string()> exchangeDir;
    // The running-test table text.
    std::function<std::string()> activeTests;
    // Request and reply lines for the exchange log; may be null.
    LogSink* log = nullptr;
    // Records refused for the run's sake (a full disk, a station over its
    // share, a foreign record), once per reason and address, for the error
    // log; may be null.
    std::function<void(const std::string&)> problem = {};
};

struct ListenerOptions {
    // A connection that sends nothing this long gets "QUIZORA-IP" and is closed.
    Millis silence{5000};
    // Every read once a request is under way, and every write of a reply.
    Millis readTimeout{10000};
    // From its acceptance a connection has this long to deliver its request
    // and take its reply, however it paces its bytes; then it is closed.
    Millis deadline{60000};
    // Pool threads; 0 picks 2 to 4 by the processor count.
    int threads = 0;
    // Connections served at once; 0 keeps 128 descriptors of the process
    // limit free. At the limit the connection that has been waiting longest
    // gives way to the new one: an honest request is served within
    // milliseconds, so the oldest are those that deliver slowest or not at
    // all. A new connection is closed at once only when none can give way.
    std::size_t maxConnections = 0;
    // Bytes of large requests (records) that all connections together have
    // received and not yet handled; a connection whose bytes would exceed it
    // ends. Short requests do not count: the connection limit bounds them.
    std::size_t maxBufferedBytes = std::size_t{512} * 1024 * 1024;
    // Reads a file for "FGET"; a test seam. Unset, "FGET" sends the file
    // from its descriptor after the reply code (sendfile), without reading
    // it into memory.
    net::FileReader reader;
    // What stations may write: their run's records, from their own address,
    // within their share of the disk.
    GateSettings gate;
};

class TcpListener {
public:
    explicit TcpListener(ListenerHooks hooks, ListenerOptions options = {});
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Listens on all IPv4 addresses. Closes first when open. False when the
    // port cannot be had; the port is remembered either way (0 asks the
    // system for a free one, which port() then tells).
    bool open(int port);
    void close();
    bool isOpen() const;
    int port() const;
    // The port to show and to open next, while closed.
    void setPort(int port);

    // "BindStationAddress": a station prefix belongs to the address that
    // registered it (off for a classroom behind address translation).
    void setBindStationAddress(bool on);

    // Connections being served now.
    std::size_t connectionCount() const;
    std::size_t connectionLimit() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quizora::srv
