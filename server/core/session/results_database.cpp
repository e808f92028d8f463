#include "session/results_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "disk_path.h"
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

bool appendToResultsDatabase(const std::string& database, const std::vector<std::string>& report) {
    const std::string path = diskPath(database);
    platform::NamedLock lock(path + ".lock");
    if (lock.lockFor(kDatabaseLockWait) != platform::LockResult::Acquired) return false;

    static thread_local std::mt19937 rng{std::random_device{}()};
    const auto slash = path.rfind('/');
    const std::string tmp =
        (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".quizora-tmp-" +
        std::to_string(::getpid()) + "-" + std::to_string(rng());
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) return false;
    bool endsWithNewline = true, empty = true;
    bool ok = copyExisting(path, out, endsWithNewline, empty);
    std::string tail;
    if (!empty && !endsWithNewline) tail += "\r\n";
    tail += "\r\n\r\n";
    for (const auto& line : report) tail += line + "\r\n";
    ok = ok && writeAll(out, tail.data(), tail.size()) && ::fsync(out) == 0;
    if (::close(out) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

}  // namespace quizora::srv
