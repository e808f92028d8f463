/*
 * Carries each request of the station over a connection of its own. An exchange resolves the host,
 * connects within a time limit, sends one frame, waits for the reply to start, reads one frame and
 * closes the socket. The io_context is a member shared by every connect and is restarted before
 * each run, because the previous run left it stopped. All waits are cut into short slices that
 * call the Pacer, so the window stays alive and closing ends them.
 */
#include "frame_client.h"

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>

#include "block_sock.h"

namespace quizora::net {

namespace {

// The window is kept alive between slices of a connect.
constexpr Millis kConnectSlice{20};

// A port outside 1..65535 gives nothing before any lookup; a literal address is used as it is,
// otherwise the first IPv4 result of a name lookup is taken.
std::optional<asio::ip::tcp::endpoint> resolve(asio::io_context& io, const std::string& host,
                                               int port) {
    if (port < 1 || port > 65535) return std::nullopt;
    const auto p = static_cast<unsigned short>(port);
    asio::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (!ec) return asio::ip::tcp::endpoint(address, p);
    asio::ip::tcp::resolver resolver(io);
    auto results = resolver.resolve(asio::ip::tcp::v4(), host, std::to_string(port), ec);
    if (ec || results.empty()) return std::nullopt;
    return results.begin()->endpoint();
}

}  // namespace

FrameClient::FrameClient(std::string host, int port, Pacer& pacer, FrameClientTimings timings)
    : m_host(std::move(host)), m_port(port), m_pacer(pacer), m_timings(timings) {}

// Up to connectAttempts tries, connectPause apart; each try closes the socket the previous one
// left, so async_connect starts from a closed socket.
bool FrameClient::connect(asio::ip::tcp::socket& socket) {
    return retryAttempts(m_pacer, m_timings.connectAttempts, m_timings.connectPause, [&] {
        if (m_pacer.closing()) return false;
        auto endpoint = resolve(m_io, m_host, m_port);
        if (!endpoint) return false;
        asio::error_code ec;
        if (socket.is_open()) socket.close(ec);
        // Asio's blocking connect has no time limit; run the asynchronous
        // one in slices instead, keeping the window alive between them.
        asio::error_code result = asio::error::would_block;
        socket.async_connect(*endpoint, [&](const asio::error_code& e) { result = e; });
        m_io.restart();
        const auto end = std::chrono::steady_clock::now() + m_timings.connectTimeout;
        while (result == asio::error::would_block) {
            // Closing the socket makes the pending connect finish with an error; running the
            // context then calls its handler, so no handler that refers to the local `result` is
            // left queued.
            if (m_pacer.closing() || std::chrono::steady_clock::now() >= end) {
                socket.close(ec);
                m_io.restart();
                m_io.run();  // collects the aborted connect
                return false;
            }
            m_io.run_for(kConnectSlice);
            // A zero pause lets the Pacer run its idle work between slices.
            if (result == asio::error::would_block) m_pacer.pause(Millis{0});
        }
        return !result;
    });
}

std::optional<std::string> FrameClient::request(std::string_view body) {
    std::string head;
    return exchange(body, 0, head);
}

std::optional<std::string> FrameClient::exchange(std::string_view body, std::size_t headSize,
                                                 std::string& head) {
    asio::ip::tcp::socket socket(m_io);
    std::optional<std::string> reply;
    if (connect(socket)) {
        asio::error_code ec;
        // Without delay, a small request frame goes out at once instead of waiting to be merged
        // with later data.
        socket.set_option(asio::ip::tcp::no_delay(true), ec);
        SocketStream stream(socket, m_timings.readTimeout, [this] { return m_pacer.closing(); });
        if (sendFrame(stream, body)) {
            // Only the start of the reply is waited for this long.
            const int steps = static_cast<int>(
                (m_timings.replyWait + m_timings.replyStep - Millis{1}) / m_timings.replyStep);
            for (int i = 0; i < steps && !m_pacer.closing(); ++i) {
                auto w = stream.waitReadable(m_timings.replyStep);
                if (w == SocketStream::Wait::Ready) {
                    std::string rest;
                    // Once the reply has started there is no second wait: a reply that then fails
                    // to arrive whole and checked leaves `reply` empty.
                    if (receiveFrame(stream, head, headSize, rest)) reply = std::move(rest);
                    break;
                }
                if (w == SocketStream::Wait::Failed) break;
                m_pacer.pause(Millis{0});
            }
        }
    }
    asio::error_code ec;
    // Errors are ignored; this also runs when the connect failed.
    socket.shutdown(asio::socket_base::shutdown_both, ec);
    socket.close(ec);
    return reply;
}

std::optional<std::string> FrameClient::requestFile(std::string_view body) {
    // The reply code apart, so that the file is received where it stays.
    std::string code;
    // headSize 4 puts the reply code in `code`; a reply shorter than four bytes leaves a shorter
    // code, which does not match "FILE".
    auto file = exchange(body, 4, code);
    if (!file || code != "FILE") return std::nullopt;
    return file;
}

std::optional<std::string> fileOfReply(std::string reply) {
    // On a reply shorter than four bytes, compare only looks at what is there, so the result
    // differs from "FILE".
    if (reply.compare(0, 4, "FILE") != 0) return std::nullopt;
    reply.erase(0, 4);
    return reply;
}

}  // namespace quizora::net
