#pragma once
// The web-page report of a whole run (the full archive): the results, the
// per-question and per-section analysis with histograms, and every pupil's
// answers. Built as Windows-1251 lines, written as UTF-8. Every text that
// came from a pupil or a test is escaped, so it always shows as text.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/answer_log_view.h"
#include "messages.h"
#include "reports/session_reports.h"
#include "results/result_grid.h"
#include "session/results_report.h"

namespace quizora::srv {

class RunStatistics;

// A line of a pupil's prepared answer log, as the answer-log view has it.
using AnswerLineStyle = LogStyle;
using AnswerLogLine = LogLine;

// A pupil's answer log prepared as for the answer-log view and ordered by
// question number: its name line «pupil (computer)» and the lines after it.
struct ParticipantLog {
    std::string nameLine;
    std::vector<AnswerLogLine> lines;
};

// One grid row: its result and mark texts and, when it could be read, the
// pupil's prepared log.
struct WebParticipant {
    ReportRow row;
    std::optional<ParticipantLog> log;
};

struct WebReportInput {
    std::string shortTitle;
    std::string now;  // "dd.mm.yyyy   hh:nn:ss", as the text reports have it
    std::vector<AnalysisReportLine> analysis;
    std::vector<WebParticipant> participants;  // grid order
    // When given, the page shows the item statistics after the sections.
    const RunStatistics* statistics = nullptr;
};

struct WebReport {
    std::vector<std::string> lines;
    int sections = 0;  // participants whose answers are on the page
};

// 15 bullets for a percentage: round(p × 15 / 100) green, the rest red.
std::string histogramCell(int percent);

WebReport buildWebReport(const WebReportInput& input);

// The grid's rows with their logs; `prepareLog` reads and prepares the log
// of a result and gives nothing (after its own message) when it cannot.
std::vector<WebParticipant> webParticipants(
    const ResultGrid& grid,
    const std::function<std::optional<ParticipantLog>(const ResultEntry&)>& prepareLog);

// The page's file name: start stamp + ".html".
std::string webReportName(const std::string& startStamp);

// Writes the page as UTF-8, whole or not at all, when at least one pupil's
// answers are on it. A failed write shows its error box. True when written.
bool saveWebReport(const std::string& path, const WebReport& report, Messages& messages);

}  // namespace quizora::srv
