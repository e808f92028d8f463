/*
 * Encodes and decodes the frames of the exchange and moves them over a connected socket. The
 * framing helpers build an 8-byte little-endian header holding the body length and a byte-sum
 * checksum. SocketStream turns a non-blocking socket into blocking reads and writes, waiting with
 * poll in short slices that check the closing callback. sendFrame and receiveFrame combine the
 * two: receiveFrame checks the announced length before allocating and the checksum after reading.
 * readFileToSend loads a file behind a reply code already in the buffer, and sendFile retries it
 * through the Pacer before sending one frame or "FERR".
 */
#include "block_sock.h"

#include <algorithm>
#include <asio/error.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "disk_path.h"
#include "file_util.h"

#ifdef _WIN32
#include <winsock2.h>
#define QUIZORA_POLL WSAPoll
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#define QUIZORA_POLL ::poll
#endif

namespace quizora::net {

namespace {

// How often a blocked read or write looks at `closing`.
constexpr Millis kPollSlice{100};
// Bodies up to this size are sent together with their header.
constexpr std::size_t kCoalesceLimit = 64 * 1024;

// Writes the value's bits least significant byte first, so 0x01020304 becomes the bytes 04 03 02
// 01 whatever the host's byte order.
void putLe32(char* out, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

// Each byte is taken as unsigned before shifting, so 0xFF adds 255 instead of sign-extending over
// the higher bytes; the uint32 is then reinterpreted, so a header can decode to a negative length,
// which decodeFrameHeader refuses.
std::int32_t getLe32(const char* in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

}  // namespace

// The incoming sum is taken as its unsigned value and the result is reduced modulo
// kChecksumModulus, so checksumAdd(checksum(a), b) equals the checksum of a followed by b; for
// example, bytes 1, 2 and 3 split as {1} and {2,3} give 1, then 6.
std::int32_t checksumAdd(std::int32_t sum, std::string_view piece) {
    // Eight bytes at a time: the bytes at even and at odd places are added
    // into four 16-bit lanes, which 128 words cannot overflow (128 * 2 *
    // 255). The sum of a whole frame fits 64 bits; it is reduced once.
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    constexpr std::size_t kWordsPerFold = 128;
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t size = piece.size();
    std::uint64_t total = static_cast<std::uint32_t>(sum);
    std::size_t i = 0;
    // Each pass folds at most kWordsPerFold words into fresh lanes and adds the four lanes to
    // total before the next pass; i moves only in whole words, so size - i never wraps.
    while (size - i >= 8) {
        const std::size_t words = std::min((size - i) / 8, kWordsPerFold);
        std::uint64_t lanes = 0;
        for (std::size_t k = 0; k < words; ++k, i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, sizeof w);
            // Even bytes sit in the low byte of each 16-bit lane, and the shift by 8 brings the
            // odd bytes there too; the host byte order of the memcpy does not matter, because
            // every byte lands in some lane and all the lanes are added up.
            lanes += (w & kEvenBytes) + ((w >> 8) & kEvenBytes);
        }
        total += (lanes & 0xFFFFu) + ((lanes >> 16) & 0xFFFFu) + ((lanes >> 32) & 0xFFFFu) +
                 (lanes >> 48);
    }
    // The last 0 to 7 bytes are added one at a time.
    for (; i < size; ++i) total += p[i];
    return static_cast<std::int32_t>(total % kChecksumModulus);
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

// Only the length is checked here; the checksum is compared by receiveFrame once the body has been
// read.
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

// For a body "ABCD12|x" the argument is "12"; with no "|", find gives npos and substr takes the
// rest of the body.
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
    // Non-blocking mode makes read_some and write_some report would_block instead of waiting, so
    // every wait goes through waitFor and its closing checks.
    m_socket.non_blocking(true, ec);
}

// Polls in slices of at most kPollSlice until the deadline and asks `closing` before each slice;
// with no time left it still polls once with a zero timeout, so a wait of 0 tests readiness
// without blocking.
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
        // A poll interrupted by a signal goes round again with the time that is left.
        if (n < 0 && errno != EINTR) return Wait::Failed;
        // Tested after the poll, so the last slice is still used before reporting a time-out.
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
    // A zero size returns early, so a returned 0 can only mean failure; readExact relies on this.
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

// The time-out applies to each read separately, so a frame can take longer than one read time-out
// as long as bytes keep arriving.
bool SocketStream::readExact(char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        std::size_t n = read(data + got, size - got);
        if (n == 0) return false;
        got += n;
    }
    return true;
}

// Partial writes advance `done`; each stall waits up to the read time-out for room. An empty view
// returns true without writing anything.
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
    // A body the receiver would refuse is not sent, and the length then also fits the int32 field
    // of the header.
    if (body.size() > static_cast<std::size_t>(kMaxFrameBody)) return false;
    // The same bytes in as few writes as possible: a short frame goes out in
    // one segment; a long body is not copied.
    if (body.size() <= kCoalesceLimit) return stream.write(encodeFrame(body));
    auto header = encodeFrameHeader(body);
    if (!stream.write(std::string_view(header.data(), header.size()))) return false;
    return stream.write(body);
}

bool receiveFrame(SocketStream& stream, std::string& body) {
    std::string head;
    // headSize 0 leaves head empty and puts the whole body in `body`.
    if (!receiveFrame(stream, head, 0, body)) return false;
    return true;
}

bool receiveFrame(SocketStream& stream, std::string& head, std::size_t headSize,
                  std::string& body) {
    head.clear();
    body.clear();
    char lengthBytes[kFrameHeaderSize];
    if (!stream.readExact(lengthBytes, kFrameHeaderSize)) return false;
    auto header = decodeFrameHeader(lengthBytes);
    if (!header) return false;
    // decodeFrameHeader has ruled out negative lengths, so the cast is exact.
    const auto length = static_cast<std::size_t>(header->length);
    // One buffer of the announced size, which kMaxFrameBody bounds: a large
    // file is neither grown piecewise nor shifted afterwards.
    head.resize(std::min(headSize, length));
    // A 10-byte body with headSize 4 gives a head of 4 bytes and a body of 6; a 3-byte body gives
    // a head of 3 bytes and an empty body.
    body.resize(length - head.size());
    if (!stream.readExact(head.data(), head.size()) ||
        !stream.readExact(body.data(), body.size()) ||
        checksumAdd(checksum(head), body) != header->checksum) {
        // Both are cleared so that a caller never sees part of a failed frame.
        head.clear();
        body.clear();
        return false;
    }
    return true;
}

FileOpen readFileToSend(const std::string& path, std::string& content) {
    // Close-on-exec keeps the descriptor out of any program started meanwhile; the size is checked
    // from fstat before anything is allocated.
    int fd = ::open(diskPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileOpen::CannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileOpen::CannotOpen;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileToSend) {
        ::close(fd);
        return FileOpen::TooLarge;
    }
    // Read in place after what the content already holds, in one piece of
    // the file's size; a file that grows meanwhile is read to its end.
    const std::size_t start = content.size();
    std::size_t got = 0;
    std::size_t room = static_cast<std::size_t>(st.st_size);
    content.resize(start + room);
    FileOpen result = FileOpen::Ok;
    while (true) {
        // The buffer is full. At the limit, a one-byte probe tells whether more follows; below it,
        // the file has grown past its stat size and the room doubles, to at least 64 KiB and at
        // most the limit. For example, a 10-byte file that grows gets room for 65536 bytes.
        if (got == room) {
            if (got >= kMaxFileToSend) {
                char probe;
                ssize_t n = ::read(fd, &probe, 1);
                if (n < 0 && errno == EINTR) continue;
                if (n > 0) result = FileOpen::TooLarge;
                if (n < 0) result = FileOpen::CannotOpen;
                break;
            }
            room = std::min(kMaxFileToSend, std::max<std::size_t>(2 * room, 64 * 1024));
            content.resize(start + room);
        }
        // A read of 0 is the end of file; a file that shrank since fstat just stops early and is
        // trimmed to `got` below.
        ssize_t n = ::read(fd, content.data() + start + got, room - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = FileOpen::CannotOpen;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // On any failure the content is cut back to `start`, leaving the caller's bytes as they were.
    content.resize(result == FileOpen::Ok ? start + got : start);
    return result;
}

bool sendFile(SocketStream& stream, const std::string& path, Pacer& pacer,
              const FileReader& reader) {
    // The reader appends after the reply code, so the frame body is built in one buffer without
    // copying the file behind the code.
    std::string content = "FILE";
    FileOpen result = FileOpen::CannotOpen;
    retryFor(pacer, kFileOpenWait, kFileOpenStep, [&] {
        result = reader(path, content);
        // A file too large for a frame will not shrink by waiting.
        return result != FileOpen::CannotOpen;
    });
    if (result != FileOpen::Ok) {
        // Closing sends nothing; otherwise the peer gets "FERR" whether the file was too large or
        // could not be opened.
        if (pacer.closing()) return false;
        sendText(stream, "FERR");
        return false;
    }
    return sendFrame(stream, content);
}

}  // namespace quizora::net
