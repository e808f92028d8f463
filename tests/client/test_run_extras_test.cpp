/*
 * Tests a test run's extras beyond its questions: window absences and their seconds, extra minutes
 * granted by the teacher, the resume count, and the station info record written after answers.
 * TestRunExtrasTest connects a TestRun to a folder exchange, scripted messages and a fixed-seed
 * random source. StationExtrasTest adds a StationInfoWriter, hooked in through setAfterRecords so
 * that it runs after the exchange's records, and reads back what it wrote the way the server reads
 * it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include <filesystem>

#include "cp1251.h"
#include "exchange_names.h"
#include "extra_time.h"
#include "key_xor_crypt.h"
#include "station_info.h"
#include "test_run_fixture.h"
#include "testing/station_extras.h"
#include "testing/test_run.h"

using namespace quizora;
using namespace quizora::cln;
using quizora::testing::ExchangeFolder;
using quizora::testing::kRunCode;
using quizora::testing::kRunSession;
using quizora::testing::kStation;
using quizora::testing::makeSetup;
using quizora::testing::RecordingEndWindow;
using quizora::testing::ScriptedMessages;
using quizora::testing::str;
using ::testing::ElementsAre;

namespace {

// Gives makeSetup count question lines of one form, numbered 0.Q1, 1.Q2 and so on.
std::vector<std::string> numberQuestions(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(std::to_string(i) + ".Q" + std::to_string(i + 1) + "|||2|1|4|0|");
    return lines;
}

// An answer state holding only the typed value; every other field keeps its default.
AnswerState typed(std::string value) {
    AnswerState s;
    s.value = std::move(value);
    return s;
}

// make builds the run without starting it, for tests that act before start; begin also starts it
// and expects Continue. m_run owns the run, so the after-records hook can reach it later.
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
    // Members are initialised in declaration order, so m_exchange must stay below m_folder and
    // m_messages, which it uses.
    DirStationExchange m_exchange{m_folder.dir(), kStation, exchangeKey(), m_folder.stationPacer,
                                  m_messages};
    std::unique_ptr<TestRun> m_run;
};

}  // namespace

// Two leaves without a return count once. Then come three ticks away, one tick back, a new leave
// and one more tick: leaveCount is 2 and awaySeconds is 3 + 1 = 4, with the open absence included.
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

// Window changes before start() are ignored, so the run does not begin in an away state.
TEST_F(TestRunExtrasTest, LeavingBeforeTheFirstQuestionIsNotCounted) {
    TestRun& run = make(makeSetup(numberQuestions(1)));
    run.windowLeft();
    run.windowReturned();
    run.start();
    EXPECT_EQ(run.leaveCount(), 0);
    EXPECT_FALSE(run.away());
}

// This setup gives a one-minute limit, as limitSeconds = 60 + extra * 60 below shows; after 30
// ticks, 30 s are left. grantExtraMinutes takes a running total and keeps the highest seen, so 3,
// 0 and -7 leave 5, and 8 adds three more.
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
        {0, 0, "30 сек"},        // nothing granted yet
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
        // The pupil is told in words, not only by the jump of the clock.
        EXPECT_EQ(run.extraTimeNote(),
                  s.extra == 0
                      ? std::string()
                      : utf8ToCp1251("Добавлено времени: " + std::to_string(s.extra) + " мин"));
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

// A grant made before start is kept and counted once: the 2-minute limit plus 3 gives 300 s.
TEST_F(TestRunExtrasTest, ExtraTimeReceivedBeforeTheStartCountsFromTheStart) {
    TestRun& run = make(makeSetup(numberQuestions(1), 255, 2));
    run.grantExtraMinutes(3);
    run.start();
    EXPECT_EQ(run.limitSeconds(), 5 * 60);
    EXPECT_EQ(run.extraMinutes(), 3);
}

// setResumeCount clamps at zero, so -1 reads back as 0.
TEST_F(TestRunExtrasTest, ResumeCountIsKeptAndNeverNegative) {
    TestRun& run = begin(makeSetup(numberQuestions(1)));
    EXPECT_EQ(run.resumeCount(), 0);
    run.setResumeCount(2);
    EXPECT_EQ(run.resumeCount(), 2);
    run.setResumeCount(-1);
    EXPECT_EQ(run.resumeCount(), 0);
}

namespace {

class StationExtrasTest : public TestRunExtrasTest {
protected:
    // The writer's hook is installed only after start, so records written by start itself do not
    // reach the writer.
    TestRun& beginWithExtras(int questions = 3) {
        TestRun& run = begin(makeSetup(numberQuestions(questions)));
        m_exchange.setAfterRecords([this] { m_writer.afterRecords(*m_run); });
        return run;
    }
    // The record's name comes from the station, the info kind and the run's session, so every
    // write goes to the same file.
    std::string infoPath() const {
        return m_folder.dir() + stationFileName(kStation, kInfoKind, kRunSession);
    }
    // The record as the server reads it; nothing when there is none.
    std::optional<StationInfo> written() const {
        // Any read result other than Ok, such as no file yet, yields nullopt, and a comparison
        // with a StationInfo then fails.
        std::vector<std::string> lines;
        if (readEncipheredFile({}, infoPath(), true, lines, nullptr) != CipherRead::Ok) return {};
        return parseStationInfo(lines);
    }
    void grant(const ExtraTimeGrants& grants, const std::string& code = kRunCode) {
        // The file is enciphered with the key from the given code and carries that code, so a
        // different code makes a file the run must not take.
        ASSERT_TRUE(writeEncipheredFile(keyFromSessionCode(code), code, extraTimeLines(grants),
                                        m_folder.dir() + extraTimeName(kRunSession), nullptr));
    }

    StationInfoWriter m_writer{m_exchange};
};

}  // namespace

// StationInfo{1, 2, 0, 0} here is one leave and two seconds away with no extra minutes. The first
// answer, with nothing to report, writes nothing, and writes() counts only the writes that
// happened.
TEST_F(StationExtrasTest, TheInfoRecordFollowsTheRecordsOnlyWhenItHasNews) {
    TestRun& run = beginWithExtras();
    run.answer(typed("4"));
    // Nothing to report: no file at all.
    EXPECT_FALSE(std::filesystem::exists(infoPath()));
    EXPECT_EQ(m_writer.writes(), 0);

    run.windowLeft();
    run.tick();
    run.tick();
    // Not before the records go: the clock alone writes nothing.
    EXPECT_FALSE(std::filesystem::exists(infoPath()));
    run.windowReturned();
    run.answer(typed("4"));
    EXPECT_EQ(written(), (StationInfo{1, 2, 0, 0}));
    EXPECT_EQ(m_writer.writes(), 1);

    // Unchanged at the end: not written again, and it keeps its one name.
    run.answer(typed("5"));
    ASSERT_EQ(run.state(), RunState::Finished);
    EXPECT_EQ(m_writer.writes(), 1);
    EXPECT_EQ(written(), (StationInfo{1, 2, 0, 0}));
    EXPECT_THAT(m_messages.entries, ::testing::IsEmpty());
}

// With a directory at the record's path the write fails without refusal or message. The next
// answer writes one leave and zero seconds, since no tick passed while away.
TEST_F(StationExtrasTest, AFailedWriteIsQuietAndTriedAgainWithTheNextRecords) {
    TestRun& run = beginWithExtras();
    run.windowLeft();
    run.windowReturned();
    // A folder in the record's place: the write fails.
    std::filesystem::create_directory(infoPath());
    run.answer(typed("4"));
    EXPECT_EQ(m_writer.writes(), 0);
    EXPECT_FALSE(m_writer.refused());
    std::filesystem::remove(infoPath());
    run.answer(typed("4"));
    EXPECT_EQ(m_writer.writes(), 1);
    EXPECT_EQ(written(), (StationInfo{1, 0, 0, 0}));
    EXPECT_THAT(m_messages.entries, ::testing::IsEmpty());
}

// The station's extra minutes are the shared "all" total plus its own prefix entry, and other
// prefixes count for nothing: 2, then 2 + 5 = 7. The 17 * 60 limit then implies a 10-minute
// default limit.
TEST_F(StationExtrasTest, ExtraTimeFromTheFolderIsTakenOnTheNextTick) {
    TestRun& run = beginWithExtras();
    applyExtraTime(run, m_exchange);  // no file: nothing
    EXPECT_EQ(run.extraMinutes(), 0);

    ExtraTimeGrants grants;
    grants.code = kRunCode;
    grants.byPrefix["OTHER@1"] = 30;
    grants.all = 2;
    grant(grants);
    applyExtraTime(run, m_exchange);
    EXPECT_EQ(run.extraMinutes(), 2);
    grants.byPrefix[kStation] = 5;
    grant(grants);
    applyExtraTime(run, m_exchange);
    EXPECT_EQ(run.extraMinutes(), 7);
    EXPECT_EQ(run.limitSeconds(), 17 * 60);

    // Another run's file, a damaged one and a gone one change nothing.
    grants.byPrefix[kStation] = 50;
    // Another run's code, so its 50 for this station is not taken.
    grant(grants, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A");
    applyExtraTime(run, m_exchange);
    // A file that is not enciphered at all.
    ASSERT_TRUE(writeFileAtomic(m_folder.dir() + extraTimeName(kRunSession), "junk"));
    applyExtraTime(run, m_exchange);
    std::filesystem::remove(m_folder.dir() + extraTimeName(kRunSession));
    applyExtraTime(run, m_exchange);
    EXPECT_EQ(run.extraMinutes(), 7);

    // The extra minutes travel in the info record with the next answer.
    run.answer(typed("4"));
    EXPECT_EQ(written(), (StationInfo{0, 0, 7, 0}));
}
