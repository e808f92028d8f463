#pragma once
// Small text operations on Windows-1251 byte strings, with the meanings the
// file formats use (a "blank" is any byte up to the space).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizora {

inline bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}
inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Removes leading and trailing spaces and control characters.
std::string_view trimView(std::string_view s);
std::string trim(std::string_view s);
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);

// Replaces every occurrence in one left-to-right pass (linear time).
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// A signed 32-bit decimal: optional leading blanks, optional sign, digits and
// nothing else. Out of range or anything else gives nothing.
std::optional<std::int32_t> parseInt(std::string_view s);
inline std::int32_t strToIntDef(std::string_view s, std::int32_t def) {
    return parseInt(s).value_or(def);
}

// Lines of a text file: split at LF, a CR before the LF dropped; a final
// line end does not make an empty last line.
std::vector<std::string> splitLines(std::string_view text);
// Joins with CR LF after every line.
std::string joinLinesCrLf(const std::vector<std::string>& lines);

inline bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}
inline bool endsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

}  // namespace quizora
