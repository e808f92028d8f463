// fault_proxy: a TCP proxy that behaves like a bad classroom network, for
// end-to-end tests. Each chunk it passes on is held back by a delay with
// jitter and may be written a byte at a time; some connections are reset at
// a random byte of the request or the reply; for one span of time every
// connection hangs (accepted, nothing passed on either way).
//
// Usage: fault_proxy --target HOST:PORT [--delay MIN-MAX] [--reset PERCENT]
//                    [--one-byte] [--cut-at S --cut-for S] [--seed N]
// Prints "PORT n" on stdout once it listens on a free loopback port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    int delayMin = 0;
    int delayMax = 0;
    int resetPercent = 0;
    bool oneByte = false;
    int cutAt = -1;  // seconds after the start
    int cutFor = 0;
    unsigned seed = 1;
};

Options g_options;
Clock::time_point g_start;
std::mutex g_randomMutex;
std::mt19937 g_random;

int randomIn(int low, int high) {
    std::lock_guard lock(g_randomMutex);
    return std::uniform_int_distribution<int>(low, high)(g_random);
}

// While the cut lasts, nothing moves.
bool cut() {
    if (g_options.cutAt < 0) return false;
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - g_start);
    return since.count() >= g_options.cutAt && since.count() < g_options.cutAt + g_options.cutFor;
}

void waitOutCut() {
    while (cut()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void resetNow(int fd) {
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

// Passes bytes from `from` to `to` until either side ends. `resetAt`: the
// byte count at which the connection is reset (negative: never).
void pump(int from, int to, long long resetAt, std::atomic<bool>& done) {
    char buf[16 * 1024];
    long long passed = 0;
    while (!done) {
        pollfd p{from, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = ::recv(from, buf, sizeof buf, 0);
        if (n <= 0) break;
        waitOutCut();
        if (g_options.delayMax > 0)
            std::this_thread::sleep_for(
                std::chrono::milliseconds(randomIn(g_options.delayMin, g_options.delayMax)));
        std::size_t count = static_cast<std::size_t>(n);
        if (resetAt >= 0 && passed + static_cast<long long>(count) > resetAt)
            count = static_cast<std::size_t>(resetAt - passed);
        bool ok = true;
        if (g_options.oneByte) {
            for (std::size_t i = 0; ok && i < count; ++i) ok = writeAll(to, buf + i, 1);
        } else {
            ok = writeAll(to, buf, count);
        }
        passed += static_cast<long long>(count);
        if (!ok) break;
        if (resetAt >= 0 && passed >= resetAt) {
            done = true;
            ::shutdown(from, SHUT_RDWR);
            ::shutdown(to, SHUT_RDWR);
            return;
        }
    }
    done = true;
    ::shutdown(to, SHUT_WR);
}

int connectTarget() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(g_options.port));
    ::inet_pton(AF_INET, g_options.host.c_str(), &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

void serve(int client) {
    waitOutCut();
    const int server = connectTarget();
    if (server < 0) {
        ::close(client);
        return;
    }
    // Some connections break at a random byte of the request or the reply.
    long long resetRequest = -1, resetReply = -1;
    if (randomIn(1, 100) <= g_options.resetPercent) {
        if (randomIn(0, 1) == 0)
            resetRequest = randomIn(0, 24);
        else
            resetReply = randomIn(0, 24);
    }
    std::atomic<bool> done{false};
    std::thread up([&] { pump(client, server, resetRequest, done); });
    pump(server, client, resetReply, done);
    up.join();
    if (resetRequest >= 0 || resetReply >= 0) {
        resetNow(client);
        ::close(server);
        return;
    }
    ::close(client);
    ::close(server);
}

bool parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--one-byte") {
            g_options.oneByte = true;
            continue;
        }
        if (!value) return false;
        ++i;
        if (a == "--target") {
            const std::string v = value;
            const auto colon = v.rfind(':');
            if (colon == std::string::npos) return false;
            g_options.host = v.substr(0, colon);
            g_options.port = std::atoi(v.c_str() + colon + 1);
        } else if (a == "--delay") {
            if (std::sscanf(value, "%d-%d", &g_options.delayMin, &g_options.delayMax) != 2)
                return false;
        } else if (a == "--reset") {
            g_options.resetPercent = std::atoi(value);
        } else if (a == "--cut-at") {
            g_options.cutAt = std::atoi(value);
        } else if (a == "--cut-for") {
            g_options.cutFor = std::atoi(value);
        } else if (a == "--seed") {
            g_options.seed = static_cast<unsigned>(std::atoi(value));
        } else {
            return false;
        }
    }
    return g_options.port > 0 && g_options.delayMin <= g_options.delayMax;
}

}  // namespace

int main(int argc, char** argv) {
    if (!parse(argc, argv)) {
        std::cerr << "usage: fault_proxy --target HOST:PORT [--delay MIN-MAX] [--reset PERCENT]"
                     " [--one-byte] [--cut-at S --cut-for S] [--seed N]\n";
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    g_random.seed(g_options.seed);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 512) != 0)
        return 1;
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    g_start = Clock::now();
    std::cout << "PORT " << ntohs(address.sin_port) << std::endl;
    while (true) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::thread(serve, client).detach();
    }
}
