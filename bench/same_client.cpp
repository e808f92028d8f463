// One load client for both sides of a comparison: each request on a fresh
// TCP connection (connect, write the request, read the whole reply, close),
// the same threads, buffers and socket options whether the server speaks
// HTTP (nginx serving a file) or the exchange's frames (quizrun --tcp).
//
//   quizora_same_client http  --connect host:port --path /list.txt  [load]
//   quizora_same_client frame --connect host:port --request LIST     [load]
//   load: --connections 50 --seconds 10, or --count N (one connection at a
//         time, N requests: latency)
//
// Prints "requests/s: R", "p50_ms: M", "p99_ms: M", "reply_bytes: B" and
// "failed: F".

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/block_sock.h"

namespace {

using Clock = std::chrono::steady_clock;

// Port 0 is rejected by parseArgs. A count of 0 selects the timed throughput mode.
struct Args {
    std::string protocol;
    std::string host = "127.0.0.1";
    int port = 0;
    std::string path = "/list.txt";
    std::string request = "LIST";
    int connections = 50;
    int seconds = 10;
    int count = 0;
};

Args parseArgs(int argc, char** argv) {
    Args a;
    // At least the protocol word is required.
    if (argc < 2) {
        std::cerr << "usage: quizora_same_client http|frame --connect host:port ...\n";
        std::exit(2);
    }
    a.protocol = argv[1];
    // As in the load tool, options are key/value pairs; a trailing lone key is ignored.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--connect") {
            const auto colon = value.rfind(':');
            a.host = value.substr(0, colon);
            a.port = std::stoi(value.substr(colon + 1));
        } else if (key == "--path") {
            a.path = value;
        } else if (key == "--request") {
            a.request = value;
        } else if (key == "--connections") {
            a.connections = std::stoi(value);
        } else if (key == "--seconds") {
            a.seconds = std::stoi(value);
        } else if (key == "--count") {
            a.count = std::stoi(value);
        } else {
            std::cerr << "unknown option " << key << "\n";
            std::exit(2);
        }
    }
    // Validation runs after all options are parsed, so --connect may come anywhere.
    if ((a.protocol != "http" && a.protocol != "frame") || a.port <= 0) {
        std::cerr << "need http or frame and --connect host:port\n";
        std::exit(2);
    }
    return a;
}

// The loop continues over partial sends. MSG_NOSIGNAL makes a closed peer give an error instead of
// SIGPIPE. EINTR is retried, and a return of 0 or any other error gives false.
bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One thread's connection handling and reply buffer, kept across requests
// so that neither side pays for the client's allocations.
class Fetcher {
public:
    // The request is built once per thread. The HTTP form asks for Connection: close, so either
    // server ends the connection after one reply.
    Fetcher(const Args& a, const sockaddr_in& server) : m_args(a), m_server(server) {
        if (a.protocol == "http")
            m_request =
                "GET " + a.path + " HTTP/1.1\r\nHost: " + a.host + "\r\nConnection: close\r\n\r\n";
        else
            m_request = quizora::net::encodeFrame(a.request);
        // The buffer gets 4 MiB up front, so typical replies do not resize it in the timed loop.
        // readUntil and readSome still grow it when needed.
        m_buffer.resize(4 * 1024 * 1024);
    }

    // The reply body's size, or -1 when the request failed.
    long fetch() {
        // Each request gets a fresh socket, as the other side's client does.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        long body = -1;
        // The reply is read only after the connect and the full write succeed. The descriptor is
        // closed on every path.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&m_server), sizeof m_server) == 0 &&
            writeAll(fd, m_request))
            body = m_args.protocol == "http" ? readHttp(fd) : readFrame(fd);
        ::close(fd);
        return body;
    }

private:
    // Reads until `want` bytes are in the buffer or the peer closes.
    std::size_t readUntil(int fd, std::size_t have, std::size_t want) {
        // On a close or an error the short count is returned, and the callers compare it with
        // want.
        while (have < want) {
            // resize keeps the bytes already read.
            if (want > m_buffer.size()) m_buffer.resize(want);
            const ssize_t n = ::recv(fd, m_buffer.data() + have, want - have, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        return have;
    }

    long readFrame(int fd) {
        // A short header read is a failure.
        if (readUntil(fd, 0, quizora::net::kFrameHeaderSize) < quizora::net::kFrameHeaderSize)
            return -1;
        const auto header = quizora::net::decodeFrameHeader(m_buffer.data());
        if (!header) return -1;
        // For example, a body length of 300 makes the total the header size plus 300. The return
        // value is the body length alone.
        const std::size_t total =
            quizora::net::kFrameHeaderSize + static_cast<std::size_t>(header->length);
        return readUntil(fd, quizora::net::kFrameHeaderSize, total) == total ? header->length : -1;
    }

    // This reads until the blank line that ends the headers, then exactly Content-Length more
    // bytes counted from there.
    long readHttp(int fd) {
        std::size_t have = 0;
        std::size_t end = std::string::npos;
        while (end == std::string::npos) {
            const std::size_t before = have;
            have = readSome(fd, have);
            // A read that adds nothing (peer closed or error) before the headers end is a failure.
            if (have == before) return -1;
            end = std::string_view(m_buffer.data(), have).find("\r\n\r\n");
            // More than 64 KiB without a header end is a failure.
            if (end == std::string::npos && have > 64 * 1024) return -1;
        }
        const std::string_view headers(m_buffer.data(), end);
        // Only a reply whose first twelve bytes are "HTTP/1.1 200" counts.
        if (headers.substr(0, 12) != "HTTP/1.1 200") return -1;
        const auto at = headers.find("Content-Length: ");
        if (at == std::string::npos) return -1;
        // 16 is the length of "Content-Length: "; atol reads the digits after it.
        const long length = std::atol(headers.data() + at + 16);
        // For example, if the headers end at 120 and the length is 1000, the total is 120 + 4 +
        // 1000 = 1124. Body bytes read along with the headers already count in have.
        const std::size_t total = end + 4 + static_cast<std::size_t>(length);
        return readUntil(fd, have, total) == total ? length : -1;
    }

    // What one read brings beyond `have`.
    std::size_t readSome(int fd, std::size_t have) {
        // At least 64 KiB of free space is kept ahead of each read.
        if (m_buffer.size() - have < 64 * 1024) m_buffer.resize(have + 64 * 1024);
        ssize_t n;
        do {
            n = ::recv(fd, m_buffer.data() + have, m_buffer.size() - have, 0);
        } while (n < 0 && errno == EINTR);
        // On a close or an error, have comes back unchanged, which readHttp treats as a failure.
        return n > 0 ? have + static_cast<std::size_t>(n) : have;
    }

    // This refers to main's Args, which outlives every thread.
    const Args& m_args;
    sockaddr_in m_server;
    std::string m_request;
    std::vector<char> m_buffer;
};

}  // namespace

int main(int argc, char** argv) {
    const Args a = parseArgs(argc, argv);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(a.port));
    if (::inet_pton(AF_INET, a.host.c_str(), &server.sin_addr) != 1) {
        std::cerr << "host must be an IPv4 address\n";
        return 2;
    }

    // --count switches to latency mode: one thread runs count requests in turn, and --seconds is
    // ignored.
    const bool latency = a.count > 0;
    // In throughput mode each thread is one connection with one request at a time.
    const int threads = latency ? 1 : a.connections;
    std::mutex mutex;
    std::vector<double> samples;
    std::atomic<long> failed{0};
    // The value stays −1 until a request succeeds. Each success then stores its body size.
    std::atomic<long> replyBytes{-1};
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(a.seconds);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            Fetcher fetcher(a, server);
            std::vector<double> mine;
            for (int i = 0; latency ? i < a.count : Clock::now() < end; ++i) {
                const auto t0 = Clock::now();
                const long body = fetcher.fetch();
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                // A failed request's time is dropped, not recorded.
                if (body < 0) {
                    ++failed;
                    continue;
                }
                replyBytes = body;
                mine.push_back(ms);
            }
            // Each thread collects its timings locally and merges them once, so no lock is taken
            // per request.
            std::lock_guard lock(mutex);
            samples.insert(samples.end(), mine.begin(), mine.end());
        });
    for (auto& t : pool) t.join();
    // The time includes the last requests finishing after the end.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(samples.begin(), samples.end());
    // This uses the same truncating nearest rank as the load tool's report.
    auto at = [&](double q) {
        if (samples.empty()) return 0.0;
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    std::printf("requests/s: %.1f\np50_ms: %.3f\np99_ms: %.3f\nreply_bytes: %ld\nfailed: %ld\n",
                samples.size() / seconds, at(0.5), at(0.99), replyBytes.load(), failed.load());
    // The exit code is 1 when no request succeeded.
    return samples.empty() ? 1 : 0;
}
