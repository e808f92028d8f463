/*
 * Checks computeTotals. It skips the first record line and reads every other line, the time line
 * included, as an integer. From these it gives the point sum, the sum divided by 100 as the right
 * count, the sum per question clamped to 0..100 as the score, and the mark for that score from a
 * threshold table. The file also checks markForScore and the running result label.
 */
#include "result_totals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp1251.h"

namespace quizora {
namespace {

// Marks 5 -> 85, 4 -> 70, 3 -> 50, 2 -> 0, all others unset.
MarksTable fiveMarkScale() {
    MarksTable t{};
    t[5] = 85;
    t[4] = 70;
    t[3] = 50;
    t[2] = 0;
    return t;
}

std::vector<std::string> record(std::vector<std::string> points) {
    std::vector<std::string> lines{std::string("Иванов"_cp), "0:03:15"};
    lines.insert(lines.end(), points.begin(), points.end());
    return lines;
}

TEST(ComputeTotals, SumsRightCountScoreAndMark) {
    // For 216 points, 216 / 100 gives 2 right and 216 / 5 gives a score of 43. That is below the
    // 50 of mark 3, so the mark is 2.
    const ResultTotals t = computeTotals(record({"100", "50", "0", "66"}), 5, fiveMarkScale());
    EXPECT_EQ(t.pointSum, 216);
    EXPECT_EQ(t.rightCount, 2);
    EXPECT_EQ(t.score, 43);
    EXPECT_EQ(t.mark, 2);
}

TEST(ComputeTotals, EdgeRecords) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int questions;
        long long sum;
        long long right;
        int score;
    } cases[] = {
        {"EmptyRecord", {}, 5, 0, 0, 0},
        {"SurnameOnly", {"x"}, 5, 0, 0, 0},
        // The time line is read like the others; a number there counts.
        {"NumericTimeLineCounts", {"x", "7", "100"}, 1, 107, 1, 100},
        {"NonNumbersCountZero", record({"abc", "", " 7", "7 ", "100"}), 2, 107, 1, 53},
        {"ScoreAtMost100", record({"100", "100", "100"}), 2, 300, 3, 100},
        {"NoQuestions", record({"100"}), 0, 100, 1, 0},
        {"NegativeQuestionCount", record({"100"}), -3, 100, 1, 0},
        {"HugeNumbersDoNotOverflow",
         record({"2147483647", "2147483647", "2147483647", "2147483647"}), 5, 8589934588LL,
         85899345LL, 100},
        {"NegativePointsScoreZero", record({"-2147483648", "-2147483648"}), 5, -4294967296LL,
         -42949672LL, 0},
    };
    // Four times 2147483647 is 8589934588, beyond int, yet the sum is exact. The negative sum
    // gives a right count truncated toward zero and a score clamped at 0.
    for (const auto& c : cases) {
        const ResultTotals t = computeTotals(c.lines, c.questions, fiveMarkScale());
        EXPECT_EQ(t.pointSum, c.sum) << c.name;
        EXPECT_EQ(t.rightCount, c.right) << c.name;
        EXPECT_EQ(t.score, c.score) << c.name;
    }
}

TEST(MarkForScore, HighestMarkWhoseThresholdIsReached) {
    struct Case {
        int score, mark;
    } cases[] = {{69, 3}, {85, 5}, {10, 2}, {100, 5}, {70, 4}, {0, 2}};
    // Score 69 misses the 70 of mark 4 and gets 3. Scores 0 and 10 get 2, the highest mark whose
    // threshold of 0 they reach.
    for (const auto& c : cases)
        EXPECT_EQ(markForScore(c.score, fiveMarkScale()), c.mark) << c.score;
}

TEST(MarkForScore, EmptyOrForgedTableGivesMarkZero) {
    EXPECT_EQ(markForScore(50, MarksTable{}), 0);
    MarksTable allHigh;
    allHigh.fill(1000);
    EXPECT_EQ(markForScore(100, allHigh), 0);
}

TEST(CurrentResultLabel, ShowsRightCount) {
    // Zero and negative counts both show as (0); positive counts get a plus sign.
    EXPECT_EQ(currentResultLabel(0), "(0)");
    EXPECT_EQ(currentResultLabel(-3), "(0)");
    EXPECT_EQ(currentResultLabel(1), "(+1)");
    EXPECT_EQ(currentResultLabel(12), "(+12)");
}

}  // namespace
}  // namespace quizora
