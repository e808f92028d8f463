#pragma once
// A lock named by a file in the runtime folder. The kernel drops it when its
// holder ends in any way, so a crashed copy never keeps it. Each object is
// its own holder: two objects on the same name exclude each other even
// within one process or thread.

#include <chrono>
#include <cstdint>
#include <string>

namespace quizora::platform {

// Every wait for a lock that guards a shared text is bounded by this.
inline constexpr std::chrono::milliseconds kLockWait{2000};

enum class LockResult {
    Acquired,
    Busy,          // another holder has it
    CannotCreate,  // the lock file cannot be created or opened
    Failed         // any other error; see lastError()
};

class NamedLock {
public:
    explicit NamedLock(std::string path);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;
    NamedLock(NamedLock&& other) noexcept;
    NamedLock& operator=(NamedLock&& other) noexcept;

    // One attempt without waiting.
    LockResult tryLock();
    // Attempts every few milliseconds until the lock is had or `wait` has
    // passed (then Busy).
    LockResult lockFor(std::chrono::milliseconds wait);
    void unlock();

    bool locked() const { return m_locked; }
    // The system's error code of the last CannotCreate or Failed.
    int lastError() const { return m_error; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::intptr_t m_handle = -1;  // a file descriptor here
    bool m_locked = false;
    int m_error = 0;
};

// The text to show when creating the lock failed (CannotCreate or Failed).
std::string lockErrorMessage(const NamedLock& lock, LockResult result);

}  // namespace quizora::platform
