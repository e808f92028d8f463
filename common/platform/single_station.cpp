/*
 * Keeps one running copy per runtime folder. check() tries a named lock there; the holder binds a
 * Unix socket with the same base name and serves it on its own thread, while a copy that finds the
 * lock busy connects and sends the lock name. The listener thread waits on the socket and a stop
 * pipe together; stop() writes to the pipe, joins the thread, removes the socket file, closes the
 * descriptors and frees the lock, in that order. Only a message exactly equal to kStationLockName
 * runs the bring-forward callback, and it runs on the listener thread.
 */
#include "single_station.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "cp1251.h"
#include "file_util.h"
#include "named_lock.h"
#include "runtime_dir.h"

namespace quizora::platform {

namespace {

// A message longer than this is not ours and is dropped unread.
constexpr std::size_t kMaxMessageBytes = 128;
// A connection that does not deliver its message within this is dropped,
// so that nothing can hold up the listener.
constexpr std::chrono::milliseconds kMessageWait{500};
// Pause between connection attempts in sendBringForward().
constexpr std::chrono::milliseconds kConnectStep{10};

// Resetting to -1 makes a second call harmless, as when stop() runs more than once.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The path must leave room for the terminating zero that memset supplies, so a path exactly as
// long as sun_path is refused.
bool socketAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Reads what the peer sends, up to the limit, within the message wait.
std::string readMessage(int fd) {
    // Reading ends when the peer closes (recv returns 0), on an error, at the deadline, or once
    // more than kMaxMessageBytes are held, which makes the later comparison fail.
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + kMessageWait;
    char buf[kMaxMessageBytes + 1];
    while (data.size() <= kMaxMessageBytes) {
        // The remaining time is recomputed each pass so that partial sends share one 500 ms
        // budget; less than a millisecond left rounds to 0 and ends the read.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        int rc = ::poll(&p, 1, static_cast<int>(left.count()));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    return data;
}

}  // namespace

std::string secondStationWarning() {
    return std::string("Повторный запуск: одна копия клиентской программы уже запущена."_cp);
}

// ~Impl calls stop(), so the thread that captures this is joined before the members it uses are
// destroyed.
struct SingleStation::Impl {
    Impl(const std::string& d, Messages& m) : dir(withSlash(d)), messages(m) {}
    ~Impl() { stop(); }

    void listen();
    void serve();
    void stop();
    bool sendBringForward() const;

    std::string dir;
    Messages& messages;
    std::string socketPath;
    std::optional<NamedLock> lock;
    BringForward onBringForward;
    int listenFd = -1;
    int stopPipe[2] = {-1, -1};
    std::thread thread;
};

void SingleStation::Impl::listen() {
    // Only the lock holder binds the name, so a socket left there is from a
    // copy that has ended.
    ::unlink(socketPath.c_str());
    sockaddr_un addr;
    // A folder path too long for a socket name leaves the station without
    // bring-forward; it still runs as the only copy.
    if (!socketAddress(socketPath, addr)) return;
    // Every early return leaves listenFd at -1 and no thread, so stop() then only frees the lock.
    listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd, 8) != 0 || ::pipe2(stopPipe, O_CLOEXEC) != 0) {
        closeFd(listenFd);
        return;
    }
    // Started last, once listenFd and both pipe ends are valid.
    thread = std::thread([this] { serve(); });
}

void SingleStation::Impl::serve() {
    for (;;) {
        pollfd p[2] = {{listenFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        int rc = ::poll(p, 2, -1);
        if (rc < 0 && errno == EINTR) continue;
        // A readable or hung-up stop pipe ends serving, and it is checked before any pending
        // connection is accepted.
        if (rc < 0 || p[1].revents != 0) return;
        if (p[0].revents == 0) continue;
        // Connections are served one at a time; readMessage caps each at kMessageWait, so a silent
        // peer delays later ones by at most 500 ms.
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Exact equality: a shorter, longer or different message is ignored.
        const bool ours = readMessage(fd) == kStationLockName;
        ::close(fd);
        if (ours && onBringForward) onBringForward();
    }
}

// The thread is woken and joined before the descriptors it polls are closed; the lock is freed
// last, so a new copy cannot take it while this socket file still exists.
void SingleStation::Impl::stop() {
    if (thread.joinable()) {
        char c = 0;
        while (::write(stopPipe[1], &c, 1) < 0 && errno == EINTR) {
        }
        thread.join();
    }
    // listenFd stays valid only after a successful bind, so a failed listen() does not remove a
    // socket it never created.
    if (listenFd >= 0) ::unlink(socketPath.c_str());
    closeFd(listenFd);
    closeFd(stopPipe[0]);
    closeFd(stopPipe[1]);
    lock.reset();
}

bool SingleStation::Impl::sendBringForward() const {
    sockaddr_un addr;
    if (!socketAddress(socketPath, addr)) return false;
    // The running copy may have the lock but not yet listen: retry for the
    // usual lock wait.
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        // Non-blocking, so a refused connection or a full backlog fails at once and is retried
        // every kConnectStep until kLockWait has passed.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE; success
            // means the whole name went out in one send.
            ssize_t n = ::send(fd, kStationLockName.data(), kStationLockName.size(), MSG_NOSIGNAL);
            ::close(fd);
            return n == static_cast<ssize_t>(kStationLockName.size());
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kConnectStep);
    }
}

SingleStation::SingleStation(std::string runtimeDir, Messages& messages)
    : m_impl(std::make_unique<Impl>(std::move(runtimeDir), messages)) {}

SingleStation::~SingleStation() = default;

// A repeat call after success returns true at once; setup and lock errors are shown and also
// return true, so the program still runs.
bool SingleStation::check(BringForward onBringForward, std::string* warning) {
    Impl& s = *m_impl;
    if (s.lock) return true;
    std::string error;
    if (!prepareRuntimeDir(s.dir, &error)) {
        s.messages.error(error);
        return true;
    }
    const std::string base = s.dir + std::string(kStationLockName);
    NamedLock lock(base + ".lock");
    // Set before tryLock because both the listening branch and the Busy branch need the path, e.g.
    // a folder "/run/q/" gives the name plus ".lock" and ".sock" inside it.
    s.socketPath = base + ".sock";
    const LockResult r = lock.tryLock();
    switch (r) {
        case LockResult::Acquired:
            s.lock.emplace(std::move(lock));
            s.onBringForward = std::move(onBringForward);
            s.listen();
            return true;
        case LockResult::Busy:
            // The send result is not checked; the warning is filled either way.
            s.sendBringForward();
            if (warning) *warning = secondStationWarning();
            return false;
        case LockResult::CannotCreate:
        case LockResult::Failed:
            s.messages.error(lockErrorMessage(lock, r));
            return true;
    }
    return true;
}

}  // namespace quizora::platform
