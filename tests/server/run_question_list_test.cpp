/*
 * Checks the question-list builders from the smallest step up. keepRange trims numbered lines to
 * an inclusive range, and drawAtRandom removes lines at positions a RandomSource picks.
 * buildQuestionList reads a fixture test folder and applies both steps, and the single- and
 * multi-test builders turn its output into run lists with sections. Scripted and counting random
 * sources make each draw predictable, so the expected survivors can be traced by hand. Seeded
 * StdRandom instances check only counts and order. Missing files and bad entries are checked
 * through the texts that RecordingMessages keeps.
 */
#include "selection/run_question_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "cp1251.h"
#include "selection_fixtures.h"

namespace quizora::srv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::fixtureLine;
using testing::plainLines;
using testing::TempDir;
using testing::writeFixtureTest;

// Gives "1".."n", so each line's text equals its 1-based position. For n = 3 the result is
// {"1","2","3"}, and n <= 0 gives an empty vector.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> v;
    for (int k = 1; k <= n; ++k) v.push_back(std::to_string(k));
    return v;
}

// Question names "t-Qk" for k in from..to.
std::vector<std::string> questions(const std::string& folder, std::vector<int> ks) {
    std::vector<std::string> out;
    // Names follow the fixture pattern folder + "-Q" + k. For example, folder "t" and k = 4 give
    // "t-Q4", which is what plainLines yields for fixture lines.
    for (int k : ks) out.push_back(folder + "-Q" + std::to_string(k));
    return out;
}

// Inclusive on both ends: span(3, 12) holds the 10 values 3..12. Every caller here passes from <=
// to.
std::vector<int> span(int from, int to) {
    std::vector<int> v(static_cast<std::size_t>(to - from + 1));
    std::iota(v.begin(), v.end(), from);
    return v;
}

// Remembers the range of every draw.
class CountingRandom : public RandomSource {
public:
    // Always answers 0, so each draw removes the first remaining line. The asked list records the
    // range of every draw in call order.
    int below(int n) override {
        asked.push_back(n);
        return 0;
    }
    std::vector<int> asked;
};

// One keepRange case: the count of numbered input lines, the from/to bounds and the lines expected
// to remain.
struct RangeCase {
    int lines, from, to;
    std::vector<std::string> expected;
};

class KeepRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(KeepRange, KeepsLinesFromTo) {
    const RangeCase& c = GetParam();
    auto lines = numbered(c.lines);
    keepRange(lines, c.from, c.to);
    EXPECT_EQ(lines, c.expected);
}

// The first case clips the end to the input: 10 lines with 3..12 leave "3".."10". A from of 0 acts
// like 1. A to below from (1..0, 1..-1), a start past the end (7..9) and an empty input all leave
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepRange,
    ::testing::Values(RangeCase{10, 3, 12, {"3", "4", "5", "6", "7", "8", "9", "10"}},
                      RangeCase{5, 2, 3, {"2", "3"}}, RangeCase{5, 1, 5, numbered(5)},
                      RangeCase{5, 0, 2, {"1", "2"}}, RangeCase{5, 1, 0, {}},
                      RangeCase{5, 1, -1, {}}, RangeCase{5, 7, 9, {}}, RangeCase{0, 1, 5, {}}));

TEST(DrawAtRandom, RemovesTheDrawnPositionAmongTheRemaining) {
    std::vector<std::string> lines{"a", "b", "c", "d", "e"};
    // b (position 1 of 5), then a (position 0 of 4).
    ScriptedRandom random({1, 0});
    // Keeping 3 of 5 takes exactly two draws. Each index counts among the lines still present at
    // that draw.
    drawAtRandom(lines, 3, random);
    EXPECT_THAT(lines, ElementsAre("c", "d", "e"));

    std::vector<std::string> more{"a", "b", "c", "d", "e", "f"};
    // The last of 6 (f), then position 2 of 5 (c), then the last of 4 (e).
    ScriptedRandom random2({5, 2, 3});
    // Going from six lines to three takes three draws over ranges 6, 5 and 4. Index 5 is therefore
    // the last of 6, and index 3 the last of 4.
    drawAtRandom(more, 3, random2);
    EXPECT_THAT(more, ElementsAre("a", "b", "d"));
}

TEST(DrawAtRandom, AsksOneDrawPerRemovalAndKeepsFileOrder) {
    auto lines = numbered(1000);
    CountingRandom counting;
    // Three removals give three draws with shrinking ranges 1000, 999, 998. Because each draw
    // answers 0, lines "1", "2" and "3" go and "4" becomes the front.
    drawAtRandom(lines, 997, counting);
    EXPECT_THAT(counting.asked, ElementsAre(1000, 999, 998));
    EXPECT_THAT(lines, ::testing::SizeIs(997));
    EXPECT_EQ(lines.front(), "4");

    // Which lines survive depends on the generator, so only the count and the ascending file order
    // are checked.
    StdRandom random(7);
    auto big = numbered(1000);
    drawAtRandom(big, 200, random);
    ASSERT_EQ(big.size(), 200u);
    for (std::size_t i = 1; i < big.size(); ++i)
        EXPECT_LT(std::stoi(big[i - 1]), std::stoi(big[i]));

    // Asking to keep more lines than exist leaves the list unchanged. Keeping 0 empties it.
    auto few = numbered(3);
    drawAtRandom(few, 5, random);
    EXPECT_EQ(few, numbered(3));
    drawAtRandom(few, 0, random);
    EXPECT_TRUE(few.empty());
}

class BuildQuestionList : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder holding fixture test "t" with 20 questions. build()
    // passes that folder and the shared recorder to buildQuestionList, so messages can be checked
    // afterwards.
    void SetUp() override { writeFixtureTest(root, "t", "Title", 20); }
    std::string dir() const { return root.path() + "t/"; }
    std::vector<std::string> build(int from, int to, int count, bool drawNow, DrawMode mode,
                                   RandomSource& random) {
        return buildQuestionList(dir(), from, to, count, drawNow, mode, random, messages);
    }

    TempDir root;
    RecordingMessages messages;
};

TEST_F(BuildQuestionList, LinesCarryTheirTestDirectory) {
    ScriptedRandom random({0});
    // The count equals the size of the range 3..5, so every line survives. Each line is the test
    // folder, a '|' and the fixture line as scrambleLine stores it. plainLines strips this back to
    // the question name.
    auto lines = build(3, 5, 3, false, {true, false}, random);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], dir() + "|" + scrambleLine(fixtureLine("t", 3)));
    EXPECT_THAT(plainLines(lines), ElementsAreArray(questions("t", {3, 4, 5})));
}

TEST_F(BuildQuestionList, DrawsOnlyWhenEveryStationGetsTheSameSet) {
    struct Case {
        DrawMode mode;
        bool drawNow;
        std::size_t expected;
    };
    // Random count 5 of range 3..12.
    const Case cases[] = {
        {{true, false}, false, 5},    // one set for all stations, drawn here
        {{true, true}, false, 10},    // every station draws its own
        {{true, true}, true, 5},      // an export draws at once
        {{false, false}, false, 10},  // consecutive: exactly the range
        {{false, true}, true, 10},
    };
    // Each case gets a new generator with the same seed, so one case's draws cannot shift
    // another's.
    for (const Case& c : cases) {
        StdRandom random(11);
        // The range 3..12 holds 10 questions. Only the cases that draw on the server cut the list
        // to 5; the others return the whole range.
        auto lines = plainLines(build(3, 12, 5, c.drawNow, c.mode, random));
        EXPECT_EQ(lines.size(), c.expected);
        // Survivors are questions 3..12 in file order.
        auto range = questions("t", span(3, 12));
        // std::includes needs both sequences ordered by the same comparison. The lambda compares
        // the number after "t-Q" (substr(3)). This proves the survivors are a subset of 3..12
        // still in ascending file order.
        EXPECT_TRUE(std::includes(range.begin(), range.end(), lines.begin(), lines.end(),
                                  [](const std::string& a, const std::string& b) {
                                      return std::stoi(a.substr(3)) < std::stoi(b.substr(3));
                                  }));
    }
    // With the file present and a valid range, no mode records a message.
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(BuildQuestionList, ScriptedDrawPicksTheSurvivors) {
    // Of 3..12 remove positions 0 (3), 0 (4), 7 (12), 2 (7), 0 (5).
    ScriptedRandom random({0, 0, 7, 2, 0});
    auto lines = plainLines(build(3, 12, 5, false, {true, false}, random));
    EXPECT_THAT(lines, ElementsAreArray(questions("t", {6, 8, 9, 10, 11})));
}

TEST_F(BuildQuestionList, MissingQuestionFileAndZeroCount) {
    ScriptedRandom random({0});
    // A zero count returns an empty list silently, even over the valid range 1..20.
    EXPECT_TRUE(build(1, 20, 0, false, {}, random).empty());
    EXPECT_TRUE(messages.entries.empty());

    const std::string gone = root.path() + "gone/";
    // For a folder without test.tst, both a nonzero and a zero count return empty. Each call
    // records the not-found message, so the missing file is reported even when nothing would be
    // drawn.
    for (int count : {3, 0}) {
        EXPECT_TRUE(buildQuestionList(gone, 1, 20, count, false, {}, random, messages).empty());
    }
    // The expected text includes the folder exactly as passed, trailing slash included.
    EXPECT_THAT(
        messages.texts(),
        ElementsAre(
            std::string("Файл 'test.tst' с вопросами не найден в каталоге '"_cp) + gone + "'.",
            std::string("Файл 'test.tst' с вопросами не найден в каталоге '"_cp) + gone + "'."));
}

TEST(BuildSingleTestList, OneSectionWithTheTrimmedTitle) {
    TempDir root;
    writeFixtureTest(root, "t", "Title", 20);
    SelectionPanel panel;
    // The panel starts at 20 questions, then is narrowed to 3..12 with a count of 5.
    panel.setUpForTest(20, 0, 10);
    panel.commitTo(12);
    panel.commitFrom(3);
    panel.commitCount(5);
    RecordingMessages messages;
    StdRandom random(3);

    // Not exporting while the stations draw their own sets sends the whole range of 10. The
    // title's surrounding blanks are trimmed for the single section.
    auto run = buildRunQuestionList(panel, root.path() + "t/", "  Title ", root.path(), {}, false,
                                    random, messages);
    EXPECT_EQ(run.lines.size(), 10u);  // different sets: the stations draw
    ASSERT_EQ(run.sections.size(), 1u);
    EXPECT_EQ(run.sections[0].title, "Title");
    EXPECT_EQ(run.sections[0].lines, 10);

    // Passing true as the export flag draws at once, so both the list and its section shrink to
    // the count of 5.
    auto exported = buildRunQuestionList(panel, root.path() + "t/", "Title", root.path(), {}, true,
                                         random, messages);
    EXPECT_EQ(exported.lines.size(), 5u);
    EXPECT_EQ(exported.sections[0].lines, 5);
}

class MultiTestList : public ::testing::Test {
protected:
    void SetUp() override {
        // Three fixture tests of different sizes: a has 10 questions, b has 20 and c has 5.
        writeFixtureTest(root, "a", "Alpha", 10);
        writeFixtureTest(root, "b", "Beta", 20);
        writeFixtureTest(root, "c", "Gamma", 5);
    }
    std::vector<SelectionRecord> subTests() const {
        // Each title ends with its folder in parentheses. The expected results show that the first
        // number is the count, the last two are the question range, and the second equals the
        // test's size here. Beta appears twice: once with count 0 and once with count 1 over just
        // question 20.
        return {{"Alpha (a)", {2, 10, 1, 10}},
                {"Beta (b)", {0, 20, 1, 20}},
                {"Gamma (c)", {3, 5, 2, 4}},
                {"Beta (b)", {1, 20, 20, 20}}};
    }

    TempDir root;
    RecordingMessages messages;
};

TEST_F(MultiTestList, GroupMarkerAndSectionPerUsedTest) {
    StdRandom random(5);
    // Drawing is left to the stations, so each used test gets a "<?>" marker carrying its count,
    // followed by its whole range. The Beta record with count 0 gets neither a marker nor a
    // section, leaving three sections for four records.
    auto run = buildMultiTestList(root.path(), subTests(), {true, true}, false, random, messages);
    EXPECT_THAT(plainLines(run.lines),
                ElementsAre("<?>2", "a-Q1", "a-Q2", "a-Q3", "a-Q4", "a-Q5", "a-Q6", "a-Q7", "a-Q8",
                            "a-Q9", "a-Q10", "<?>3", "c-Q2", "c-Q3", "c-Q4", "<?>1", "b-Q20"));
    // Each line's prefix is the root plus the folder named in the parentheses, with a slash.
    EXPECT_EQ(run.lines[1].substr(0, run.lines[1].find('|')), root.path() + "a/");
    ASSERT_EQ(run.sections.size(), 3u);
    // Titles as the entries carry them, with the blank before "(".
    EXPECT_EQ(run.sections[0].title, "Alpha ");
    EXPECT_EQ(run.sections[0].lines, 10);
    EXPECT_EQ(run.sections[1].title, "Gamma ");
    EXPECT_EQ(run.sections[1].lines, 3);
    // The second Beta record adds one line, since its range is question 20 alone.
    EXPECT_EQ(run.sections[2].lines, 1);
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(MultiTestList, DrawNowDrawsAndLeavesOutMarkers) {
    StdRandom random(5);
    auto run = buildMultiTestList(root.path(), subTests(), {true, true}, true, random, messages);
    // Drawing now keeps count lines per test and writes no markers: 2 of Alpha, 3 of Gamma (whose
    // range holds exactly 3) and 1 of Beta, for 6 in total.
    EXPECT_EQ(run.lines.size(), 2u + 3u + 1u);
    for (const auto& l : run.lines) EXPECT_NE(l.rfind("<?>", 0), 0u);
    EXPECT_EQ(run.sections[0].lines, 2);
}

TEST_F(MultiTestList, BadEntriesAreLeftOut) {
    // A record without a parenthesised folder, one naming a parent directory and one naming a
    // dot-folder are each rejected. A folder lacking test.tst still gets its marker and a section
    // with no lines. Gamma keeps the single question of its 1..1 range.
    std::vector<SelectionRecord> subs{{"no folder", {1, 5, 1, 5}},
                                      {"Escape (../a)", {1, 5, 1, 5}},
                                      {"Hidden (.git)", {1, 5, 1, 5}},
                                      {"Missing (zz)", {2, 5, 1, 5}},
                                      {"Gamma (c)", {1, 5, 1, 1}}};
    StdRandom random(5);
    auto run = buildMultiTestList(root.path(), subs, {true, true}, false, random, messages);
    EXPECT_THAT(plainLines(run.lines), ElementsAre("<?>2", "<?>1", "c-Q1"));
    ASSERT_EQ(run.sections.size(), 2u);
    EXPECT_EQ(run.sections[0].title, "Missing ");
    EXPECT_EQ(run.sections[0].lines, 0);
    // Each rejected entry records these two texts, in this order, before the not-found message for
    // zz.
    const auto bad = [](const std::string& e) {
        return std::vector<std::string>{
            std::string("Неверная информация о тесте: '"_cp) + e + "'.",
            std::string("Неправильная информация о тесте '"_cp) + e + "'."};
    };
    std::vector<std::string> expected;
    for (const char* e : {"no folder", "Escape (../a)", "Hidden (.git)"}) {
        auto two = bad(e);
        expected.insert(expected.end(), two.begin(), two.end());
    }
    expected.push_back(std::string("Файл 'test.tst' с вопросами не найден в каталоге '"_cp) +
                       root.path() + "zz/'.");
    EXPECT_EQ(messages.texts(), expected);
}

TEST_F(MultiTestList, PoolsHoldWholeRanges) {
    // Pools keep the whole range of each used test with its count beside it, without drawing or
    // markers. For example, Alpha's pool has all 10 lines while its count is 2. Beta's count-0
    // record again yields no pool.
    auto pools = buildMultiTestPools(root.path(), subTests(), messages);
    ASSERT_EQ(pools.size(), 3u);
    EXPECT_EQ(pools[0].count, 2);
    EXPECT_EQ(pools[0].title, "Alpha ");
    EXPECT_THAT(plainLines(pools[0].lines), ElementsAreArray(questions("a", span(1, 10))));
    EXPECT_EQ(pools[1].count, 3);
    EXPECT_THAT(plainLines(pools[1].lines), ElementsAreArray(questions("c", {2, 3, 4})));
    EXPECT_THAT(plainLines(pools[2].lines), ElementsAre("b-Q20"));
}

TEST(RunQuestionList, LargeTestBuildsWhole) {
    TempDir root;
    writeFixtureTest(root, "big", "Big", 1000);
    SelectionPanel panel;
    // Under the panel's defaults, the stations draw, so the whole 1000-question range goes out.
    // After different sets are turned off and the count is set to 250, the server draws and 250
    // lines remain.
    panel.setUpForTest(1000, 0, 10);
    RecordingMessages messages;
    StdRandom random(1);
    auto run = buildRunQuestionList(panel, root.path() + "big/", "Big", root.path(), {}, false,
                                    random, messages);
    EXPECT_EQ(run.lines.size(), 1000u);
    panel.setDifferentSets(false);
    panel.commitCount(250);
    auto drawn = buildRunQuestionList(panel, root.path() + "big/", "Big", root.path(), {}, false,
                                      random, messages);
    EXPECT_EQ(drawn.lines.size(), 250u);
}

}  // namespace
}  // namespace quizora::srv
