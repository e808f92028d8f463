#pragma once
// Frames of the TCP exchange: a little-endian int32 body length, a
// little-endian int32 checksum of the body, then the body. Every request and
// every reply travels as one frame. The blocking operations here work on a
// connected socket with a read time-out; the server's listener uses only the
// encoding and does its own asynchronous I/O.

#include <array>
#include <asio/ip/tcp.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pacer.h"

namespace quizora::net {

inline constexpr std::size_t kFrameHeaderSize = 8;
// Largest body either side accepts: far above any package, picture or record,
// small enough that a forged length cannot make us allocate the machine.
inline constexpr std::int32_t kMaxFrameBody = 64 * 1024 * 1024;
inline constexpr std::int32_t kChecksumModulus = 1000000;

// "FILE" + content must fit in one frame.
inline constexpr std::size_t kMaxFileToSend = kMaxFrameBody - 4;
// Send file: how long and how often to try opening a file that is locked.
inline constexpr Millis kFileOpenWait{1000};
inline constexpr Millis kFileOpenStep{50};

// Byte sum of the body modulo 1000000.
std::int32_t checksum(std::string_view body);
// Continues a checksum over one more piece of the body.
std::int32_t checksumAdd(std::int32_t sum, std::string_view piece);

struct FrameHeader {
    std::int32_t length = 0;
    std::int32_t checksum = 0;
};

using FrameHeaderBytes = std::array<char, kFrameHeaderSize>;

FrameHeaderBytes encodeFrameHeader(const FrameHeader& header);
FrameHeaderBytes encodeFrameHeader(std::string_view body);
// Nothing when the length is negative or above kMaxFrameBody: such a frame
// is refused before anything is allocated for it.
std::optional<FrameHeader> decodeFrameHeader(const char* bytes);
// The whole frame in one buffer.
std::string encodeFrame(std::string_view body);

// The first four bytes of a request (empty when the body is shorter).
std::string commandOf(std::string_view body);
// From offset 4 up to the first "|", or to the end.
std::string argumentOf(std::string_view body);

// A blocking stream over a connected socket. Every read waits at most the
// read time-out for data; a time-out, a closed connection or an error reads
// 0 bytes. Writes give up when the peer accepts nothing for the same time.
// The socket is switched to non-blocking mode and waited on with poll, so
// that `closing` is looked at about every 100 ms.
class SocketStream {
public:
    SocketStream(asio::ip::tcp::socket& socket, Millis readTimeout,
                 std::function<bool()> closing = {});

    enum class Wait { Ready, TimedOut, Failed };
    // Waits up to `wait` for bytes to read, or for the peer closing.
    Wait waitReadable(Millis wait);
    // Waits up to `wait` until bytes can be written (a connect has finished).
    Wait waitWritable(Millis wait);

    // Up to `size` bytes; 0 on time-out, end of stream, error or closing.
    std::size_t read(char* data, std::size_t size);
    bool readExact(char* data, std::size_t size);
    bool write(std::string_view data);

    Millis readTimeout() const { return m_readTimeout; }

private:
    Wait waitFor(short events, Millis wait);

    asio::ip::tcp::socket& m_socket;
    Millis m_readTimeout;
    std::function<bool()> m_closing;
};

bool sendFrame(SocketStream& stream, std::string_view body);
// The body of the next frame. False (and a cleared body) on a short read, a
// refused length or a checksum mismatch.
bool receiveFrame(SocketStream& stream, std::string& body);
// The same, with the first `headSize` bytes of the body (fewer when the body
// is shorter) in `head` and the rest in `body`: a file reply without moving
// the file after its reply code.
bool receiveFrame(SocketStream& stream, std::string& head, std::size_t headSize, std::string& body);
inline bool sendText(SocketStream& stream, std::string_view text) {
    return sendFrame(stream, text);
}

// Opening a file for sending: its content, or why not.
enum class FileOpen { Ok, CannotOpen, TooLarge };
// Appends the file's bytes to `content`, which is left as it was unless the
// result is Ok.
using FileReader = std::function<FileOpen(const std::string& path, std::string& content)>;
// Reads a regular file of at most kMaxFileToSend bytes.
FileOpen readFileToSend(const std::string& path, std::string& content);

// Sends "FILE" + the file's bytes. A file that cannot be opened is tried
// every 50 ms for up to 1000 ms; then "FERR" is sent and the result is false.
// Closing meanwhile sends nothing. `reader` is a test seam.
bool sendFile(SocketStream& stream, const std::string& path, Pacer& pacer,
              const FileReader& reader = readFileToSend);

}  // namespace quizora::net
