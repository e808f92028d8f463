/*
 * Builds the content of the end-of-test window from the run's outcome: the caption, the message
 * and its icon, and, when a mark or a result is shown, the result panel with its text, the mark
 * and the mark's colour. The height and positions are fixed for each layout.
 */
#include "testing/end_window.h"

#include <algorithm>
#include <limits>

#include "cp1251.h"
#include "word_forms.h"

namespace quizora::cln {

namespace {

constexpr int kShortHeight = 114;
constexpr int kFullHeight = 170;

int asInt(std::int64_t n) {
    return static_cast<int>(std::clamp<std::int64_t>(n, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

}  // namespace

std::string_view allAnsweredMessage() {
    return "Вы ответили на все вопросы этого теста. Ваши ответы сохранены на сервере."_cp;
}

std::string_view timeUpMessage() {
    return "Время, отведенное на тест, закончилось. Все ответы, которые вы успели отправить на "
           "сервер, сохранены."_cp;
}

Rgb markColour(int mark, int highestMark) {
    // The mark is compared as mark*100 against highestMark*90, 75 and 60 in 64 bits, with no
    // division. With a highest mark of 5, a 5 is red, a 4 is green (400 ≥ 375), a 3 is blue (300 ≥
    // 300) and a 2 is black.
    const std::int64_t m = static_cast<std::int64_t>(mark) * 100;
    const std::int64_t hi = highestMark;
    if (m >= hi * 90) return {255, 0, 0};
    if (m >= hi * 75) return {0, 150, 0};
    if (m >= hi * 60) return {0, 0, 150};
    return {0, 0, 0};
}

EndWindowModel endWindowModel(const EndWindowInput& in) {
    EndWindowModel w;
    w.caption = std::string("Результаты теста"_cp);
    w.message = in.message;
    w.normalIcon = !in.timeUp;
    w.timeUpIcon = in.timeUp;
    // With neither a mark nor a result, only the message is shown, in the short window.
    if (!in.showMark && !in.showResult) {
        w.height = kShortHeight;
        return w;
    }
    w.resultPanel = true;
    w.markVisible = in.showMark;
    if (in.showResult) {
        // The 64-bit right count is clamped into int range for both the number and its word form.
        const int right = asInt(in.rightCount);
        w.resultText = std::string("Вы ответили правильно на "_cp) + std::to_string(right) + " " +
                       questionWord(right) + std::string(" из "_cp) +
                       std::to_string(in.questionCount) + ".\r\n" + std::string("Результат: "_cp) +
                       std::to_string(in.score) + " " + ballWord(in.score) +
                       std::string(" из 100."_cp);
        w.markLeft = 332;
        w.resultTop = 4;
    } else {
        w.resultText = std::string("Ваша отметка по результатам теста:"_cp);
        w.markLeft = 282;
        w.resultTop = 12;
    }
    w.markText = std::to_string(in.mark);
    w.markColour = markColour(in.mark, in.highestMark);
    w.height = kFullHeight;
    return w;
}

}  // namespace quizora::cln
