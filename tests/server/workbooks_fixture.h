#pragma once
// Plain data for the workbook tests: questions with their analysis records
// as the analysis builds them, and results with their match keys.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "results/analysis.h"
#include "results/result_data.h"
#include "spreadsheet/workbooks.h"

namespace quizora::testing {

// A question whose by-computer list holds (percentage, match key) lines.
inline srv::AnalysisQuestion analysedQuestion(
    std::string text, const std::vector<std::pair<int, std::string>>& lines) {
    srv::AnalysisQuestion q;
    q.text = std::move(text);
    for (const auto& [percent, key] : lines) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3d%%", percent);
        q.data.byComputer += "\r\n" + std::string(buf) + " (" + key + ")";
        q.data.total += percent;
        q.data.count += 1;
    }
    return q;
}

inline srv::ResultEntry resultOf(std::string name, std::string key, int score, int mark) {
    srv::ResultEntry r;
    r.name = std::move(name);
    r.data.matchKey = std::move(key);
    r.data.computer = r.data.matchKey.substr(0, r.data.matchKey.find('.'));
    r.data.score = score;
    r.data.mark = mark;
    return r;
}

inline const srv::WorkbookTime kNoon{2024, 5, 17, 10, 15, 0};

}  // namespace quizora::testing
