/*
 * Checks md5Text against fixed uppercase hex digests, including lengths around the 64-byte block
 * and its padding. Also checks that feeding Md5old in two pieces matches md5 on the whole data,
 * and that the upper- and lower-case hex forms agree.
 */
#include <gtest/gtest.h>

#include "md5.h"

using namespace quizora;

TEST(Md5, KnownDigests) {
    struct Case {
        std::string input;
        const char* hex;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        // Around the padding boundary: 55 bytes leave room for the length in
        // the same block, 56 need a second one; 64 fill a block exactly.
        // Digests written down from an independent implementation.
        {std::string(55, 'x'), "04364420E25C512FD958A70738AA8F72"},
        {std::string(56, 'x'), "668A72D5BA17F08E62DABCAFAD6DB14B"},
        {std::string(63, 'x'), "7DC2CA208106A2F703567BDFF99D8981"},
        {std::string(64, 'x'), "C1BB4F81D892B2D57947682AEB252456"},
        {std::string(65, 'x'), "1BC932052302D074BDEC39795FE00CF6"},
    };
    for (const auto& c : cases) EXPECT_EQ(md5Text(c.input), c.hex) << c.input.size();
}

TEST(Md5, PieceByPieceEqualsWhole) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
    // A split of 0 makes the first update empty, and 999 leaves one byte for the second. The other
    // splits straddle the padding and block boundaries.
    for (std::size_t split : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 500u, 999u}) {
        Md5old m;
        m.update(std::string_view(data).substr(0, split));
        m.update(std::string_view(data).substr(split));
        EXPECT_EQ(m.finish(), md5(data)) << split;
    }
}

TEST(Md5, TextForms) {
    auto d = md5("abc");
    EXPECT_EQ(md5Hex(d), "900150983CD24FB0D6963F7D28E17F72");
    // The same 16 bytes written with lower-case hex letters.
    EXPECT_EQ(md5HexLower(d), "900150983cd24fb0d6963f7d28e17f72");
}
