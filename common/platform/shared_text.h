#pragma once
// A text shared by the copies of a program on this computer: a list of
// entries kept in a file of the runtime folder and read and rewritten only
// under its own named lock. Every entry remembers the process that added it;
// entries of processes that have ended are dropped on the next access, so a
// crashed copy leaves nothing behind. The text handed out is exactly the
// entries' text joined, as if it stood in a block of memory of the given
// size with its terminating zero.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "named_lock.h"

namespace quizora::platform {

// A process, told apart from a later one that got the same id.
struct ProcessStamp {
    std::int64_t pid = 0;
    std::uint64_t start = 0;  // start time since boot in clock ticks; 0 unknown

    bool operator==(const ProcessStamp&) const = default;
};

ProcessStamp currentProcess();
bool processAlive(const ProcessStamp& process);

struct SharedEntry {
    std::string text;
    ProcessStamp owner;
};

// Largest shared file read; a bigger one counts as damaged and empty.
inline constexpr std::size_t kMaxSharedFileBytes = 1024 * 1024;

class SharedText {
public:
    enum class Status {
        Ok,
        TimedOut,  // the lock was not had in time; nothing done
        TooLong,   // the entry would not fit the block; nothing done
        NotFound,  // no such entry of this process
        Failed     // the file could not be written
    };
    enum class OpenResult { Ok, CannotCreate, CannotOpen };

    // `fileName` and `lockName` are names in `dir`; `blockSize` counts the
    // terminating zero, so the text holds at most blockSize - 1 bytes.
    SharedText(std::string dir, std::string fileName, std::string lockName, std::size_t blockSize,
               std::chrono::milliseconds lockWait = kLockWait);

    // Creates or opens the lock file and checks the text file can be opened.
    OpenResult open() const;

    // Appends an entry owned by this process.
    Status append(std::string_view entry) const;
    // Removes the first entry of this process with exactly this text.
    Status removeOwn(std::string_view entry) const;
    // The whole text; empty when the lock was not had.
    Status read(std::string& text) const;
    Status readEntries(std::vector<SharedEntry>& entries) const;

    std::size_t capacity() const { return m_blockSize - 1; }
    const std::string& filePath() const { return m_filePath; }

private:
    template <class Change>
    Status update(Change&& change) const;

    std::string m_filePath;
    std::string m_lockPath;
    std::size_t m_blockSize;
    std::chrono::milliseconds m_lockWait;
};

// The stored form of the entries (what the shared file holds), and back.
// Decoding keeps the entries before any damage and those that fit `capacity`.
std::string encodeSharedEntries(const std::vector<SharedEntry>& entries);
std::vector<SharedEntry> decodeSharedEntries(std::string_view bytes, std::size_t capacity);

}  // namespace quizora::platform
