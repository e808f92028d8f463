/*
 * Tests for TestRun over a directory-mode station exchange whose folder the fixture's server side
 * lists and reads back, so each expectation checks records as the server would get them. The
 * fixture's begin() builds a fresh TestRun from a setup and options and starts it, replacing any
 * earlier run, so one test can try several setups in turn. The tests drive the run through
 * later(), answer(), tick() and close(), and check the queue, the put-off allowance, font scale,
 * the clock, scoring, refusals, giving up, the end window and the result and log files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "cp1251.h"
#include "test_run_fixture.h"
#include "testing/test_run.h"

using namespace quizora;
using namespace quizora::cln;
using quizora::testing::ExchangeFolder;
using quizora::testing::kStation;
using quizora::testing::makeSetup;
using quizora::testing::RecordingEndWindow;
using quizora::testing::ScriptedMessages;
using quizora::testing::str;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

namespace {

// A number question whose answer is 4.
std::string numberQuestion(int n) {
    // For n = 0 this gives "0.Q1|||2|1|4|0|", so the question shown on screen reads Q1 while its
    // index is 0.
    return std::to_string(n) + ".Q" + std::to_string(n + 1) + "|||2|1|4|0|";
}

// Indices run from 0 to count-1, so the screen texts are Q1 to Qcount; a count of 0 gives an empty
// list.
std::vector<std::string> numberQuestions(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(numberQuestion(i));
    return lines;
}

// Only the typed value is set; every other answer field keeps its default, which matters for the
// refusal checks on choice questions.
AnswerState typed(std::string value) {
    AnswerState s;
    s.value = std::move(value);
    return s;
}

class TestRunTest : public ::testing::Test {
protected:
    // Each call destroys the previous run, so a reference taken from an earlier call must not be
    // used after the next one.
    TestRun& begin(TestSetup setup, TestRunOptions options = {}) {
        m_run = std::make_unique<TestRun>(std::move(setup), m_exchange, m_messages, m_random,
                                          &m_endWindow, nullptr, options);
        EXPECT_EQ(m_run->start(), RunOutcome::Continue);
        return *m_run;
    }
    // at(0) throws if the current question has no lines, rather than reading past the end.
    std::string shown() const { return m_run->current().lines.at(0); }
    // The one final result record the server sees.
    std::string finalResult() {
        // After a failed count check this still returns a name or an empty string, so callers can
        // go on without indexing an empty list.
        auto names = m_folder.files(kResultKind);
        EXPECT_THAT(names, SizeIs(1));
        return names.empty() ? std::string() : names[0];
    }

    ExchangeFolder m_folder;
    ScriptedMessages m_messages;
    RecordingEndWindow m_endWindow;
    // A fixed seed keeps the shuffles the same from one run of the suite to the next.
    StdRandom m_random{20240901};
    // Members are built in declaration order, and this initializer reads m_folder and m_messages,
    // so both must stay declared above it.
    DirStationExchange m_exchange{m_folder.dir(), kStation, exchangeKey(), m_folder.stationPacer,
                                  m_messages};
    std::unique_ptr<TestRun> m_run;
};

}  // namespace

// With restriction word 255 putting off is unlimited: three later() calls on three questions step
// Q1 to Q2 to Q3 and wrap back to Q1.
TEST_F(TestRunTest, PuttingOffCyclesThroughTheQueue) {
    TestRun& run = begin(makeSetup(numberQuestions(3)));
    std::vector<std::string> seen{shown()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run.later(), RunOutcome::Continue);
        seen.push_back(shown());
    }
    EXPECT_THAT(seen, ElementsAre("Q1", "Q2", "Q3", "Q1"));
    EXPECT_EQ(run.laterAllowance(), kUnlimitedLater);

    // Answering the last question of the queue shows the first remaining one.
    run.later();
    // From Q1, two put-offs reach Q3; answering it wraps to Q1 at position 0, leaving 2 of the 3
    // questions.
    run.later();
    ASSERT_EQ(shown(), "Q3");
    EXPECT_EQ(run.answer(typed("4")), RunOutcome::Continue);
    EXPECT_EQ(shown(), "Q1");
    EXPECT_EQ(run.position(), 0);
    EXPECT_EQ(run.questionsLeft(), 2);
    EXPECT_EQ(run.answeredCount(), 1);
    // Nothing was recorded for the questions put off.
    EXPECT_THAT(*m_folder.read(kStation + ".res.3"), ElementsAre(str("Иванов"_cp), "00:00", "100"));
}

// Each case gives a restriction word, a question count, and whether putting off is allowed before
// and after one later() call.
TEST_F(TestRunTest, AnswerLaterAllowance) {
    struct Case {
        int word;
        int questions;
        bool before;
        bool afterOneUse;
    } cases[] = {
        {1, 3, true, false},   // one use, then off for good
        {0, 3, false, false},  // forbidden
        {2, 3, true, true},
        {5, 1, false, false},  // a single question cannot be put off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        TestRun& run = begin(makeSetup(numberQuestions(c.questions), c.word));
        EXPECT_EQ(run.canPutOff(), c.before);
        EXPECT_EQ(run.later(), c.before ? RunOutcome::Continue : RunOutcome::Ignored);
        EXPECT_EQ(run.canPutOff(), c.afterOneUse);
    }
    // Off whenever a single question is left.
    TestRun& run = begin(makeSetup(numberQuestions(2), 5));
    EXPECT_TRUE(run.canPutOff());
    run.answer(typed("4"));
    EXPECT_FALSE(run.canPutOff());
    EXPECT_EQ(run.later(), RunOutcome::Ignored);
}

// A <f2> tag at the start of a line sets the scale, and the lines split at &#&; the scale stays
// for the untagged "C" and is reset by the <f7> on the third question.
TEST_F(TestRunTest, FontScaleCarriesOverAndStaysInRange) {
    TestRun& run =
        begin(makeSetup({"0.A&#&<f2>B|||2|1|4|0|", "1.C|||2|1|4|0|", "2.<f7>D|||2|1|4|0|"}));
    EXPECT_THAT(run.current().lines, ElementsAre("A", "B"));
    EXPECT_EQ(run.fontScale(), 2);
    run.answer(typed("4"));
    EXPECT_EQ(shown(), "C");
    EXPECT_EQ(run.fontScale(), 2);
    while (run.fontLarger()) {
    }
    EXPECT_EQ(run.fontScale(), kMaxFontScale);
    EXPECT_FALSE(run.canEnlarge());
    while (run.fontSmaller()) {
    }
    EXPECT_EQ(run.fontScale(), kMinFontScale);
    EXPECT_FALSE(run.canShrink());
    run.answer(typed("4"));
    EXPECT_EQ(run.fontScale(), 7);
    EXPECT_THAT(run.questionRtf(16), ::testing::HasSubstr("\\fs44\\f0"));

    // An option scale of 40 is clamped down to kMaxFontScale.
    TestRunOptions big;
    big.fontScale = 40;
    EXPECT_EQ(begin(makeSetup(numberQuestions(1)), big).fontScale(), kMaxFontScale);
}

// A 2-minute limit: one tick is one second, so the first tick leaves 1 min 59 sec.
TEST_F(TestRunTest, ClockRunsOutAndEndsTheTest) {
    TestRun& run = begin(makeSetup(numberQuestions(2), 255, 2));
    EXPECT_EQ(run.timeLeftText(), str("2 мин 0 сек"_cp));
    EXPECT_TRUE(run.timeGaugeGreen());
    EXPECT_EQ(run.tick(), RunOutcome::Continue);
    EXPECT_EQ(run.timeLeftText(), str("1 мин 59 сек"_cp));
    EXPECT_FALSE(run.timeGaugeGreen());  // no answer yet, time has passed
    run.answer(typed("4"));
    EXPECT_TRUE(run.timeGaugeGreen());
    // Sixty more ticks make 61 seconds elapsed, leaving 59; one of two answered with over half the
    // time gone turns the gauge off green.
    for (int i = 1; i < 61; ++i) run.tick();
    EXPECT_EQ(run.timeLeftText(), str("59 сек"_cp));
    EXPECT_FALSE(run.timeGaugeGreen());  // half answered, more than half the time gone

    // Ticks go on until the clock ends the run, and elapsed stops at the 120-second limit.
    RunOutcome last = RunOutcome::Continue;
    while (last == RunOutcome::Continue) last = run.tick();
    EXPECT_EQ(last, RunOutcome::CloseWindow);
    EXPECT_EQ(run.elapsed(), 120);
    EXPECT_EQ(run.endReason(), EndReason::TimeUp);
    ASSERT_THAT(m_endWindow.shown, SizeIs(1));
    EXPECT_EQ(m_endWindow.shown[0].message, str(timeUpMessage()));
    EXPECT_TRUE(m_endWindow.shown[0].timeUpIcon);
    // A normal end: the server must not read it as given up.
    const std::string res = finalResult();
    EXPECT_THAT(res, StartsWith(kStation + ".res.3."));
    // A given-up run's suffix starts with '0' (see the closing test), so a timed-out run must not.
    EXPECT_NE(res[(kStation + ".res.3.").size()], '0');
    EXPECT_THAT(*m_folder.read(res), ElementsAre(str("Иванов"_cp), "02:00", "100"));

    // After the end, tick is ignored and the clock stays; close just closes, and no question was
    // ever asked.
    EXPECT_EQ(run.tick(), RunOutcome::Ignored);
    EXPECT_EQ(run.elapsed(), 120);
    EXPECT_EQ(run.close(), RunOutcome::CloseWindow);
    EXPECT_THAT(m_messages.entries, IsEmpty());

    // With the resume option a 1-minute test keeps going for 59 ticks, and on the 60th it returns
    // to registration instead of closing the window.
    TestRunOptions resume;
    resume.resume = true;
    TestRun& next = begin(makeSetup(numberQuestions(1), 255, 1), resume);
    for (int i = 0; i < 59; ++i) EXPECT_EQ(next.tick(), RunOutcome::Continue);
    EXPECT_EQ(next.tick(), RunOutcome::ToRegistration);
}

// 255 with bits 9, 10 and 11 added gives 3839.
TEST_F(TestRunTest, AWholeTestAnsweredAsASimulatorWould) {
    // Show result, mark and the current result.
    const int word = 255 | 1 << 9 | 1 << 10 | 1 << 11;
    TestRun& run = begin(
        makeSetup({"0.One|||0|3|a|0|b|1|c|0|", "1.All|||1|2|x|1|y|1|", numberQuestion(2)}, word));
    EXPECT_TRUE(run.showCurrentResult());
    EXPECT_EQ(run.currentResult(), "(0)");

    // The right answer wherever the shuffle put it.
    AnswerState one;
    // Marks each radio that quest.Right shows as correct after the shuffle, instead of assuming
    // the original order.
    for (int i = 0; i < kMaxAnswers; ++i) one.radio[i] = run.current().quest.Right[i] == 1;
    EXPECT_EQ(run.answer(one), RunOutcome::Continue);
    EXPECT_EQ(run.currentResult(), "(+1)");

    // The second question has both x and y right, so checking one earns half; the typed 5 misses
    // the answer 4, which makes 100 + 50 + 0 = 150 points.
    AnswerState half;
    half.checked[0] = true;  // one of two right answers
    EXPECT_EQ(run.answer(half), RunOutcome::Continue);
    EXPECT_EQ(run.answer(typed("5")), RunOutcome::CloseWindow);
    EXPECT_EQ(run.endReason(), EndReason::AllAnswered);

    // 150 points over 3 questions: score 50, mark 3 on 85/70/50/0.
    EXPECT_EQ(run.totals().score, 50);
    EXPECT_EQ(run.totals().mark, 3);
    ASSERT_THAT(m_endWindow.shown, SizeIs(1));
    const EndWindowModel& w = m_endWindow.shown[0];
    EXPECT_EQ(w.message, str(allAnsweredMessage()));
    EXPECT_EQ(w.resultText,
              str("Вы ответили правильно на 1 вопрос из 3.\r\nРезультат: 50 баллов из 100."_cp));
    EXPECT_EQ(w.markText, "3");
    EXPECT_EQ(w.markColour, (Rgb{0, 0, 150}));

    const std::string res = finalResult();
    EXPECT_THAT(*m_folder.read(res), ElementsAre(str("Иванов"_cp), "00:00", "100", "50", "0"));
    // The log name keeps the result record's suffix and swaps the ".res" part for ".log".
    const std::string log = kStation + ".log" + res.substr((kStation + ".res").size());
    const auto logLines = m_folder.read(log);
    ASSERT_TRUE(logLines);
    EXPECT_EQ((*logLines)[2], "0.One");
    EXPECT_THAT(*logLines, ::testing::Contains("  + (+)  b"));
    EXPECT_EQ(logLines->back(), str("  5 (4)  неверно"_cp));
    EXPECT_THAT(m_folder.files(kLogKind), ElementsAre(log));
}

// An empty choice is refused with a message and leaves the run on the same question, with no
// result file written.
TEST_F(TestRunTest, RefusedAnswersAreNotRecorded) {
    TestRun& run = begin(makeSetup({"0.Q|||0|2|a|1|b|0|", "1.M|||5|2|a&#&1|0|b&#&2|0|"}));
    EXPECT_EQ(run.answer(AnswerState{}), RunOutcome::Refused);
    EXPECT_EQ(run.state(), RunState::Question);
    EXPECT_TRUE(run.canAnswer());
    EXPECT_THAT(
        m_messages.texts(),
        ElementsAre(str("Вы не отметили правильный ответ на этот вопрос. Проверьте еще раз."_cp)));
    EXPECT_THAT(m_folder.files(kResultKind), IsEmpty());

    // Putting off moves to the matching question; choosing only the first list is refused, and
    // focus goes to row 1, the one left unchosen.
    run.later();
    AnswerState pairs;
    pairs.lists[0].chosen = 0;
    EXPECT_EQ(run.answer(pairs), RunOutcome::Refused);
    EXPECT_EQ(run.refusedFocusRow(), 1);
    // A position no list offers counts as nothing chosen.
    pairs.lists[1].chosen = 7;
    EXPECT_EQ(run.answer(pairs), RunOutcome::Refused);
    // matching.key holds the right position for each row after the shuffle.
    pairs.lists[0].chosen = run.current().matching.key[0];
    pairs.lists[1].chosen = run.current().matching.key[1];
    EXPECT_EQ(run.answer(pairs), RunOutcome::Continue);
    EXPECT_THAT(*m_folder.read(kStation + ".res.3"), ElementsAre(str("Иванов"_cp), "00:00", "100"));
}

// Each round starts from an empty folder and message list, so the files and texts checked belong
// to that round alone.
TEST_F(TestRunTest, ClosingAsksAndAYesStopsTheTest) {
    for (bool resume : {false, true}) {
        SCOPED_TRACE(resume);
        m_messages.entries.clear();
        std::filesystem::remove_all(m_folder.dir());
        std::filesystem::create_directory(m_folder.dir());
        TestRunOptions options;
        options.resume = resume;
        TestRun& run = begin(makeSetup(numberQuestions(3)), options);
        run.answer(typed("4"));

        // A No keeps the run going; a Yes ends it as Stopped, and with resume on it goes back to
        // registration.
        m_messages.onAsk = [](int) { return false; };
        EXPECT_EQ(run.close(), RunOutcome::Continue);
        EXPECT_TRUE(run.running());
        m_messages.onAsk = [](int) { return true; };
        EXPECT_EQ(run.close(), resume ? RunOutcome::ToRegistration : RunOutcome::CloseWindow);
        EXPECT_EQ(run.endReason(), EndReason::Stopped);
        EXPECT_EQ(run.questionsLeft(), 0);
        EXPECT_THAT(m_messages.texts(),
                    ElementsAre(str("Вы ответили не на все вопросы теста. Вы действительно "
                                    "хотите закончить тестирование?"_cp),
                                str("Вы ответили не на все вопросы теста. Вы действительно "
                                    "хотите закончить тестирование?"_cp)));
        // The stop question is asked with No as the default.
        EXPECT_TRUE(m_messages.entries.front().noByDefault);
        // Given up: no end window, and the suffix says so.
        EXPECT_THAT(m_endWindow.shown, IsEmpty());
        const std::string res = finalResult();
        EXPECT_THAT(res, StartsWith(kStation + ".res.3.0"));
        EXPECT_THAT(*m_folder.read(res), ElementsAre(str("Иванов"_cp), "00:00", "100"));
        // Once stopped, close does not ask again: the message count stays at 2.
        EXPECT_EQ(run.close(), RunOutcome::CloseWindow);
        EXPECT_THAT(m_messages.entries, SizeIs(2));
    }
}

// Row B has no pair text, so it is shown as text only, and only the first row needs a choice.
TEST_F(TestRunTest, MatchingWithoutFullPairsStillScores) {
    TestRun& run = begin(makeSetup({"0.M|||5|2|A&#&1|0|B|0|", "1.N|||5|2|&#&1|0|&#&2|0|"}));
    // The row without a pair shows its text alone and does not count.
    EXPECT_EQ(run.current().rows[1].control, RowControl::TextOnly);
    AnswerState pairs;
    pairs.lists[0].chosen = run.current().matching.key[0];
    EXPECT_EQ(run.answer(pairs), RunOutcome::Continue);
    // No pair at all: nothing to choose, nothing earned.
    EXPECT_EQ(run.answer(AnswerState{}), RunOutcome::CloseWindow);
    const std::string res = finalResult();
    // After the time comes one line per answered question, here 100 for the first and 0 for the
    // second; the log has no answer line under 1.N.
    EXPECT_THAT(*m_folder.read(res), ElementsAre(str("Иванов"_cp), "00:00", "100", "0"));
    const auto log = *m_folder.read(kStation + ".log" + res.substr((kStation + ".res").size()));
    EXPECT_THAT(log, ElementsAre(str("Арифметика"_cp), str("Иванов"_cp), "0.M",
                                 str("  + A <-> (1)  верно"_cp), "1.N"));
}

// The station points at a folder that does not exist, and with no onAsk set the pupil's answer is
// No, so the first failed record gives up the program.
TEST_F(TestRunTest, AServerGivenUpEndsTheProgram) {
    DirStationExchange gone(m_folder.dir() + "absent/", kStation, exchangeKey(),
                            m_folder.stationPacer, m_messages);
    TestRun run(makeSetup(numberQuestions(2)), gone, m_messages, m_random, &m_endWindow);
    ASSERT_EQ(run.start(), RunOutcome::Continue);
    EXPECT_EQ(run.answer(typed("4")), RunOutcome::QuitProgram);
    EXPECT_EQ(run.state(), RunState::Abandoned);
    EXPECT_EQ(m_messages.questions(), 1);
    // Once abandoned, every later call is ignored or quits, with no further question and no end
    // window.
    EXPECT_EQ(run.tick(), RunOutcome::Ignored);
    EXPECT_EQ(run.answer(typed("4")), RunOutcome::Ignored);
    EXPECT_EQ(run.close(), RunOutcome::QuitProgram);
    EXPECT_EQ(m_messages.questions(), 1);
    EXPECT_THAT(m_endWindow.shown, IsEmpty());
}

// With no questions, start ends the run at once and writes a final record with the name and time
// only; a second start is ignored.
TEST_F(TestRunTest, ATestWithoutQuestionsEndsAtOnce) {
    TestRun run(makeSetup({}), m_exchange, m_messages, m_random, &m_endWindow);
    EXPECT_EQ(run.start(), RunOutcome::CloseWindow);
    EXPECT_EQ(run.state(), RunState::Finished);
    EXPECT_THAT(*m_folder.read(finalResult()), ElementsAre(str("Иванов"_cp), "00:00"));
    EXPECT_EQ(run.start(), RunOutcome::Ignored);
}
