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

// The bytes test.tst files hold: a change of the mask or of the exempt bytes
// would make every test on disk unreadable. Written down once from an
// independent implementation of the mask rule.
TEST(LineMask, KnownScrambledBytes) {
    const std::string line =
        std::string("0.Столица России?|карта.jpg||0|2|Москва|Казань|1|0"_cp) +
        std::string("\x1F\x00\x12\x15",
                    4);  // mask byte, and the bytes that would become NUL, CR, LF
    const std::string scrambled(
        "\x2F\x31\xCE\xED\xF1\xF4\xF7\xE9\xFF\x3F\xCF\xF1\xEE\xEE\xF7\xF7"
        "\x20\x63\xF5\xFF\xEF\xED\xFF\x31\x75\x6F\x78\x63\x63\x2F\x63\x2D"
        "\x63\xD3\xF1\xEE\xF5\xFD\xFF\x63\xD5\xFF\xF8\xFF\xF2\xE3\x63\x2E"
        "\x63\x2F\x1F\x00\x12\x15",
        54);
    EXPECT_EQ(scrambleLine(line), scrambled);
    EXPECT_EQ(unscrambleLine(scrambled), line);
    std::string inPlace = line;
    scrambleInPlace(inPlace);
    EXPECT_EQ(inPlace, scrambled);
}
