/*
 * Checks endWindowModel, which turns the end of a test into the end window's text, layout numbers,
 * icons and mark colour. Each test starts from input(): 23 right answers of 25, score 60, mark 4
 * of 5. It then changes only what it examines.
 */
#include <gtest/gtest.h>

#include "cp1251.h"
#include "testing/end_window.h"

using namespace quizora;
using namespace quizora::cln;

namespace {

std::string str(std::string_view v) {
    return std::string(v);
}

EndWindowInput input(bool showResult, bool showMark) {
    EndWindowInput in;
    in.message = str(allAnsweredMessage());
    in.mark = 4;
    in.score = 60;
    in.rightCount = 23;
    in.questionCount = 25;
    in.showResult = showResult;
    in.showMark = showMark;
    in.highestMark = 5;
    return in;
}

}  // namespace

// The noun follows the count's last digits: 23 and 102 give вопроса, 21 gives вопрос, and 12 and
// 112 give вопросов. Scores 1, 22 and 60 give балл, балла and баллов. A right count above the
// question count is printed as it is.
TEST(EndWindow, ResultTextAgreesWithItsNumbers) {
    struct Case {
        std::int64_t right;
        int score;
        std::string text;
    } cases[] = {
        {23, 60,
         str("Вы ответили правильно на 23 вопроса из 25.\r\nРезультат: 60 баллов из 100."_cp)},
        {21, 1, str("Вы ответили правильно на 21 вопрос из 25.\r\nРезультат: 1 балл из 100."_cp)},
        {12, 12,
         str("Вы ответили правильно на 12 вопросов из 25.\r\nРезультат: 12 баллов из 100."_cp)},
        {112, 100,
         str("Вы ответили правильно на 112 вопросов из 25.\r\nРезультат: 100 баллов из 100."_cp)},
        {102, 22,
         str("Вы ответили правильно на 102 вопроса из 25.\r\nРезультат: 22 балла из 100."_cp)},
    };
    for (const auto& c : cases) {
        EndWindowInput in = input(true, true);
        in.rightCount = c.right;
        in.score = c.score;
        const EndWindowModel w = endWindowModel(in);
        EXPECT_EQ(w.resultText, c.text);
        EXPECT_EQ(w.caption, str("Результаты теста"_cp));
        EXPECT_TRUE(w.resultPanel);
        EXPECT_TRUE(w.markVisible);
        // With both result and mark shown, the layout is fixed: mark at 332, text at 4, window 170
        // high.
        EXPECT_EQ(w.markLeft, 332);
        EXPECT_EQ(w.resultTop, 4);
        EXPECT_EQ(w.height, 170);
    }
}

TEST(EndWindow, WhatTheRunAllowsToShow) {
    const EndWindowModel markOnly = endWindowModel(input(false, true));
    EXPECT_TRUE(markOnly.resultPanel);
    EXPECT_TRUE(markOnly.markVisible);
    EXPECT_EQ(markOnly.resultText, str("Ваша отметка по результатам теста:"_cp));
    EXPECT_EQ(markOnly.markText, "4");
    // Without the result text, the mark moves left to 282 and the text down to 12, while the
    // height stays 170.
    EXPECT_EQ(markOnly.markLeft, 282);
    EXPECT_EQ(markOnly.resultTop, 12);
    EXPECT_EQ(markOnly.height, 170);

    const EndWindowModel resultOnly = endWindowModel(input(true, false));
    EXPECT_TRUE(resultOnly.resultPanel);
    EXPECT_FALSE(resultOnly.markVisible);

    EndWindowInput timeUp = input(false, false);
    timeUp.message = str(timeUpMessage());
    timeUp.timeUp = true;
    const EndWindowModel neither = endWindowModel(timeUp);
    EXPECT_FALSE(neither.resultPanel);
    // With neither shown, the panel goes and the window shrinks from 170 to 114.
    EXPECT_EQ(neither.height, 114);
    EXPECT_EQ(neither.message, str("Время, отведенное на тест, закончилось. Все ответы, которые "
                                   "вы успели отправить на сервер, сохранены."_cp));
    EXPECT_TRUE(neither.timeUpIcon);
    EXPECT_FALSE(neither.normalIcon);
    // The normal icon follows timeUp, not what is shown.
    EXPECT_TRUE(endWindowModel(input(false, false)).normalIcon);
}

TEST(EndWindow, MarkColourByShareOfTheHighestMark) {
    struct Case {
        int mark, highest;
        Rgb colour;
    } cases[] = {
        {5, 5, {255, 0, 0}}, {4, 5, {0, 150, 0}},  {3, 5, {0, 0, 150}},
        {2, 5, {0, 0, 0}},   {9, 10, {255, 0, 0}}, {0, 5, {0, 0, 0}},
    };
    // 9 of 10 gets the same red as 5 of 5, so the colour goes by the mark's share of the highest,
    // not by the mark alone. Each case is checked both through markColour and through the model.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        EXPECT_EQ(markColour(c.mark, c.highest), c.colour);
        EndWindowInput in = input(false, true);
        in.mark = c.mark;
        in.highestMark = c.highest;
        EXPECT_EQ(endWindowModel(in).markColour, c.colour);
    }
}
