/*
 * Provides the listener fixture and its helpers for socket-level tests. TcpListenerTest builds a
 * TcpListener whose hooks return the temporary folder and, under a mutex, the current table, and
 * which logs into a WaitingLog. A test can reopen the listener with its own options, and station()
 * connects a real station client to the listener's port. RawClient writes arbitrary bytes and
 * reads single frames or the peer's close, and le32 builds little-endian length fields.
 */
#pragma once
// A listener on a free loopback port over a temporary exchange folder, and
// clients that send exactly what a test says.

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "exchange/tcp_listener.h"
#include "exchange/tcp_station_client.h"
#include "log_sink.h"
#include "net/block_sock.h"
#include "temp_dir.h"

namespace quizora::srv {

using asio::ip::tcp;

// The session code used by tests that include this header. Being inline, it has one definition
// however many files include it.
inline const std::string kCode = "\x01\x7C\x7E\xFF\x10\x20\x30\x40\x50\x60";

// Log lines that a test can wait for: the server logs a reply after it has
// been sent, so it may come after the station has read it.
class WaitingLog : public LogSink {
public:
    // The line is appended under the lock, and waiters are woken only after the lock is released.
    void line(const std::string& text) override {
        {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(text);
        }
        m_changed.notify_all();
    }
    // waitFor waits at most 10 s and then returns whatever has arrived, so callers must check the
    // size themselves.
    std::vector<std::string> waitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_lines.size() >= count; });
        return m_lines;
    }
    // Returns a copy, so the caller can read it while the server goes on logging.
    std::vector<std::string> lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// A connection that sends exactly what the test says.
struct RawClient {
    // io is declared first because the socket is built from it, and members are initialised in
    // declaration order.
    asio::io_context io;
    tcp::socket socket{io};

    // This is a blocking connect to loopback, and it throws if the listener refuses.
    explicit RawClient(int port) {
        socket.connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    }
    // Writes all the bytes as they are, without adding a frame header.
    void send(std::string_view bytes) {
        asio::write(socket, asio::buffer(bytes.data(), bytes.size()));
    }
    // Reads one framed reply within the timeout. Returns nullopt if no whole frame arrives.
    std::optional<std::string> receive(Millis timeout = Millis{10000}) {
        net::SocketStream stream(socket, timeout);
        std::string body;
        if (!net::receiveFrame(stream, body)) return std::nullopt;
        return body;
    }
    // True when the server closed the connection within the time.
    bool closedByPeer(Millis within = Millis{20000}) {
        net::SocketStream stream(socket, within);
        // Nothing readable in time counts as open. If readable, a read of 0 bytes means end of
        // stream, while any received byte counts as not closed. With Millis{0} this is an
        // immediate check.
        if (stream.waitReadable(within) != net::SocketStream::Wait::Ready) return false;
        char c;
        return stream.read(&c, 1) == 0;
    }
    // Uses this socket's local port, which is the address the server sees for this connection.
    std::string peer() { return "127.0.0.1:" + std::to_string(socket.local_endpoint().port()); }
};

// Byte i is bits 8i to 8i+7, so 0x01020304 becomes 04 03 02 01. Negative values give their
// two's-complement bytes.
inline std::string le32(std::int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

class TcpListenerTest : public ::testing::Test {
protected:
    // Every test starts with default options. A test that needs others calls open() again.
    void SetUp() override { open({}); }

    void open(ListenerOptions options) {
        // The previous listener is destroyed before the new one is built, so two listeners never
        // exist at once.
        m_listener.reset();
        m_listener =
            std::make_unique<TcpListener>(ListenerHooks{[this] { return m_dir.path(); },
                                                        [this] {
                                                            // Listener threads call this hook while the test may
                                                            // be calling setTable, so both take m_tableMutex.
                                                            std::lock_guard lock(m_tableMutex);
                                                            return m_table;
                                                        },
                                                        &m_serverLog},
                                          std::move(options));
        // Port 0 lets the system pick a free port, and port() reports the one chosen.
        ASSERT_TRUE(m_listener->open(0));
        m_port = m_listener->port();
    }
    void setTable(std::string table) {
        std::lock_guard lock(m_tableMutex);
        m_table = std::move(table);
    }
    std::unique_ptr<cln::TcpStationClient> station(Pacer& pacer) {
        return std::make_unique<cln::TcpStationClient>("127.0.0.1", m_port, pacer, &m_stationLog);
    }
    // Waits until the listener serves `count` connections.
    bool waitForConnections(std::size_t count) {
        // Polls every 5 ms, up to 2000 times (about 10 s), for an exact count rather than a
        // minimum.
        for (int i = 0; i < 2000 && m_listener->connectionCount() != count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return m_listener->connectionCount() == count;
    }

    testing::TempDir m_dir;
    std::mutex m_tableMutex;
    std::string m_table;
    WaitingLog m_serverLog;
    RecordingLog m_stationLog;
    // Declared after the folder, table and logs that its hooks use, so it is destroyed before
    // them.
    std::unique_ptr<TcpListener> m_listener;
    int m_port = 0;
    RealPacer m_pacer;
};

}  // namespace quizora::srv
