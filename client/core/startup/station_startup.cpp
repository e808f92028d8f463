/*
 * Derives the station's identity at start: a host name cut down to file-safe bytes, plus the start
 * time in milliseconds since local midnight, forms the prefix. StationStartup keeps these values
 * together with the single-copy lock and the settings path.
 */
#include "startup/station_startup.h"

#include <unistd.h>

#include <ctime>

#include "file_util.h"

namespace quizora::cln {

std::string computerNameForFiles(std::string_view raw) {
    std::string name;
    // The name is cut to kMaxComputerName bytes before bytes are replaced one by one, so each byte
    // of a multi-byte character becomes its own "_"; "pc.lab 1" gives "pc_lab_1".
    for (char c : raw.substr(0, kMaxComputerName)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return name.empty() ? std::string("station") : name;
}

std::string computerName() {
    char buf[256] = {};
    // The zeroed buffer and the size-1 limit keep the name terminated. A failure gives "", which
    // computerNameForFiles turns into "station".
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    // A domain part would only make the names long.
    std::string_view host(buf);
    return std::string(host.substr(0, host.find('.')));
}

int millisecondsSinceMidnight(std::chrono::system_clock::time_point t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    if (!localtime_r(&secs, &local)) return 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        t - std::chrono::system_clock::from_time_t(secs))
                        .count();
    // For 09:15:30.250 local time: ((9*60+15)*60+30)*1000+250 = 33330250.
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
           static_cast<int>(ms < 0 ? 0 : ms % 1000);
}

std::string stationPrefix(std::string_view computer, int startMs) {
    return std::string(computer) + "@" + std::to_string(startMs);
}

// m_startMs reads m_options.startTime; this works because m_options is declared, and so
// initialized, first.
StationStartup::StationStartup(Options options, Messages& messages)
    : m_options(std::move(options)),
      m_startMs(millisecondsSinceMidnight(m_options.startTime)),
      m_single(m_options.runtimeDir, messages) {}

bool StationStartup::claimSingleCopy(platform::SingleStation::BringForward onBringForward) {
    m_warning.clear();
    return m_single.check(std::move(onBringForward), &m_warning);
}

std::string StationStartup::prefix() const {
    return stationPrefix(
        computerNameForFiles(m_options.computerName ? m_options.computerName() : computerName()),
        m_startMs);
}

std::string StationStartup::settingsPath() const {
    return withSlash(m_options.configFolder) + std::string(kStationIniName);
}

StationSettings StationStartup::readSettings() const {
    return readStationSettingsFile(settingsPath(), m_options.folderExists);
}

}  // namespace quizora::cln
