#pragma once
// A crowd of hostile connections from this process to a server on the
// loopback: each opens, sends its opening bytes and then drips one byte at a
// time, or nothing; whatever the server closes is opened again after a short
// pause, so the crowd keeps up its pressure for as long as it lives.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace quizora::testing {

// Raises the soft descriptor limit to the hard one; the limit in force.
inline std::size_t raiseDescriptorLimit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 1024;
    if (lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &lim);
        ::getrlimit(RLIMIT_NOFILE, &lim);
    }
    return lim.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20
                                         : static_cast<std::size_t>(lim.rlim_cur);
}

// The 8-byte frame header: little-endian length and checksum.
inline std::string frameHeader(std::int32_t length, std::int32_t checksum = 0) {
    std::string s(8, '\0');
    for (int i = 0; i < 4; ++i) {
        s[i] = static_cast<char>((static_cast<std::uint32_t>(length) >> (8 * i)) & 0xFF);
        s[4 + i] = static_cast<char>((static_cast<std::uint32_t>(checksum) >> (8 * i)) & 0xFF);
    }
    return s;
}

class HostileCrowd {
public:
    using Millis = std::chrono::milliseconds;
    struct Plan {
        int port = 0;
        std::size_t connections = 0;
        // Sent at once after connecting.
        std::string opening;
        // One byte this often on each connection; zero: never.
        Millis dripEvery{0};
        // A closed connection is opened again after this pause.
        Millis reopenAfter{100};
    };

    // Returns once every connection has been opened (or tried) once.
    explicit HostileCrowd(Plan plan) : m_plan(std::move(plan)), m_slots(m_plan.connections) {
        const auto n = static_cast<long>(m_slots.size());
        for (long i = 0; i < n; ++i) {
            if (!connectSlot(m_slots[i])) continue;
            // Drips spread over the whole period.
            m_slots[i].next = Clock::now() + m_plan.dripEvery * i / n;
        }
        m_thread = std::thread([this] { run(); });
    }
    ~HostileCrowd() {
        m_stop = true;
        m_thread.join();
    }
    HostileCrowd(const HostileCrowd&) = delete;
    HostileCrowd& operator=(const HostileCrowd&) = delete;

    // Connections open now.
    std::size_t open() const { return m_open.load(); }
    // Connections the server has closed so far.
    std::size_t closedByServer() const { return m_closed.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Slot {
        int fd = -1;
        Clock::time_point next{};  // next drip, or next attempt to open
    };

    bool connectSlot(Slot& s) {
        s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s.fd < 0) return false;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(m_plan.port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
            ::fcntl(s.fd, F_SETFL, ::fcntl(s.fd, F_GETFL) | O_NONBLOCK) != 0 ||
            (!m_plan.opening.empty() &&
             ::send(s.fd, m_plan.opening.data(), m_plan.opening.size(), MSG_NOSIGNAL) !=
                 static_cast<ssize_t>(m_plan.opening.size()))) {
            ::close(s.fd);
            s.fd = -1;
            return false;
        }
        ++m_open;
        s.next = Clock::now() + m_plan.dripEvery;
        return true;
    }

    void lose(Slot& s) {
        ::close(s.fd);
        s.fd = -1;
        s.next = Clock::now() + m_plan.reopenAfter;
        --m_open;
        ++m_closed;
    }

    void run() {
        auto& slots = m_slots;
        std::vector<pollfd> polled;
        std::vector<std::size_t> index;
        char sink[4096];
        while (!m_stop) {
            polled.clear();
            index.clear();
            for (std::size_t i = 0; i < slots.size(); ++i)
                if (slots[i].fd >= 0) {
                    polled.push_back({slots[i].fd, POLLIN, 0});
                    index.push_back(i);
                }
            // Replies and closes; the pause also paces the drips.
            ::poll(polled.data(), polled.size(), 20);
            for (std::size_t k = 0; k < polled.size(); ++k) {
                if (polled[k].revents == 0) continue;
                Slot& s = slots[index[k]];
                const ssize_t n = ::recv(s.fd, sink, sizeof sink, 0);
                if (n <= 0) lose(s);
            }
            const auto now = Clock::now();
            std::size_t reopened = 0;
            for (auto& s : slots) {
                if (s.fd < 0) {
                    // A few at a time, so that a sweep stays short.
                    if (now >= s.next && reopened < 64) {
                        ++reopened;
                        if (!connectSlot(s)) s.next = now + m_plan.reopenAfter;
                    }
                } else if (m_plan.dripEvery.count() > 0 && now >= s.next) {
                    s.next = now + m_plan.dripEvery;
                    const char byte = 'x';
                    if (::send(s.fd, &byte, 1, MSG_NOSIGNAL) < 0 && errno != EAGAIN) lose(s);
                }
            }
        }
        for (auto& s : slots)
            if (s.fd >= 0) ::close(s.fd);
        m_open = 0;
    }

    Plan m_plan;
    std::vector<Slot> m_slots;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_open{0};
    std::atomic<std::size_t> m_closed{0};
    std::thread m_thread;
};

}  // namespace quizora::testing
