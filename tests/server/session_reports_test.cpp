/*
 * Tests for the session reports: sectionAverages shares the question list among sub-tests by their
 * question counts, buildAnalysisReportLines turns averaged questions into typed report lines and
 * analysisReportTexts and buildAnalysisReport give their texts, and appendReport, replaceReport
 * and saveReport write reports as CRLF files. Each question's figure is total / count rounded, and
 * questions nobody answered are left out. The helpers build questions with chosen totals and
 * counts and a report input with a fixed title, scale and timestamp, so the whole expected text
 * can be spelled out.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../temp_dir.h"
#include "cp1251.h"
#include "file_util.h"
#include "reports/session_reports.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::string str(std::string_view v) {
    return std::string(v);
}

// A question's percent is total divided by count, so total 200 over count 3 gives 66.7, shown as
// 67.
AnalysisQuestion question(std::string text, std::int64_t total, int count) {
    AnalysisQuestion q;
    q.text = std::move(text);
    q.data.total = total;
    q.data.count = count;
    return q;
}

// Fixes the title, a «5» = 95 scale and a timestamp, so the expected header is header().
AnalysisReportInput input(const std::vector<AnalysisQuestion>& questions,
                          std::vector<RunSection> sections) {
    AnalysisReportInput in;
    in.runTitle = str("Физика (03-fizika)"_cp);
    in.highestMark = 5;
    in.highestPercent = 95;
    in.now = "16.12.2026   10:11:12";
    in.questions = questions;
    in.sections = std::move(sections);
    return in;
}

// Title, a dash rule as long as the title in bytes (18 here), the scale line, a blank, the
// timestamp and another blank.
std::vector<std::string> header() {
    return {str("Физика (03-fizika)"_cp),
            std::string(18, '-'),
            str("Шкала отметок: «5» = 95 баллов"_cp),
            "",
            "16.12.2026   10:11:12",
            ""};
}

}  // namespace

// A takes questions 0 to 9: 250 over 4 answers is 62.5, giving 62; B takes 10 to 14: 7 over 2 is
// 3.5, giving 4, so halves go to the even neighbour.
TEST(SectionAverages, SectionsTakeTheirShareOfQuestionsInOrder) {
    // Ten questions of the first sub-test, five of the second.
    std::vector<AnalysisQuestion> qs;
    for (int i = 0; i < 15; ++i) qs.push_back(question(std::to_string(i) + ".q", 0, 0));
    qs[0] = question("0.q", 100, 1);
    qs[3] = question("3.q", 150, 3);  // first: 250 / 4 = 62.5 -> 62
    qs[10] = question("10.q", 7, 2);  // second: 3.5 -> 4

    auto both = sectionAverages(qs, {{"A", 10}, {"B", 5}});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].title, "A");
    EXPECT_EQ(both[0].average, 62);
    EXPECT_EQ(both[1].title, "B");
    EXPECT_EQ(both[1].average, 4);

    // A sub-test nobody answered, an empty one and one that runs past the
    // questions.
    qs[10] = question("10.q", 0, 0);
    // B now has no answers, "empty" takes no questions and "more" runs past the end, so all three
    // are dropped and only A is left.
    auto one = sectionAverages(qs, {{"A", 10}, {"empty", 0}, {"B", 5}, {"more", 40}});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].title, "A");
}

// Question lines drop the "N." prefix, doubled blanks, [b]…[/] tags and the "&#&" and "&le;"
// escapes, and right-align the percent; the unanswered question is skipped. Sections: the first 3
// questions give 300 over 4 = 75, and question 12 alone gives 101 over 2 = 50.5, shown as 50.
TEST(AnalysisReport, QuestionAndSectionLines) {
    std::vector<AnalysisQuestion> qs = {
        question(str("0.Сколько  будет [b]2+2[/]?"_cp), 200, 3),  // 66.7 -> 67
        question(str("1.Столица&#&Франции"_cp), 100, 1),
        question(str("2.Никто не ответил"_cp), 0, 0),
        question(str("12.x&le;y"_cp), 101, 2),  // 50.5 -> 50
    };
    auto lines = buildAnalysisReportLines(input(qs, {{str("Физика"_cp), 3}, {"B", 1}}));
    auto expected = header();
    for (auto l : {str(" 67% Сколько будет 2+2?"_cp), str("100% Столица Франции"_cp),
                   str(" 50% x<=y"_cp), std::string(), str("Результаты по разделам теста:"_cp),
                   str(" 75% Физика"_cp), str(" 50% B"_cp)})
        expected.push_back(l);
    EXPECT_EQ(analysisReportTexts(lines), expected);

    using K = AnalysisLineKind;
    // Six header lines, three question lines, a blank, the heading and two section lines; each
    // question line keeps the number from its prefix, 12 included.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0].kind, K::Header);
    EXPECT_EQ(lines[6].kind, K::Question);
    EXPECT_EQ(lines[6].question, 0);
    EXPECT_EQ(lines[7].question, 1);
    EXPECT_EQ(lines[8].question, 12);
    EXPECT_EQ(lines[9].kind, K::Blank);
    EXPECT_EQ(lines[10].kind, K::SectionsHeading);
    EXPECT_EQ(lines[11].kind, K::Section);
}

// Two logs answer the first question and give 50%; the second question has no answers and is left
// out, and the rule under "Title (t)" has 9 dashes.
TEST(AnalysisReport, FromTheRunsAnalysis) {
    Analysis analysis;
    analysis.start({"0.Q one", "1.Q two"}, {});
    analysis.addLog("WORK1@1.log.3", {"title", "A", "0.Q one", str("  4 верно"_cp)}, 3);
    analysis.addLog("WORK2@2.log.3", {"title", "B", "0.Q one", str("  5 неверно"_cp)}, 3);
    RunValues run;
    run.scale.setStandard(4, 90);
    run.sections = {{"T", 2}};
    auto in = analysisReportInput(run, analysis, "Title (t)", "now");
    EXPECT_THAT(buildAnalysisReport(in),
                ElementsAre("Title (t)", std::string(9, '-'),
                            str("Шкала отметок: «4» = 90 баллов"_cp), "", "now", "", " 50% Q one",
                            "", str("Результаты по разделам теста:"_cp), " 50% T"));
}

// With no answers, or no questions at all, the report is empty, header included.
TEST(AnalysisReport, EmptyWhenNobodyAnswered) {
    std::vector<AnalysisQuestion> qs = {question("0.a", 0, 0), question("1.b", 0, 0)};
    EXPECT_THAT(buildAnalysisReport(input(qs, {{"A", 2}})), IsEmpty());
    EXPECT_THAT(buildAnalysisReport(input({}, {})), IsEmpty());
}

// Question text is wrapped between words so that no body line passes 62 characters, continuations
// start with five blanks under the text, and only the first tab of a section title becomes blanks;
// the 70-character title and its rule are not wrapped.
TEST(AnalysisReport, LongLinesWrapAndTheFirstTabBecomesBlanks) {
    const std::string words =
        "one two three four five six seven eight nine ten eleven twelve thirteen";
    std::vector<AnalysisQuestion> qs = {question("0." + words, 50, 1)};
    auto in = input(qs, {{"A\tB\tC", 1}});
    in.runTitle = std::string(70, 'T');  // the header stays whole
    auto lines = buildAnalysisReportLines(in);
    auto texts = analysisReportTexts(lines);
    EXPECT_EQ(texts[0], std::string(70, 'T'));
    EXPECT_EQ(texts[1], std::string(70, '-'));
    EXPECT_THAT(std::vector<std::string>(texts.begin() + 6, texts.end()),
                ElementsAre(" 50% one two three four five six seven eight nine ten eleven",
                            "     twelve thirteen", "", str("Результаты по разделам теста:"_cp),
                            " 50% A     B\tC"));
    EXPECT_EQ(lines[7].kind, AnalysisLineKind::Continuation);
    for (std::size_t i = 6; i < texts.size(); ++i) EXPECT_LE(texts[i].size(), 62u);
}

// appendReport writes nothing for an empty report and otherwise two empty lines before the lines;
// it returns false when the folder is missing.
TEST(ReportFiles, AppendReplaceAndSave) {
    TempDir dir;
    // Append: nothing for an empty report, else two empty lines first.
    EXPECT_TRUE(appendReport(dir.file("alltests"), {}));
    EXPECT_FALSE(dir.exists("alltests"));
    ASSERT_TRUE(appendReport(dir.file("alltests"), {"a", "b"}));
    ASSERT_TRUE(appendReport(dir.file("alltests"), {"c"}));
    EXPECT_EQ(dir.read("alltests"), "\r\n\r\na\r\nb\r\n\r\n\r\nc\r\n");
    EXPECT_FALSE(appendReport(dir.file("missing/alltests"), {"x"}));

    // Replace: the new report takes the name; nothing else is left beside it.
    replaceReport(dir.file("__cur_test__.2"), {});
    EXPECT_FALSE(dir.exists("__cur_test__.2"));
    replaceReport(dir.file("__cur_test__.2"), {"one"});
    replaceReport(dir.file("__cur_test__.2"), {"two"});
    EXPECT_EQ(dir.read("__cur_test__.2"), "two\r\n");
    std::vector<std::string> protocolFiles;
    for (const auto& name : listDir(dir.path(), false))
        if (name.find("__cur_test__") != std::string::npos) protocolFiles.push_back(name);
    EXPECT_THAT(protocolFiles, ElementsAre("__cur_test__.2"));

    // saveReport overwrites, so longer earlier content does not survive.
    dir.write("test.txt", "old content that is longer");
    ASSERT_TRUE(saveReport(dir.file("test.txt"), {"x", "y"}));
    EXPECT_EQ(dir.read("test.txt"), "x\r\ny\r\n");
    EXPECT_FALSE(saveReport(dir.file("missing/test.txt"), {"x"}));
}

// An empty report gives false and one error box; a report with lines passes without a box.
TEST(ReportFiles, CopySaveAndPrintNeedAReport) {
    RecordingMessages messages;
    EXPECT_TRUE(reportReady({"line"}, messages));
    EXPECT_THAT(messages.entries, IsEmpty());
    EXPECT_FALSE(reportReady({}, messages));
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].kind, RecordingMessages::Entry::Error);
    EXPECT_EQ(messages.entries[0].text,
              str("Не получено ни одного результата теста с рабочих станций"_cp));
}
