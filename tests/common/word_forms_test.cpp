#include "word_forms.h"

#include <gtest/gtest.h>

#include <climits>

#include "cp1251.h"

using namespace quizora;

namespace {

// Windows-1251 text as a std::string.
std::string str(std::string_view cp) {
    return std::string(cp);
}

struct FormCase {
    int n;
    int form;  // 0: один, 1: два, 2: пять
};

const FormCase kBallCases[] = {
    {0, 2},   {1, 0},  {2, 1},  {4, 1},   {5, 2},       {10, 2},      {11, 2},  {14, 2},
    {19, 2},  {21, 0}, {22, 1}, {25, 2},  {100, 2},     {101, 0},     {111, 2}, {112, 2},
    {121, 0}, {-1, 2}, {-2, 2}, {-21, 2}, {INT_MIN, 2}, {INT_MAX, 2},
};

TEST(WordFormsTest, BallAgreesWithNumber) {
    const std::string forms[] = {str("балл"_cp), str("балла"_cp), str("баллов"_cp)};
    for (const auto& c : kBallCases) EXPECT_EQ(ballWord(c.n), forms[c.form]) << "n = " << c.n;
}

// Same rule as "балл" except that the teens begin at 11, which gives the
// same forms; negative numbers take the third form as well.
TEST(WordFormsTest, QuestionAndVariantAgreeWithNumber) {
    const std::string questions[] = {str("вопрос"_cp), str("вопроса"_cp), str("вопросов"_cp)};
    const std::string variants[] = {str("вариант"_cp), str("варианта"_cp), str("вариантов"_cp)};
    for (const auto& c : kBallCases) {
        EXPECT_EQ(questionWord(c.n), questions[c.form]) << "n = " << c.n;
        EXPECT_EQ(variantWord(c.n), variants[c.form]) << "n = " << c.n;
    }
}

TEST(WordFormsTest, FormsAreWindows1251) {
    EXPECT_EQ(ballWord(5), "\xE1\xE0\xEB\xEB\xEE\xE2");
}

}  // namespace
