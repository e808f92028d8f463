/*
 * Builds a 256-entry table of scrambleByte at compile time, so scrambling costs one table read per
 * byte; scrambleLine scrambles a copy and leaves the input alone.
 */
#include "line_mask.h"

#include <array>

namespace quizora {

namespace {
constexpr auto kTable = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = scrambleByte(static_cast<unsigned char>(b));
    return t;
}();
}  // namespace

void scrambleInPlace(std::string& line) {
    for (auto& c : line) c = static_cast<char>(kTable[static_cast<unsigned char>(c)]);
}

std::string scrambleLine(std::string_view line) {
    std::string out(line);
    scrambleInPlace(out);
    return out;
}

}  // namespace quizora
