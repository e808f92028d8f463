#pragma once
// The item statistics as text: figures with a dash where there is none,
// the statistics section of the analysis report, and the line the session
// window shows under the chart for one question.

#include <optional>
#include <string>
#include <vector>

#include "stats/run_statistics.h"

namespace quizora::srv {

// "—" where a figure cannot be computed.
inline constexpr std::string_view kNoFigure = "\x97";

// `value` with `decimals` places and a point, or the dash; -0.00 shows as 0.00.
std::string statFigure(const std::optional<double>& value, int decimals = 2);

// "KR-20" or "Альфа Кронбаха", as the run's reliability was computed.
std::string reliabilityName(const RunStats& run);

// The section the analysis report ends with: the table of questions, the
// options of the choice questions, the alarms and the figures of the run.
// Lines are not wrapped; empty when no question has been answered.
std::vector<std::string> statisticsReportLines(const RunStatistics& stats);

// One question's figures on one line, for the session window.
std::string questionFiguresLine(const QuestionStats& q);

}  // namespace quizora::srv
