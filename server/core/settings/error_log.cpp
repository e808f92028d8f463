#include "settings/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "disk_path.h"
#include "file_util.h"

namespace quizora::srv {

std::string nowStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

ErrorLog::ErrorLog(std::string path, std::function<std::string()> clock)
    : m_path(std::move(path)), m_clock(clock ? std::move(clock) : nowStamp) {}

void ErrorLog::setEnabled(bool on) {
    std::lock_guard lock(m_mutex);
    m_enabled = on;
}

bool ErrorLog::enabled() const {
    std::lock_guard lock(m_mutex);
    return m_enabled;
}

void ErrorLog::log(const std::string& message) {
    std::lock_guard lock(m_mutex);
    if (!m_enabled || m_logged.count(message) > 0) return;
    const std::string line = m_clock() + " " + message + "\r\n";
    // Appending with O_APPEND keeps lines whole when copies share the file.
    int fd = ::open(diskPath(m_path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // A message counts as logged once it is in the file: one that could not
    // be written is tried again when it comes back.
    if (writeAll(fd, line.data(), line.size())) m_logged.insert(message);
    ::close(fd);
}

}  // namespace quizora::srv
