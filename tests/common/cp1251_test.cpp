/*
 * Tests the Windows-1251 helpers: the _cp literal, case mapping including Ё, and conversion to and
 * from UTF-8.
 */
#include <gtest/gtest.h>

#include "cp1251.h"

using namespace quizora;

TEST(Cp1251, LiteralIsWindows1251) {
    EXPECT_EQ("Аяё«»№"_cp, "\xC0\xFF\xB8\xAB\xBB\xB9");
    EXPECT_EQ("plain"_cp, "plain");
}

TEST(Cp1251, LowerCaseRules) {
    EXPECT_EQ(cp1251Lower("ПРИВЕТ, World! Ё"_cp), "привет, world! ё"_cp);
    EXPECT_EQ(cp1251Upper("ёж"_cp), "ЁЖ"_cp);
    EXPECT_NE(cp1251Lower("Ё"_cp), "е"_cp);  // ё and е stay different letters
}

TEST(Cp1251, Utf8RoundTripOfEveryByte) {
    // Every byte value must survive a trip through UTF-8 and back.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(utf8ToCp1251(cp1251ToUtf8(all)), all);
    EXPECT_EQ(cp1251ToUtf8("Да"_cp), "Да");
}

TEST(Cp1251, ForeignOrBrokenUtf8BecomesQuestionMarks) {
    // Characters outside the code page and broken sequences each become one '?'.
    EXPECT_EQ(utf8ToCp1251("日本"), "??");
    EXPECT_EQ(utf8ToCp1251("\xD0"), "?");  // cut in the middle
    EXPECT_EQ(utf8ToCp1251("a\xFF"
                           "b"),
              "a?b");  // not UTF-8 at all
}
