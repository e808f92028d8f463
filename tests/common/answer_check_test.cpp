/*
 * Parameterized tests drive scoreAnswer and checkComplete through tables of cases built from small
 * helpers. makeQuest fills a TQuest's parallel Answer and Right arrays and its Count. radio,
 * ticks, typed and choices each set one part of an AnswerState. Each ScoreCase pairs a question
 * and a state with a key and a strict flag and expects points from 0 to 100. Each CheckCase
 * expects whether the answer is accepted, the refusal message, and the row to focus, where -1
 * means none. Question texts and expected messages are Windows-1251 bytes made with the _cp
 * literal.
 */
#include "answer_check.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "cp1251.h"

namespace quizora {
namespace {

struct Ans {
    std::string text;
    bool right;
};

// Answers fill rows from 0 in the order given, so the row numbers used by radio, ticks, choices
// and the key are positions in this list. Count ends as the number of answers.
TQuest makeQuest(int kind, std::initializer_list<Ans> answers) {
    TQuest q;
    q.Text = "?";
    q.Kind = static_cast<std::uint8_t>(kind);
    for (const auto& a : answers) {
        q.Answer[q.Count] = a.text;
        q.Right[q.Count] = a.right ? 1 : 0;
        ++q.Count;
    }
    return q;
}

AnswerState radio(int row) {
    AnswerState s;
    s.radio[row] = true;
    return s;
}

AnswerState ticks(std::initializer_list<int> rows) {
    AnswerState s;
    for (int r : rows) s.checked[r] = true;
    return s;
}

AnswerState typed(std::string text) {
    AnswerState s;
    s.value = std::move(text);
    return s;
}

// Every list given is visible; -2 stands for a hidden list.
AnswerState choices(std::initializer_list<int> chosen) {
    AnswerState s;
    int i = 0;
    for (int c : chosen) {
        s.lists[i].visible = c != -2;
        // A hidden list carries chosen -1, the same value the check cases pass for a visible list
        // with nothing chosen.
        s.lists[i].chosen = c == -2 ? -1 : c;
        ++i;
    }
    return s;
}

const TQuest kOne = makeQuest(kKindOne, {{"3", false}, {"4", true}, {"5", false}});
// Three right and two wrong answers.
const TQuest kAll =
    makeQuest(kKindAll, {{"a", true}, {"b", true}, {"c", true}, {"d", false}, {"e", false}});
const TQuest kAllOneWrong = makeQuest(kKindAll, {{"a", true}, {"b", true}, {"c", false}});
const TQuest kAllOnlyRight = makeQuest(kKindAll, {{"a", true}, {"b", true}});
const TQuest kAllOnlyWrong = makeQuest(kKindAll, {{"a", false}, {"b", false}});
const TQuest kMatch3 =
    makeQuest(kKindMatching, {{"1&#&a", true}, {"2&#&b", true}, {"3&#&c", true}});

// Overrides Count without touching the stored rows. This tests a count that disagrees with the
// rows present, whether smaller, larger or negative.
TQuest withCount(TQuest q, int count) {
    q.Count = count;
    return q;
}

struct ScoreCase {
    const char* name;
    TQuest quest;
    AnswerState state;
    // Item each matching row must choose, by row. Only the matching cases fill it.
    std::vector<int> key;
    // When set, an answer that lenient scoring gives partial points can score 0, as the strict
    // cases below expect.
    bool strict;
    int points;
};

class ScoreAnswerTest : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreAnswerTest, GivesPoints) {
    const ScoreCase& c = GetParam();
    EXPECT_EQ(scoreAnswer(c.quest, c.state, c.key, c.strict), c.points);
}

// Row 1 holds kOne's only right answer. With Count cut to 1 that row lies outside the question, so
// the same radio scores 0. No radio at all also scores 0.
INSTANTIATE_TEST_SUITE_P(
    OneAnswer, ScoreAnswerTest,
    ::testing::Values(ScoreCase{"Right", kOne, radio(1), {}, false, 100},
                      ScoreCase{"Wrong", kOne, radio(2), {}, false, 0},
                      ScoreCase{"RowBeyondCount", withCount(kOne, 1), radio(1), {}, false, 0},
                      ScoreCase{"NothingChecked", kOne, {}, {}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Expected points are right ticked over all right, minus wrong ticked over all wrong, times 100,
// truncated and not below 0. Two of three right gives 66. Adding one of two wrong gives 66.6 minus
// 50, so 16. Both right plus the only wrong gives 0. Strict mode turns one of three into 0 where
// lenient gives 33. A Count of 9 is held to the five rows, and a negative one leaves no rows.
INSTANTIATE_TEST_SUITE_P(
    AllCorrect, ScoreAnswerTest,
    ::testing::Values(
        ScoreCase{"TwoOfThreeRight", kAll, ticks({0, 1}), {}, false, 66},
        ScoreCase{"TwoOfThreeRightOneOfTwoWrong", kAll, ticks({0, 1, 3}), {}, false, 16},
        ScoreCase{"NothingTicked", kAll, {}, {}, false, 0},
        ScoreCase{"AllRightPlusTheOnlyWrong", kAllOneWrong, ticks({0, 1, 2}), {}, false, 0},
        ScoreCase{"OneOfThreeStrict", kAll, ticks({2}), {}, true, 0},
        ScoreCase{"OneOfThreeLenient", kAll, ticks({2}), {}, false, 33},
        ScoreCase{"AllRightStrict", kAll, ticks({0, 1, 2}), {}, true, 100},
        ScoreCase{"OnlyWrongTicked", kAll, ticks({3, 4}), {}, false, 0},
        // No wrong answer exists: nothing to divide by W.
        ScoreCase{"NoWrongAnswers", kAllOnlyRight, ticks({0}), {}, false, 50},
        // No right answer exists: nothing to divide by R.
        ScoreCase{"NoRightAnswers", kAllOnlyWrong, ticks({0}), {}, false, 0},
        // A forged count is held to the five rows on screen.
        ScoreCase{"CountTooLarge", withCount(kAll, 9), ticks({0, 1, 2}), {}, false, 100},
        ScoreCase{"CountNegative", withCount(kAll, -4), ticks({0, 1, 2}), {}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers compare by value, so 012 equals 12, and blanks before a minus are allowed. An expected
// text that does not read as a number is compared as -999. Unreadable typed text such as 5- still
// scores 0 even when -999 is expected.
INSTANTIATE_TEST_SUITE_P(
    Number, ScoreAnswerTest,
    ::testing::Values(
        ScoreCase{
            "LeadingZero", makeQuest(kKindNumber, {{"12", true}}), typed("012"), {}, false, 100},
        ScoreCase{"BadExpectedIsMinus999",
                  makeQuest(kKindNumber, {{"abc", true}}),
                  typed("-999"),
                  {},
                  false,
                  100},
        ScoreCase{"Different", makeQuest(kKindNumber, {{"12", true}}), typed("13"), {}, false, 0},
        ScoreCase{"NegativeWithBlanks",
                  makeQuest(kKindNumber, {{"-5", true}}),
                  typed("  -5"),
                  {},
                  false,
                  100},
        ScoreCase{"UnreadableTyped",
                  makeQuest(kKindNumber, {{"-999", true}}),
                  typed("5-"),
                  {},
                  false,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// $%$ separates alternative spellings of one answer, and either one earns full points.
const TQuest kCity = makeQuest(kKindString, {{std::string("Москва$%$Moscow"_cp), true}});
// Each row up to Count is an accepted answer here, each with its own $%$ alternatives.
const TQuest kVariants =
    makeQuest(kKindVariants, {{std::string("один$%$1"_cp), true}, {std::string("два"_cp), true}});

// Matching ignores case, Cyrillic included, and blanks at the ends. The bar is plain text, so 'a |
// b' matches 'a|b' but 'a' alone does not. A string question reads only row 0. Count 1 hides the
// second variant even though it is still stored.
INSTANTIATE_TEST_SUITE_P(
    Typed, ScoreAnswerTest,
    ::testing::Values(
        ScoreCase{"StringAlternative", kCity, typed("  MOSCOW "), {}, false, 100},
        ScoreCase{"StringWrong", kCity, typed("Moskva"), {}, false, 0},
        ScoreCase{"StringLiteralBar",
                  makeQuest(kKindString, {{"a|b", true}}),
                  typed("a | b"),
                  {},
                  false,
                  100},
        ScoreCase{"StringBarIsNoSeparator",
                  makeQuest(kKindString, {{"a|b", true}}),
                  typed("a"),
                  {},
                  false,
                  0},
        // Only answer 1 counts for a string question.
        ScoreCase{"StringIgnoresSecondAnswer",
                  makeQuest(kKindString, {{"x", true}, {"y", true}}),
                  typed("y"),
                  {},
                  false,
                  0},
        ScoreCase{"VariantsSecondAnswer", kVariants, typed(std::string("ДВА"_cp)), {}, false, 100},
        ScoreCase{"VariantsAlternativeOfFirst", kVariants, typed("1"), {}, false, 100},
        ScoreCase{"VariantsNone", kVariants, typed(std::string("три"_cp)), {}, false, 0},
        ScoreCase{"VariantsBeyondCount",
                  withCount(kVariants, 1),
                  typed(std::string("два"_cp)),
                  {},
                  false,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// Choices are compared with the key row by row. In TwoOfThree rows 0 and 1 agree and row 2 does
// not, so 2 of 3 gives 66 and strict gives 0. Only visible rows count: with the hidden row
// dropped, 2 of 2 gives 100, and with none visible the score is 0. A key of one entry leaves rows
// 1 and 2 wrong, so 1 of 3 gives 33. An unknown kind scores 0.
INSTANTIATE_TEST_SUITE_P(
    Matching, ScoreAnswerTest,
    ::testing::Values(
        ScoreCase{"TwoOfThree", kMatch3, choices({2, 0, 0}), {2, 0, 1}, false, 66},
        ScoreCase{"TwoOfThreeStrict", kMatch3, choices({2, 0, 0}), {2, 0, 1}, true, 0},
        ScoreCase{"AllStrict", kMatch3, choices({2, 0, 1}), {2, 0, 1}, true, 100},
        // Equal right-hand texts share one offered item, right for both rows.
        ScoreCase{"SharedRightItem", kMatch3, choices({0, 1, 1}), {0, 1, 1}, false, 100},
        // A row with an empty left side has no list and does not count.
        ScoreCase{"HiddenRowIgnored",
                  makeQuest(kKindMatching, {{"1&#&a", true}, {"&#&z", true}, {"2&#&b", true}}),
                  choices({1, -2, 0}),
                  {1, 2, 0},
                  false,
                  100},
        ScoreCase{"NoVisibleRowScoresZero", kMatch3, choices({-2, -2, -2}), {0, 1, 2}, false, 0},
        ScoreCase{"ShortKeyCountsRowWrong", kMatch3, choices({0, 1, 2}), {0}, false, 33},
        ScoreCase{"UnknownKind", makeQuest(9, {{"a", true}}), radio(0), {}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
    const char* name;
    TQuest quest;
    AnswerState state;
    bool accepted;
    std::string message;
    // Row the user is sent to when refused, or -1.
    int focusRow;
};

class CheckCompleteTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckCompleteTest, AcceptsOrRefuses) {
    const CheckCase& c = GetParam();
    const CheckResult r = checkComplete(c.quest, c.state);
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.focusRow, c.focusRow);
}

const std::string kNoRadio("Вы не отметили правильный ответ на этот вопрос. Проверьте еще раз."_cp);
const std::string kNoText("Не введён ответ на вопрос теста."_cp);
const std::string kNoPairs("Вы выбрали пары не всех пунктов задания. Проверьте еще раз."_cp);
// The refusal quotes the typed text exactly, blanks included.
std::string badNumber(const std::string& text) {
    return std::string("Не удалось раскодировать целое число '"_cp) + text + "'.";
}
const TQuest kNumber = makeQuest(kKindNumber, {{"12", true}});

// A radio beyond Count is ignored, a multiple-choice question may stay unticked, and an unknown
// kind passes with no message. A number must be digits, optionally after blanks and one leading
// minus, and must fit a 32-bit int, -2147483648 included; otherwise badNumber quotes the text.
// Blank text counts as no answer. For matching, the first visible row without a choice gets the
// focus, row 2 here because row 1 is hidden. Lists past Count are not checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckCompleteTest,
    ::testing::Values(
        CheckCase{"OneChecked", kOne, radio(2), true, "", -1},
        CheckCase{"OneNothing", kOne, {}, false, kNoRadio, -1},
        CheckCase{"OneOnlyBeyondCount", withCount(kOne, 2), radio(2), false, kNoRadio, -1},
        CheckCase{"AllNothingTickedIsFine", kAll, {}, true, "", -1},
        CheckCase{"NumberLeadingZero", kNumber, typed("012"), true, "", -1},
        CheckCase{"NumberNegativeBlanks", kNumber, typed("  -7"), true, "", -1},
        CheckCase{"NumberLowest", kNumber, typed("-2147483648"), true, "", -1},
        CheckCase{"NumberMinusOnly", kNumber, typed("-"), false, badNumber("-"), -1},
        CheckCase{"NumberTrailingMinus", kNumber, typed("5-"), false, badNumber("5-"), -1},
        CheckCase{"NumberEmpty", kNumber, typed(""), false, badNumber(""), -1},
        CheckCase{"NumberPlus", kNumber, typed("+5"), false, badNumber("+5"), -1},
        CheckCase{"NumberTooLarge", kNumber, typed("2147483648"), false, badNumber("2147483648"),
                  -1},
        CheckCase{"NumberTrailingBlank", kNumber, typed("5 "), false, badNumber("5 "), -1},
        CheckCase{"StringBlank", kCity, typed(" \t "), false, kNoText, -1},
        CheckCase{"StringGiven", kCity, typed("x"), true, "", -1},
        CheckCase{"VariantsEmpty", kVariants, typed(""), false, kNoText, -1},
        CheckCase{"MatchingAllChosen", kMatch3, choices({0, 2, 1}), true, "", -1},
        CheckCase{"MatchingFirstUnchosenVisibleGetsFocus",
                  makeQuest(kKindMatching,
                            {{"1&#&a", true}, {"&#&z", true}, {"2&#&b", true}, {"3&#&c", true}}),
                  choices({0, -2, -1, -1}), false, kNoPairs, 2},
        CheckCase{"MatchingListBeyondCount", withCount(kMatch3, 2), choices({0, 1, -1}), true, "",
                  -1},
        CheckCase{"UnknownKind", makeQuest(9, {}), {}, true, "", -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quizora
