#pragma once
// A reader of a shared text for callers that ask many times a second (the
// TCP listener's "LIST" and "FGET"). Writers replace the file whole by
// renaming, so reading needs no lock: the file is read again only when its
// identity, size or times have changed, and each owner is watched through a
// process descriptor, so that an ended copy's entries drop out at the next
// read without a look into /proc. A request costs a stat and a poll.

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "shared_text.h"

namespace quizora::platform {

// A file changed this recently may change again within its timestamps' grain
// unseen; it is read anew until it is older. Longer than any file system's
// grain, short enough that a burst of changes costs only a few extra reads.
inline constexpr std::chrono::nanoseconds kRecentChange = std::chrono::milliseconds{100};

class SharedTextReader {
public:
    SharedTextReader(std::string filePath, std::size_t capacity,
                     std::chrono::nanoseconds recent = kRecentChange);
    ~SharedTextReader();
    SharedTextReader(const SharedTextReader&) = delete;
    SharedTextReader& operator=(const SharedTextReader&) = delete;

    // The entries of live owners joined; empty when the file is missing.
    // Safe to call from any thread.
    std::string text();

private:
    struct FileKey {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modified = 0;  // nanoseconds
        std::int64_t changed = 0;

        bool operator==(const FileKey&) const = default;
    };
    struct Owner {
        ProcessStamp process;
        int pidfd = -1;  // -1: no process descriptors here; asked per read
        bool alive = true;
    };

    static FileKey keyOf(const struct stat& st);
    void reload();
    // Marks ended owners; true when any has ended since the last look.
    bool ownersEnded();
    void rebuild();
    Owner* ownerOf(const ProcessStamp& process);
    void closeOwners();

    std::string m_path;
    std::size_t m_capacity;
    std::mutex m_mutex;
    bool m_loaded = false;
    std::int64_t m_recentNs;
    bool m_recent = false;
    FileKey m_key;
    std::vector<SharedEntry> m_entries;
    std::vector<Owner> m_owners;
    std::string m_text;
};

}  // namespace quizora::platform
