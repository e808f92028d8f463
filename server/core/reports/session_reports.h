#pragma once
// The analysis report of a run (one line per answered question and one per
// test section), the per-section averages it ends with, and the writing of
// a results report into a file.

#include <span>
#include <string>
#include <vector>

#include "messages.h"
#include "results/analysis.h"
#include "session/run_values.h"

namespace quizora::srv {

class RunStatistics;

// Width and continuation indent of the analysis report's lines.
inline constexpr std::size_t kAnalysisReportWidth = 62;
inline constexpr std::size_t kAnalysisReportIndent = 5;

struct SectionAverage {
    std::string title;
    int average = 0;  // round(total / count), halves to the even neighbour
};

// Walks the questions in order with the sections: the first section covers
// the first `lines` questions, the next the following ones, and so on.
// Sections nobody answered (count 0) get no entry; questions beyond the
// last section belong to none.
std::vector<SectionAverage> sectionAverages(std::span<const AnalysisQuestion> questions,
                                            const std::vector<RunSection>& sections);

enum class AnalysisLineKind {
    Header,           // the six lines the text reports start with
    Question,         // «%3d% » + the question's plain text
    Continuation,     // a wrapped piece of the line before
    Blank,            // the empty line before the sections
    SectionsHeading,  // "Результаты по разделам теста:"
    Section,          // «%3d% » + the section's title
    Statistics,       // the item statistics after the sections
};

struct AnalysisReportLine {
    std::string text;
    AnalysisLineKind kind = AnalysisLineKind::Header;
    int question = 0;  // the question's own number ("i." of its text); Question lines only
    bool operator==(const AnalysisReportLine&) const = default;
};

struct AnalysisReportInput {
    std::string runTitle;
    int highestMark = 5;
    int highestPercent = 95;
    std::string now;  // "dd.mm.yyyy   hh:nn:ss"
    std::span<const AnalysisQuestion> questions;
    std::vector<RunSection> sections;
    // When given, the report ends with the item statistics of the run.
    const RunStatistics* statistics = nullptr;
};

// The input for a run as the session window holds it; the questions stay
// with `analysis`, which must outlive the input.
AnalysisReportInput analysisReportInput(const RunValues& run, const Analysis& analysis,
                                        std::string runTitle, std::string now);

// Empty when nobody has answered any question. The six header lines are
// kept whole; the rest is wrapped at 62 columns with a five-blank indent.
std::vector<AnalysisReportLine> buildAnalysisReportLines(const AnalysisReportInput& input);
// The same report as plain lines, as it is copied, saved and printed.
std::vector<std::string> buildAnalysisReport(const AnalysisReportInput& input);
std::vector<std::string> analysisReportTexts(const std::vector<AnalysisReportLine>& lines);

// Copy, save and print need a report: without one, the error box and false.
bool reportReady(const std::vector<std::string>& report, Messages& messages);

// The results database: two empty lines and the report are appended under
// the database's lock. An empty report writes nothing. False when the report
// could not be stored (the file is then unchanged).
bool appendReport(const std::string& path, const std::vector<std::string>& report);

// The crash protocol: the report replaces the file's content in one rename,
// so the file always holds the old report or the new one. An empty report
// writes nothing; failures are left to the next poll.
void replaceReport(const std::string& path, const std::vector<std::string>& report);

// "Сохранить в файл": the report as a text file of its own, written whole or
// not at all. False when it could not be written.
bool saveReport(const std::string& path, const std::vector<std::string>& report);

}  // namespace quizora::srv
