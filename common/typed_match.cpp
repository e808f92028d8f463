/*
 * Decides whether a typed answer equals one of the accepted alternatives of an expected text and,
 * for the answer log, which alternative lies closest. Both sides go through normalizeTyped;
 * alternatives() splits the expected text at "$%$" into a list, equalsAlternative() tests one
 * alternative, and editDistance() ranks the rest when none accepts. matchTyped and typedMatches
 * share the same acceptance test, so they agree on whether an answer matches; only matchTyped pays
 * for distances.
 */
#include "typed_match.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "cp1251.h"
#include "text_util.h"

namespace quizora {

namespace {

constexpr std::string_view kAlternativeSeparator = "$%$";
constexpr std::string_view kOptionalSpace = "\\_";

// A bar counts as a separator unless a backslash stands right before it; "\|" is a literal bar.
bool isUnescapedBar(std::string_view s, std::size_t i) {
    return s[i] == '|' && (i == 0 || s[i - 1] != '\\');
}

// The alternatives of an expected text, normalised, literal bars restored.
std::vector<std::string> alternatives(std::string_view expected) {
    // A bar already in the answer is part of its text: escape it before the
    // separators turn into bars.
    std::string escaped;
    escaped.reserve(expected.size() + expected.size() / 4);
    // Example: "a|b$%$c" becomes "a\|b|c" here and later splits into the alternatives "a|b" and
    // "c".
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (isUnescapedBar(expected, i)) escaped += '\\';
        escaped += expected[i];
    }
    // Normalising after the escape leaves the whole text trimmed, so the last alternative, taken
    // untrimmed below, has no outer blanks either.
    const std::string prepared = normalizeTyped(replaceAll(escaped, kAlternativeSeparator, "|"));

    std::vector<std::string> out;
    std::string_view rest = prepared;
    while (!rest.empty()) {
        std::size_t bar = 0;
        while (bar < rest.size() && !isUnescapedBar(rest, bar)) ++bar;
        std::string_view alt;
        if (bar == rest.size()) {
            alt = rest;
            rest = {};
        } else {
            // Blanks around each bar are dropped. Two bars in a row give an empty alternative; an
            // empty or all-blank expected text gives none, which matchTyped reports as no match.
            alt = trimView(rest.substr(0, bar));
            rest = trimView(rest.substr(bar + 1));
        }
        out.push_back(replaceAll(alt, "\\|", "|"));
    }
    return out;
}

// "\_" takes one space of the typed text when there is one, else nothing.
bool equalsWithOptionalSpaces(std::string_view typed, std::string_view alt) {
    std::size_t t = 0;
    std::size_t a = 0;
    // Example: with alt "x\_y z", both "x y z" and "xy z" match; the token consumes at most one
    // space, which is all a normalised text holds in a row.
    while (a < alt.size()) {
        if (alt.substr(a, kOptionalSpace.size()) == kOptionalSpace) {
            if (t < typed.size() && typed[t] == ' ') ++t;
            a += kOptionalSpace.size();
            continue;
        }
        if (t >= typed.size() || typed[t] != alt[a]) return false;
        ++t;
        ++a;
    }
    return t == typed.size();
}

// typed is already normalised.
bool equalsAlternative(std::string_view typed, std::string_view alt) {
    std::string compact;
    // Because the typed text is compacted whenever alt has no real space, "\_" only changes the
    // result in alternatives that also hold a space.
    if (alt.find(' ') == std::string_view::npos) {
        // An alternative without spaces does not care where the pupil put them.
        compact.reserve(typed.size());
        for (char c : typed)
            if (c != ' ') compact += c;
        typed = compact;
    }
    if (alt.find(kOptionalSpace) != std::string_view::npos)
        return equalsWithOptionalSpaces(typed, alt);
    return typed == alt;
}

int clampToInt(std::size_t n) {
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

}  // namespace

std::string normalizeTyped(std::string_view text) {
    const std::string_view core = trimView(text);
    std::string out;
    out.reserve(core.size());
    for (char c : core) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += cp1251Lower(c);
    }
    return out;
}

TypedMatch matchTyped(std::string_view typed, std::string_view expected) {
    const std::string norm = normalizeTyped(typed);
    const std::vector<std::string> alts = alternatives(expected);
    TypedMatch result;
    if (alts.empty()) return result;
    // Without an exact match the first alternative stays closest unless a later one is strictly
    // nearer; ties keep the earlier one.
    result.closest = alts.front();
    for (const auto& alt : alts) {
        if (equalsAlternative(norm, alt)) {
            result.matched = true;
            result.closest = alt;
            result.distance = 0;
            return result;
        }
        const int d = editDistance(alt, norm);
        if (d < result.distance) {
            result.distance = d;
            result.closest = alt;
        }
    }
    return result;
}

bool typedMatches(std::string_view typed, std::string_view expected) {
    const std::string norm = normalizeTyped(typed);
    for (const auto& alt : alternatives(expected))
        if (equalsAlternative(norm, alt)) return true;
    return false;
}

int editDistance(std::string_view a, std::string_view b) {
    // With a as the longer text, the suffix scan below can index a by b's remaining length.
    if (a.size() < b.size()) std::swap(a, b);

    std::size_t prefix = 0;
    while (prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    a.remove_prefix(prefix);
    b.remove_prefix(prefix);
    std::size_t suffix = 0;
    while (suffix < b.size() && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) ++suffix;
    a.remove_suffix(suffix);
    b.remove_suffix(suffix);

    // Example: "abcXdef" and "abcdef" share "abc" and "def", leaving "X" and "", so the distance
    // is 1 without building a table.
    if (b.empty()) return clampToInt(a.size());
    // The distance never exceeds the longer length; past the work limit
    // that bound stands in for the exact value.
    if (static_cast<long double>(a.size()) * static_cast<long double>(b.size()) >
        static_cast<long double>(kMaxEditCells))
        return clampToInt(a.size());

    // One row suffices: row holds the previous row's values, diagonal the previous row at j-1, and
    // left the current row at j-1, which starts at i for the empty prefix of b.
    const std::size_t n = b.size();
    std::vector<int> row(n + 1);
    for (std::size_t j = 0; j <= n; ++j) row[j] = static_cast<int>(j);

    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = static_cast<int>(i - 1);
        int left = static_cast<int>(i);
        const char ai = a[i - 1];
        for (std::size_t j = 1; j <= n; ++j) {
            const int old = row[j];
            const char bj = b[j - 1];
            int cell;
            if (ai == bj || (i > 1 && j > 1 && ai == b[j - 2] && a[i - 2] == bj))
                cell = diagonal;
            else
                cell = 1 + std::min({diagonal, left, old});
            row[j] = cell;
            diagonal = old;
            left = cell;
        }
    }
    return row[n];
}

}  // namespace quizora
