#include <gtest/gtest.h>

#include "cp1251.h"
#include "line_mask.h"

using namespace quizora;

TEST(LineMask, EveryByteButLineEndsRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n') all += static_cast<char>(b);
    std::string scrambled = scrambleLine(all);
    EXPECT_EQ(scrambled.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(unscrambleLine(scrambled), all);
    EXPECT_NE(scrambled, all);
}

TEST(LineMask, MaskByteStaysAndTextIsHidden) {
    std::string line = std::string("Вопрос|||0|0|"_cp) + static_cast<char>(kLineMask);
    std::string scrambled = scrambleLine(line);
    EXPECT_EQ(scrambled.back(), static_cast<char>(kLineMask));
    EXPECT_EQ(scrambled.find("Вопрос"_cp), std::string::npos);
    EXPECT_EQ(scrambleLine(scrambled), line);
}

TEST(LineMask, ScrambledRunNumberNeverLooksLikeMarker) {
    for (char d = '0'; d <= '9'; ++d) EXPECT_NE(scrambleLine(std::string(1, d))[0], '<');
}
