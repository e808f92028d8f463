#pragma once
// The printed text reports of the session window: the preview's set-up from
// the engine and the pages drawn from the engine's page plans.

#include <string>
#include <vector>

#include "print_preview.h"
#include "reports/report_pages.h"

namespace quizora::srv {

void drawReportPage(QPainter& painter, const PageSurface& surface, const PagePlan& plan);

// The report is copied into the job; nothing is asked of the engine while
// the preview is open.
PrintJob reportPrintJob(ReportKind kind, std::vector<std::string> report, std::string shortTitle);

}  // namespace quizora::srv
