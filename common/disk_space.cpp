/*
 * Asks the file system about free space and file sizes and turns errno values into Windows-1251
 * message text; all paths are converted through diskPath first.
 */
#include "disk_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstring>

#include "cp1251.h"
#include "disk_path.h"

namespace quizora {

std::optional<std::uint64_t> freeDiskBytes(const std::string& folder) {
    struct statvfs st {};
    if (::statvfs(diskPath(folder).c_str(), &st) != 0) return std::nullopt;
    // The count of blocks open to unprivileged writers, times the fragment size, gives bytes.
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    struct stat st {};
    // Directories and other non-regular entries count as having no size.
    if (::stat(diskPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::string systemErrorText(int error) {
    char buf[256];
    // The GNU form may return a static text instead of filling buf.
    const char* text = ::strerror_r(error, buf, sizeof buf);
    return utf8ToCp1251(text ? text : "");
}

}  // namespace quizora
