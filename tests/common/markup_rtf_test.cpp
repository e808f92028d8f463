/*
 * Checks renderRtf against fixed and reference output. It covers the fixed document frame and the
 * sizes derived from the size arguments, and two tables of tag and symbol cases. It also checks
 * the code or letter of each listed symbol, agreement with referenceRtf on chosen and random
 * texts, balanced braces, and 20000 nested openers. The body helper asserts the head and the final
 * brace itself, so every case checks the frame as well.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cp1251.h"
#include "markup.h"
#include "markup_reference.h"

namespace quizora {
namespace {

// The fixed head that precedes the body size switch in every rendering.
constexpr std::string_view kHeader =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\deflangfe1049{\\fonttbl{\\f0\\fnil"
    "\\fcharset204 Arial;}{\\f1\\fmodern\\fprq1\\fcharset204{\\*\\fname Courier New;}Courier "
    "New CYR;}{\\f2\\froman\\fprq2\\fcharset2 Symbol;}{\\f3\\fswiss\\fprq2\\fcharset204{\\*"
    "\\fname Arial;}Arial CYR;}{\\f4\\froman\\fprq2\\fcharset0 Times New Roman;}}\\viewkind4"
    "\\uc1\\pard";

// The converted text between the document head and the final brace, at
// 12 points: body \fs22\f0, monospace \fs26\f1, symbol \fs26\f2, formula
// \fs26\f4.
std::string body(std::string_view text) {
    std::string doc = renderRtf(text, 12, 0);
    std::string head = std::string(kHeader) + "\\fs22\\f0 ";
    EXPECT_EQ(doc.substr(0, head.size()), head);
    EXPECT_EQ(doc.back(), '}');
    // Strips the head, with its body switch and space, and the final brace; for input x only x is
    // left.
    return doc.substr(head.size(), doc.size() - head.size() - 1);
}

TEST(MarkupRtf, DocumentFrameAndSizes) {
    EXPECT_EQ(renderRtf("x", 12, 0), std::string(kHeader) + "\\fs22\\f0 x}");
    // Empty input still yields a complete frame.
    EXPECT_EQ(renderRtf("", 12, 0), std::string(kHeader) + "\\fs22\\f0 }");
    // Body size 2*(S+d-1), the others 2*(S+d+1).
    EXPECT_EQ(renderRtf("[tt]a", 14, 3),
              std::string(kHeader) + "\\fs32\\f0 \\fs36\\f1 a\\fs32\\f0 }");
    // Base 10 with adjust -2 gives a body size of 2*(10-2-1)=14 and a symbol size of
    // 2*(10-2+1)=18.
    EXPECT_EQ(renderRtf("&le;", 10, -2),
              std::string(kHeader) + "\\fs14\\f0 \\fs18\\f2\\'a3\\fs14\\f0 }");
}

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

class MarkupRtfCases : public ::testing::TestWithParam<Case> {};

TEST_P(MarkupRtfCases, Body) {
    EXPECT_EQ(body(GetParam().input), GetParam().expected);
}

// Only lower-case names are tags here, and <tt> opens monospace while </tt> is plain text. A stray
// [/] is erased and the text it joins is not read as a tag. Unclosed spans close at the end,
// innermost first.
INSTANTIATE_TEST_SUITE_P(
    Tags, MarkupRtfCases,
    ::testing::Values(
        Case{"Bold", "[b]x[/]y", "\\b x\\b0 y"},
        Case{"Nested", "[b]bold [i]both[/] bold[/] plain",
             "\\b bold \\i both\\i0  bold\\b0  plain"},
        Case{"AllKinds", "[u]u[/][sub]2[/][sup]3[/][eq]f[/]",
             "\\ul u\\ulnone \\sub 2\\nosupersub \\super 3\\nosupersub \\fs26\\f4 f\\fs22\\f0 "},
        Case{"UnclosedRunsToEnd", "[sup]2", "\\super 2\\nosupersub "},
        Case{"UnclosedInnermostFirst", "[b][i]x", "\\b \\i x\\i0 \\b0 "},
        Case{"EmptySpan", "[b][/]", "\\b \\b0 "}, Case{"StrayCloseDropped", "a[/]b", "ab"},
        Case{"StrayCloseJoinsNoTag", "[[/]b]", "[b]"}, Case{"UpperCaseIsText", "[B]x", "[B]x"},
        Case{"Monospace", "[tt]code[/]", "\\fs26\\f1 code\\fs22\\f0 "},
        Case{"OlderMonospace", "<tt>a</tt>", "\\fs26\\f1 a</tt>\\fs22\\f0 "},
        Case{"TagsAcrossLines", "[b]x\r\n[/]y", "\\b x\\par \\b0 y"},
        Case{"LineBreaks", "one\r\ntwo\r\n", "one\\par two\\par "},
        Case{"LoneCrLfKept", "a\rb\nc", "a\rb\nc"},
        Case{"StrayCloseJoinsCrLf", "\r[/]\n", "\\par "},
        Case{"Escapes", "a{b}\\c", "a\\{b\\}\\\\c"},
        Case{"EscapesInsideTags", "{[b]}", "\\{\\b \\}\\b0 "},
        Case{"BackslashRowsShowAsTyped", "[\\i]x[\\b]", "[\\\\i]x[\\\\b]"},
        Case{"Cyrillic", std::string("[b]"_cp) + std::string("Ответ"_cp) + "[/]",
             "\\b " + std::string("Ответ"_cp) + "\\b0 "}),
    [](const auto& info) { return std::string(info.param.name); });

// Each symbol is followed by the switch in force before it, whether body, monospace or formula.
// Names are case-sensitive, and a name formed by erasing a stray [/] is still replaced.
INSTANTIATE_TEST_SUITE_P(
    Symbols, MarkupRtfCases,
    ::testing::Values(
        Case{"ReturnsToBody", "x&le;y", "x\\fs26\\f2\\'a3\\fs22\\f0 y"},
        Case{"ReturnsToMonospace", "[tt]x&le;y[/]",
             "\\fs26\\f1 x\\fs26\\f2\\'a3\\fs26\\f1 y\\fs22\\f0 "},
        Case{"ReturnsToFormula", "[eq]a&ge;b",
             "\\fs26\\f4 a\\fs26\\f2\\'b3\\fs26\\f4 b\\fs22\\f0 "},
        Case{"AfterClosedMonospace", "[tt]a[/]&le;",
             "\\fs26\\f1 a\\fs22\\f0 \\fs26\\f2\\'a3\\fs22\\f0 "},
        Case{"TwoInMonospace", "[tt]&alpha;&beta;",
             "\\fs26\\f1 \\lang1033\\fs26\\f2 a\\lang1049\\fs26\\f1 \\lang1033\\fs26\\f2 "
             "b\\lang1049\\fs26\\f1 \\fs22\\f0 "},
        Case{"TypedSwitchIsNotOne", "\\fs30\\f1 &le;", "\\\\fs30\\\\f1 \\fs26\\f2\\'a3\\fs22\\f0 "},
        Case{"PlainForms", "&not;&copy;&bull;", "\\'ac\\'a9\\bullet "},
        Case{"Dash", "&mdash;", "\\lang1033\\fs26\\f2\\emdash\\lang1049\\fs22\\f0 "},
        Case{"NotEqual", "&ne;", "\\lang1033\\fs26\\f2\\'b9\\lang1049\\fs22\\f0 "},
        Case{"CapitalGreek", "&Omega;", "\\lang1033\\fs26\\f2 W\\lang1049\\fs22\\f0 "},
        Case{"ThetaSym", "&thetasym;&theta;",
             "\\lang1033\\fs26\\f2 J\\lang1049\\fs22\\f0 \\lang1033\\fs26\\f2 q\\lang1049\\fs22"
             "\\f0 "},
        Case{"NamesAreCaseSensitive", "&LE;&Alpha;", "&LE;&Alpha;"},
        Case{"BracketAfterTags", "&lbr;b]x", "[b]x"},
        Case{"HalfNames", "&le &&le;", "&le &\\fs26\\f2\\'a3\\fs22\\f0 "},
        Case{"NameJoinedByStrayClose", "&l[/]e;", "\\fs26\\f2\\'a3\\fs22\\f0 "},
        Case{"InOrNotIn", "&in;&notin;", "\\fs26\\f2\\'ce\\fs22\\f0 \\fs26\\f2\\'cf\\fs22\\f0 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkupRtf, EverySymbolHasItsCode) {
    struct Sym {
        const char* name;
        const char* code;
    };
    const Sym codes[] = {
        {"&and;", "d9"},    {"&or;", "da"},    {"&xor;", "c5"},   {"&middot;", "d7"},
        {"&le;", "a3"},     {"&ge;", "b3"},    {"&times;", "b4"}, {"&forall;", "22"},
        {"&exist;", "24"},  {"&infin;", "a5"}, {"&harr;", "ab"},  {"&larr;", "ac"},
        {"&uarr;", "ad"},   {"&rarr;", "ae"},  {"&darr;", "af"},  {"&hArr;", "db"},
        {"&lArr;", "dc"},   {"&uArr;", "dd"},  {"&rArr;", "de"},  {"&dArr;", "df"},
        {"&equiv;", "ba"},  {"&deg;", "b0"},   {"&pm;", "b1"},    {"&empty;", "c6"},
        {"&approx;", "bb"}, {"&in;", "ce"},    {"&notin;", "cf"}};
    // Each code symbol is the symbol switch, then \' and its code, then the body switch.
    for (const auto& s : codes)
        EXPECT_EQ(body(s.name), std::string("\\fs26\\f2\\'") + s.code + "\\fs22\\f0 ") << s.name;

    const Sym letters[] = {
        {"&alpha;", "a"},   {"&beta;", "b"},     {"&gamma;", "g"}, {"&delta;", "d"},
        {"&epsilon;", "e"}, {"&eta;", "h"},      {"&phi;", "j"},   {"&lambda;", "l"},
        {"&mu;", "m"},      {"&nu;", "n"},       {"&pi;", "p"},    {"&theta;", "q"},
        {"&rho;", "r"},     {"&sigma;", "s"},    {"&tau;", "t"},   {"&omega;", "w"},
        {"&psi;", "y"},     {"&kappa;", "k"},    {"&chi;", "c"},   {"&xi;", "x"},
        {"&zeta;", "z"},    {"&thetasym;", "J"}, {"&Delta;", "D"}, {"&Theta;", "Q"},
        {"&Sigma;", "S"},   {"&Lambda;", "L"},   {"&Phi;", "F"},   {"&Psi;", "Y"},
        {"&Omega;", "W"},   {"&Xi;", "X"}};
    // Letter symbols add the \lang1033 and \lang1049 wrappers and a space before the letter.
    for (const auto& s : letters)
        EXPECT_EQ(body(s.name),
                  std::string("\\lang1033\\fs26\\f2 ") + s.code + "\\lang1049\\fs22\\f0 ")
            << s.name;
}

// The renderer is a single pass; the literal search-and-replace form of the
// rules must give the same bytes on tricky and on random texts.
TEST(MarkupRtf, SameAsLiteralRules) {
    // Cover a stray closing mark joining pieces into tags, names, switches or line breaks,
    // backslashes and braces next to tags, and line-break marks around a symbol.
    const char* tricky[] = {
        "[b][i][u][tt][sub][sup]<tt>[eq]x",
        "[/][/][b][/][/]",
        "[tt]a[/]&le;[eq]&alpha;[/]&ne;",
        "<t[/]t>x",
        "[s[/]ub]x",
        "&lb[/]r;[b]",
        "\\fs22\\f0&le;",
        "{\\}[b]{[/]}",
        "[\\i][\\b][\\u]",
        "\r[b]\n[/]\r\n",
        "&&#&&le;;",
    };
    for (const char* t : tricky) {
        EXPECT_EQ(renderRtf(t, 12, 0), testing::referenceRtf(t, 12, 0)) << t;
        // Base 1 with adjust -1 gives a body size of -2 and other sizes of 2, so out-of-range
        // sizes are compared too.
        EXPECT_EQ(renderRtf(t, 1, -1), testing::referenceRtf(t, 1, -1)) << t;
    }
    std::mt19937 rng(20240611);
    for (int n = 0; n < 3000; ++n) {
        std::string text = testing::randomMarkup(rng, 24);
        // Sizes cycle through 12, 20 and 1, and adjustments through -2 to 2. The seed is fixed, so
        // a failing text repeats and is printed.
        int size = n % 3 == 0 ? 12 : (n % 3 == 1 ? 20 : 1);
        int adjust = n % 5 - 2;
        ASSERT_EQ(renderRtf(text, size, adjust), testing::referenceRtf(text, size, adjust))
            << ::testing::PrintToString(text);
    }
}

// Every brace the document opens it closes; typed braces are all escaped.
TEST(MarkupRtf, BracesStayBalanced) {
    std::mt19937 rng(7);
    for (int n = 0; n < 500; ++n) {
        std::string doc = renderRtf(testing::randomMarkup(rng, 40), 12, 0);
        int depth = 0;
        bool negative = false;
        // Skipping the character after each backslash leaves escaped braces uncounted. negative
        // catches a closing brace that comes before its opener even when the final depth is zero.
        for (std::size_t i = 0; i < doc.size(); ++i) {
            if (doc[i] == '\\') {
                ++i;
            } else if (doc[i] == '{') {
                ++depth;
            } else if (doc[i] == '}') {
                negative |= --depth < 0;
            }
        }
        ASSERT_FALSE(negative);
        ASSERT_EQ(depth, 0);
    }
}

// The expected bytes are built directly rather than through referenceRtf: 20000 openers, then x,
// then 20000 closers added at the end.
TEST(MarkupRtf, DeepNestingAndLongTexts) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "[b]";
    text += "x";
    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += "\\b ";
    expected += "x";
    for (int i = 0; i < 20000; ++i) expected += "\\b0 ";
    EXPECT_EQ(body(text), expected);
}

}  // namespace
}  // namespace quizora
