/*
 * Reads, writes and sums the extra-time grants: the first line is the session code, and each
 * further line is "key=minutes", where "*" stands for every station.
 */
#include "extra_time.h"

#include <algorithm>

#include "text_util.h"

namespace quizora {

int ExtraTimeGrants::totalFor(std::string_view prefix) const {
    auto own = byPrefix.find(std::string(prefix));
    // The sum is taken in long long before the cap, so for example 1000 + 600 becomes 1600 and is
    // then capped to 1440.
    const long long total = static_cast<long long>(all) + (own == byPrefix.end() ? 0 : own->second);
    return static_cast<int>(std::min<long long>(total, kMaxExtraMinutes));
}

std::vector<std::string> extraTimeLines(const ExtraTimeGrants& grants) {
    std::vector<std::string> lines{grants.code};
    // Zero grants are not written, and parsing skips them too, so a round trip leaves the grants
    // unchanged.
    if (grants.all > 0) lines.push_back("*=" + std::to_string(grants.all));
    for (const auto& [prefix, minutes] : grants.byPrefix)
        if (minutes > 0) lines.push_back(prefix + "=" + std::to_string(minutes));
    return lines;
}

std::optional<ExtraTimeGrants> parseExtraTime(const std::vector<std::string>& lines) {
    if (lines.empty() || lines[0].empty()) return std::nullopt;
    ExtraTimeGrants grants;
    grants.code = lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // A computer name holds no "=", the number after the last one.
        const std::string& line = lines[i];
        // An empty key (eq == 0) or a line without "=" is skipped.
        const std::size_t eq = line.rfind('=');
        if (eq == std::string::npos || eq == 0) continue;
        const auto minutes = parseInt(std::string_view(line).substr(eq + 1));
        if (!minutes || *minutes <= 0) continue;
        // Minutes are capped at kMaxExtraMinutes already while parsing.
        const int value = std::min(*minutes, kMaxExtraMinutes);
        const std::string key = line.substr(0, eq);
        // When a key appears more than once, its later line overwrites the earlier one.
        if (key == "*")
            grants.all = value;
        else
            grants.byPrefix[key] = value;
    }
    return grants;
}

}  // namespace quizora
