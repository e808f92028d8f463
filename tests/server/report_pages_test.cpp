#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cp1251.h"
#include "reports/report_pages.h"

using namespace quizora;
using namespace quizora::srv;

namespace {

std::vector<std::string> report(std::size_t lines) {
    std::vector<std::string> out;
    for (std::size_t i = 1; i <= lines; ++i) out.push_back("line " + std::to_string(i));
    return out;
}

}  // namespace

TEST(ReportPages, PageCountAndLinesPerPage) {
    struct Case {
        std::size_t lines;
        int pages;
    };
    // Pages are the six header lines plus 48 body lines each. 54 = 6+48 is one page, 55 opens a
    // second, 102 = 6+96 still fits two and 103 needs three. An empty report has no page, while
    // one to six lines still print one.
    for (auto c : {Case{0, 0}, Case{1, 1}, Case{6, 1}, Case{7, 1}, Case{54, 1}, Case{55, 2},
                   Case{60, 2}, Case{102, 2}, Case{103, 3}}) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(reportPageCount(c.lines), c.pages);
    }
    // 60 lines: lines 7-54 on page 1, 55-60 on page 2.
    using Range = std::pair<std::size_t, std::size_t>;
    EXPECT_EQ(reportPageLines(60, 1), Range(6, 54));
    EXPECT_EQ(reportPageLines(60, 2), Range(54, 60));
    EXPECT_EQ(reportPageLines(60, 3), Range(60, 60));
    EXPECT_EQ(reportPageLines(60, 0), Range(60, 60));
    EXPECT_EQ(reportPageLines(3, 1), Range(3, 3));
}

TEST(ReportPages, PagePlanOfASecondPage) {
    const std::string title(std::string_view("Физика"_cp));
    auto plan = reportPagePlan(report(60), title, 2);
    using ::testing::ElementsAre;
    EXPECT_THAT(plan.rules, ElementsAre(PageRule{-0.2, 17.0, 0.2}));
    ASSERT_EQ(plan.texts.size(), 4u + 6u);
    EXPECT_EQ(plan.texts[0], (PageText{PageFont::Header, 0, -0.5, title + " (Quizora)"}));
    EXPECT_EQ(plan.texts[1], (PageText{PageFont::Header, 17.5, -0.5, "2"}));
    // The marks scale and the date lines of the report, on every page.
    EXPECT_EQ(plan.texts[2], (PageText{PageFont::Label, 0, 0.4, "line 3"}));
    EXPECT_EQ(plan.texts[3], (PageText{PageFont::Label, 0, 1.2, "line 5"}));
    EXPECT_EQ(plan.texts[4], (PageText{PageFont::Body, 0, 2.2, "line 55"}));
    EXPECT_EQ(plan.texts[9].text, "line 60");
    EXPECT_DOUBLE_EQ(plan.texts[9].yCm, 2.2 + 5 * 0.5);

    // The first page carries the full 48 body lines, and the last one lies at 2.2 + 47*0.5 = 25.7
    // cm.
    auto first = reportPagePlan(report(60), title, 1);
    ASSERT_EQ(first.texts.size(), 4u + 48u);
    EXPECT_EQ(first.texts[4].text, "line 7");
    EXPECT_EQ(first.texts.back().text, "line 54");
    EXPECT_DOUBLE_EQ(first.texts.back().yCm, 2.2 + 47 * 0.5);
}

TEST(ReportPages, ShortReportsPrintWhatTheyHave) {
    // One line: the page header only.
    auto one = reportPagePlan(report(1), "T", 1);
    ASSERT_EQ(one.texts.size(), 2u);
    EXPECT_EQ(one.texts[0].text, "T (Quizora)");
    EXPECT_EQ(one.rules.size(), 1u);
    // Header lines only: the scale and the date, no body.
    auto header = reportPagePlan(report(6), "T", 1);
    ASSERT_EQ(header.texts.size(), 4u);
    EXPECT_EQ(header.texts[3].text, "line 5");
}

TEST(ReportPages, PreviewSetupAndFonts) {
    // Each report kind has its own preview title, and the page is portrait with margins given in
    // millimetres.
    auto results = reportPrintSetup(ReportKind::Results);
    EXPECT_EQ(results.title, std::string(std::string_view("Печать результатов теста"_cp)));
    EXPECT_TRUE(results.portrait);
    EXPECT_EQ(results.marginLeftMm, 25);
    EXPECT_EQ(results.marginRightMm, 10);
    EXPECT_EQ(results.marginTopMm, 15);
    EXPECT_EQ(reportPrintSetup(ReportKind::Analysis).title,
              std::string(std::string_view("Печать анализа результатов теста"_cp)));

    EXPECT_EQ(fontFace(PageFont::Header).family, "Arial");
    EXPECT_TRUE(fontFace(PageFont::Header).italic);
    EXPECT_FALSE(fontFace(PageFont::Label).italic);
    EXPECT_EQ(fontFace(PageFont::Body).family, "Courier New");
    EXPECT_EQ(fontFace(PageFont::Body).points, 12);
}
