/*
 * Turns a run's results grid into the plain-text report that the results page, the results
 * database and the crash protocol all use. buildResultsReport first skips empty rows and measures
 * the widest name, score and count among the rest. It then writes each row in aligned columns
 * under the six lines from reportHeader. The part helpers split the grid's result and mark texts
 * into columns, and reportStamp supplies the date line.
 */
#include "session/results_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "cp1251.h"
#include "word_forms.h"

namespace quizora::srv {

namespace {

// A string longer than the width comes back whole and is never cut, so a long name widens its
// column instead of being truncated.
std::string padRight(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string padLeft(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

// Cuts at the first space, or at the first '(' when there is no space, or keeps the whole text:
// «75 (15 из 20)» gives «75%», and an empty result gives just «%».
std::string scorePart(std::string_view result) {
    std::size_t cut = result.find(' ');
    if (cut == std::string_view::npos) cut = result.find('(');
    return std::string(result.substr(0, cut)) + "%";
}

std::string countPart(std::string_view result) {
    std::size_t open = result.find('(');
    return open == std::string_view::npos ? std::string() : std::string(result.substr(open));
}

std::string markPart(std::string_view mark) {
    return std::string(mark.substr(0, mark.find(':')));
}

// Splits only at the first colon, so the time keeps its own colon: «4:12:34» gives «12:34».
std::string timePart(std::string_view mark) {
    std::size_t colon = mark.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(mark.substr(colon + 1));
}

std::vector<std::string> reportHeader(const std::string& title, int highestMark, int highestPercent,
                                      const std::string& now) {
    return {title,
            std::string(title.size(), '-'),
            std::string("Шкала отметок: «"_cp) + std::to_string(highestMark) +
                std::string("» = "_cp) + std::to_string(highestPercent) + " " +
                ballWord(highestPercent),
            "",
            now,
            ""};
}

std::vector<ReportRow> reportRowsOf(const ResultGrid& grid) {
    std::vector<ReportRow> rows;
    for (int row = 1; row <= grid.resultCount(); ++row)
        rows.push_back({grid.cell(0, row), grid.cell(2, row), grid.cell(3, row)});
    return rows;
}

std::vector<std::string> buildResultsReport(const ResultsReportInput& in) {
    std::vector<const ReportRow*> rows;
    std::size_t w0 = 0, w1 = 0, w2 = 0;
    for (const auto& row : in.rows) {
        // A row with neither name nor result is left out and does not widen any column, even if it
        // has a mark.
        if (row.name.empty() && row.result.empty()) continue;
        rows.push_back(&row);
        w0 = std::max(w0, row.name.size());
        w1 = std::max(w1, scorePart(row.result).size());
        w2 = std::max(w2, countPart(row.result).size());
    }
    // With no rows left there is no header either, and callers treat the empty report as nothing
    // to store.
    if (rows.empty()) return {};

    std::string title = in.runTitle;
    // Only the full archive puts "@", the start stamp and a space in front of the title.
    if (in.fullArchive) title = "@" + in.startStamp + " " + title;
    std::vector<std::string> lines = reportHeader(title, in.highestMark, in.highestPercent, in.now);
    // "%-W0s    %W1s %W2s - %2s  (%s)"
    for (const ReportRow* row : rows)
        lines.push_back(padRight(row->name, w0) + "    " + padLeft(scorePart(row->result), w1) +
                        " " + padLeft(countPart(row->result), w2) + " - " +
                        padLeft(markPart(row->mark), 2) + "  (" + timePart(row->mark) + ")");
    return lines;
}

std::string reportStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the local struct; tm_mon counts from 0 and tm_year from 1900, hence the +1
    // and +1900 below.
    localtime_r(&t, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d   %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace quizora::srv
