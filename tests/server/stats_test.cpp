// Item statistics: figures of small runs worked out by hand, degenerate runs
// that must give dashes rather than numbers, the miskey alarm, and the
// parse of answer logs into points and ticked options.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "biff_reader.h"
#include "cp1251.h"
#include "file_util.h"
#include "line_mask.h"
#include "reports/session_reports.h"
#include "reports/web_report.h"
#include "results_fixture.h"
#include "stats/folder_statistics.h"
#include "stats/item_statistics.h"
#include "stats/run_statistics.h"
#include "stats/stats_text.h"
#include "stats/stats_workbook.h"

namespace quizora::srv {
namespace {

using ::testing::HasSubstr;

constexpr int N = ItemMatrix::kNotSeen;

// A matrix from rows of points (N: not seen); the questions have no options.
ItemMatrix matrixOf(const std::vector<std::vector<int>>& rows,
                    std::vector<StatsQuestion> questions = {}) {
    const std::size_t width = rows.empty() ? 0 : rows[0].size();
    if (questions.empty()) questions.resize(width);
    ItemMatrix m;
    m.reset(static_cast<int>(rows.size()), std::move(questions));
    for (std::size_t p = 0; p < rows.size(); ++p)
        for (std::size_t q = 0; q < width; ++q)
            m.points[m.at(static_cast<int>(p), static_cast<int>(q))] =
                static_cast<std::int16_t>(rows[p][q]);
    return m;
}

void expectNear(const std::optional<double>& value, double expected) {
    ASSERT_TRUE(value.has_value());
    EXPECT_NEAR(*value, expected, 1e-4);
}

TEST(ItemStatisticsTest, HandWorkedRightOrWrongRun) {
    // Four pupils, three questions scored 0 or 100; sums 300, 200, 100, 0.
    const auto s =
        computeItemStatistics(matrixOf({{100, 100, 100}, {100, 100, 0}, {100, 0, 0}, {0, 0, 0}}));
    ASSERT_EQ(s.questions.size(), 3u);
    // Question 1: points 1,1,1,0 (in hundreds): facility 0.75; squares about
    // the mean 3·0.0625 + 0.5625 = 0.75, / 3 = 0.25, deviation 0.5. Groups of
    // round(0.27·4) = 1: top pupil 1, bottom pupil 0, discrimination 1.
    // Against the rest (200,100,0,0): deviations (25,25,25,−75) and
    // (125,25,−75,−75), products 7500, squares 7500 and 27500:
    // r = 7500 / √(7500·27500) = 0.5222.
    expectNear(s.questions[0].facility, 0.75);
    expectNear(s.questions[0].deviation, 0.5);
    expectNear(s.questions[0].discrimination, 1.0);
    expectNear(s.questions[0].pointBiserial, 0.5222);
    EXPECT_EQ(s.questions[0].seen, 4);
    EXPECT_EQ(s.questions[0].group, 1);
    // Question 2: points 1,1,0,0, rest 200,100,100,0: deviations (50,50,−50,−50)
    // and (100,0,0,−100), products 10000, squares 10000 and 20000: r = 0.7071;
    // deviation √(1/3) = 0.5774.
    expectNear(s.questions[1].facility, 0.5);
    expectNear(s.questions[1].deviation, 0.5774);
    expectNear(s.questions[1].pointBiserial, 0.7071);
    // Question 3 mirrors question 1.
    expectNear(s.questions[2].facility, 0.25);
    expectNear(s.questions[2].pointBiserial, 0.5222);
    // Run: mean 150; squares about it 22500+2500+2500+22500 = 50000, / 3,
    // deviation 129.10. KR-20: item variances 1875+2500+1875 = 6250 against
    // the sums' 12500: 3/2 · (1 − 0.5) = 0.75. SEM = 129.10 · √0.25 = 64.55.
    EXPECT_EQ(s.run.pupils, 4);
    expectNear(s.run.mean, 150.0);
    expectNear(s.run.deviation, 129.0994);
    EXPECT_TRUE(s.run.kr20);
    expectNear(s.run.reliability, 0.75);
    expectNear(s.run.standardError, 64.5497);
    EXPECT_TRUE(s.flagged().empty());
    EXPECT_EQ(reliabilityName(s.run), "KR-20");
}

TEST(ItemStatisticsTest, PartialPointsGiveCronbachsAlpha) {
    // Points 50/100, 50/50, 0/0: item variances 5000/9 and 15000/9, sums
    // 150,100,0 with variance 35000/9: alpha = 2 · (1 − 20000/35000) = 6/7.
    const auto s = computeItemStatistics(matrixOf({{50, 100}, {50, 50}, {0, 0}}));
    EXPECT_FALSE(s.run.kr20);
    expectNear(s.run.reliability, 6.0 / 7.0);
    EXPECT_EQ(reliabilityName(s.run), std::string("Альфа Кронбаха"_cp));
    EXPECT_EQ(s.run.reliabilityPupils, 3);
    EXPECT_EQ(s.run.reliabilityItems, 2);
}

TEST(ItemStatisticsTest, ReliabilityTakesOnlyPupilsWhoSawEveryQuestion) {
    // The third pupil has not reached question 2: the first two remain, and
    // two pupils still give a figure (here 1 / (1 − 0) · (1 − 5000/10000)·2).
    const auto s = computeItemStatistics(matrixOf({{100, 100}, {0, 0}, {100, N}}));
    EXPECT_EQ(s.run.reliabilityPupils, 2);
    // Item variances 2500 + 2500, sums 200 and 0 with variance 10000:
    // 2 · (1 − 0.5) = 1.
    expectNear(s.run.reliability, 1.0);
    EXPECT_EQ(s.questions[1].seen, 2);
    EXPECT_EQ(s.run.pupils, 3);
}

struct DegenerateCase {
    const char* name;
    std::vector<std::vector<int>> rows;
};

TEST(ItemStatisticsTest, DegenerateRunsGiveDashesNotNumbers) {
    const std::vector<DegenerateCase> cases = {
        {"one pupil", {{100, 0, 50}}},
        {"all equal", {{100, 100}, {100, 100}, {100, 100}}},
        {"nobody saw question 2", {{100, N}, {0, N}, {50, N}}},
        {"nobody at all", {{N, N}, {N, N}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = computeItemStatistics(matrixOf(c.rows));
        const auto stats = [&](auto&& check) {
            for (const auto& q : s.questions) {
                check(q.facility);
                check(q.deviation);
                check(q.discrimination);
                check(q.pointBiserial);
            }
            check(s.run.mean);
            check(s.run.deviation);
            check(s.run.reliability);
            check(s.run.standardError);
        };
        stats([](const std::optional<double>& v) {
            if (v) {
                EXPECT_TRUE(std::isfinite(*v));
            }
            EXPECT_THAT(statFigure(v), ::testing::Not(HasSubstr("nan")));
        });
        EXPECT_TRUE(s.flagged().empty());
    }
    // One pupil: a facility, but no spread, no groups and no reliability.
    auto one = computeItemStatistics(matrixOf(cases[0].rows));
    expectNear(one.questions[2].facility, 0.5);
    EXPECT_EQ(statFigure(one.questions[2].deviation), std::string(kNoFigure));
    EXPECT_EQ(statFigure(one.questions[2].discrimination), std::string(kNoFigure));
    EXPECT_EQ(statFigure(one.run.deviation), std::string(kNoFigure));
    EXPECT_EQ(statFigure(one.run.reliability), std::string(kNoFigure));
    // All equal: no spread is a deviation of 0 but no correlation and no
    // reliability (the sums do not vary).
    auto equal = computeItemStatistics(matrixOf(cases[1].rows));
    EXPECT_EQ(statFigure(equal.questions[0].deviation), "0.00");
    EXPECT_EQ(statFigure(equal.questions[0].discrimination), "0.00");
    EXPECT_EQ(statFigure(equal.questions[0].pointBiserial), std::string(kNoFigure));
    EXPECT_EQ(statFigure(equal.run.reliability), std::string(kNoFigure));
    EXPECT_EQ(statFigure(equal.run.standardError), std::string(kNoFigure));
    // Nobody saw it: every figure a dash, and it does not enter reliability.
    auto unseen = computeItemStatistics(matrixOf(cases[2].rows));
    EXPECT_EQ(unseen.questions[1].seen, 0);
    EXPECT_EQ(statFigure(unseen.questions[1].facility), std::string(kNoFigure));
    EXPECT_EQ(unseen.run.reliabilityItems, 1);
    EXPECT_EQ(statFigure(unseen.run.reliability), std::string(kNoFigure));
}

TEST(ItemStatisticsTest, FiguresPrintLocaleFree) {
    EXPECT_EQ(statFigure(0.5), "0.50");
    EXPECT_EQ(statFigure(-0.001), "0.00");
    EXPECT_EQ(statFigure(-0.25), "-0.25");
    EXPECT_EQ(statFigure(129.0994, 1), "129.1");
    EXPECT_EQ(statFigure(std::nullopt), std::string(kNoFigure));
}

// Ten pupils. Questions 1–3 score 0 or 100 and set the pupils apart:
// pupils 0–2 answer all three, 3–5 two, 6–7 one, 8–9 none. Question 4 is
// single-choice with the key on A, but the strong pupils 0–4 tick B
// (0 points) and 5–9 tick A (100). Question 5 ticks all right options
// R1, R2 of R1, R2, W: pupils 0–4 tick R1 and R2 (100), pupils 5–9 tick R1
// and W (50 − 100 < 0: 0 points).
// Sums: 400 400 400 300 300 300 200 200 100 100; groups of round(2.7) = 3:
// top 0,1,2, bottom 7,8,9 (equal sums keep the pupils' order).
ItemMatrix miskeyRun() {
    std::vector<StatsQuestion> qs(5);
    qs[3] = {0, {{"A", true}, {"B", false}, {"C", false}}};
    qs[4] = {1, {{"R1", true}, {"R2", true}, {"W", false}}};
    std::vector<std::vector<int>> rows;
    for (int p = 0; p < 10; ++p) {
        const int answered = p < 3 ? 3 : p < 6 ? 2 : p < 8 ? 1 : 0;
        std::vector<int> row;
        for (int q = 0; q < 3; ++q) row.push_back(q < answered ? 100 : 0);
        row.push_back(p < 5 ? 0 : 100);
        row.push_back(p < 5 ? 100 : 0);
        rows.push_back(row);
    }
    ItemMatrix m = matrixOf(rows, qs);
    for (int p = 0; p < 10; ++p) {
        m.ticks[m.at(p, 3)] = p < 5 ? 0b010u : 0b001u;
        m.ticks[m.at(p, 4)] = p < 5 ? 0b011u : 0b101u;
    }
    return m;
}

TEST(ItemStatisticsTest, MiskeyedQuestionIsFlaggedWithItsReasons) {
    const auto s = computeItemStatistics(miskeyRun());
    const QuestionStats& bad = s.questions[3];
    // Top group all on B (0 points), bottom group all on A (100).
    EXPECT_EQ(bad.group, 3);
    expectNear(bad.discrimination, -1.0);
    ASSERT_EQ(bad.options.size(), 3u);
    EXPECT_EQ(bad.options[0].chosen, 5);
    EXPECT_EQ(bad.options[0].chosenTop, 0);
    EXPECT_EQ(bad.options[0].chosenBottom, 3);
    EXPECT_EQ(bad.options[1].chosen, 5);
    EXPECT_EQ(bad.options[1].chosenTop, 3);
    EXPECT_EQ(bad.options[1].chosenBottom, 0);
    EXPECT_EQ(bad.options[2].chosen, 0);
    EXPECT_THAT(bad.alarms,
                ::testing::ElementsAre(
                    std::string("Отрицательная дискриминация: сильные ученики отвечают хуже "
                                "слабых"_cp),
                    std::string("Сильная группа чаще выбирает неверный вариант «B», чем верный "
                                "«A»"_cp)));
    // The good questions stay quiet: question 5's top group ticks R1 and R2
    // (3 each) and W never.
    for (int q : {0, 1, 2, 4})
        EXPECT_FALSE(s.questions[static_cast<std::size_t>(q)].flagged()) << q;
    expectNear(s.questions[4].discrimination, 1.0);
    EXPECT_EQ(s.questions[4].options[2].chosenTop, 0);
    EXPECT_EQ(s.flagged(), std::vector<int>{3});
}

TEST(ItemStatisticsTest, AllRightOptionsComparedWithTheLeastChosenRight) {
    // Question 5 turned round: pupils 0–4 tick R1 and W (0 points), 5–9 R1
    // and R2 (100). Sums: 300 300 300 200 200 400 300 300 200 200, so the
    // top group is pupils 5, 0, 1: R1 ticked 3 times, R2 once, W twice.
    // W beats R2, the least chosen right option, though not R1.
    ItemMatrix m = miskeyRun();
    for (int p = 0; p < 10; ++p) {
        m.ticks[m.at(p, 4)] = p < 5 ? 0b101u : 0b011u;
        m.points[m.at(p, 4)] = p < 5 ? 0 : 100;
    }
    const auto s = computeItemStatistics(m);
    EXPECT_EQ(s.questions[4].options[0].chosenTop, 3);
    EXPECT_EQ(s.questions[4].options[1].chosenTop, 1);
    EXPECT_EQ(s.questions[4].options[2].chosenTop, 2);
    EXPECT_THAT(s.questions[4].alarms,
                ::testing::Contains(std::string(
                    "Сильная группа чаще выбирает неверный вариант «W», чем верный «R2»"_cp)));
    // A single-choice question with the same counts and R1 as its key: W
    // (2) is chosen less than the key (3), so no option is blamed.
    m.questions[4].kind = 0;
    m.questions[4].options[1].right = false;
    EXPECT_THAT(computeItemStatistics(m).questions[4].alarms,
                ::testing::Each(::testing::Not(HasSubstr("Сильная группа"_cp))));
}

TEST(ItemStatisticsTest, TooFewPupilsRaiseNoAlarm) {
    // Negative discrimination among four pupils is one pupil's slip.
    const auto s = computeItemStatistics(matrixOf({{100, 0}, {100, 0}, {0, 100}, {0, 100}}));
    ASSERT_TRUE(s.questions[1].discrimination);
    EXPECT_LT(*s.questions[1].discrimination, 0);
    EXPECT_FALSE(s.questions[1].flagged());
}

using Lines = std::vector<std::string>;

// Windows-1251 literals as lines.
Lines cp(std::initializer_list<std::string_view> texts) {
    return Lines(texts.begin(), texts.end());
}

std::string joined(const Lines& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
    return out;
}

TEST(RunStatisticsTest, LogsGivePointsTicksAndOptions) {
    RunStatistics stats;
    stats.start(cp({"0.Столица?"_cp, "1.Чётные?"_cp, "2.Сколько?"_cp}),
                cp({"0.Столица?|||0|3|Москва|1|Париж|0|Рим|0|"_cp,
                    "1.Чётные?|||1|3|2|1|3|0|4|1|"_cp, "2.Сколько?|||2|1|4|1|"_cp}));
    const auto log = stats.parseLog(joined(cp({
        "Тест"_cp, "  Иванов "_cp, "1.Чётные?"_cp, "  + (+)  2", "  + (-)  3", "  - (+)  4",
        "0.Столица?"_cp, "  + (-)  Лондон"_cp, "  - (+)  Москва"_cp, "2.Сколько?"_cp,
        "  4 (4)  верно"_cp, "0.Столица?"_cp, "  + (+)  Москва"_cp,  // repeated: a damaged log
    })));
    EXPECT_EQ(log.pupil, "Иванов"_cp);
    // Question 2: k=100 m=2 f=100 l=1: 50 − 100 < 0 → 0; ticked 2 and 3.
    // Question 1: the pupil ticked an option the question line lacks; it
    // joins the options as wrong. Question 3: 100, no options.
    ASSERT_EQ(log.items.size(), 3u);
    EXPECT_EQ(log.items[0], (LogItems::Item{1, 0, 0b011u}));
    EXPECT_EQ(log.items[1], (LogItems::Item{0, 0, 0b1000u}));
    EXPECT_EQ(log.items[2], (LogItems::Item{2, 100, 0u}));
    stats.compute({&log});
    const auto& q = stats.statistics().questions[0];
    ASSERT_EQ(q.options.size(), 4u);
    EXPECT_EQ(q.options[3].text, "Лондон"_cp);
    EXPECT_FALSE(q.options[3].right);
    EXPECT_EQ(q.options[3].chosen, 1);
    EXPECT_EQ(stats.caption(1), "2. Чётные?"_cp);
}

TEST(RunStatisticsTest, KindIsTakenFromTheLogsWithoutQuestionLines) {
    // A results folder without its package: the texts only.
    RunStatistics stats;
    stats.start(cp({"0.Один?"_cp, "1.Все?"_cp}), {});
    const auto log = stats.parseLog(joined(
        cp({"T", "P", "0.Один?"_cp, "  + (+)  a", "1.Все?"_cp, "  + (+)  x", "  - (-)  y"})));
    ASSERT_EQ(log.items.size(), 2u);
    stats.compute({&log});
    EXPECT_EQ(stats.statistics().questions[0].kind, 0);
    EXPECT_EQ(stats.statistics().questions[1].kind, 1);
    EXPECT_EQ(stats.statistics().questions[1].options.size(), 2u);
}

TEST(RunStatisticsTest, RefreshReadsTheRunsLogsAndRereadsOnlyChangedOnes) {
    testing::ResultsFixture f(3, 2);
    RunStatistics stats;
    stats.start({"0.A?", "1.B?"}, {"0.A?|||0|2|x|1|y|0|", "1.B?|||0|2|u|1|v|0|"});
    f.station("W1@1.log.3", {"T", "P1", "0.A?", "  + (+)  x", "1.B?", "  + (+)  u"});
    f.station("W2@2.log.3", {"T", "P2", "0.A?", "  + (-)  y", "  - (+)  x"});
    f.station("W2@2.res.3", {"P2", "00:10", "0"});
    stats.refresh(f.exchange);
    const auto& s = stats.statistics();
    EXPECT_EQ(s.run.pupils, 2);
    EXPECT_EQ(s.questions[0].seen, 2);
    expectNear(s.questions[0].facility, 0.5);
    EXPECT_EQ(s.questions[1].seen, 1);
    EXPECT_EQ(s.questions[0].options[1].chosen, 1);

    f.station("W2@2.log.3.123",
              {"T", "P2", "0.A?", "  + (-)  y", "  - (+)  x", "1.B?", "  + (+)  u"});
    f.station("W3@3.log.33", {"T", "P3", "0.A?", "  + (+)  x"});
    stats.refresh(f.exchange);
    EXPECT_EQ(stats.statistics().questions[1].seen, 2);
    EXPECT_EQ(stats.statistics().run.pupils, 2);

    // The window lists the same logs itself: the final log speaks for its
    // station, another run's log is not listed.
    const auto listed = listRunLogs(f.exchange.dir(), 3);
    ASSERT_EQ(listed.logs.size(), 2u);
    EXPECT_EQ(listed.logs[0].name, "W1@1.log.3");
    EXPECT_EQ(listed.logs[1].name, "W2@2.log.3.123");
}

// Three questions with options A (right) and B; six pupils. Three strong
// ones answer questions 1 and 3 right (sum 200) but tick B on question 2;
// three weak ones tick A there only (sum 100). Option B of question 2 reads
// "<b>B</b>", as a test may write it.
struct FlaggedRun {
    RunStatistics stats;
    std::vector<AnalysisQuestion> questions;
    FlaggedRun() {
        std::vector<std::string> texts, lines;
        for (int q = 0; q < 3; ++q) {
            texts.push_back(std::to_string(q) + ".Q" + std::to_string(q));
            lines.push_back(texts.back() + "|||0|2|A|1|" + (q == 1 ? "<b>B</b>" : "B") + "|0|");
        }
        stats.start(texts, lines);
        const std::string strong =
            joined({"T", "S", "0.Q0", "  + (+)  A", "1.Q1", "  + (-)  <b>B</b>", "  - (+)  A",
                    "2.Q2", "  + (+)  A"});
        const std::string weak = joined({"T", "W", "0.Q0", "  + (-)  B", "  - (+)  A", "1.Q1",
                                         "  + (+)  A", "2.Q2", "  + (-)  B", "  - (+)  A"});
        std::vector<LogItems> logs;
        for (int p = 0; p < 6; ++p) logs.push_back(stats.parseLog(p < 3 ? strong : weak));
        std::vector<const LogItems*> read;
        for (const auto& l : logs) read.push_back(&l);
        stats.compute(read);
        // The analysis of the same run: 300, 300, 300 over six pupils.
        for (int q = 0; q < 3; ++q) {
            AnalysisQuestion a;
            a.text = texts[static_cast<std::size_t>(q)];
            a.data.total = 300;
            a.data.count = 6;
            questions.push_back(a);
        }
    }
};

TEST(FolderStatisticsTest, ResultsFolderGivesTheRunsStatistics) {
    testing::ResultsFixture f(3, 2);
    // The package: header lines, then the masked question lines. Question 2
    // ticks all right options, which its logs could not show (no pupil left
    // a wrong option unticked).
    f.station("test.3", {"1.4", "0", "5 95", "<?>2", scrambleLine("0.A?|||0|2|x|1|y|0|"),
                         scrambleLine("1.B?|||1|2|u|1|v|1|")});
    f.station("W1@1.log.3.77",
              {"T", "P1", "0.A?", "  + (+)  x", "1.B?", "  + (+)  u", "  + (+)  v"});
    f.station("W2@2.log.3", {"T", "P2", "0.A?", "  + (-)  y", "  - (+)  x"});
    f.station("W3@3.log.5", {"T", "P3", "0.A?", "  + (+)  x"});
    f.dir.write("x/W4@4.log.3", "not a record");
    EXPECT_EQ(logSessions(f.exchange.dir()), (std::vector<int>{3, 5}));

    RunStatistics stats;
    EXPECT_EQ(folderStatistics(f.exchange.dir(), 3, stats), 2);
    const auto& s = stats.statistics();
    ASSERT_EQ(s.questions.size(), 2u);
    EXPECT_EQ(s.questions[0].seen, 2);
    EXPECT_EQ(s.questions[1].kind, 1);
    ASSERT_EQ(s.questions[0].options.size(), 2u);
    EXPECT_EQ(s.questions[0].options[1].chosen, 1);
    EXPECT_EQ(stats.caption(1), "2. B?");

    // Without the package the texts come from the logs.
    f.remove("test.3");
    RunStatistics fromLogs;
    EXPECT_EQ(folderStatistics(f.exchange.dir(), 3, fromLogs), 2);
    EXPECT_EQ(fromLogs.statistics().questions.size(), 2u);
    EXPECT_EQ(fromLogs.statistics().questions[1].seen, 1);
}

TEST(StatsTextTest, ReportSectionNamesTheFlaggedQuestion) {
    FlaggedRun run;
    const std::string text = joined(statisticsReportLines(run.stats));
    EXPECT_THAT(text, HasSubstr("Возможна ошибка в ключе:"_cp));
    EXPECT_THAT(text, HasSubstr("2. Q1\r\n  Отрицательная дискриминация"_cp));
    EXPECT_THAT(text, HasSubstr("вариант «<b>B</b>», чем верный «A»"_cp));
    // Question 2: seen 6, facility 0.50, deviation √(1.5/5) = 0.55,
    // discrimination 0 − 1 = −1.00 (groups of round(1.62) = 2), flagged.
    EXPECT_THAT(text, HasSubstr("  2         6      0.50   0.55   -1.00"));
    EXPECT_THAT(text, HasSubstr("-1.00  -1.00  !"));
    EXPECT_THAT(text, HasSubstr("   3 /  0 /  2  (+) A"));
    EXPECT_THAT(text, HasSubstr("KR-20: "));
}

TEST(StatsTextTest, AnalysisReportEndsWithTheStatistics) {
    FlaggedRun run;
    AnalysisReportInput in;
    in.runTitle = "Title";
    in.now = "16.12.2026   10:11:12";
    in.questions = run.questions;
    const auto plain = buildAnalysisReport(in);
    in.statistics = &run.stats;
    const auto lines = buildAnalysisReportLines(in);
    const auto texts = analysisReportTexts(lines);
    // The report as it was, byte for byte, then the statistics.
    ASSERT_GT(texts.size(), plain.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + plain.size()), plain);
    EXPECT_EQ(texts[plain.size()], "");
    EXPECT_EQ(texts[plain.size() + 1], "Статистика вопросов:"_cp);
    for (std::size_t i = plain.size(); i < lines.size(); ++i) {
        EXPECT_LE(texts[i].size(), kAnalysisReportWidth) << texts[i];
        EXPECT_TRUE(lines[i].kind == AnalysisLineKind::Statistics ||
                    lines[i].kind == AnalysisLineKind::Continuation);
    }
    // The web page takes its question rows as before and adds the tables,
    // the option's markup escaped, the reasons in red.
    WebReportInput web;
    web.shortTitle = "T";
    web.analysis = lines;
    web.statistics = &run.stats;
    const std::string page = joined(buildWebReport(web).lines);
    EXPECT_THAT(page, HasSubstr("<h2>Статистика вопросов:</h2>"_cp));
    EXPECT_THAT(
        page,
        HasSubstr(
            "<span class=\"error\">Сильная группа чаще выбирает неверный "
            "вариант &laquo;&lt;b&gt;B&lt;/b&gt;&raquo;, чем верный &laquo;A&raquo;</span>"_cp));
    EXPECT_THAT(page, ::testing::Not(HasSubstr("<b>B")));
    EXPECT_THAT(page, HasSubstr("<td class=\"proc\">-1.00</td>"));
    web.statistics = nullptr;
    EXPECT_THAT(joined(buildWebReport(web).lines),
                ::testing::Not(HasSubstr("Статистика вопросов"_cp)));
}

TEST(StatsWorkbookTest, SecondWorkbookBesideThePerQuestionOne) {
    EXPECT_EQ(statisticsWorkbookName("/x/2024_05_17_Физика.xls"_cp),
              "/x/2024_05_17_Физика_stat.xls"_cp);
    EXPECT_EQ(statisticsWorkbookName("/x/a.XLS"), "/x/a_stat.xls");
    EXPECT_EQ(statisticsWorkbookName("/x/a"), "/x/a_stat.xls");

    FlaggedRun run;
    testing::TempDir dir;
    RecordingMessages messages;
    const std::string path = dir.file("s_stat.xls");
    ASSERT_TRUE(exportStatisticsWorkbook(path, run.stats, "T", WorkbookTime{}, messages));
    const auto sheet = testing::biffCells(*readFile(path, 1u << 20));
    auto at = [&](int row, int column) -> const testing::BiffCell& {
        return sheet.at({row, column});
    };
    // Question 2 on row 5: number, seen, figures as numbers, its caption in
    // bold and the reasons on the rows below it.
    EXPECT_EQ(at(5, 1).value, 2);
    EXPECT_EQ(at(5, 2).value, 6);
    EXPECT_DOUBLE_EQ(at(5, 3).value, 0.5);
    EXPECT_DOUBLE_EQ(at(5, 5).value, -1.0);
    EXPECT_EQ(at(5, 7).text, "2. Q1");
    EXPECT_EQ(at(5, 7).font, 0x4000u);
    EXPECT_THAT(at(6, 7).text, HasSubstr("Отрицательная дискриминация"_cp));
    EXPECT_THAT(at(7, 7).text, HasSubstr("«<b>B</b>»"_cp));
    // A figure that cannot be computed is the dash, not a number.
    RunStatistics one;
    one.start({"0.Q"}, {"0.Q|||2|1|4|1|"});
    const auto log = one.parseLog(joined(cp({"T", "P", "0.Q", "  4 (4)  верно"_cp})));
    one.compute({&log});
    const std::string path2 = dir.file("one_stat.xls");
    ASSERT_TRUE(exportStatisticsWorkbook(path2, one, "T", WorkbookTime{}, messages));
    const auto sheet2 = testing::biffCells(*readFile(path2, 1u << 20));
    EXPECT_EQ(sheet2.at({4, 4}).text, std::string(kNoFigure));
    EXPECT_DOUBLE_EQ(sheet2.at({4, 3}).value, 1.0);
}

TEST(StatsTextTest, NothingAnsweredGivesNoSection) {
    RunStatistics stats;
    stats.start({"0.Q"}, {"0.Q|||0|1|A|1|"});
    stats.compute({});
    EXPECT_TRUE(statisticsReportLines(stats).empty());
}

}  // namespace
}  // namespace quizora::srv
