/*
 * Writes a StationInfo as four "key=value" lines and reads such lines back into one. Parsing
 * starts from the all-zero defaults, so absent keys stay 0, and each usable line overwrites its
 * field; when a key repeats, the last good value wins.
 */
#include "station_info.h"

#include "text_util.h"

namespace quizora {

namespace {

constexpr std::string_view kLeaves = "leaves";
constexpr std::string_view kAway = "away";
constexpr std::string_view kExtra = "extra";
constexpr std::string_view kResumed = "resumed";

std::string pair(std::string_view key, std::int64_t value) {
    return std::string(key) + "=" + std::to_string(value);
}

}  // namespace

std::vector<std::string> stationInfoLines(const StationInfo& info) {
    return {pair(kLeaves, info.leaves), pair(kAway, info.awaySeconds),
            pair(kExtra, info.extraMinutes), pair(kResumed, info.resumes)};
}

StationInfo parseStationInfo(const std::vector<std::string>& lines) {
    StationInfo info;
    for (const std::string& line : lines) {
        // Split at the first '=', so blanks around the key or the value do not matter.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string_view key = trimView(std::string_view(line).substr(0, eq));
        const auto value = parseInt(trimView(std::string_view(line).substr(eq + 1)));
        // A negative value is dropped here, leaving the field at its earlier value.
        if (!value || *value < 0) continue;
        if (key == kLeaves)
            info.leaves = *value;
        else if (key == kAway)
            info.awaySeconds = *value;
        else if (key == kExtra)
            info.extraMinutes = *value;
        else if (key == kResumed)
            info.resumes = *value;
    }
    return info;
}

}  // namespace quizora
