/*
 * Guards a named resource across processes with an exclusive flock on a file at the given path.
 * tryLock opens the file once and keeps the descriptor, lockFor repeats tryLock every 5 ms until a
 * deadline, and unlock closes the descriptor, which drops the lock. A move hands over the
 * descriptor and the locked flag, leaving the source without a descriptor, so only one object
 * releases the lock.
 */
#include "named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "cp1251.h"

namespace quizora::platform {

namespace {

constexpr std::chrono::milliseconds kPollStep{5};

}  // namespace

NamedLock::NamedLock(std::string path) : m_path(std::move(path)) {}

NamedLock::~NamedLock() {
    unlock();
}

NamedLock::NamedLock(NamedLock&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_handle(std::exchange(other.m_handle, -1)),
      m_locked(std::exchange(other.m_locked, false)),
      m_error(other.m_error) {}

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept {
    if (this != &other) {
        // Whatever this object held is released before it takes over the other's descriptor.
        unlock();
        m_path = std::move(other.m_path);
        m_handle = std::exchange(other.m_handle, -1);
        m_locked = std::exchange(other.m_locked, false);
        m_error = other.m_error;
    }
    return *this;
}

LockResult NamedLock::tryLock() {
    // A second tryLock while the lock is held reports Acquired without another flock.
    if (m_locked) return LockResult::Acquired;
    if (m_handle < 0) {
        // Close-on-exec: a program this copy starts must not keep its locks
        // after it has ended.
        int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            m_error = errno;
            return LockResult::CannotCreate;
        }
        m_handle = fd;
    }
    int rc;
    do {
        // A flock interrupted by a signal is repeated.
        rc = ::flock(static_cast<int>(m_handle), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_locked = true;
        return LockResult::Acquired;
    }
    // Another descriptor holds the lock; this one stays open for the next try.
    if (errno == EWOULDBLOCK) return LockResult::Busy;
    m_error = errno;
    return LockResult::Failed;
}

// Only Busy is retried, until the deadline; Acquired, CannotCreate and Failed return at once. A
// zero wait makes exactly one try.
LockResult NamedLock::lockFor(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        LockResult r = tryLock();
        if (r != LockResult::Busy) return r;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return LockResult::Busy;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kPollStep));
    }
}

void NamedLock::unlock() {
    // Closing the only descriptor of the open file drops the lock. The file
    // stays: removing it would let a later holder lock a new file while an
    // earlier one still holds the old.
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
    m_handle = -1;
    m_locked = false;
}

std::string lockErrorMessage(const NamedLock& lock, LockResult result) {
    // Only Failed adds the saved errno to the text; every other result gets the shorter message
    // naming the path.
    if (result == LockResult::Failed)
        return std::string("Неизвестная ошибка "_cp) + std::to_string(lock.lastError()) +
               std::string(" создания мьютекса '"_cp) + lock.path() + "'";
    return std::string("Не удалось создать мьютекс '"_cp) + lock.path() + "'";
}

}  // namespace quizora::platform
