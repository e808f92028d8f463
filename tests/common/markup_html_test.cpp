/*
 * Tests the markup escapers and renderer. htmlEscape keeps the entity names it recognises and the
 * &#& line mark and escapes other specials, while xmlEscape escapes every ampersand. renderHtml
 * turns bracket tags into XHTML, making pre blocks of code or formulas that stand on their own
 * lines and inline tt elsewhere. Named parameter cases pin exact outputs and pass each through the
 * XHTML checker; random inputs from fixed seeds must always render well-formed and match the
 * literal reference rules.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cp1251.h"
#include "markup.h"
#include "markup_reference.h"
#include "text_util.h"
#include "xhtml_check.h"

namespace quizora {
namespace {

// name becomes the test's suffix through each instantiation's name generator.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

class HtmlEscapeCases : public ::testing::TestWithParam<Case> {};

TEST_P(HtmlEscapeCases, Escape) {
    EXPECT_EQ(htmlEscape(GetParam().input), GetParam().expected);
}

// &alpha; and other recognised names stay in any letter case, &in; becomes &isin; only in lower
// case, and amp, nbsp or a name without a semicolon get their ampersand escaped.
INSTANTIATE_TEST_SUITE_P(
    Escape, HtmlEscapeCases,
    ::testing::Values(Case{"SymbolKept", "&alpha;", "&alpha;"},
                      Case{"LineBreakKept", "a&#&b", "a&#&b"},
                      Case{"Ampersand", "AT&T", "AT&amp;T"}, Case{"LessThan", "a<b", "a&lt;b"},
                      Case{"Specials", "<>\"'\\", "&lt;&gt;&quot;&apos;&#92;"},
                      Case{"QuotesAndDegree", std::string("«x» 5°"_cp), "&laquo;x&raquo; 5&deg;"},
                      Case{"NamesIgnoreCase", "&ALPHA; &LbR; &Le;", "&ALPHA; &LbR; &Le;"},
                      Case{"InBecomesIsin", "&in; &IN;", "&isin; &IN;"},
                      Case{"NotAName", "&amp; &le &nbsp; &;",
                           "&amp;amp; &amp;le &amp;nbsp; &amp;;"},
                      // From the end: the last three characters form the mark.
                      Case{"MarksFromTheEnd", "&#&#&", "&amp;#&#&"},
                      Case{"AmpersandBeforeMark", "&&#&", "&amp;&#&"},
                      Case{"Cyrillic", std::string("Ответ"_cp), std::string("Ответ"_cp)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkupXml, Escape) {
    // Unlike htmlEscape, xmlEscape escapes every ampersand, names and line marks included, and
    // leaves Cyrillic bytes as they are.
    EXPECT_EQ(xmlEscape("a&b<c>\"'"), "a&amp;b&lt;c&gt;&quot;&apos;");
    EXPECT_EQ(xmlEscape("&alpha;&#&"), "&amp;alpha;&amp;#&amp;");
    EXPECT_EQ(xmlEscape(std::string("Ответ «x»"_cp)), std::string("Ответ «x»"_cp));
}

class HtmlRenderCases : public ::testing::TestWithParam<Case> {};

TEST_P(HtmlRenderCases, Render) {
    std::string html = renderHtml(GetParam().input);
    EXPECT_EQ(html, GetParam().expected);
    // Each exact result must also pass the XHTML check, which returns an empty string when it
    // finds no problem.
    EXPECT_EQ(testing::xhtmlProblem(html), "");
}

// Tags close at [/], a missing close is appended at the end, only lower-case tags count, and &lbr;
// becomes a bracket after tag parsing, so it never opens a tag.
INSTANTIATE_TEST_SUITE_P(
    Spans, HtmlRenderCases,
    ::testing::Values(
        Case{"Bold", "[b]x[/]y", "<b>x</b>y"}, Case{"MissingCloseAppended", "[b]x", "<b>x</b>"},
        Case{"Nested", "[b]a[i]b[/]c[/]", "<b>a<i>b</i>c</b>"},
        Case{"Scripts", "H[sub]2[/]O x[sup]2[/]",
             "H<span><sub>2</sub></span>O x<span><sup>2</sup></span>"},
        Case{"InlineMonospace", "a [tt]b[/] c", "a <tt>b</tt> c"},
        Case{"Formula", "[eq]x+1[/]", "<tt class=\"formula\">x+1</tt>"},
        Case{"UpperCaseIsText", "[B]x", "[B]x"},
        Case{"FinalReplacements", "&lbr;b]&xor;&middot;&alpha;", "[b]&oplus;&sdot;&alpha;"},
        // Left open by the rules; dropped so that no "</>" remains.
        Case{"StrayClose", "a[/]b", "ab"}, Case{"StrayBeforeOpen", "[/][b]x", "<b>x</b>"},
        Case{"ExtraCloses", "[b]x[/][/][/]", "<b>x</b>"},
        // Marks left as line breaks (database export): no blocks.
        Case{"MarksNoBlocks", "a&#&[tt]code[/]&#&b", "a&#&<tt>code</tt>&#&b"},
        // The appended closing comes after trailing blanks, which stay.
        Case{"AppendedCloseKeepsTail", "[b]x<br/>[tt]code[/]<br/>more  ",
             "<b>x<pre>code</pre>more  </b>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A [tt] or [eq] becomes a pre block when it begins a line or is followed by a break and nothing
// but blanks or breaks follows its close. Otherwise it stays inline, with leading spaces made
// non-breaking and a formula losing its class.
INSTANTIATE_TEST_SUITE_P(
    Blocks, HtmlRenderCases,
    ::testing::Values(
        Case{"BlockOwnLine", "text<br/>[tt]code[/]<br/>more", "text<pre>code</pre>more"},
        Case{"BlockOpensAfterBreak", "text<br/>[tt]<br/>code<br/>[/]<br/>more",
             "text<pre>code<br/></pre>more"},
        Case{"BlockSwallowsBlankLine", "a<br/>[tt]c[/]<br/><br/>b", "a<pre>c</pre>b"},
        Case{"BlockTrimsRest", "a<br/>[tt]c[/]  <br/>  b  ", "a<pre>c</pre>b"},
        Case{"BlockAtEnd", "a<br/>[tt]c[/]   ", "a<pre>c</pre>"},
        Case{"BlockAtLineEnd", "code:[tt]<br/>x = 1[/]<br/>", "code:<pre>x = 1</pre>"},
        Case{"FormulaBlock", "a<br/>[eq]x[/]<br/>b", "a<pre class=\"formula\">x</pre>b"},
        Case{"TextAfterMakesInline", "text<br/>[tt]code[/] more<br/>next",
             "text<br/><tt>code</tt> more<br/>next"},
        Case{"InlineKeepsIndent", "a<br/>[tt]  x = 1[/]; b<br/>",
             "a<br/><tt>&nbsp;&nbsp;x = 1</tt>; b<br/>"},
        Case{"InlineFormula", "a<br/>[eq]x[/] y<br/>", "a<br/><tt>x</tt> y<br/>"},
        Case{"TypedPreBlock", "[pre]x[/]", "<pre>x</pre>"},
        // Left open by the rules: two blocks in a row stay two blocks.
        Case{"BlockThenBlock", "a<br/>[tt]x[/][tt]<br/>y[/]<br/>b", "a<pre>x</pre><pre>y</pre>b"},
        Case{"BlockSpaceBlock", "a<br/>[tt]x[/]  [tt]<br/>y[/]<br/>b",
             "a<pre>x</pre><pre>y</pre>b"},
        Case{"FormulaBlockThenFormulaBlock", "<br/>[eq]x[/][eq]<br/>y[/]<br/>",
             "<pre class=\"formula\">x</pre><pre class=\"formula\">y</pre>"},
        Case{"BlockThenOtherKind", "<br/>[tt]x[/][eq]<br/>y[/]<br/>",
             "<br/><tt>x</tt><pre class=\"formula\">y</pre>"},
        // An inline block changes its own opener, not a nested one.
        Case{"NestedBlockInline", "a<br/>[tt]x<br/>[tt]y[/]<br/>z[/] w<br/>",
             "a<br/><tt>x<pre>y</pre>z</tt> w<br/>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts as the exports pass them: escaped, line breaks as "<br/>".
std::string exported(std::string_view raw) {
    // The mark &#& survives htmlEscape, so it can be replaced by a break afterwards.
    return replaceAll(htmlEscape(raw), "&#&", "<br/>");
}

TEST(MarkupHtml, AlwaysWellFormed) {
    const char* tricky[] = {
        "[/]",
        "[/][/][b]",
        "[b][i][/]",
        "[b]x[/]y[/]z[i]",
        "&#&[tt]&#&",
        "[tt]&#&[tt]&#&",
        "&#&[eq][/][eq]&#&[/]",
        "&#&[tt]a[/][tt]&#&b[/][tt]&#&c[/]&#&",
        "&#&[tt]a&#&[tt]b[/]&#&c[/] d&#&",
        "&#&[tt]a&#&[eq]b[/] x&#&c[/] d&#&",
        "[pre][preq][/]",
        "[sub][sup]x",
        "<tt>x</tt>[/]",
        "&#&[tt]&#&[tt]&#&[/][/]&#&",
        "[tt]&#&[/]&#&[tt]&#&",
        "  &#&[tt]  [/]  &#&  ",
    };
    for (const char* t : tricky) {
        std::string html = renderHtml(exported(t));
        EXPECT_EQ(testing::xhtmlProblem(html), "") << t << " -> " << html;
        // No dropped stray close may leave an empty closing tag behind.
        EXPECT_EQ(html.find("</>"), std::string::npos) << t;
    }
    // The fixed seed makes the random inputs the same on every run; odd rounds use general markup
    // and even rounds block-heavy markup.
    std::mt19937 rng(1251);
    for (int n = 0; n < 6000; ++n) {
        std::string raw =
            n % 2 ? testing::randomMarkup(rng, 30) : testing::randomBlockMarkup(rng, 30);
        std::string html = renderHtml(exported(raw));
        ASSERT_EQ(testing::xhtmlProblem(html), "")
            << ::testing::PrintToString(raw) << " -> " << html;
        // The same input, escaped but with its marks left as text, must render well-formed too.
        ASSERT_EQ(testing::xhtmlProblem(renderHtml(htmlEscape(raw))), "")
            << ::testing::PrintToString(raw);
    }
}

TEST(MarkupHtml, SameAsLiteralRules) {
    std::mt19937 rng(4);
    for (int n = 0; n < 6000; ++n) {
        std::string raw =
            n % 2 ? testing::randomMarkup(rng, 30) : testing::randomBlockMarkup(rng, 30);
        std::string input = exported(raw);
        // referenceHtml applies the rules literally; the renderer must match it byte for byte.
        ASSERT_EQ(renderHtml(input), testing::referenceHtml(input))
            << ::testing::PrintToString(input);
    }
}

}  // namespace
}  // namespace quizora
