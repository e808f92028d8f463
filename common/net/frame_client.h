#pragma once
// The station's side of one request: a connection of its own, one request
// frame, one reply frame, then the connection is closed whatever happened.
// Waits go through the Pacer so that the window stays alive and a closing
// program ends them.

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "pacer.h"

namespace quizora::net {

struct FrameClientTimings {
    int connectAttempts = 5;
    Millis connectPause{20};
    // One connection attempt; a host that drops our packets costs no more.
    Millis connectTimeout{2000};
    // For the start of the reply, looked for in steps with the window kept
    // alive between them; short steps, so the window never stalls.
    Millis replyWait{10000};
    Millis replyStep{20};
    // Every read once the reply is under way.
    Millis readTimeout{2000};
};

class FrameClient {
public:
    FrameClient(std::string host, int port, Pacer& pacer, FrameClientTimings timings = {});

    // The reply body, or nothing when no whole, checked reply arrived.
    std::optional<std::string> request(std::string_view body);

    // A file reply: the bytes after "FILE"; nothing for "NOFL", "FERR" or any
    // other reply, or when none arrived.
    std::optional<std::string> requestFile(std::string_view body);

    const std::string& host() const { return m_host; }
    int port() const { return m_port; }
    const FrameClientTimings& timings() const { return m_timings; }

private:
    bool connect(asio::ip::tcp::socket& socket);
    // The reply's first `headSize` bytes in `head`, the rest in the result.
    std::optional<std::string> exchange(std::string_view body, std::size_t headSize,
                                        std::string& head);

    std::string m_host;
    int m_port;
    Pacer& m_pacer;
    FrameClientTimings m_timings;
    asio::io_context m_io;
};

// The bytes after "FILE" in a file reply.
std::optional<std::string> fileOfReply(std::string reply);

}  // namespace quizora::net
