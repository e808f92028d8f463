/*
 * Lays out the printed pages of a text report as data. The page count comes from setting aside the
 * header lines and dividing the remaining lines into pages of kReportLinesPerPage. reportPageLines
 * gives each page's slice of lines, and reportPagePlan places the title, page number, rule, the
 * repeated scale and date lines, and that slice at fixed centimetre positions. fontFace turns each
 * PageFont into the family, size and italic flag that the print code uses.
 */
#include "reports/report_pages.h"

#include <algorithm>

#include "cp1251.h"

namespace quizora::srv {

namespace {

constexpr double kHeaderY = -0.5;
constexpr double kPageNumberX = 17.5;
constexpr double kRuleFrom = -0.2;
constexpr double kRuleTo = 17.0;
constexpr double kRuleY = 0.2;
constexpr double kScaleY = 0.4;
constexpr double kDateY = 1.2;
constexpr double kBodyTop = 2.2;
constexpr double kBodyStep = 0.5;
// These are the third and fifth report lines; reportPagePlan repeats them on every page, not only
// the first.
constexpr std::size_t kScaleLine = 2;  // 0-based positions in the report
constexpr std::size_t kDateLine = 4;

}  // namespace

PrintSetup reportPrintSetup(ReportKind kind) {
    PrintSetup setup;
    setup.title = kind == ReportKind::Results ? std::string("Печать результатов теста"_cp)
                                              : std::string("Печать анализа результатов теста"_cp);
    return setup;
}

// For 60 lines the body is 54, and (54 + 47) / 48 gives 2 pages; 54 lines give 1 page; 3 lines
// give 1 page holding only the header.
int reportPageCount(std::size_t lines) {
    if (lines == 0) return 0;
    if (lines <= kReportHeaderLines) return 1;
    const std::size_t body = lines - kReportHeaderLines;
    return static_cast<int>((body + kReportLinesPerPage - 1) / kReportLinesPerPage);
}

std::pair<std::size_t, std::size_t> reportPageLines(std::size_t lines, int page) {
    // A page out of range gets the empty range {lines, lines}, so reportPagePlan adds no body
    // lines for it.
    if (page < 1 || page > reportPageCount(lines)) return {lines, lines};
    // Page 2 of a 60-line report starts at 6 + 48 = 54 and ends at min(102, 60) = 60. The min on
    // first keeps a report of fewer than 6 lines at an empty range such as {3, 3}.
    const std::size_t first =
        kReportHeaderLines + static_cast<std::size_t>(page - 1) * kReportLinesPerPage;
    return {std::min(first, lines), std::min(first + kReportLinesPerPage, lines)};
}

FontFace fontFace(PageFont font) {
    switch (font) {
        case PageFont::Header:
            return {"Arial", 12, true};
        case PageFont::Label:
            return {"Arial", 12, false};
        case PageFont::Body:
            // Body falls out of the switch, so any value without a case also gets the Courier
            // face.
            break;
    }
    return {"Courier New", 12, false};
}

PagePlan reportPagePlan(const std::vector<std::string>& report, std::string_view shortTitle,
                        int page) {
    PagePlan plan;
    plan.texts.push_back({PageFont::Header, 0, kHeaderY, std::string(shortTitle) + " (Quizora)"});
    plan.texts.push_back({PageFont::Header, kPageNumberX, kHeaderY, std::to_string(page)});
    plan.rules.push_back({kRuleFrom, kRuleTo, kRuleY});
    if (report.size() > kScaleLine)
        plan.texts.push_back({PageFont::Label, 0, kScaleY, report[kScaleLine]});
    if (report.size() > kDateLine)
        plan.texts.push_back({PageFont::Label, 0, kDateY, report[kDateLine]});
    // Body line k of the page sits at 2.2 + 0.5·k cm; for example, the third line (k = 2) sits at
    // 3.2 cm.
    const auto [first, end] = reportPageLines(report.size(), page);
    for (std::size_t i = first; i < end; ++i)
        plan.texts.push_back(
            {PageFont::Body, 0, kBodyTop + kBodyStep * static_cast<double>(i - first), report[i]});
    return plan;
}

}  // namespace quizora::srv
