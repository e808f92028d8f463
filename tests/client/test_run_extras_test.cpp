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

namespace {

std::vector<std::string> numberQuestions(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(std::to_string(i) + ".Q" + std::to_string(i + 1) + "|||2|1|4|0|");
    return lines;
}

AnswerState typed(std::string value) {
    AnswerState s;
    s.value = std::move(value);
    return s;
}

class TestRunExtrasTest : public ::testing::Test {
protected:
    TestRun& make(TestSetup setup) {
        m_run = std::make_unique<TestRun>(std::move(setup), m_exchange, m_messages, m_random,
                                          &m_endWindow);
        return *m_run;
    }
    TestRun& begin(TestSetup setup) {
        TestRun& run = make(std::move(setup));
        EXPECT_EQ(run.start(), RunOutcome::Continue);
        return run;
    }

    ExchangeFolder m_folder;
    ScriptedMessages m_messages;
    RecordingEndWindow m_endWindow;
    StdRandom m_random{7};
    DirStationExchange m_exchange{m_folder.dir(), kStation, exchangeKey(), m_folder.stationPacer,
                                  m_messages};
    std::unique_ptr<TestRun> m_run;
};

}  // namespace

TEST_F(TestRunExtrasTest, LeavingCountsEachAbsenceAndItsClockSeconds) {
    TestRun& run = begin(makeSetup(numberQuestions(2), 255, 5));
    run.windowReturned();  // returning without leaving is nothing
    run.windowLeft();
    run.windowLeft();  // deactivation and minimising of one absence
    for (int i = 0; i < 3; ++i) run.tick();
    run.windowReturned();
    run.tick();
    run.windowLeft();
    run.tick();
    EXPECT_EQ(run.leaveCount(), 2);
    EXPECT_EQ(run.awaySeconds(), 4);  // still away: the running absence counts
    EXPECT_TRUE(run.away());

    // The test ends while away: the clock stands, and so does the absence.
    run.answer(typed("4"));
    run.answer(typed("4"));
    ASSERT_EQ(run.state(), RunState::Finished);
    run.tick();
    run.windowReturned();
    run.windowLeft();
    EXPECT_EQ(run.leaveCount(), 2);
    EXPECT_EQ(run.awaySeconds(), 4);
}

TEST_F(TestRunExtrasTest, LeavingBeforeTheFirstQuestionIsNotCounted) {
    TestRun& run = make(makeSetup(numberQuestions(1)));
    run.windowLeft();
    run.windowReturned();
    run.start();
    EXPECT_EQ(run.leaveCount(), 0);
    EXPECT_FALSE(run.away());
}

TEST_F(TestRunExtrasTest, ExtraMinutesApplyOnlyTheGrowthOfTheTotal) {
    TestRun& run = begin(makeSetup(numberQuestions(2), 255, 1));
    for (int i = 0; i < 30; ++i) run.tick();
    EXPECT_EQ(run.timeLeftText(), str("30 сек"_cp));

    struct Step {
        int total;
        int extra;
        const char* left;
    };
    const Step steps[] = {
        {5, 5, "5 мин 30 сек"},  // first grant
        {5, 5, "5 мин 30 сек"},  // the same file read again
        {3, 5, "5 мин 30 сек"},  // a smaller total never takes time back
        {0, 5, "5 мин 30 сек"}, {-7, 5, "5 мин 30 сек"},
        {8, 8, "8 мин 30 сек"},  // three more on top
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.total);
        run.grantExtraMinutes(s.total);
        EXPECT_EQ(run.extraMinutes(), s.extra);
        EXPECT_EQ(run.limitSeconds(), 60 + s.extra * 60);
        EXPECT_EQ(run.timeLeftText(), utf8ToCp1251(s.left));
    }

    // The clock now ends the test at the lengthened limit.
    RunOutcome last = RunOutcome::Continue;
    while (last == RunOutcome::Continue) last = run.tick();
    EXPECT_EQ(run.elapsed(), 9 * 60);
    EXPECT_EQ(run.endReason(), EndReason::TimeUp);
    run.grantExtraMinutes(20);
    EXPECT_EQ(run.extraMinutes(), 8);
    EXPECT_EQ(run.tick(), RunOutcome::Ignored);
}

TEST_F(TestRunExtrasTest, ExtraTimeReceivedBeforeTheStartCountsFromTheStart) {
    TestRun& run = make(makeSetup(numberQuestions(1), 255, 2));
    run.grantExtraMinutes(3);
    run.start();
    EXPECT_EQ(run.limitSeconds(), 5 * 60);
    EXPECT_EQ(run.extraMinutes(), 3);
}

TEST_F(TestRunExtrasTest, ResumeCountIsKeptAndNeverNegative) {
    TestRun& run = begin(makeSetup(numberQuestions(1)));
    EXPECT_EQ(run.resumeCount(), 0);
    run.setResumeCount(2);
    EXPECT_EQ(run.resumeCount(), 2);
    run.setResumeCount(-1);
    EXPECT_EQ(run.resumeCount(), 0);
}
