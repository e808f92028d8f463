/*
 * Builds and recognises the names of exchange-folder files for one session. Builders join a fixed
 * stem or a prefix and kind with the session number. The recognisers check that kind + N is
 * followed by nothing or by ".", so N is never matched as the start of a longer number.
 */
#include "exchange_names.h"

#include "cp1251.h"
#include "text_util.h"

namespace quizora {

std::string announcementName(int session) {
    return "srvready." + std::to_string(session);
}
std::string packageName(int session) {
    return "test." + std::to_string(session);
}

std::string extraTimeName(int session) {
    return "extra." + std::to_string(session);
}

std::string stationFileName(std::string_view prefix, std::string_view kind, int session) {
    return std::string(prefix) + std::string(kind) + std::to_string(session);
}

namespace {

// Finds `part` (compared as given or case-blind) followed by the end of the
// name or by ".".
bool holdsPartAtEndOrBeforeDot(std::string_view name, std::string_view part, bool caseBlind) {
    std::string hay = caseBlind ? cp1251Lower(name) : std::string(name);
    std::string needle = caseBlind ? cp1251Lower(part) : std::string(part);
    // Every occurrence is tried, because an earlier match may be followed by more digits while a
    // later one ends properly.
    for (std::size_t at = hay.find(needle); at != std::string::npos;
         at = hay.find(needle, at + 1)) {
        std::size_t end = at + needle.size();
        if (end == hay.size() || hay[end] == '.') return true;
    }
    return false;
}

}  // namespace

bool isRunFileOfKind(std::string_view name, std::string_view kind, int session) {
    return holdsPartAtEndOrBeforeDot(name, std::string(kind) + std::to_string(session), false);
}

bool isInterimOfKind(std::string_view name, std::string_view kind, int session) {
    std::string tail = std::string(kind) + std::to_string(session);
    // Requiring a longer name makes a non-empty prefix necessary, and endsWith rules out anything
    // after N.
    return name.size() > tail.size() && endsWith(name, tail);
}

bool isMediaCopy(std::string_view name, int session) {
    // The match ignores case, so ".JPG.5" counts as a media copy of run 5.
    for (std::string_view ext : {".bmp.", ".gif.", ".jpg.", ".rtf.", ".wav."})
        if (holdsPartAtEndOrBeforeDot(name, std::string(ext) + std::to_string(session), true))
            return true;
    return false;
}

std::optional<std::string> interimNameOf(std::string_view name) {
    // rfind picks the last occurrence of the kind, so a prefix that happens to contain the same
    // text does not mislead the search.
    for (std::string_view kind : {kResultKind, kLogKind}) {
        std::size_t at = name.rfind(kind);
        if (at == std::string_view::npos) continue;
        std::size_t digits = at + kind.size();
        std::size_t end = digits;
        while (end < name.size() && isDigit(name[end])) ++end;
        if (end == digits || end >= name.size() || name[end] != '.') continue;
        return std::string(name.substr(0, end));
    }
    return std::nullopt;
}

}  // namespace quizora
