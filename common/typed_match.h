#pragma once
// Comparison of a typed answer with the expected text of a "строка" or
// "варианты ответов" question: normalisation, accepted alternatives joined
// by "$%$", the optional-space token "\_", literal bars, and the edit
// distance that names the closest alternative in the answer log.

#include <string>
#include <string_view>

namespace quizora {

// Distance reported when the expected text holds no alternative at all.
inline constexpr int kNoAlternativeDistance = 1000000;

// Trims blanks (bytes up to the space), shrinks runs of spaces to one space
// and lowers Latin and Cyrillic letters by the Windows-1251 rules.
std::string normalizeTyped(std::string_view text);

struct TypedMatch {
    bool matched = false;
    // The expected alternative nearest to the typed text, as compared
    // (normalised, with literal bars restored); empty when there is none.
    std::string closest;
    // 0 when matched, kNoAlternativeDistance when there is no alternative.
    int distance = kNoAlternativeDistance;
};

// Full comparison, for the answer log.
TypedMatch matchTyped(std::string_view typed, std::string_view expected);

// Only whether some alternative accepts the typed text; skips the distances,
// so scoring never pays for them.
bool typedMatches(std::string_view typed, std::string_view expected);

// Byte edit distance with common prefix and suffix stripped first; an
// adjacent swap costs no more than keeping both bytes. Very long texts
// (beyond kMaxEditCells of work) get the longer remaining length, an upper
// bound of the exact value, so a pasted novel cannot stall the station.
inline constexpr long long kMaxEditCells = 1LL << 24;
int editDistance(std::string_view a, std::string_view b);

}  // namespace quizora
