#pragma once
// Running totals of a pupil's result record: point sum, right answers,
// score out of 100 and the mark from the test's marks table.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quizora {

// Score threshold of every mark 0..100; 0 where the scale sets none.
using MarksTable = std::array<int, 101>;

struct ResultTotals {
    std::int64_t pointSum = 0;
    std::int64_t rightCount = 0;
    int score = 0;  // 0..100
    int mark = 0;   // 0..100
};

// lines: the result record (surname, elapsed time, then one answer-points
// value per answered question). Every line from the second on is summed,
// non-numbers as 0. The score divides by the run's question count.
ResultTotals computeTotals(const std::vector<std::string>& lines, int questionCount,
                           const MarksTable& marks);

// The highest mark of the scale whose threshold does not exceed the score.
int markForScore(int score, const MarksTable& marks);

// "(+N)" for at least one right answer, else "(0)".
std::string currentResultLabel(std::int64_t rightCount);

}  // namespace quizora
