/*
 * Tests typed-answer checking. `normalizeTyped` trims, collapses runs of spaces and lowercases
 * Latin and Cyrillic letters. `matchTyped` compares the normalized input with each alternative of
 * the expected text, separated by "$%$", and reports whether it matched, the closest alternative
 * and its edit distance. `typedMatches` must agree with `matchTyped` on every case. `editDistance`
 * is checked against a table of known values in both argument orders.
 */
#include "typed_match.h"

#include <gtest/gtest.h>

#include <string>

#include "cp1251.h"

namespace quizora {
namespace {

TEST(NormalizeTyped, TrimsShrinksSpacesAndLowersBothAlphabets) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  Hello   World  ", "hello world"},
        {std::string("\t\x01ПРИВЕТ, Мир\r\n"_cp), std::string("привет, мир"_cp)},
        {"a\tb", "a\tb"},  // only spaces shrink
        {"   ", ""},
        {std::string("ЁЛКА"_cp), std::string("ёлка"_cp)},
    };
    // Only runs of spaces shrink: a tab inside the text survives, while leading and trailing
    // controls are trimmed.
    for (const auto& c : cases) EXPECT_EQ(normalizeTyped(c.in), c.out) << c.in;
    // "ё" is its own letter, never folded into "е".
    EXPECT_NE(normalizeTyped("Ё"_cp), std::string("е"_cp));
}

struct MatchCase {
    const char* name;
    std::string typed;
    std::string expected;
    bool matched;
    std::string closest;
    int distance;
};

class MatchTypedTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTypedTest, GivesMatchClosestAndDistance) {
    const MatchCase& c = GetParam();
    const TypedMatch m = matchTyped(c.typed, c.expected);
    EXPECT_EQ(m.matched, c.matched);
    EXPECT_EQ(m.closest, c.closest);
    EXPECT_EQ(m.distance, c.distance);
    // Scoring's shortcut must agree with the full comparison.
    EXPECT_EQ(typedMatches(c.typed, c.expected), c.matched);
}

// "\\_" in an expected answer marks a space that may be typed or left out. The expected closest
// text keeps this form.
const std::string kBye = std::string("до\\_свидания"_cp);

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchTypedTest,
    ::testing::Values(
        MatchCase{"SecondAlternativeAnyCase", "  MOSCOW ", std::string("Москва$%$Moscow"_cp), true,
                  "moscow", 0},
        MatchCase{"CyrillicUpperCase", std::string("МОСКВА"_cp), std::string("Москва$%$Moscow"_cp),
                  true, std::string("москва"_cp), 0},
        MatchCase{"LiteralBarWithSpaces", "a | b", "a|b", true, "a|b", 0},
        MatchCase{"LiteralBarNotSeparatorA", "a", "a|b", false, "a|b", 2},
        MatchCase{"LiteralBarNotSeparatorB", "b", "a|b", false, "a|b", 2},
        MatchCase{"EscapedBarStaysLiteral", "a|b", "a\\|b", true, "a|b", 0},
        MatchCase{"SpaceRunsShrink", "x  +  y", "x + y", true, "x + y", 0},
        MatchCase{"SpacesIgnoredWhenAlternativeHasNone", "x + y", "x+y", true, "x+y", 0},
        MatchCase{"SpacesKeptWhenAlternativeHasSome", "xy", "x y", false, "x y", 1},
        MatchCase{"OptionalSpaceTaken", std::string("До свидания"_cp), kBye, true, kBye, 0},
        MatchCase{"OptionalSpaceSkipped", std::string("досвидания"_cp), kBye, true, kBye, 0},
        MatchCase{"OptionalSpaceNotUnderscore", std::string("до_свидания"_cp), kBye, false, kBye,
                  1},
        MatchCase{"YoIsNotYe", std::string("ёж"_cp), std::string("еж"_cp), false,
                  std::string("еж"_cp), 1},
        MatchCase{"ClosestAlternative", std::string("кошка"_cp),
                  std::string("собака$%$кошки$%$мышка"_cp), false, std::string("кошки"_cp), 1},
        MatchCase{"TieKeepsEarlier", "ab", "ax$%$ay", false, "ax", 1},
        MatchCase{"TrailingSeparatorAddsNothing", "b", "a$%$", false, "a", 1},
        MatchCase{"NoAlternative", "abc", "  ", false, "", kNoAlternativeDistance},
        MatchCase{"EmptyAgainstEmpty", "", "", false, "", kNoAlternativeDistance}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditDistance, Table) {
    struct Case {
        std::string a, b;
        int distance;
    } cases[] = {
        {"ab", "ba", 1},
        {"", "", 0},
        {"", "abc", 3},
        {"abc", "abc", 0},
        {"abcdef", "abc", 3},  // common prefix only
        {"xyzabc", "abc", 3},  // common suffix only
        {"abxcd", "abcd", 1},  // both stripped, insertion in the middle
        {"abcd", "acbd", 1},   // adjacent swap
        {"abcdef", "badcfe", 3},
        {"kitten", "sitting", 3},
        {std::string("мышка"_cp), std::string("кошка"_cp), 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        // Each pair is also checked reversed, since the distance must not depend on the argument
        // order.
        EXPECT_EQ(editDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(EditDistance, HugeTextsGiveTheLongerLengthWithoutFullTable) {
    const std::string a(5000, 'a');
    const std::string b(5000, 'b');
    // With no characters in common, the expected distance is the longer length: 5000, or 5001 once
    // one extra character is added.
    EXPECT_EQ(editDistance(a, b), 5000);
    EXPECT_EQ(editDistance(a + "x", b), 5001);
}

}  // namespace
}  // namespace quizora
