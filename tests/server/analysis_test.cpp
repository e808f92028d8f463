/*
 * Tests the per-question analysis of pupils' answer logs and the geometry of its bar chart.
 * tallyAnswerLine and blockPercent score one block of answer lines, roundHalfEven rounds the
 * fractions and answersTextOf renders a definition line. Analysis is started with question texts
 * and definition lines, then fed logs through refresh over a fixture's exchange folder, through
 * addLog, or through countLog or countLogText followed by addCounts. Each question gathers a
 * count, a total of percents and lists by computer and by pupil. The chart tests derive bar
 * widths, levels, hit zones and coloured bands from the box size and the bar count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "cp1251.h"
#include "key_xor_crypt.h"
#include "results/analysis.h"
#include "results/analysis_chart.h"
#include "results_fixture.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::ResultsFixture;
using quizora::testing::str;
using ::testing::ElementsAre;

namespace {

// Feeds all lines into one tally, so the percent covers the whole block, as a log's answers under
// one question would.
std::optional<int> percentOf(const std::vector<std::string>& lines) {
    BlockTally t;
    for (const auto& l : lines) tallyAnswerLine(l, t);
    return blockPercent(t);
}

// The questions of a small run, numbered as in the package.
const std::vector<std::string> kTexts{
    str("0.Столица Франции?"_cp), str("1.Отметьте простые числа"_cp),
    str("2.Сколько будет 2+2?&#&<f2>(ответ дайте числом)"_cp), "3.Nobody got here"};
const std::vector<std::string> kLines{
    str("0.Столица Франции?|||0|2|Париж|1|Лион|0|"_cp),
    str("1.Отметьте простые числа|||1|4|2|1|3|1|4|0|6|0|"_cp),
    str("2.Сколько будет 2+2?&#&<f2>(ответ дайте числом)|pic.bmp||2|1|4|1|"_cp),
    "3.Nobody got here|||3|1|a$%$b|1|"};

// Puts the title line and the pupil line before the body; the second line is what the lists show
// as the pupil's name.
std::vector<std::string> answerLog(std::string pupil, std::vector<std::string> body) {
    std::vector<std::string> l{"Test title", std::move(pupil)};
    l.insert(l.end(), body.begin(), body.end());
    return l;
}

}  // namespace

TEST(AnalysisPercent, BlocksOfEveryKind) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::optional<int> percent;
    };
    // Worked cases: "one of two, no wrong" has two right options with one ticked and one wrong
    // option left unticked, giving 1/2 - 0/1 = 50%. Ticking one right and one wrong of two each
    // gives 1/2 - 1/2 = 0. A line with " верно" or " неверно" is one right option, ticked only for
    // " верно", so two of three gives 200/3, rounded to 67.
    const Case cases[] = {
        {"one right", {"  + (+)  A"}, 100},
        {"one wrong", {"  + (-)  B", "  - (+)  A"}, 0},
        {"all right: one right and one wrong ticked",
         {"  + (+)  A", "  - (+)  B", "  + (-)  C", "  - (-)  D"},
         0},
        {"all right: both right, no wrong", {"  + (+)  A", "  + (+)  B", "  - (-)  C"}, 100},
        {"all right: one of two, no wrong", {"  + (+)  A", "  - (+)  B", "  - (-)  C"}, 50},
        {"12.5 goes to the even 12",
         {"  + (+)  1", "  - (+)  2", "  - (+)  3", "  - (+)  4", "  - (+)  5", "  - (+)  6",
          "  - (+)  7", "  - (+)  8"},
         12},
        {"37.5 goes to the even 38",
         {"  + (+)  1", "  + (+)  2", "  + (+)  3", "  - (+)  4", "  - (+)  5", "  - (+)  6",
          "  - (+)  7", "  - (+)  8"},
         38},
        {"number right", {str("  7 (7)  верно"_cp)}, 100},
        {"number wrong", {str("  8 (7)  неверно"_cp)}, 0},
        {"matching two of three",
         {str("  + A <-> B (B)  верно"_cp), str("  - C <-> E (D)  неверно"_cp),
          str("  + E <-> F (F)  верно"_cp)},
         67},
        {"nothing right to count", {"  - (-)  x", "  + (-)  y"}, std::nullopt},
        {"no lines", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(percentOf(c.lines), c.percent) << c.what;

    // Exact halves go to the even neighbour: 5/2 = 2.5 gives 2, 7/2 = 3.5 gives 4 and -2.5 gives
    // -2. 200/3 is no half and rounds to 67.
    EXPECT_EQ(roundHalfEven(5, 2), 2);
    EXPECT_EQ(roundHalfEven(7, 2), 4);
    EXPECT_EQ(roundHalfEven(-5, 2), -2);
    EXPECT_EQ(roundHalfEven(200, 3), 67);
}

TEST(AnalysisAnswers, ShownAsTheEditorShowsThem) {
    EXPECT_EQ(answersTextOf(kLines[0]), str("  (+) Париж\r\n  (-) Лион"_cp));
    EXPECT_EQ(answersTextOf(kLines[2]), "  4");
    // Alternatives: "$%$" as "|", a literal bar ("%#%" in the line) as "\|".
    EXPECT_EQ(answersTextOf("0.Q|||3|1|Moscow$%$a%#%b|1|"), "  Moscow|a\\|b");
    EXPECT_EQ(answersTextOf(str("0.Q|||5|2|Москва&#&Россия|1|Париж&#&Франция|1|"_cp)),
              str("  (+) Москва <-> Россия\r\n  (+) Париж <-> Франция"_cp));
    EXPECT_EQ(answersTextOf("0.Q|||0|9|"), "");  // not a question line
}

TEST(Analysis, CountsEachPupilPerQuestionFromTheLogs) {
    ResultsFixture f(3, 4);
    f.station("A@1.log.3", answerLog(str(" Иванов "_cp),
                                     {str("0.Столица Франции?"_cp), "  + (+)  Paris",
                                      str("2.Сколько будет 2+2?&#&<f2>(ответ дайте числом)"_cp),
                                      str("  4 (4)  верно"_cp)}));
    f.station("B@2.log.3.0123",
              answerLog(str("Петров"_cp), {str("0.СТОЛИЦА ФРАНЦИИ?"_cp), "  + (+)  Paris"}));
    f.station("C@3.log.3",
              answerLog(str("Сидоров"_cp), {str("0.Столица Франции?"_cp), "  + (-)  Lyon",
                                            "  - (+)  Paris", "not a question", "  stray"}));
    // A .res file is not a log and adds nothing.
    f.station("D@4.res.3", {"not a log"});
    Analysis a;
    a.start(kTexts, kLines);
    a.refresh(f.exchange);

    const auto& q = a.questions();
    ASSERT_EQ(q.size(), 4u);
    // Three pupils scored 100, 100 and 0 on question 0, so the total is 200 and the average 200/3
    // rounds to 67. Rows show the percent padded to three places, and the pupil name trimmed.
    EXPECT_EQ(q[0].data.count, 3);
    EXPECT_EQ(q[0].data.total, 200);
    EXPECT_EQ(a.average(0), 67);
    EXPECT_EQ(q[0].data.byComputer, "\r\n100% (A@1.3)\r\n100% (B@2.3.0123)\r\n  0% (C@3.3)");
    EXPECT_EQ(q[0].data.byPupil, str("\r\n100% (Иванов)\r\n100% (Петров)\r\n  0% (Сидоров)"_cp));
    EXPECT_EQ(q[2].data.count, 1);
    EXPECT_EQ(a.average(2), 100);
    // A question nobody answered has no average, and neither does an index past the last question.
    EXPECT_EQ(q[3].data.count, 0);
    EXPECT_EQ(a.average(3), std::nullopt);
    EXPECT_EQ(a.average(9), std::nullopt);

    // Recomputed from scratch on every refresh.
    f.remove("C@3.log.3");
    a.refresh(f.exchange);
    // Removing C, who scored 0, leaves two pupils and the same total of 200. q is read again
    // through the same reference after refresh.
    EXPECT_EQ(q[0].data.count, 2);
    EXPECT_EQ(q[0].data.total, 200);
}

TEST(Analysis, DamagedLogsWaitForTheNextPoll) {
    ResultsFixture f(3, 4);
    // A half-written log is skipped, not counted in part, and the same file counts once it is
    // whole.
    f.halfWritten("A@1.log.3", answerLog("P", {kTexts[0], "  + (+)  Paris"}));
    Analysis a;
    a.start(kTexts, kLines);
    a.refresh(f.exchange);
    EXPECT_EQ(a.questions()[0].data.count, 0);
    f.station("A@1.log.3", answerLog("P", {kTexts[0], "  + (+)  Paris"}));
    a.refresh(f.exchange);
    EXPECT_EQ(a.questions()[0].data.count, 1);
}

TEST(Analysis, HostileLogsStayBounded) {
    Analysis a;
    a.start(kTexts, kLines);
    // A 100000-character name, one question repeated 5000 times and 20000 answer lines under
    // another must stay bounded: the name is cut to kMaxListedName and the pupil counts once per
    // question.
    std::vector<std::string> lines{"title", std::string(100000, 'N')};
    for (int i = 0; i < 5000; ++i) {
        lines.push_back(kTexts[0]);  // the same question over and over
        lines.push_back("  + (+)  Paris");
        lines.push_back("12345678901234567890");
        lines.push_back("");
    }
    lines.push_back(kTexts[2]);
    // Each line carries " верно", so it scores as right whatever else it holds.
    for (int i = 0; i < 20000; ++i) lines.push_back(str("  x (y)  верно"_cp));
    a.addLog("W@1.log.3", lines, 3);
    // An empty log, and one with only a title, add no pupil anywhere.
    a.addLog("W@2.log.3", {}, 3);
    a.addLog("W@3.log.3", {"title only"}, 3);
    // A computer name outside the usual pattern is listed as it stands.
    a.addLog("odd name", {"t", "p", kTexts[1], "  + (+)  2"}, 3);

    const auto& d0 = a.questions()[0].data;
    EXPECT_EQ(d0.count, 1);  // a pupil counts once per question
    EXPECT_EQ(d0.byPupil, "\r\n100% (" + std::string(Analysis::kMaxListedName, 'N') + ")");
    EXPECT_EQ(a.questions()[1].data.byComputer, "\r\n100% (odd name)");
    EXPECT_EQ(a.questions()[2].data.count, 1);
    EXPECT_EQ(a.average(2), 100);
}

TEST(AnalysisChart, LayoutFollowsTheWidthAndBarCount) {
    struct Case {
        int bars, box;
        int spacing, barWidth, width;
        bool scrolls;
    };
    // Worked case: 30 bars in 332 leave 300 pixels after the 32 held back. With spacing 4, a width
    // of 8 needs 30*8 + 31*4 = 364, so bars narrow to 5, where 150 + 124 = 274 fits. Past 50 bars
    // the width stays 8 and the chart grows to 60*8 + 61*4 + 32 = 756.
    const Case cases[] = {
        {10, 632, 16, 32, 632, false}, {20, 432, 6, 12, 432, false},
        {30, 332, 4, 5, 332, false},  // bars narrowed to fit
        {60, 332, 4, 8, 756, true},   // more than 50: full width, scrolls
        {0, 10, 4, 8, 36, true},      // no questions, a tiny box: no hang
        {40, 40, 4, 1, 236, true},    // bars never go below one pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bars) + " in " + std::to_string(c.box));
        ChartLayout l = layoutChart(c.bars, c.box);
        EXPECT_EQ(l.spacing, c.spacing);
        EXPECT_EQ(l.barWidth, c.barWidth);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.scrolls, c.scrolls);
    }
    // The closed form gives what narrowing one pixel at a time gives.
    for (int n = 1; n <= 50; ++n)
        for (int box = 60; box <= 1400; box += 7) {
            ChartLayout l = layoutChart(n, box);
            const int a = box - 32;
            // The reference starts at twice the spacing and narrows while n bars and n+1 gaps
            // still fill the reduced box, never below 1.
            int w = 2 * l.spacing;
            while (w > 1 && n * w + (n + 1) * l.spacing >= a) --w;
            ASSERT_EQ(l.barWidth, w) << n << " " << box;
        }
}

TEST(AnalysisChart, LevelsAxesAndHitTest) {
    // A height of 177 puts 0% at 173 and 100% at 7, 166 pixels apart, so level(50) is 173 - 83 =
    // 90.
    ChartLevels v = chartLevels(177);
    EXPECT_EQ(v.full, 166);
    EXPECT_EQ(v.base, 173);
    EXPECT_EQ(v.level(100), 7);
    EXPECT_EQ(v.level(50), 90);
    EXPECT_EQ(v.level(0), 173);

    ChartLayout l = layoutChart(10, 632);  // s 16, w 32
    ChartAxes ax = chartAxes(l, v);
    EXPECT_EQ(ax.verticalBottom, 175);
    EXPECT_EQ(ax.horizontalY, 172);
    EXPECT_EQ(ax.horizontalRight, 627);
    EXPECT_EQ(ax.tick100, 7);
    EXPECT_EQ(ax.tick50, 90);

    // Bar 0 spans 48..80, its zone ends half a spacing later, at 88.
    struct Hit {
        int x, bar;
    };
    // Each zone is one spacing plus one bar, 48 pixels wide. Bar 1 runs 88..135 and bar 9 ends at
    // 519; x before 32 or past 519 hits no bar.
    for (auto h : {Hit{31, -1}, Hit{32, 0}, Hit{87, 0}, Hit{88, 1}, Hit{135, 1}, Hit{136, 2},
                   Hit{519, 9}, Hit{520, -1}, Hit{615, -1}})
        EXPECT_EQ(barAt(l, h.x), h.bar) << h.x;
    EXPECT_EQ(barAt(layoutChart(0, 632), 100), -1);
}

TEST(AnalysisChart, BarsAreBandsOfGreenUnderTheAverageAndRedAbove) {
    ChartLevels v = chartLevels(177);
    ChartLayout l = layoutChart(10, 632);

    // With no average, a bar is one rectangle over its zone, in white or in the selected colour.
    // An index past the last bar draws nothing.
    auto empty = barRects(l, v, 0, std::nullopt, false);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0], (ChartRect{40, 3, 89, 176, kChartWhite}));
    EXPECT_EQ(barRects(l, v, 0, std::nullopt, true)[0].colour, kChartSelected);
    EXPECT_TRUE(barRects(l, v, 10, 50, false).empty());

    auto rects = barRects(l, v, 1, 67, false);  // two of three right
    // For 67% the rectangles are the background, 14 green bands (13 whole 5% bands to 65 and one
    // from 65 to 67) and 7 red ones (six from 100 down to 70 and one from 70 to 67).
    ASSERT_EQ(rects.size(), 1u + 14 + 7);
    // Greens from the bottom, the last ending at 67%; reds from the top.
    EXPECT_EQ(rects[1], (ChartRect{96, v.level(5), 128, v.level(0), lowerBandColour(5)}));
    EXPECT_EQ(rects[14], (ChartRect{96, v.level(67), 128, v.level(65), lowerBandColour(67)}));
    EXPECT_EQ(rects[15], (ChartRect{96, v.level(100), 128, v.level(95), upperBandColour(95)}));
    EXPECT_EQ(rects[21], (ChartRect{96, v.level(70), 128, v.level(67), upperBandColour(67)}));
    // The bands cover the bar from 0% to 100% without gaps or overlaps.
    int covered = 0;
    for (std::size_t i = 1; i < rects.size(); ++i) covered += rects[i].bottom - rects[i].top;
    EXPECT_EQ(covered, v.full);

    // Green still darkens between 90 and 100, while red is already full at 10 and stays there
    // below.
    EXPECT_EQ(lowerBandColour(5), (Rgb{217, 246, 217}));
    EXPECT_EQ(lowerBandColour(90), (Rgb{0, 192, 0}));
    EXPECT_EQ(lowerBandColour(100), (Rgb{0, 186, 0}));
    EXPECT_EQ(upperBandColour(95), (Rgb{255, 217, 217}));
    EXPECT_EQ(upperBandColour(10), (Rgb{255, 0, 0}));
    EXPECT_EQ(upperBandColour(5), (Rgb{255, 0, 0}));

    // A full or a zero average gives twenty bands, all of one colour.
    EXPECT_EQ(barRects(l, v, 2, 100, false).size(), 1u + 20);
    EXPECT_EQ(barRects(l, v, 2, 0, false).size(), 1u + 20);
}

TEST(Analysis, FindsQuestionsByTextWhateverTheirNumbers) {
    Analysis a;
    // Matching ignores letter case, cp1251 letters such as Ё included. Everything else must match
    // exactly: another number or a trailing space finds nothing, and an empty text never matches.
    a.start({"5.X", "0.Y", "Alpha", str("1.Ёлка"_cp)}, {});
    EXPECT_EQ(a.findQuestion("5.x"), 0);
    EXPECT_EQ(a.findQuestion("0.y"), 1);
    EXPECT_EQ(a.findQuestion("ALPHA"), 2);
    EXPECT_EQ(a.findQuestion(str("1.ёЛКА"_cp)), 3);
    EXPECT_EQ(a.findQuestion("1.Y"), std::nullopt);
    EXPECT_EQ(a.findQuestion("0.Y "), std::nullopt);
    EXPECT_EQ(a.findQuestion(""), std::nullopt);

    // Two questions with one text: the first takes the block.
    a.start({"0.Same", "0.same"}, {});
    EXPECT_EQ(a.findQuestion("0.SAME"), 0);
}

// The one-pass reading of an answer line against the definition: each mark
// counted when it stands anywhere in the line, long lines included, where a
// mark may straddle the pieces the line is read in.
TEST(AnalysisPercent, AnswerLineMarksWhereverTheyStand) {
    // The reference searches the whole line for each mark. " верно" decides first, then "
    // неверно"; only when neither appears do the option marks count, each on its own.
    auto byDefinition = [](std::string_view line) {
        auto has = [&](std::string_view part) { return line.find(part) != std::string_view::npos; };
        BlockTally t;
        if (has(" верно"_cp)) {
            t.k += 100;
            t.m += 1;
        } else if (has(" неверно"_cp)) {
            t.m += 1;
        } else {
            if (has("(+)")) t.m += 1;
            if (has("(-)")) t.l += 1;
            if (has("+ (+)")) t.k += 100;
            if (has("+ (-)")) t.f += 100;
        }
        return t;
    };
    // Short fragments, lines holding several marks and near misses of each mark test that no
    // partial match is counted.
    std::vector<std::string> lines{"  + (+)  A",
                                   "  - (+)  A",
                                   "  + (-)  B",
                                   "  - (-)  B",
                                   "+ (+)",
                                   "(+)",
                                   "(-",
                                   "(",
                                   "+",
                                   str("  слово (слово)  верно"_cp),
                                   str("  слава (слово)  неверно"_cp),
                                   str("верно"_cp),
                                   str("неверно (+)"_cp),
                                   str("  x  неверно и верно"_cp),
                                   str("  невернo"_cp),
                                   str(" верн"_cp),
                                   "  a (x) (+) (-)",
                                   "  + (-)  + (+)"};
    // Every mark at every offset of a long line.
    for (const std::string& mark : {std::string("+ (+)"), std::string("+ (-)"), std::string("(-)"),
                                    str(" верно"_cp), str(" неверно"_cp)})
        for (std::size_t pad = 0; pad < 40; ++pad)
            lines.push_back("  " + std::string(pad, 'x') + mark + std::string(40 - pad, 'y'));
    for (const auto& line : lines) {
        BlockTally got;
        tallyAnswerLine(line, got);
        const BlockTally want = byDefinition(line);
        EXPECT_EQ(std::tie(got.k, got.m, got.l, got.f), std::tie(want.k, want.m, want.l, want.f))
            << line;
    }
}

// Logs added all at once give the lists they give one by one.
TEST(Analysis, CountsAddedTogetherAsOneByOne) {
    std::vector<std::vector<std::string>> logs{
        answerLog("A", {kTexts[0], "  + (+)  Paris", kTexts[1], "  + (+)  2", "  + (-)  4"}),
        answerLog("B", {kTexts[1], "  + (+)  2", "  + (+)  3", kTexts[0], "  - (+)  Paris"}),
        answerLog("C", {}), answerLog(str("Ёлкин"_cp), {kTexts[2], str("  4 (4)  верно"_cp)})};
    // one takes each log through addLog; all counts them with countLog and adds them together with
    // addCounts, and both must give the same totals and lists.
    Analysis one, all;
    one.start(kTexts, kLines);
    all.start(kTexts, kLines);
    std::vector<LogCounts> counts;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const std::string name = "W@" + std::to_string(i) + ".log.3";
        one.addLog(name, logs[i], 3);
        counts.push_back(all.countLog(name, logs[i], 3));
    }
    std::vector<const LogCounts*> pointers;
    for (const auto& c : counts) pointers.push_back(&c);
    all.addCounts(pointers);
    // The lists are made when asked for: one question first, then a log
    // added after them must still come last in every list.
    EXPECT_EQ(all.question(1).data.byPupil, one.questions()[1].data.byPupil);
    const auto late = answerLog("D", {kTexts[1], "  + (+)  3", kTexts[0], "  + (+)  Paris"});
    one.addLog("W@9.log.3", late, 3);
    all.addLog("W@9.log.3", late, 3);
    for (int q = 0; q < one.size(); ++q) {
        const auto& a = one.questions()[q].data;
        const auto& b = all.questions()[q].data;
        EXPECT_EQ(std::tie(a.total, a.count, a.byComputer, a.byPupil),
                  std::tie(b.total, b.count, b.byComputer, b.byPupil))
            << q;
    }
    // Question 1 was answered by A, B and then D, so its count is 3, and D's row comes last in
    // question 0's list.
    EXPECT_EQ(one.questions()[1].data.count, 3);
    EXPECT_THAT(one.questions()[0].data.byPupil, ::testing::EndsWith("(D)"));
}

// Every block of up to eleven options, scored by the definition in exact
// fractions: k/m - f/l in percent, halves to the even, within 0..100.
TEST(AnalysisPercent, EverySmallBlockByDefinition) {
    // Every count runs from 0 to 11, giving 12^4 = 20736 tallies. The two ticked counts are scaled
    // by 100, as tallyAnswerLine adds them.
    for (int m = 0; m <= 11; ++m)
        for (int l = 0; l <= 11; ++l)
            for (int k = 0; k <= 11; ++k)
                for (int f = 0; f <= 11; ++f) {
                    const BlockTally t{100 * k, m, l, 100 * f};
                    const auto got = blockPercent(t);
                    if (m == 0) {
                        EXPECT_FALSE(got);
                        continue;
                    }
                    // 100 (k l - f m) / (m l), or 100 k / m without wrong options.
                    const long num = l > 0 ? 100L * (k * l - f * m) : 100L * k;
                    const long den = l > 0 ? long{m} * l : long{m};
                    const long twice = 2 * num;
                    // q is floored toward minus infinity, so the doubled remainder is never
                    // negative. Above half rounds up; an exact half goes to the even q. Example:
                    // one of eight right ticked with no wrong options gives 100/8, q = 12, r2 = 8
                    // = den, so 12 stays.
                    long q = num >= 0 ? num / den : -((-num + den - 1) / den);
                    const long r2 = twice - 2 * q * den;  // 2 * remainder, 0 <= r2 < 2 den
                    if (r2 > den || (r2 == den && q % 2 != 0)) ++q;
                    // Results fall below 0 when wrong ticks outweigh right ones; those are clipped
                    // to 0, and anything above 100 to 100.
                    const long want = std::clamp(q, 0L, 100L);
                    ASSERT_TRUE(got);
                    EXPECT_EQ(*got, want) << m << " " << l << " " << k << " " << f;
                }
}

// A deciphered text is counted as its lines would be, however its line
// ends fall.
TEST(Analysis, TextCountedAsItsLines) {
    const std::string q0 = kTexts[0], q1 = kTexts[1];
    const std::string texts[] = {
        "",
        "Title",
        "Title\r\nPupil",
        "Title\r\nPupil\r\n",
        "Title\r\n Pupil \r\n" + q0 + "\r\n  + (+)  Paris\r\n" + q1 + "\r\n  + (+)  2",
        "Title\r\nPupil\r\n" + q0 + "\r\n  + (+)  Paris\r\n" + q1 + "\r\n  + (+)  2\r\n",
        // A lone LF or CR belongs to its line: the question is not found.
        "Title\r\nPupil\r\n" + q0 + "\n\r\n  + (+)  Paris\r\n" + q1 + "\r\r\n  + (+)  2",
        "Title\nPupil\r\n" + q0 + "\r\n  + (-)  Lyon\n  - (+)  Paris\r\n" + q1 +
            "\r\n\r\n  + (+)  2\n",
        "\r\n\r\n" + q0 + "\r\n  + (+)  Paris\r\n\n",
        // Marks just past the end of a short answer line are the next line's.
        "Title\r\nPupil\r\n" + q0 + "\r\n  x\r\n  + (-) " + q1 + "\r\n  y\r\n  + (+)  2",
        "Title\r\nPupil\r\n" + q1 + "\r\n  + (+)  2\r\n  3\r\n  + (+) (-) 4\r\n  - (-)",
    };
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    // Line ends, lone CRs and LFs at every place around the 64-byte steps
    // the text is searched in.
    for (std::size_t pad = 0; pad < 140; ++pad)
        for (const char* end : {"\r\n", "\r", "\n", "\n\r\n", "\r\r\n"}) {
            // 140 paddings with five kinds of line end move the breaks across more than two
            // 64-byte steps. The trailing spaces also vary the length of the last line.
            std::string text =
                "Title\r\n" + std::string(pad, 'p') + end + q0 + "\r\n  + (+)  Paris";
            text += end;
            text += q1 + "\r\n  + (+)  2" + std::string(pad % 7, ' ') + end;
            all.push_back(std::move(text));
        }
    Analysis a;
    a.start(kTexts, kLines);
    for (const std::string& text : all) {
        // The reference splits the text with cipherLines and counts those lines; countLogText must
        // give equal LogCounts from the whole text.
        const LogCounts want = a.countLog("W@1.log.3", cipherLines(text), 3);
        EXPECT_EQ(a.countLogText("W@1.log.3", text, 3), want) << text;
    }
    // Both questions in texts[5] must be found, so the comparison above cannot pass merely because
    // both sides count nothing.
    EXPECT_EQ(a.countLogText("W@1.log.3", texts[5], 3).answers.size(), 2u);
}
