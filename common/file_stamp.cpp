/*
 * Records file identity and timing (device, inode, size, modification and change times in
 * nanoseconds) for a single path or for the regular files of a folder, so that callers can tell
 * whether a file has changed. Folder entries are filtered by name before any stat call, and names
 * come back in text form.
 */
#include "file_stamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "disk_path.h"

namespace quizora {

namespace {

std::int64_t nanoseconds(const timespec& t) {
    // Seconds are scaled to nanoseconds and the sub-second part is added; wallClockNs uses the
    // same scale, so its result is comparable with modifiedNs.
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool plainAscii(std::string_view name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

FileStamp stampOf(const struct stat& st) {
    FileStamp s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::int64_t>(st.st_size);
    s.modifiedNs = nanoseconds(st.st_mtim);
    s.changedNs = nanoseconds(st.st_ctim);
    return s;
}

}  // namespace

std::optional<FileStamp> fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(diskPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return stampOf(st);
}

std::vector<StampedFile> listStampedFiles(const std::string& dir,
                                          const std::function<bool(std::string_view)>& keep) {
    std::vector<StampedFile> files;
    DIR* d = ::opendir(diskPath(dir).c_str());
    // A folder that cannot be opened yields an empty list.
    if (!d) return files;
    const int fd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const std::string_view disk(e->d_name);
        if (disk == "." || disk == "..") continue;
        // Symbolic links and entries of unknown type pass this filter; the fstatat call below
        // follows links and keeps only regular files.
        if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
        // Most names in an exchange folder are plain ASCII, the same as text:
        // only those kept are copied.
        std::string name;
        if (plainAscii(disk)) {
            // An ASCII name is already its own text form, so it is filtered without conversion.
            if (keep && !keep(disk)) continue;
            name.assign(disk);
        } else {
            name = textPath(disk);
            if (keep && !keep(name)) continue;
        }
        struct stat st {};
        // Flags of 0 follow links; an entry removed between readdir and the stat call is simply
        // skipped.
        if (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        files.push_back({std::move(name), stampOf(st)});
    }
    ::closedir(d);
    return files;
}

std::int64_t wallClockNs() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

}  // namespace quizora
