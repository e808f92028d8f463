#pragma once
// The printed pages of the text reports as data: the preview's set-up, the
// page count, and what goes where on page p. The print code draws it.
// Positions are centimetres from the top-left corner of the text area
// (inside the margins); y grows downwards, so the header is above zero.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quizora::srv {

enum class ReportKind { Results, Analysis };

// The preview: its title, orientation and margins in millimetres.
struct PrintSetup {
    std::string title;
    bool portrait = true;
    int marginLeftMm = 25;
    int marginRightMm = 10;
    int marginTopMm = 15;
};
PrintSetup reportPrintSetup(ReportKind kind);

// The report's lines 1 to 6 are the header; lines from 7 on are printed, 48
// to a page.
inline constexpr std::size_t kReportHeaderLines = 6;
inline constexpr std::size_t kReportLinesPerPage = 48;

// Pages of a report of `lines` lines: none for an empty report, otherwise at
// least one (a report that is only its header still prints the header).
int reportPageCount(std::size_t lines);

// The report's lines printed on page p (from 1), as 0-based [first, end);
// empty for a page beyond the report.
std::pair<std::size_t, std::size_t> reportPageLines(std::size_t lines, int page);

enum class PageFont {
    Header,  // Arial 12, italic
    Label,   // Arial 12
    Body,    // Courier New 12
};

struct FontFace {
    std::string_view family;
    int points = 12;
    bool italic = false;
};
FontFace fontFace(PageFont font);

struct PageText {
    PageFont font = PageFont::Body;
    double xCm = 0;
    double yCm = 0;
    std::string text;  // Windows-1251
    bool operator==(const PageText&) const = default;
};

struct PageRule {
    double x1Cm = 0;
    double x2Cm = 0;
    double yCm = 0;
    bool operator==(const PageRule&) const = default;
};

struct PagePlan {
    std::vector<PageText> texts;
    std::vector<PageRule> rules;
};

// Page p (from 1) of a report: the header (short title + " (Quizora)" and
// the page number, over a rule), the report's marks scale and date lines,
// then the page's share of the lines in the body font.
PagePlan reportPagePlan(const std::vector<std::string>& report, std::string_view shortTitle,
                        int page);

}  // namespace quizora::srv
