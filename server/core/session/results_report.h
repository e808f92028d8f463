#pragma once
// The results report of a run: the text the results page copies, saves and
// prints, the results database keeps and the crash protocol holds.

#include <string>
#include <string_view>
#include <vector>

#include "marks_scale.h"
#include "results/result_grid.h"

namespace quizora::srv {

// One row of the results grid as the report reads it: the participant's
// name (column 0), the result «score (right из count)» (column 2) and
// «mark:time» (column 3).
struct ReportRow {
    std::string name;
    std::string result;
    std::string mark;
};

struct ResultsReportInput {
    std::string runTitle;  // the run's title line
    bool fullArchive = false;
    std::string startStamp;  // "yyyy-mm-dd_hh-nn-ss"
    int highestMark = 5;
    int highestPercent = 95;
    std::string now;  // "dd.mm.yyyy   hh:nn:ss"
    std::vector<ReportRow> rows;
};

// Empty when no row has a name or a result.
std::vector<std::string> buildResultsReport(const ResultsReportInput& input);

// The data rows of the grid in grid order, as the reports read them.
std::vector<ReportRow> reportRowsOf(const ResultGrid& grid);

// The six lines every text report starts with: the title, a rule of "-" as
// long as it, the marks scale, an empty line, `now`, an empty line.
std::vector<std::string> reportHeader(const std::string& title, int highestMark, int highestPercent,
                                      const std::string& now);

// Parts of a result text «75 (15 из 20)» and a mark text «4:12:34».
std::string scorePart(std::string_view result);  // «75%»
std::string countPart(std::string_view result);  // «(15 из 20)», or empty
std::string markPart(std::string_view mark);     // «4»
std::string timePart(std::string_view mark);     // «12:34», or empty

// The current local date and time as the report's fifth line wants it.
std::string reportStamp();

}  // namespace quizora::srv
