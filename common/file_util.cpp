/*
 * Wraps POSIX calls and std::filesystem behind text paths: each function turns its argument into a
 * disk name with diskPath before touching the file system, and the listers turn names back with
 * textPath. The two readers load a whole file under a byte limit, readFile sizing its buffer from
 * fstat and readReplacedFile from a size the caller took from a listing. writeFileAtomic, which
 * copyFile also goes through, writes a temporary file beside the target with writeAll and renames
 * it over the target. Nothing throws: the readers return nothing and set a ReadError, the rest
 * return false or an empty list.
 */
#include "file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "disk_path.h"

namespace quizora {

namespace fs = std::filesystem;

// fail sets *why only when a pointer was passed; success sets None at the end, so *why always
// tells the outcome of this call.
std::optional<std::string> readFile(const std::string& path, std::size_t limit, ReadError* why) {
    auto fail = [&](ReadError e) -> std::optional<std::string> {
        if (why) *why = e;
        return std::nullopt;
    };
    int fd = ::open(diskPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(ReadError::CannotOpen);
    struct stat st {};
    // Anything but a regular file, such as a folder or a device, is refused as CannotOpen before
    // its size is trusted.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(ReadError::CannotOpen);
    }
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        ::close(fd);
        return fail(ReadError::TooLarge);
    }
    std::string data;
    // Sized from fstat; a file that has shrunk since ends at an early zero read and is cut to got
    // at the end.
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (true) {
        if (got == data.size()) {
            // The file may have grown since fstat. A small read tells before
            // the buffer is grown, which would copy the whole file.
            char probe[512];
            ssize_t n = ::read(fd, probe, sizeof probe);
            if (n < 0) {
                if (errno == EINTR) continue;
                ::close(fd);
                return fail(ReadError::CannotOpen);
            }
            if (n == 0) break;
            const auto more = static_cast<std::size_t>(n);
            // limit - got cannot wrap, as the buffer is never grown past limit: with limit 1000
            // and got 1000, any probe byte at all gives TooLarge.
            if (more > limit - got) {
                ::close(fd);
                return fail(ReadError::TooLarge);
            }
            // Grows by at least 64 KiB so a file still being appended to is not copied on every
            // small read: fstat said 1000, 300 more bytes appear, the buffer becomes 66536 bytes
            // (or limit), the probe's 300 land at 1000 to 1299 and reading goes on into the rest.
            data.resize(std::min(limit, got + std::max<std::size_t>(more, 65536)));
            std::copy(probe, probe + more, data.data() + got);
            got += more;
            continue;
        }
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return fail(ReadError::CannotOpen);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Drops the unused tail of a grown buffer.
    data.resize(got);
    if (why) *why = ReadError::None;
    return data;
}

std::optional<std::string> readReplacedFile(const std::string& path, std::size_t listedSize,
                                            std::size_t limit, ReadError* why) {
    auto fail = [&](ReadError e) -> std::optional<std::string> {
        if (why) *why = e;
        return std::nullopt;
    };
    // A listing that already shows an oversized file costs no open.
    if (listedSize > limit) return fail(ReadError::TooLarge);
    // Never waits on something that is not a file put in its place.
    int fd = ::open(diskPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(ReadError::CannotOpen);
    std::string data;
    // One byte beyond the listed size: listed 100, buffer 101, a read of 100 is short and ends at
    // once; a file grown to 150 fills all 101, so the buffer grows and the next read brings the
    // other 49.
    data.resize(listedSize + 1);
    std::size_t got = 0;
    while (true) {
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return fail(ReadError::CannotOpen);
        }
        got += static_cast<std::size_t>(n);
        // A short read is taken as the end of the file with no second read to confirm it, which
        // holds for a file replaced whole and not written in place.
        if (n == 0 || got < data.size()) break;
        if (got > limit) {
            ::close(fd);
            return fail(ReadError::TooLarge);
        }
        // Capped at limit + 1 so a file over the limit fills the buffer and is caught by the check
        // above on the next pass.
        data.resize(std::min(limit + 1, got + 65536));
    }
    ::close(fd);
    if (got > limit) return fail(ReadError::TooLarge);
    data.resize(got);
    if (why) *why = ReadError::None;
    return data;
}

// A partial write goes on from where it stopped; any error other than EINTR ends it, with errno as
// write left it.
bool writeAll(int fd, const void* data, std::size_t size) {
    auto p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeFileAtomic(const std::string& target, const std::string& data) {
    // Seeded once per thread; with the process id, each draw makes the temporary name.
    static thread_local std::mt19937 rng{std::random_device{}()};
    const std::string path = diskPath(target);
    // The temporary name carries nothing of the target's name: pollers of an
    // exchange folder match names by their parts (".res.3" and the like) and
    // must never pick up a file still being written.
    const auto slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string tmp =
        folder + ".quizora-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rng());
    // O_EXCL fails rather than writing into a file already at that name; no other name is tried,
    // so such a clash returns false.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data.data(), data.size());
    // Flushed before the rename so the target name never points at content not yet on disk.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    // The temporary lies in the target's folder, so both are on one file system and rename can
    // replace the target in one step.
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        // The caller may tell the user why: the cleanup must not change it.
        const int why = errno;
        std::remove(tmp.c_str());
        errno = why;
    }
    return ok;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    // is_regular_file follows links, and an error counts as no file.
    return fs::is_regular_file(diskPath(path), ec);
}

bool pathExists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow the link, so a link to nothing still counts as something
    // there.
    return fs::exists(fs::symlink_status(diskPath(path), ec));
}

bool dirExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(diskPath(path), ec);
}

bool removeFile(const std::string& path) {
    return std::remove(diskPath(path).c_str()) == 0;
}

bool renameFile(const std::string& from, const std::string& to) {
    return std::rename(diskPath(from).c_str(), diskPath(to).c_str()) == 0;
}

bool copyFile(const std::string& from, const std::string& to) {
    auto data = readFile(from);
    if (!data) return false;
    return writeFileAtomic(to, *data);
}

std::vector<std::string> listDir(const std::string& dir, bool foldersOnly) {
    std::vector<std::string> names;
    std::error_code ec;
    // A failing open or step ends the loop with the names gathered so far; a folder that cannot be
    // opened gives an empty list.
    for (fs::directory_iterator it(diskPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        // is_directory follows links, so a link to a folder is listed as a folder.
        if (foldersOnly && !it->is_directory(ec2)) continue;
        names.push_back(textPath(it->path().filename().string()));
    }
    return names;
}

std::vector<std::string> listFiles(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(diskPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (!it->is_regular_file(ec2)) continue;
        names.push_back(textPath(it->path().filename().string()));
    }
    return names;
}

bool makeDir(const std::string& path) {
    std::error_code ec;
    // The error is ignored and success judged by whether the folder is there afterwards, so one
    // that already existed gives true.
    fs::create_directory(diskPath(path), ec);
    return dirExists(path);
}

bool makeDirs(const std::string& path) {
    std::error_code ec;
    fs::create_directories(diskPath(path), ec);
    return dirExists(path);
}

std::string withSlash(const std::string& dir) {
    if (!dir.empty() && dir.back() == '/') return dir;
    return dir + "/";
}

}  // namespace quizora
