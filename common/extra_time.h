#pragma once
// The extra time file "extra." N: the minutes the teacher has added so far,
// to single stations by their prefix and to all stations of the run. It is
// enciphered like the package (session key, headed by the code); its first
// line is the code again, so a file left by an earlier run with the same
// number grants nothing.
// Totals, not increments: a station applies what exceeds the total it has
// already applied, so reading the file twice changes nothing.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizora {

// One grant at a time, as the teacher asks for it.
inline constexpr int kMinGrantMinutes = 1;
inline constexpr int kMaxGrantMinutes = 600;
// A station's total never exceeds a day.
inline constexpr int kMaxExtraMinutes = 24 * 60;
// Room for a few thousand stations.
inline constexpr std::size_t kMaxExtraTimeBytes = 256 * 1024;

struct ExtraTimeGrants {
    std::string code;                     // the run's session code
    int all = 0;                          // "*=minutes": for every station
    std::map<std::string, int> byPrefix;  // "prefix=minutes"

    // What the station with this prefix is to have in all.
    int totalFor(std::string_view prefix) const;
    bool operator==(const ExtraTimeGrants&) const = default;
};

std::vector<std::string> extraTimeLines(const ExtraTimeGrants& grants);
// Nothing without the code line; lines that do not read are skipped.
std::optional<ExtraTimeGrants> parseExtraTime(const std::vector<std::string>& lines);

}  // namespace quizora
