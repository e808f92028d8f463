/*
 * Serves the joined text of a shared file's entries and rereads the file only when a stat-derived
 * key differs from the one last read, or while the last read found the file freshly changed.
 * text() takes the stat before locking, then under the mutex either calls reload() (read, decode,
 * match owners, rebuild) or, when nothing changed, polls the owners and rebuilds only if one has
 * ended. Owners are kept one per distinct process stamp, each with a process descriptor where the
 * kernel gives one. The descriptors belong to this object and are closed on reload and on
 * destruction.
 */
#include "shared_text_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

namespace quizora::platform {

namespace {

// Joins seconds and nanoseconds into one count, e.g. {2, 500} gives 2000000500, so timestamps
// compare as single integers.
std::int64_t nanos(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Gives a process descriptor or -1 with errno set; where SYS_pidfd_open is not defined, every
// owner falls back to a processAlive check on each read.
int openProcess(std::int64_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

SharedTextReader::SharedTextReader(std::string filePath, std::size_t capacity,
                                   std::chrono::nanoseconds recent)
    : m_path(std::move(filePath)), m_capacity(capacity), m_recentNs(recent.count()) {}

SharedTextReader::~SharedTextReader() {
    closeOwners();
}

// Any difference in device, inode, size, mtime or ctime forces a reload, so a file replaced by
// rename is seen even when its size and times match the old one.
SharedTextReader::FileKey SharedTextReader::keyOf(const struct stat& st) {
    FileKey k;
    k.exists = true;
    k.device = st.st_dev;
    k.inode = st.st_ino;
    k.size = st.st_size;
    k.modified = nanos(st.st_mtim);
    k.changed = nanos(st.st_ctim);
    return k;
}

std::string SharedTextReader::text() {
    struct stat st {};
    FileKey key;
    // A failed stat leaves the default key, which is also what reload() stores when it cannot open
    // the file, so a missing file is not retried on every call.
    if (::stat(m_path.c_str(), &st) == 0) key = keyOf(st);
    std::lock_guard lock(m_mutex);
    if (!m_loaded || m_recent || key != m_key)
        reload();
    else if (ownersEnded())
        rebuild();
    return m_text;
}

// State is reset first, so any failure below ends with no entries, a default key and, after
// rebuild(), empty text.
void SharedTextReader::reload() {
    m_loaded = true;
    m_recent = false;
    m_key = FileKey{};
    m_entries.clear();
    int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        struct stat st {};
        std::string bytes;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            m_key = keyOf(st);
            // One read of the announced size; a larger file counts as damaged.
            if (static_cast<std::size_t>(st.st_size) <= kMaxSharedFileBytes) {
                // A file over the limit still sets m_key, so it is not reread until it changes
                // again.
                bytes.resize(static_cast<std::size_t>(st.st_size));
                std::size_t got = 0;
                while (got < bytes.size()) {
                    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    got += static_cast<std::size_t>(n);
                }
                // A short read, for example from a file that shrank, keeps only the bytes actually
                // read.
                bytes.resize(got);
                m_entries = decodeSharedEntries(bytes, m_capacity);
            }
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            // With the 100 ms default, a file changed 30 ms before this read sets m_recent, so the
            // next text() reloads regardless of the key.
            m_recent = nanos(now) - std::max(m_key.changed, m_key.modified) < m_recentNs;
        }
        ::close(fd);
    }

    // Owners are looked up once per change of the file, not per request.
    std::vector<Owner> kept;
    for (const auto& e : m_entries) {
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const Owner& o) { return o.process == e.owner; }))
            continue;
        if (Owner* known = ownerOf(e.owner)) {
            // std::exchange leaves a default Owner with pidfd -1 behind, so closeOwners() below
            // does not close the descriptor that moved into kept.
            kept.push_back(std::exchange(*known, Owner{}));
            continue;
        }
        Owner o{e.owner, -1, processAlive(e.owner)};
        if (o.alive) {
            o.pidfd = openProcess(e.owner.pid);
            // The id may have passed to a new process between the two looks.
            if (o.pidfd >= 0 && !processAlive(e.owner)) o.alive = false;
        }
        kept.push_back(o);
    }
    closeOwners();
    m_owners = std::move(kept);
    // Called only for its marking; the result is not needed because rebuild() follows anyway.
    ownersEnded();
    rebuild();
}

// Owners without a descriptor are asked directly; descriptors are polled together with a zero
// timeout, so this never blocks.
bool SharedTextReader::ownersEnded() {
    bool ended = false;
    std::vector<pollfd> watched;
    for (auto& o : m_owners) {
        if (!o.alive) continue;
        if (o.pidfd >= 0) {
            watched.push_back(pollfd{o.pidfd, POLLIN, 0});
        } else if (!processAlive(o.process)) {
            o.alive = false;
            ended = true;
        }
    }
    if (watched.empty()) return ended;
    int n;
    do {
        n = ::poll(watched.data(), watched.size(), 0);
    } while (n < 0 && errno == EINTR);
    // On a poll error or with nothing ready, only the direct checks above count.
    if (n <= 0) return ended;
    for (auto& o : m_owners) {
        if (o.pidfd < 0) continue;
        for (const auto& p : watched)
            if (p.fd == o.pidfd && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                // A descriptor says readable once its process has ended.
                o.alive = false;
                ::close(o.pidfd);
                o.pidfd = -1;
                ended = true;
            }
    }
    return ended;
}

// Entries keep their file order; an entry whose owner is unknown or has ended adds nothing.
void SharedTextReader::rebuild() {
    m_text.clear();
    for (const auto& e : m_entries) {
        const Owner* o = ownerOf(e.owner);
        if (o && o->alive) m_text += e.text;
    }
}

SharedTextReader::Owner* SharedTextReader::ownerOf(const ProcessStamp& process) {
    for (auto& o : m_owners)
        if (o.process == process) return &o;
    return nullptr;
}

void SharedTextReader::closeOwners() {
    for (auto& o : m_owners)
        if (o.pidfd >= 0) ::close(o.pidfd);
    m_owners.clear();
}

}  // namespace quizora::platform
