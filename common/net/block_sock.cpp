#include "block_sock.h"

#include <algorithm>
#include <asio/error.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <chrono>

#include "file_util.h"

#ifdef _WIN32
#include <winsock2.h>
#define QUIZORA_POLL WSAPoll
#else
#include <poll.h>
#define QUIZORA_POLL ::poll
#endif

namespace quizora::net {

namespace {

// How often a blocked read or write looks at `closing`.
constexpr Millis kPollSlice{100};
// Largest piece read at once; the frame is still built in memory in full.
constexpr std::size_t kReadPiece = 64 * 1024;
// Bodies up to this size are sent together with their header.
constexpr std::size_t kCoalesceLimit = 64 * 1024;

void putLe32(char* out, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

std::int32_t getLe32(const char* in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

}  // namespace

std::int32_t checksumAdd(std::int32_t sum, std::string_view piece) {
    // Reducing once per block of bytes gives the same result as after every
    // addition; 4096 bytes of 255 cannot overflow on top of 999999.
    std::uint32_t s = static_cast<std::uint32_t>(sum);
    std::size_t i = 0;
    while (i < piece.size()) {
        std::size_t end = std::min(piece.size(), i + 4096);
        for (; i < end; ++i) s += static_cast<unsigned char>(piece[i]);
        s %= kChecksumModulus;
    }
    return static_cast<std::int32_t>(s);
}

std::int32_t checksum(std::string_view body) {
    return checksumAdd(0, body);
}

FrameHeaderBytes encodeFrameHeader(const FrameHeader& header) {
    FrameHeaderBytes out{};
    putLe32(out.data(), header.length);
    putLe32(out.data() + 4, header.checksum);
    return out;
}

FrameHeaderBytes encodeFrameHeader(std::string_view body) {
    return encodeFrameHeader({static_cast<std::int32_t>(body.size()), checksum(body)});
}

std::optional<FrameHeader> decodeFrameHeader(const char* bytes) {
    FrameHeader h{getLe32(bytes), getLe32(bytes + 4)};
    if (h.length < 0 || h.length > kMaxFrameBody) return std::nullopt;
    return h;
}

std::string encodeFrame(std::string_view body) {
    auto header = encodeFrameHeader(body);
    std::string frame;
    frame.reserve(kFrameHeaderSize + body.size());
    frame.append(header.data(), header.size());
    frame.append(body);
    return frame;
}

std::string commandOf(std::string_view body) {
    if (body.size() < 4) return {};
    return std::string(body.substr(0, 4));
}

std::string argumentOf(std::string_view body) {
    if (body.size() <= 4) return {};
    std::string_view rest = body.substr(4);
    return std::string(rest.substr(0, rest.find('|')));
}

// ---- SocketStream ----

SocketStream::SocketStream(asio::ip::tcp::socket& socket, Millis readTimeout,
                           std::function<bool()> closing)
    : m_socket(socket), m_readTimeout(readTimeout), m_closing(std::move(closing)) {
    asio::error_code ec;
    m_socket.non_blocking(true, ec);
}

SocketStream::Wait SocketStream::waitFor(short events, Millis wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (true) {
        if (m_closing && m_closing()) return Wait::Failed;
        auto left = std::chrono::duration_cast<Millis>(end - std::chrono::steady_clock::now());
        if (left.count() < 0) left = Millis{0};
        Millis slice = std::min(left, kPollSlice);
        pollfd p{};
        p.fd = m_socket.native_handle();
        p.events = events;
        int n = QUIZORA_POLL(&p, 1, static_cast<int>(slice.count()));
        if (n > 0) {
            // Hang-up and errors count as ready: the read or write that
            // follows reports them.
            return Wait::Ready;
        }
        if (n < 0 && errno != EINTR) return Wait::Failed;
        if (left.count() == 0) return Wait::TimedOut;
    }
}

SocketStream::Wait SocketStream::waitReadable(Millis wait) {
    return waitFor(POLLIN, wait);
}

SocketStream::Wait SocketStream::waitWritable(Millis wait) {
    return waitFor(POLLOUT, wait);
}

std::size_t SocketStream::read(char* data, std::size_t size) {
    if (size == 0) return 0;
    while (true) {
        asio::error_code ec;
        std::size_t n = m_socket.read_some(asio::buffer(data, size), ec);
        if (!ec) return n;
        if (ec != asio::error::would_block && ec != asio::error::try_again &&
            ec != asio::error::interrupted)
            return 0;  // end of stream or a socket error
        if (waitFor(POLLIN, m_readTimeout) != Wait::Ready) return 0;
    }
}

bool SocketStream::readExact(char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        std::size_t n = read(data + got, size - got);
        if (n == 0) return false;
        got += n;
    }
    return true;
}

bool SocketStream::write(std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        asio::error_code ec;
        std::size_t n =
            m_socket.write_some(asio::buffer(data.data() + done, data.size() - done), ec);
        if (!ec) {
            done += n;
            continue;
        }
        if (ec != asio::error::would_block && ec != asio::error::try_again &&
            ec != asio::error::interrupted)
            return false;
        if (waitFor(POLLOUT, m_readTimeout) != Wait::Ready) return false;
    }
    return true;
}

// ---- frames ----

bool sendFrame(SocketStream& stream, std::string_view body) {
    if (body.size() > static_cast<std::size_t>(kMaxFrameBody)) return false;
    // The same bytes in as few writes as possible: a short frame goes out in
    // one segment; a long body is not copied.
    if (body.size() <= kCoalesceLimit) return stream.write(encodeFrame(body));
    auto header = encodeFrameHeader(body);
    if (!stream.write(std::string_view(header.data(), header.size()))) return false;
    return stream.write(body);
}

bool receiveFrame(SocketStream& stream, std::string& body) {
    body.clear();
    char lengthBytes[kFrameHeaderSize];
    if (!stream.readExact(lengthBytes, 4)) return false;
    if (!stream.readExact(lengthBytes + 4, 4)) return false;
    auto header = decodeFrameHeader(lengthBytes);
    if (!header) return false;
    const auto length = static_cast<std::size_t>(header->length);
    // The buffer grows with what actually arrives, never with what the
    // length field promises.
    std::size_t got = 0;
    while (got < length) {
        std::size_t piece = std::min(length - got, kReadPiece);
        body.resize(got + piece);
        std::size_t n = stream.read(body.data() + got, piece);
        if (n == 0) {
            body.clear();
            return false;
        }
        got += n;
    }
    body.resize(got);
    if (checksum(body) != header->checksum) {
        body.clear();
        return false;
    }
    return true;
}

FileOpen readFileToSend(const std::string& path, std::string& content) {
    ReadError why = ReadError::None;
    auto data = readFile(path, kMaxFileToSend, &why);
    if (!data) return why == ReadError::TooLarge ? FileOpen::TooLarge : FileOpen::CannotOpen;
    content = std::move(*data);
    return FileOpen::Ok;
}

bool sendFile(SocketStream& stream, const std::string& path, Pacer& pacer,
              const FileReader& reader) {
    std::string content;
    FileOpen result = FileOpen::CannotOpen;
    retryFor(pacer, kFileOpenWait, kFileOpenStep, [&] {
        result = reader(path, content);
        // A file too large for a frame will not shrink by waiting.
        return result != FileOpen::CannotOpen;
    });
    if (result != FileOpen::Ok) {
        if (pacer.closing()) return false;
        sendText(stream, "FERR");
        return false;
    }
    content.insert(0, "FILE");
    return sendFrame(stream, content);
}

}  // namespace quizora::net
