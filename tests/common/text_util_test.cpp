/*
 * Tests the small string helpers: trimming blanks and control characters, one-pass replacement,
 * strict decimal parsing of an `int` with range checks, and splitting and joining lines.
 */
#include <gtest/gtest.h>

#include "text_util.h"

using namespace quizora;

TEST(TextUtil, TrimRemovesBlanksAndControls) {
    EXPECT_EQ(trim(" \t\x01 a b \r\n"), "a b");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trimLeft("  a "), "a ");
    EXPECT_EQ(trimRight("  a "), "  a");
}

TEST(TextUtil, ReplaceAllIsOnePass) {
    // The replacement is not scanned again, so "aaa" becomes six a's rather than looping. An empty
    // pattern leaves the text as it is.
    EXPECT_EQ(replaceAll("a|b||c", "|", "%#%"), "a%#%b%#%%#%c");
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
}

TEST(TextUtil, ParseInt) {
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {{"12", 12},
                 {"012", 12},
                 {"-5", -5},
                 {"  7", 7},
                 {"+3", 3},
                 {"7 ", {}},
                 {"", {}},
                 {"-", {}},
                 {"5-", {}},
                 {"abc", {}},
                 {"1e3", {}},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1},
                 {"2147483648", {}},
                 {"99999999999999999999", {}}};
    for (const auto& c : cases) EXPECT_EQ(parseInt(c.text), c.value) << c.text;
}

TEST(TextUtil, SplitLines) {
    using V = std::vector<std::string>;
    // A final line end does not add an empty line, an inner empty line is kept, and
    // `joinLinesCrLf` ends every line with CR LF.
    EXPECT_EQ(splitLines("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(splitLines("a\nb"), (V{"a", "b"}));
    EXPECT_EQ(splitLines("a\r\n\r\nb"), (V{"a", "", "b"}));
    EXPECT_EQ(splitLines(""), V{});
    EXPECT_EQ(joinLinesCrLf({"a", "b"}), "a\r\nb\r\n");
}
