/*
 * Changes the results database only by writing a complete new file in its folder and renaming it
 * over the old one, under a named lock waited for up to ten seconds. appendToResultsDatabase
 * copies the old contents in 64 KiB pieces and adds the report. replaceInResultsDatabase reads the
 * whole file and swaps a new report in for the last copy of a previous one, or appends it when
 * there is none. Each report is written as two CRLFs followed by its lines, each ending in CRLF.
 */
#include "session/results_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <random>

#include "disk_path.h"
#include "disk_space.h"
#include "file_util.h"
#include "platform/named_lock.h"

namespace quizora::srv {

namespace {

constexpr std::chrono::milliseconds kDatabaseLockWait{10000};

// Copies the old database into `out` piece by piece (it may be larger than
// any one read should hold); remembers whether it ended with a line end.
bool copyExisting(const std::string& path, int out, bool& endsWithNewline, bool& empty) {
    endsWithNewline = true;
    empty = true;
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A database that does not exist yet counts as empty; any other open failure fails.
    if (in < 0) return errno == ENOENT;
    char buf[1 << 16];
    bool ok = true;
    while (true) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        empty = false;
        // Only the last byte of the last chunk decides, which is the file's last byte.
        endsWithNewline = buf[n - 1] == '\n';
        if (!writeAll(out, buf, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

}  // namespace

namespace {

std::string joinedRun(const std::vector<std::string>& report) {
    std::string text;
    for (const auto& line : report) text += line + "\r\n";
    return text;
}

// Writes the new database beside the old one and renames it into place,
// under the lock. `body` gets the output descriptor and fills it.
template <class Body>
bool rewriteDatabase(const std::string& database, std::string* error, Body&& body) {
    const std::string path = diskPath(database);
    auto fail = [&](int why) {
        if (error) *error = systemErrorText(why);
        return false;
    };
    platform::NamedLock lock(path + ".lock");
    if (lock.lockFor(kDatabaseLockWait) != platform::LockResult::Acquired)
        return fail(errno ? errno : EBUSY);

    static thread_local std::mt19937 rng{std::random_device{}()};
    const auto slash = path.rfind('/');
    // Kept in the database's own folder so the rename stays on one file system; pid, random number
    // and O_EXCL keep it off any existing file.
    const std::string tmp =
        (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".quizora-tmp-" +
        std::to_string(::getpid()) + "-" + std::to_string(rng());
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) return fail(errno);
    // Cleared so a body that fails without setting errno is reported as EIO; a close failure keeps
    // an earlier reason.
    errno = 0;
    bool ok = body(path, out) && ::fsync(out) == 0;
    int why = errno;
    if (::close(out) != 0) {
        if (ok) why = errno;
        ok = false;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        why = errno;
        ok = false;
    }
    if (ok) return true;
    // On any failure the old database stays as it was.
    std::remove(tmp.c_str());
    return fail(why ? why : EIO);
}

}  // namespace

bool appendToResultsDatabase(const std::string& database, const std::vector<std::string>& report,
                             std::string* error) {
    return rewriteDatabase(database, error, [&](const std::string& path, int out) {
        bool endsWithNewline = true, empty = true;
        if (!copyExisting(path, out, endsWithNewline, empty)) return false;
        std::string tail;
        // Example: old contents "a" and report {x, y} become "a\r\n\r\n\r\nx\r\ny\r\n".
        if (!empty && !endsWithNewline) tail += "\r\n";
        tail += "\r\n\r\n" + joinedRun(report);
        return writeAll(out, tail.data(), tail.size());
    });
}

bool replaceInResultsDatabase(const std::string& database, const std::vector<std::string>& previous,
                              const std::vector<std::string>& report, std::string* error) {
    const std::string old = "\r\n\r\n" + joinedRun(previous);
    bool found = false;
    bool ok = rewriteDatabase(database, error, [&](const std::string&, int out) {
        ReadError why = ReadError::None;
        auto text = readFile(database, std::numeric_limits<std::size_t>::max(), &why);
        if (!text) {
            // Only a missing database counts as empty; other read failures abort.
            if (why != ReadError::CannotOpen || pathExists(database)) return false;
            text.emplace();
        }
        // An empty previous report never matches; among equal copies the last is replaced.
        const std::size_t at = previous.empty() ? std::string::npos : text->rfind(old);
        found = at != std::string::npos;
        if (found) {
            text->replace(at, old.size(), "\r\n\r\n" + joinedRun(report));
        } else {
            if (!text->empty() && text->back() != '\n') *text += "\r\n";
            *text += "\r\n\r\n" + joinedRun(report);
        }
        return writeAll(out, text->data(), text->size());
    });
    return ok;
}

}  // namespace quizora::srv
