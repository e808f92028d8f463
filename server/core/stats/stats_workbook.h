#pragma once
// The item statistics as a workbook. A BIFF2 file holds one sheet, so the
// statistics go into a file of their own beside the per-question workbook:
// the same name with "_stat" before ".xls".

#include <optional>
#include <string>
#include <string_view>

#include "messages.h"
#include "spreadsheet/workbooks.h"
#include "stats/run_statistics.h"

namespace quizora::srv {

// «…/2024_05_17_Физика.xls» → «…/2024_05_17_Физика_stat.xls»; a name
// without ".xls" (any case) gets "_stat.xls" added.
std::string statisticsWorkbookName(std::string_view questionWorkbook);

// Rows 1 and 2 as the other workbooks have them (date and time; the title),
// then the table of questions, the choices of the options, the figures of
// the run.
void writeStatisticsSheet(TXlsFile& xls, const RunStatistics& stats, std::string_view shortTitle,
                          const WorkbookTime& now);

// Writes the statistics workbook at `path`; the error box when it fails.
bool exportStatisticsWorkbook(const std::string& path, const RunStatistics& stats,
                              std::string_view shortTitle, const WorkbookTime& now,
                              Messages& messages);

}  // namespace quizora::srv
