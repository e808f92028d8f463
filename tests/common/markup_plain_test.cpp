/*
 * Checks that renderPlain removes tags and turns some symbol names into ASCII, using two case
 * tables and a 3000-text comparison with referencePlain. It then checks the list helpers
 * listLabel, renumberLabel and splitNumberPrefix on fixed examples.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cp1251.h"
#include "markup.h"
#include "markup_reference.h"

namespace quizora {
namespace {

// One named case; each instantiation's lambda turns the name into the test's suffix.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

class MarkupPlainCases : public ::testing::TestWithParam<Case> {};

TEST_P(MarkupPlainCases, Render) {
    EXPECT_EQ(renderPlain(GetParam().input), GetParam().expected);
}

// Tags match in any letter case, and <tt> is an opener too. [sup] and [sub] leave ^ and _, and the
// other tags vanish. Unknown or partly matching brackets stay, and only the innermost bracket
// before a ] is tried.
INSTANTIATE_TEST_SUITE_P(
    Tags, MarkupPlainCases,
    ::testing::Values(Case{"Removed", "[b]x[/]y", "xy"}, Case{"Subscript", "H[sub]2[/]O", "H_2O"},
                      Case{"Superscript", "x[sup]2[/]", "x^2"},
                      Case{"AnyCase", "[B]x[/] [SuP]2[/] [TT]y", "x ^2 y"},
                      Case{"OlderMonospace", "<tt>code[/]", "code"},
                      Case{"BlockAndFormula", "[pre]a[/][eq]b[/]", "ab"},
                      Case{"OtherBracketsStay", "[x] [preq]a [/tt] [a[b]]",
                           "[x] [preq]a [/tt] [a]"},
                      Case{"InnermostBracket", "[[b]x", "[x"},
                      Case{"JoinedIsNotRescanned", "[b[/]]", "[b]"},
                      Case{"LoneBrackets", "] [ ]", "] [ ]"},
                      Case{"Cyrillic", std::string("[i]Ответ[/]"_cp), std::string("Ответ"_cp)}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the listed names are replaced. Other names, upper-case forms and the &#& mark stay as
// written.
INSTANTIATE_TEST_SUITE_P(
    Symbols, MarkupPlainCases,
    ::testing::Values(Case{"Logic", "&not;a &and; b &or; c", "!a /\\ b \\/ c"},
                      Case{"Relations", "a&le;b&ge;c&ne;d", "a<=b>=c<>d"},
                      Case{"Signs", "&mdash;&middot;&pm;&times;&copy;&bull;", "-*(+-)*(c)*"},
                      Case{"Arrows", "&harr;&hArr;&larr;&lArr;&rarr;&rArr;&uarr;&uArr;&darr;&dArr;",
                           "<-><=><-<=->=>^^VV"},
                      Case{"OthersStay", "&alpha; &xor; &in; &LE;", "&alpha; &xor; &in; &LE;"},
                      Case{"BracketAfterTags", "&lbr;b]x", "[b]x"},
                      Case{"LineBreakMarkStays", "a&#&b", "a&#&b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkupPlain, SameAsLiteralRules) {
    std::mt19937 rng(99);
    // The seed is fixed, so a failing text repeats; ASSERT stops at the first mismatch and prints
    // that text.
    for (int n = 0; n < 3000; ++n) {
        std::string text = testing::randomMarkup(rng, 24);
        ASSERT_EQ(renderPlain(text), testing::referencePlain(text))
            << ::testing::PrintToString(text);
    }
}

TEST(MarkupPlain, ListLabel) {
    // Tags are removed, &#& becomes a space and &times; becomes a star, all after the number, a
    // dot and a space.
    EXPECT_EQ(listLabel(3, std::string("[b]Сколько&#&будет[/] 2&times;2?"_cp)),
              std::string("3. Сколько будет 2*2?"_cp));
    EXPECT_EQ(listLabel(12, ""), "12. ");
    // A mark formed by removing a tag is a line break too.
    EXPECT_EQ(listLabel(1, "a&#[b]&b"), "1. a b");
}

TEST(MarkupPlain, RenumberLabel) {
    EXPECT_EQ(renumberLabel("3. abc", 12), "12. abc");
    // Only the leading number is replaced; the later "a. b" is kept.
    EXPECT_EQ(renumberLabel("10. a. b", 7), "7. a. b");
    // Text with no leading number, including empty text, comes back unchanged.
    EXPECT_EQ(renumberLabel("abc", 5), "abc");
    EXPECT_EQ(renumberLabel("", 5), "");
}

TEST(MarkupPlain, SplitNumberPrefix) {
    struct Split {
        const char* text;
        int number;
        const char* rest;
    };
    // number is 0 whenever no valid prefix is taken. A malformed or too long number before a dot
    // still drops everything up to the dot. Text with no dot, or not starting with a digit, is
    // returned whole.
    const Split cases[] = {
        {"12.text", 12, "text"},
        {"7.", 7, ""},
        {"3.a.b", 3, "a.b"},
        {"1a.b", 0, "b"},
        {"99999999999.x", 0, "x"},
        {"12text", 0, "12text"},
        {"x12.a", 0, "x12.a"},
        {" 1.a", 0, " 1.a"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        NumberPrefix p = splitNumberPrefix(c.text);
        EXPECT_EQ(p.number, c.number) << c.text;
        EXPECT_EQ(p.rest, c.rest) << c.text;
    }
}

}  // namespace
}  // namespace quizora
