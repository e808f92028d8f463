/*
 * Keeps small lists of entries shared between processes in a file, changed only under a NamedLock
 * on a separate lock file. Every public operation runs through update, which takes the lock within
 * m_lockWait, reads and decodes the file, drops entries whose owning process has ended, lets the
 * operation work on the list, and rewrites the file whole through a temporary file and rename when
 * anything changed. The file holds a header line, then for each entry a line "pid start length",
 * the text and a newline. A process is identified by pid plus start time from /proc/<pid>/stat, so
 * a reused pid does not revive a dead copy's entry.
 */
#include "shared_text.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <utility>

#include "file_util.h"

namespace quizora::platform {

namespace {

// Bytes that do not begin with exactly this line decode as no entries.
constexpr std::string_view kHeader = "QUIZORA-SHARED 1\n";
// /proc/<pid>/stat is a few hundred bytes; the name inside is at most 16.
constexpr std::size_t kMaxProcStatBytes = 4096;

// '?' and 0 remain when the values could not be read.
struct ProcState {
    char state = '?';
    std::uint64_t start = 0;
};

// Reads at most `limit` + 1 bytes, so that the caller can tell an oversized file.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit) {
    // O_NOFOLLOW makes opening fail when the path is a symbolic link, so a link is never read; a
    // missing file gives nullopt too.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string data;
    char buf[4096];
    // Reading goes on while at most `limit` bytes are held, so an oversized file yields more than
    // `limit` bytes, which callers test.
    while (data.size() <= limit) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // A read error ends the loop and returns what was read so far, not nullopt.
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

std::optional<ProcState> readProcState(std::int64_t pid) {
    auto text = readSmallFile("/proc/" + std::to_string(pid) + "/stat", kMaxProcStatBytes);
    if (!text) return std::nullopt;
    // The command name in parentheses may itself hold spaces and ")".
    std::string_view rest(*text);
    // The last ")" closes the name even when the name itself holds one.
    std::size_t close = rest.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(close + 1);
    ProcState st;
    // After the name: state is field 0, start time field 19.
    for (int field = 0; field <= 19; ++field) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        std::size_t end = rest.find(' ');
        std::string_view token = rest.substr(0, end);
        // Fewer than twenty fields after the name give nullopt.
        if (token.empty()) return std::nullopt;
        if (field == 0) st.state = token.front();
        if (field == 19) {
            // The start time must be a whole decimal number with nothing trailing.
            auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), st.start);
            if (ec != std::errc{} || p != token.data() + token.size()) return std::nullopt;
        }
        // The last token has no trailing space, so it consumes the rest.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    return st;
}

template <class Int>
bool takeNumber(std::string_view& s, char stop, Int& value) {
    std::size_t end = s.find(stop);
    if (end == 0 || end == std::string_view::npos) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + end, value);
    if (ec != std::errc{} || p != s.data() + end) return false;
    s.remove_prefix(end + 1);
    return true;
}

bool writeWhole(const std::string& path, const std::string& data) {
    // All copies share this temporary name; update calls this only while holding the lock.
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A failed close or a short write both count as failure.
    bool ok = ::close(fd) == 0 && done == data.size();
    // Readers see the old or the new text whole, even if this copy dies here.
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    // A failed attempt leaves no temporary file behind.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

std::size_t textSize(const std::vector<SharedEntry>& entries) {
    std::size_t n = 0;
    for (const auto& e : entries) n += e.text.size();
    return n;
}

}  // namespace

ProcessStamp currentProcess() {
    // Computed once and cached; when /proc cannot be read, start stays 0, which processAlive takes
    // as matching any start time.
    static const ProcessStamp self = [] {
        ProcessStamp p;
        p.pid = ::getpid();
        if (auto st = readProcState(p.pid)) p.start = st->start;
        return p;
    }();
    return self;
}

bool processAlive(const ProcessStamp& process) {
    if (process.pid <= 0) return false;
    // Signal 0 only probes; only ESRCH counts as ended, so a process this user may not signal
    // (EPERM) counts as alive.
    if (::kill(static_cast<pid_t>(process.pid), 0) != 0 && errno == ESRCH) return false;
    auto st = readProcState(process.pid);
    if (!st) return true;  // no /proc: the signal test is all there is
    // An ended process not yet reaped by its parent still has its id.
    if (st->state == 'Z' || st->state == 'X') return false;
    // A stored start of 0 accepts whatever process has the pid; otherwise a different start means
    // the id was reused.
    return process.start == 0 || st->start == process.start;
}

// Example: text "3-0-4242|" of pid 4242 started at 987 gives "4242 987 9\n3-0-4242|\n" after the
// header.
std::string encodeSharedEntries(const std::vector<SharedEntry>& entries) {
    std::string out(kHeader);
    for (const auto& e : entries) {
        out += std::to_string(e.owner.pid) + " " + std::to_string(e.owner.start) + " " +
               std::to_string(e.text.size()) + "\n";
        out += e.text;
        out += "\n";
    }
    return out;
}

std::vector<SharedEntry> decodeSharedEntries(std::string_view bytes, std::size_t capacity) {
    std::vector<SharedEntry> entries;
    if (bytes.substr(0, kHeader.size()) != kHeader) return entries;
    bytes.remove_prefix(kHeader.size());
    std::size_t total = 0;
    while (!bytes.empty()) {
        SharedEntry e;
        std::size_t len = 0;
        if (!takeNumber(bytes, ' ', e.owner.pid) || !takeNumber(bytes, ' ', e.owner.start) ||
            !takeNumber(bytes, '\n', len))
            break;
        // total never exceeds capacity, so the subtraction cannot wrap. With capacity 4095 and
        // 4000 bytes taken, a 200-byte entry stops decoding, keeping the earlier entries.
        if (len > capacity - total || bytes.size() < len + 1 || bytes[len] != '\n') break;
        e.text = std::string(bytes.substr(0, len));
        bytes.remove_prefix(len + 1);
        total += len;
        // Empty texts are consumed but not kept.
        if (!e.text.empty()) entries.push_back(std::move(e));
    }
    return entries;
}

SharedText::SharedText(std::string dir, std::string fileName, std::string lockName,
                       std::size_t blockSize, std::chrono::milliseconds lockWait)
    : m_filePath(withSlash(dir) + fileName),
      m_lockPath(withSlash(dir) + lockName),
      m_blockSize(blockSize < 1 ? 1 : blockSize),
      m_lockWait(lockWait) {}

SharedText::OpenResult SharedText::open() const {
    // The lock file is created (mode 0600) only when missing; CannotCreate means that creation
    // failed, any other error is CannotOpen.
    int fd = ::open(m_lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return OpenResult::CannotCreate;
    }
    if (fd < 0) return OpenResult::CannotOpen;
    ::close(fd);
    // The text file need not exist, since the first write creates it; if it exists it must be a
    // regular file.
    fd = ::open(m_filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno != ENOENT) return OpenResult::CannotOpen;
    if (fd >= 0) {
        struct stat st {};
        bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        ::close(fd);
        if (!regular) return OpenResult::CannotOpen;
    }
    return OpenResult::Ok;
}

template <class Change>
SharedText::Status SharedText::update(Change&& change) const {
    // The lock is released when this object leaves scope, on every return.
    NamedLock lock(m_lockPath);
    switch (lock.lockFor(m_lockWait)) {
        case LockResult::Acquired:
            break;
        case LockResult::Busy:
            return Status::TimedOut;
        default:
            return Status::Failed;
    }
    std::vector<SharedEntry> entries;
    // An unreadable or oversized file counts as no entries and is overwritten by the next write.
    if (auto bytes = readSmallFile(m_filePath, kMaxSharedFileBytes);
        bytes && bytes->size() <= kMaxSharedFileBytes)
        entries = decodeSharedEntries(*bytes, capacity());
    const std::size_t stored = entries.size();
    // Dead owners go before the change runs, so capacity checks count only live entries.
    std::erase_if(entries, [](const SharedEntry& e) { return !processAlive(e.owner); });
    bool changed = false;
    Status status = change(entries, changed);
    if (changed || entries.size() != stored) {
        // Dropping dead entries is housekeeping: a reader does not fail on it.
        if (!writeWhole(m_filePath, encodeSharedEntries(entries)) && changed) return Status::Failed;
    }
    return status;
}

SharedText::Status SharedText::append(std::string_view entry) const {
    return update([&](std::vector<SharedEntry>& entries, bool& changed) {
        // Nothing is stored, since decoding would drop an empty entry anyway.
        if (entry.empty()) return Status::Ok;
        // With capacity 4095 and 4090 bytes of live entries, a 9-byte entry gives TooLong and the
        // file is left as read.
        if (entry.size() > capacity() - textSize(entries)) return Status::TooLong;
        entries.push_back({std::string(entry), currentProcess()});
        changed = true;
        return Status::Ok;
    });
}

SharedText::Status SharedText::removeOwn(std::string_view entry) const {
    return update([&](std::vector<SharedEntry>& entries, bool& changed) {
        const ProcessStamp self = currentProcess();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            // Both this process's stamp and the exact text must match; only the first match goes.
            if (it->owner == self && it->text == entry) {
                entries.erase(it);
                changed = true;
                return Status::Ok;
            }
        }
        return Status::NotFound;
    });
}

SharedText::Status SharedText::readEntries(std::vector<SharedEntry>& out) const {
    out.clear();
    // Even this read-only copy takes the lock; out stays empty on TimedOut or Failed.
    return update([&](std::vector<SharedEntry>& entries, bool&) {
        out = entries;
        return Status::Ok;
    });
}

SharedText::Status SharedText::read(std::string& text) const {
    text.clear();
    return update([&](std::vector<SharedEntry>& entries, bool&) {
        // Entries are joined with no separator added.
        for (const auto& e : entries) text += e.text;
        return Status::Ok;
    });
}

}  // namespace quizora::platform
