#pragma once
// The station info record: what a station reports beside its result record
// and answer log, written and enciphered like them under prefix + ".inf." +
// N. It says how often and for how long the pupil left the test window, the
// extra minutes the station received and how often the run was continued
// after the station stopped. Lines "key=value"; keys a reader does not know
// are skipped, so either side may learn new ones later.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quizora {

// A record this size holds every key many times over; anything larger is not
// a station's.
inline constexpr std::size_t kMaxInfoBytes = 4096;

struct StationInfo {
    int leaves = 0;                // "leaves": times the test window was left
    std::int64_t awaySeconds = 0;  // "away": seconds spent outside it
    int extraMinutes = 0;          // "extra": minutes received
    int resumes = 0;               // "resumed": times continued

    bool operator==(const StationInfo&) const = default;
    // Nothing to report.
    bool empty() const { return *this == StationInfo{}; }
};

std::vector<std::string> stationInfoLines(const StationInfo& info);
// Values that are not plain non-negative numbers count as absent.
StationInfo parseStationInfo(const std::vector<std::string>& lines);

}  // namespace quizora
