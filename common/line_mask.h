#pragma once
// The one-byte scramble of every question line on disk and in transit.

#include <string>
#include <string_view>

namespace quizora {

// The mask byte. Bytes equal to it, and the three bytes that would turn into
// NUL, CR or LF, are left as they stand; every other byte is XORed with it.
// So a scrambled line never holds CR or LF (it stays one line of a file),
// every byte but CR and LF survives a round trip, and the operation is its
// own inverse.
inline constexpr unsigned char kLineMask = 0x1F;

constexpr unsigned char scrambleByte(unsigned char b) {
    if (b == kLineMask || b == 0 || b == (kLineMask ^ '\r') || b == (kLineMask ^ '\n')) return b;
    return static_cast<unsigned char>(b ^ kLineMask);
}

// Package lines start with their run number, and a marker line starts with
// "<?>"; a scrambled digit must never look like the marker.
static_assert([] {
    for (unsigned char d = '0'; d <= '9'; ++d)
        if (scrambleByte(d) == '<') return false;
    return true;
}());
static_assert([] {
    for (int b = 0; b < 256; ++b) {
        if (b == '\r' || b == '\n') continue;
        auto s = scrambleByte(static_cast<unsigned char>(b));
        if (s == '\r' || s == '\n' || scrambleByte(s) != b) return false;
    }
    return true;
}());

std::string scrambleLine(std::string_view line);
inline std::string unscrambleLine(std::string_view line) {
    return scrambleLine(line);
}
void scrambleInPlace(std::string& line);

}  // namespace quizora
