/*
 * Builds the analysis report of a run. Each answered question gets a line with its rounded average
 * percentage and its plain text. A blank line and a heading follow, then the per-section averages
 * from sectionAverages and, when given, the item statistics. Everything except the reportHeader
 * lines is wrapped, and each line carries a kind tag that the web report uses to rebuild its
 * tables. analysisReportTexts drops the tags for copying, saving and printing. The remaining
 * functions refuse an empty report or hand a report to the results database, the crash protocol or
 * an atomic file write.
 */
#include "reports/session_reports.h"

#include <algorithm>
#include <cstdio>

#include "cp1251.h"
#include "file_util.h"
#include "markup.h"
#include "results/analysis_text.h"
#include "session/crash_protocol.h"
#include "session/results_database.h"
#include "session/results_report.h"
#include "stats/stats_text.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

constexpr std::size_t kTabBlanks = 5;

// «%3d% »: the percentage right-aligned in three places.
std::string percentHead(std::int64_t percent) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3lld%% ", static_cast<long long>(percent));
    return buf;
}

// Every run of blanks becomes one blank, a leading run included; "a   b" becomes "a b".
std::string collapseBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// Only the first tab is widened, so later tabs stay as they are.
void replaceFirstTab(std::string& line) {
    std::size_t tab = line.find('\t');
    if (tab != std::string::npos) line.replace(tab, 1, std::string(kTabBlanks, ' '));
}

}  // namespace

std::vector<SectionAverage> sectionAverages(std::span<const AnalysisQuestion> questions,
                                            const std::vector<RunSection>& sections) {
    std::vector<SectionAverage> out;
    std::size_t next = 0;
    // `next` carries on from section to section, so each section starts where the one before
    // stopped. A negative line count takes no questions. Capping at questions.size() lets a
    // section that runs past the end take what is left, and any sections after it then get no
    // questions.
    for (const auto& section : sections) {
        const std::size_t end =
            std::min(questions.size(), next + static_cast<std::size_t>(std::max(section.lines, 0)));
        std::int64_t total = 0;
        std::int64_t count = 0;
        for (; next < end; ++next) {
            total += questions[next].data.total;
            count += questions[next].data.count;
        }
        // The average is roundHalfEven(total, count), clamped to 0..100; a section whose questions
        // have no count adds no entry at all.
        if (count > 0)
            out.push_back({section.title, static_cast<int>(std::clamp<std::int64_t>(
                                              roundHalfEven(total, count), 0, 100))});
    }
    return out;
}

AnalysisReportInput analysisReportInput(const RunValues& run, const Analysis& analysis,
                                        std::string runTitle, std::string now) {
    AnalysisReportInput in;
    in.runTitle = std::move(runTitle);
    in.highestMark = run.scale.hiMark();
    in.highestPercent = run.scale.hiPercent();
    in.now = std::move(now);
    in.questions = analysis.questions();
    in.sections = run.sections;
    return in;
}

std::vector<AnalysisReportLine> buildAnalysisReportLines(const AnalysisReportInput& in) {
    std::vector<AnalysisReportLine> body;
    for (const auto& q : in.questions) {
        // Questions nobody answered get no line, so the report can have fewer question lines than
        // the run has questions.
        if (q.data.count <= 0) continue;
        // The marker "&#&" becomes a blank before the leading number is split off. That number
        // goes into the line's question field.
        NumberPrefix split = splitNumberPrefix(replaceAll(q.text, "&#&", " "));
        const std::int64_t average =
            std::clamp<std::int64_t>(roundHalfEven(q.data.total, q.data.count), 0, 100);
        body.push_back({percentHead(average) + collapseBlanks(renderPlain(split.rest)),
                        AnalysisLineKind::Question, split.number});
    }
    // With no answered question the whole report is empty, header included, and reportReady then
    // refuses it.
    if (body.empty()) return {};

    // The blank line and the heading are added even when no section gets an average.
    body.push_back({"", AnalysisLineKind::Blank});
    body.push_back(
        {std::string("Результаты по разделам теста:"_cp), AnalysisLineKind::SectionsHeading});
    for (const auto& s : sectionAverages(in.questions, in.sections))
        body.push_back({percentHead(s.average) + s.title, AnalysisLineKind::Section});
    if (in.statistics)
        for (auto& text : statisticsReportLines(*in.statistics))
            body.push_back({std::move(text), AnalysisLineKind::Statistics});

    std::vector<AnalysisReportLine> lines;
    // The header stays whole: the printed page takes its scale and date
    // lines by position, and the rule under the title has no break point.
    for (auto& text : reportHeader(in.runTitle, in.highestMark, in.highestPercent, in.now))
        lines.push_back({std::move(text), AnalysisLineKind::Header});
    // Only the first wrapped piece keeps the line's kind and question number. Later pieces become
    // Continuation lines, which the web report joins to the row before them.
    for (const auto& line : body) {
        auto pieces = wrapLine(line.text, kAnalysisReportIndent, kAnalysisReportWidth);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i == 0)
                lines.push_back({std::move(pieces[i]), line.kind, line.question});
            else
                lines.push_back({std::move(pieces[i]), AnalysisLineKind::Continuation});
        }
    }
    // Tabs are widened after wrapping, so a line that held a tab can end up to four characters
    // longer than the width it was cut at.
    for (auto& line : lines) replaceFirstTab(line.text);
    return lines;
}

std::vector<std::string> analysisReportTexts(const std::vector<AnalysisReportLine>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& line : lines) out.push_back(line.text);
    return out;
}

std::vector<std::string> buildAnalysisReport(const AnalysisReportInput& input) {
    return analysisReportTexts(buildAnalysisReportLines(input));
}

bool reportReady(const std::vector<std::string>& report, Messages& messages) {
    if (!report.empty()) return true;
    messages.error(std::string("Не получено ни одного результата теста с рабочих станций"_cp));
    return false;
}

// Skipping an empty report keeps the database from getting an empty block.
bool appendReport(const std::string& path, const std::vector<std::string>& report) {
    if (report.empty()) return true;
    return appendToResultsDatabase(path, report);
}

void replaceReport(const std::string& path, const std::vector<std::string>& report) {
    rewriteCrashProtocol(path, report);
}

// The lines are joined with CRLF and written through writeFileAtomic; its result is returned as
// is.
bool saveReport(const std::string& path, const std::vector<std::string>& report) {
    return writeFileAtomic(path, joinLinesCrLf(report));
}

}  // namespace quizora::srv
