/*
 * Checks that answerDigest hashes each $%$ alternative on its own: lowered, converted to UTF-8,
 * hashed with MD5 as lower-case hex, and joined by '&'.
 */
#include <gtest/gtest.h>

#include "answer_digest.h"
#include "cp1251.h"
#include "md5.h"

using namespace quizora;

TEST(AnswerDigest, LowerCaseUtf8PerAlternative) {
    EXPECT_EQ(answerDigest("Moscow"), answerDigest("moscow"));
    EXPECT_EQ(answerDigest("moscow"), md5HexLower(md5("moscow")));

    std::string two = answerDigest("Москва$%$Moscow"_cp);
    // Two 32-character digests and one '&' make 65.
    ASSERT_EQ(two.size(), 65u);
    EXPECT_EQ(two[32], '&');
    // «москва» in UTF-8.
    EXPECT_EQ(two.substr(0, 32),
              md5HexLower(md5("\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0")));
    EXPECT_EQ(two.substr(33), md5HexLower(md5("moscow")));
}

TEST(AnswerDigest, PiecesAreNotTrimmed) {
    EXPECT_NE(answerDigest(" a"), answerDigest("a"));
    // Empty alternatives still hash, each as the MD5 of an empty string.
    EXPECT_EQ(answerDigest("$%$"), md5HexLower(md5("")) + "&" + md5HexLower(md5("")));
}
