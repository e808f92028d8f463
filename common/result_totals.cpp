#include "result_totals.h"

#include <algorithm>

#include "text_util.h"

namespace quizora {

namespace {

constexpr int kMaxScore = 100;
constexpr int kTopMark = 100;

}  // namespace

ResultTotals computeTotals(const std::vector<std::string>& lines, int questionCount,
                           const MarksTable& marks) {
    ResultTotals totals;
    // Each line fits 32 bits, so a 64-bit sum cannot overflow for any
    // record that fits in memory.
    for (std::size_t i = 1; i < lines.size(); ++i) totals.pointSum += strToIntDef(lines[i], 0);
    totals.rightCount = totals.pointSum / 100;
    if (questionCount > 0) {
        // A forged record may hold negative points; the score stays in 0..100.
        totals.score = static_cast<int>(
            std::clamp<std::int64_t>(totals.pointSum / questionCount, 0, kMaxScore));
    }
    totals.mark = markForScore(totals.score, marks);
    return totals;
}

int markForScore(int score, const MarksTable& marks) {
    int mark = kTopMark;
    while (mark > 0 && marks[mark] == 0) --mark;
    while (mark > 0 && marks[mark] > score) --mark;
    return mark;
}

std::string currentResultLabel(std::int64_t rightCount) {
    if (rightCount >= 1) return "(+" + std::to_string(rightCount) + ")";
    return "(0)";
}

}  // namespace quizora
