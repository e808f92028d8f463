/*
 * Checks SelectionPanel, which keeps a from..to range and a question count within a test's total,
 * along with the minutes, the run mode, the multi-test box and the enabled state of fields and
 * buttons. Each test sets the panel up with a total, a stored count and minutes. It then drives
 * the panel with committed or typed values, mode changes and clicks, and reads the range back as
 * one Range. The cases fix the rules that keep count, from and to consistent in random and
 * consecutive mode. They also cover how saveTimeAndCount writes test.dsc and reports refusals
 * through RecordingMessages.
 */
#include "selection/question_selection.h"

#include <gtest/gtest.h>

#include "cp1251.h"
#include "temp_dir.h"

namespace quizora::srv {
namespace {

using Mode = SelectionMode;

// Holds the panel's from, to and count together, so one comparison checks all three.
struct Range {
    int from, to, count;
    bool operator==(const Range&) const = default;
};

// Lets gtest print a Range in the message of a failed comparison.
std::ostream& operator<<(std::ostream& os, const Range& r) {
    return os << r.from << ".." << r.to << " count " << r.count;
}

Range rangeOf(const SelectionPanel& p) {
    return {p.from(), p.to(), p.count()};
}

// A panel for a test of `total` questions driven by the teacher into the
// given mode, range and count.
SelectionPanel panelWith(int total, Mode mode, Range r) {
    SelectionPanel p;
    // The mode is set before setup because setup places the range by mode, as the consecutive case
    // in SetUpForTest shows.
    p.setMode(mode);
    // A stored count of 0 starts from all questions, with range 1..total.
    p.setUpForTest(total, 0, 10);
    p.commitTo(r.to);
    p.commitFrom(r.from);
    // Count is committed last because committing from or to in consecutive mode resets count to
    // the range's length, which would undo an earlier count.
    p.commitCount(r.count);
    // Fails here if the commit rules moved the requested state, so a bad fixture is not taken for
    // a failing case.
    EXPECT_EQ(rangeOf(p), r) << "fixture state not reached";
    return p;
}

// stored is the count kept for the test, with 0 meaning all questions. enabled tells whether the
// count, range and mode fields are usable.
struct SetUpCase {
    int total, stored;
    Mode mode;
    Range expected;
    bool enabled;
};

class SetUpForTest : public ::testing::TestWithParam<SetUpCase> {};

TEST_P(SetUpForTest, CountAndRangeFollowStoredCountAndMode) {
    const SetUpCase& c = GetParam();
    SelectionPanel p;
    p.setMode(c.mode);
    p.setUpForTest(c.total, c.stored, 25);
    // For 20 questions, stored 5 in random mode keeps range 1..20 with count 5, while consecutive
    // mode shrinks the range to 1..5. A total of 0 gives 0..0 and disables the fields.
    EXPECT_EQ(rangeOf(p), c.expected);
    EXPECT_EQ(p.totalLabel(), c.total);
    EXPECT_EQ(p.countMax(), c.total);
    EXPECT_EQ(p.toMax(), c.total);
    // from is bounded by to, so its maximum is the range's end, while count and to are bounded by
    // the total.
    EXPECT_EQ(p.fromMax(), c.expected.to);
    EXPECT_EQ(p.minutes(), 25);
    EXPECT_EQ(p.countEnabled(), c.enabled);
    EXPECT_EQ(p.rangeEnabled(), c.enabled);
    EXPECT_EQ(p.randomEnabled(), c.enabled);
    EXPECT_EQ(p.consecutiveEnabled(), c.enabled);
    // Start is usable only when at least one question is chosen.
    EXPECT_EQ(p.startEnabled(), c.expected.count > 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetUpForTest,
                         ::testing::Values(SetUpCase{20, 0, Mode::Random, {1, 20, 20}, true},
                                           SetUpCase{20, 5, Mode::Random, {1, 20, 5}, true},
                                           SetUpCase{20, 5, Mode::Consecutive, {1, 5, 5}, true},
                                           // A stored count above the total means all questions.
                                           SetUpCase{20, 25, Mode::Random, {1, 20, 20}, true},
                                           SetUpCase{0, 0, Mode::Random, {0, 0, 0}, false},
                                           SetUpCase{0, 0, Mode::Consecutive, {0, 0, 0}, false}));

TEST(SelectionPanel, MinutesStayWithinOneToSixHundred) {
    SelectionPanel p;
    // The value is 10 minutes before any setup. Values outside 1..600 are clamped both at setup
    // and when set directly.
    EXPECT_EQ(p.minutes(), 10);
    p.setUpForTest(5, 0, 900);
    EXPECT_EQ(p.minutes(), 600);
    p.setUpForTest(5, 0, 0);
    EXPECT_EQ(p.minutes(), 1);
    p.setMinutes(45);
    EXPECT_EQ(p.minutes(), 45);
    p.setMinutes(601);
    EXPECT_EQ(p.minutes(), 600);
}

// field names which of count, from or to receives value. before is reached through panelWith, and
// after is the range expected next.
struct ChangeCase {
    const char* name;
    int total;
    Mode mode;
    Range before;
    enum { Count, From, To } field;
    int value;
    Range after;
};

class FieldChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(FieldChange, KeepsRangeAndCountConsistent) {
    const ChangeCase& c = GetParam();
    SelectionPanel p = panelWith(c.total, c.mode, c.before);
    switch (c.field) {
        case ChangeCase::Count:
            p.commitCount(c.value);
            break;
        case ChangeCase::From:
            p.commitFrom(c.value);
            break;
        case ChangeCase::To:
            p.commitTo(c.value);
            break;
    }
    EXPECT_EQ(rangeOf(p), c.after);
    // After each change, the maximum of from follows the new to.
    EXPECT_EQ(p.fromMax(), p.to());
}

// A count of 8 in consecutive 15..20 cannot grow past 20, so from drops to 20-8+1=13. In random
// mode, 10..18 raised to 14 takes to up to 20 and from down to 7. Consecutive count 4 from 3 gives
// 3..6, while random mode keeps 3..12. To below from pulls from to 3 with count 1. Consecutive
// from or to sets count to to-from+1, so 3..15 gives 13, and random from 10 trims count 15 to the
// 11 left.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldChange,
    ::testing::Values(
        // Count above the range grows it upwards, then downwards at the end.
        ChangeCase{"ConsecutiveCountUpAtEnd",
                   20,
                   Mode::Consecutive,
                   {15, 20, 6},
                   ChangeCase::Count,
                   8,
                   {13, 20, 8}},
        ChangeCase{
            "RandomCountUpWithRoom", 20, Mode::Random, {1, 5, 5}, ChangeCase::Count, 8, {1, 8, 8}},
        ChangeCase{"RandomCountUpPartlyRoom",
                   20,
                   Mode::Random,
                   {10, 18, 9},
                   ChangeCase::Count,
                   14,
                   {7, 20, 14}},
        ChangeCase{"ConsecutiveCountDownShrinksRange",
                   20,
                   Mode::Consecutive,
                   {3, 12, 10},
                   ChangeCase::Count,
                   4,
                   {3, 6, 4}},
        ChangeCase{"RandomCountDownKeepsRange",
                   20,
                   Mode::Random,
                   {3, 12, 10},
                   ChangeCase::Count,
                   4,
                   {3, 12, 4}},
        ChangeCase{"CountTypedAboveTotalIsBounded",
                   20,
                   Mode::Random,
                   {1, 20, 5},
                   ChangeCase::Count,
                   99,
                   {1, 20, 20}},
        ChangeCase{"CountTypedZeroIsBounded",
                   20,
                   Mode::Random,
                   {1, 20, 5},
                   ChangeCase::Count,
                   0,
                   {1, 20, 1}},
        // "до" below the count: the count falls.
        ChangeCase{
            "RandomToBelowCount", 20, Mode::Random, {1, 20, 5}, ChangeCase::To, 3, {1, 3, 3}},
        ChangeCase{"RandomToAboveCountKeepsCount",
                   20,
                   Mode::Random,
                   {1, 20, 5},
                   ChangeCase::To,
                   12,
                   {1, 12, 5}},
        ChangeCase{
            "ToBelowFromPullsFrom", 20, Mode::Random, {5, 10, 4}, ChangeCase::To, 3, {3, 3, 1}},
        ChangeCase{"ToTypedAboveTotalIsBounded",
                   20,
                   Mode::Random,
                   {1, 10, 4},
                   ChangeCase::To,
                   30,
                   {1, 20, 4}},
        ChangeCase{"ConsecutiveToSetsCount",
                   20,
                   Mode::Consecutive,
                   {3, 12, 10},
                   ChangeCase::To,
                   15,
                   {3, 15, 13}},
        ChangeCase{"ConsecutiveFromSetsCount",
                   20,
                   Mode::Consecutive,
                   {3, 12, 10},
                   ChangeCase::From,
                   5,
                   {5, 12, 8}},
        ChangeCase{"RandomFromNarrowsCount",
                   20,
                   Mode::Random,
                   {1, 20, 15},
                   ChangeCase::From,
                   10,
                   {10, 20, 11}},
        ChangeCase{"FromTypedAboveToIsBounded",
                   20,
                   Mode::Random,
                   {1, 12, 5},
                   ChangeCase::From,
                   18,
                   {12, 12, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectionPanel, ConsecutiveModeFitsRangeToCount) {
    // From 18 is still only typed when the mode changes.
    SelectionPanel p = panelWith(20, Mode::Random, {1, 20, 6});
    EXPECT_TRUE(p.differentSetsEnabled());
    // The mode change takes the typed 18. Six questions from 18 would pass 20, so the range ends
    // at 20 and starts at 15.
    p.typeValue(PanelField::From, 18);
    p.setMode(Mode::Consecutive);
    EXPECT_EQ(rangeOf(p), (Range{15, 20, 6}));
    // Consecutive mode disables the different-sets option, and random mode enables it again.
    EXPECT_FALSE(p.differentSetsEnabled());

    SelectionPanel q = panelWith(20, Mode::Random, {3, 20, 6});
    q.setMode(Mode::Consecutive);
    // With no typed value the range keeps its start, so 3 plus six questions gives 3..8. Returning
    // to random keeps 3..8 rather than widening back.
    EXPECT_EQ(rangeOf(q), (Range{3, 8, 6}));
    q.setMode(Mode::Random);
    EXPECT_EQ(rangeOf(q), (Range{3, 8, 6}));
    EXPECT_TRUE(q.differentSetsEnabled());
}

TEST(SelectionPanel, DoubleClickOnTotalTakesAllQuestions) {
    SelectionPanel unset;
    // A panel that was never set up has no questions, so the double click leaves count at 0.
    unset.doubleClickTotal();
    EXPECT_EQ(unset.count(), 0);

    SelectionPanel p = panelWith(20, Mode::Random, {3, 12, 4});
    // Otherwise the double click selects the whole test, 1..20 with count 20, whatever the range
    // was.
    p.doubleClickTotal();
    EXPECT_EQ(rangeOf(p), (Range{1, 20, 20}));
}

TEST(SelectionPanel, ResetTakesAllQuestions) {
    SelectionPanel p = panelWith(20, Mode::Consecutive, {3, 7, 5});
    // The new total replaces the old one. The range becomes 1..21 and each maximum, including
    // from's, moves to 21.
    p.resetToAllQuestions(21);
    EXPECT_EQ(rangeOf(p), (Range{1, 21, 21}));
    EXPECT_EQ(p.totalLabel(), 21);
    EXPECT_EQ(p.countMax(), 21);
    EXPECT_EQ(p.fromMax(), 21);
    EXPECT_EQ(p.toMax(), 21);

    // An empty test gets its first question: the fields open up.
    SelectionPanel empty;
    empty.setUpForTest(0, 0, 10);
    EXPECT_FALSE(empty.startEnabled());
    // Going from 0 questions to 1 opens the count field and Start.
    empty.resetToAllQuestions(1);
    EXPECT_EQ(rangeOf(empty), (Range{1, 1, 1}));
    EXPECT_TRUE(empty.countEnabled());
    EXPECT_TRUE(empty.startEnabled());
}

TEST(SelectionPanel, StartButtonFollowsCount) {
    SelectionPanel p;
    p.setUpForTest(3, 0, 10);
    EXPECT_TRUE(p.startEnabled());
    p.setUpForTest(0, 0, 10);
    EXPECT_FALSE(p.startEnabled());
    p.setMultiTest(true);
    // In a multi-test the second value is the chosen count: 35 questions with 0 chosen keeps Start
    // off, and 4 chosen turns it on.
    p.applyMultiTestTotals(35, 0);
    EXPECT_FALSE(p.startEnabled());
    p.applyMultiTestTotals(35, 4);
    EXPECT_TRUE(p.startEnabled());
}

TEST(SelectionPanel, EnterInAFieldDoesNotStartTheRun) {
    struct Step {
        bool enter;
        PanelField field;
        bool defaultAfter;
    };
    // Random mode, count 4 of range 1..20.
    SelectionPanel p = panelWith(20, Mode::Random, {1, 20, 4});
    // Entering a field takes the default role away from Start, so Enter confirms the field.
    // Leaving the field gives the role back.
    const Step steps[] = {
        {true, PanelField::Time, false},  {false, PanelField::Time, true},
        {true, PanelField::From, false},  {false, PanelField::From, true},
        {true, PanelField::To, false},    {false, PanelField::To, true},
        {true, PanelField::Count, false}, {false, PanelField::Count, true},
    };
    for (const Step& s : steps) {
        s.enter ? p.enterField(s.field) : p.leaveField(s.field);
        EXPECT_EQ(p.startIsDefault(), s.defaultAfter);
    }
    // Leaving the count when it equals the range's length keeps Enter off.
    SelectionPanel q = panelWith(20, Mode::Consecutive, {1, 4, 4});
    q.enterField(PanelField::Count);
    q.leaveField(PanelField::Count);
    EXPECT_FALSE(q.startIsDefault());
}

TEST(SelectionPanel, MultiTestBoxHandsCountAndRangeToTheMultiTest) {
    SelectionPanel p = panelWith(20, Mode::Random, {1, 20, 5});
    // The multi-test box takes over count, range and consecutive mode. Only random stays
    // selectable, and choosing it does not reopen the range.
    p.setMultiTest(true);
    EXPECT_FALSE(p.countEnabled());
    EXPECT_FALSE(p.consecutiveEnabled());
    EXPECT_FALSE(p.rangeEnabled());
    EXPECT_TRUE(p.randomEnabled());
    p.setMode(Mode::Random);
    EXPECT_FALSE(p.rangeEnabled());

    // The total label becomes 35 and the count 12, giving range 1..12, while the count and to
    // maxima follow the 35.
    p.applyMultiTestTotals(35, 12);
    EXPECT_EQ(p.totalLabel(), 35);
    EXPECT_EQ(rangeOf(p), (Range{1, 12, 12}));
    EXPECT_EQ(p.countMax(), 35);
    EXPECT_EQ(p.toMax(), 35);

    // Clearing the box reopens count and consecutive mode.
    p.setMultiTest(false);
    EXPECT_TRUE(p.countEnabled());
    EXPECT_TRUE(p.consecutiveEnabled());
}

// entryNumber packs the count and minutes as count*1000 + minutes, so 12 of 20 at 25 minutes gives
// 12025 and all 20 gives 25.
struct SaveCase {
    int total, count;
    std::string expected;  // test.dsc after the save
    std::int64_t entryNumber;
};

class SaveTimeAndCount : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveTimeAndCount, WritesCountOnlyWhenNotAll) {
    const SaveCase& c = GetParam();
    testing::TempDir dir;
    // test.dsc holds the title, minutes, count and any further lines. The save keeps the title and
    // rewrites the rest, which drops the old count and the extra line.
    dir.write("test.dsc", "Title\r\n10\r\n7\r\nextra\r\n");
    SelectionPanel p;
    p.setUpForTest(c.total, 0, 10);
    p.commitCount(c.count);
    p.setMinutes(25);
    RecordingMessages messages;
    const std::string path = dir.path();
    // The path is a directory prefix that test.dsc is appended to, and a null pointer stands for
    // no active test.
    auto result = p.saveTimeAndCount(&path, messages);
    EXPECT_EQ(result.outcome, SelectionPanel::SaveOutcome::Saved);
    EXPECT_EQ(result.entryNumber, c.entryNumber);
    // storedCount recovers the count by dividing entryNumber by 1000, giving 0 when all questions
    // were chosen.
    EXPECT_EQ(p.storedCount(), c.entryNumber / 1000);
    EXPECT_EQ(dir.read("test.dsc"), c.expected);
    EXPECT_TRUE(messages.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveTimeAndCount,
                         ::testing::Values(SaveCase{20, 20, "Title\r\n25\r\n", 25},
                                           SaveCase{20, 12, "Title\r\n25\r\n12\r\n", 12025}));

TEST(SelectionPanel, SaveRefusals) {
    SelectionPanel p;
    p.setUpForTest(5, 0, 10);
    RecordingMessages messages;
    // Without a test path nothing is written and exactly one message is recorded.
    auto none = p.saveTimeAndCount(nullptr, messages);
    EXPECT_EQ(none.outcome, SelectionPanel::SaveOutcome::NoTest);
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_EQ(messages.texts()[0],
              "Невозможно сохранить данные, поскольку нет активного теста."_cp);

    testing::TempDir dir;
    const std::string missing = dir.path() + "gone/";
    // A directory that does not exist makes the write fail, and the message names the full file
    // path.
    auto failed = p.saveTimeAndCount(&missing, messages);
    EXPECT_EQ(failed.outcome, SelectionPanel::SaveOutcome::WriteFailed);
    ASSERT_EQ(messages.texts().size(), 2u);
    EXPECT_EQ(messages.texts()[1],
              std::string("Не удалось сохранить файл '"_cp) + missing + "test.dsc'.");

    dir.write("test.dsc", "Title\r\n10\r\n");
    p.setMultiTest(true);
    const std::string path = dir.path();
    auto multi = p.saveTimeAndCount(&path, messages);
    // In a multi-test the save is refused, the file is left as it was, and no message is added.
    EXPECT_EQ(multi.outcome, SelectionPanel::SaveOutcome::MultiTest);
    EXPECT_EQ(dir.read("test.dsc"), "Title\r\n10\r\n");
    EXPECT_EQ(messages.texts().size(), 2u);
}

}  // namespace
}  // namespace quizora::srv
