// A test continued after the station stopped at any point: the records the
// server gets at the end are byte for byte those of a run that never
// stopped, nothing is asked twice, and the run knows it was continued.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "behaviour.h"
#include "cp1251.h"
#include "file_util.h"
#include "journal/journal.h"
#include "journal/run_journal.h"
#include "random_source.h"
#include "test_run_fixture.h"
#include "testing/test_run.h"

using namespace quizora;
using namespace quizora::cln;
using quizora::testing::ExchangeFolder;
using quizora::testing::kStation;
using quizora::testing::makeSetup;
using quizora::testing::RecordingEndWindow;
using quizora::testing::ScriptedMessages;

namespace {

// Kinds whose answers are shuffled on screen, and typed ones.
std::vector<std::string> mixedQuestions() {
    return {"0.One|||0|4|a|0|b|1|c|0|d|0|",
            "1.All|||1|3|x|1|y|0|z|1|",
            "2.Match|||5|3|a&#&1|0|b&#&2|0|c&#&3|0|",
            "3.Number|||2|1|4|0|",
            "4.Two|||0|3|p|1|q|0|r|0|",
            "5.Typed|||3|1|word|0|",
            "6.Match2|||5|2|k&#&9|0|l&#&8|0|"};
}

// The station files of the run, as the server would find them, without
// the info record (it says the run was continued).
std::map<std::string, std::string> records(const ExchangeFolder& folder) {
    std::map<std::string, std::string> out;
    for (const auto& name : listFiles(folder.dir()))
        if (name.find(".res.") != std::string::npos || name.find(".log.") != std::string::npos)
            out[name] = readFile(folder.dir() + name).value_or("?");
    return out;
}

class MemoryJournal : public RunJournalSink {
public:
    void save(const RunSnapshot& s) override { last = s; }
    void finished() override { done = true; }
    std::optional<RunSnapshot> last;
    bool done = false;
};

// One pupil's decisions, the same whenever the run is at the same answer.
struct Pupil {
    // Plays until the run ends, or until `stopAfter` answers (then returns
    // false: the station stops without a word).
    bool play(TestRun& run, int stopAfter = -1) {
        while (run.running()) {
            if (run.answeredCount() == stopAfter) return false;
            const int step = run.answeredCount();
            for (int s = 0; s < 7; ++s) run.tick();
            if (step % 3 == 1 && run.canPutOff() && !putOff[step]) {
                putOff[step] = true;
                run.later();
                continue;
            }
            if (step == 2 && run.fontScale() < 5) run.fontLarger();
            AnswerState state;
            sim::makeAnswer(run.current(), step % 2 == 0, state);
            run.answer(state);
        }
        return true;
    }
    std::map<int, bool> putOff;
};

struct Station {
    explicit Station(std::uint32_t seed) : random(seed) {}
    ExchangeFolder folder;
    ScriptedMessages messages;
    RecordingEndWindow endWindow;
    StdRandom random;
    DirStationExchange exchange{folder.dir(), kStation, exchangeKey(), folder.stationPacer,
                                messages};
    MemoryJournal journal;
    std::unique_ptr<TestRun> make() {
        return std::make_unique<TestRun>(makeSetup(mixedQuestions(), 0x0E02, 10), exchange,
                                         messages, random, &endWindow, nullptr,
                                         TestRunOptions{1, false, &journal});
    }
};

TEST(TestRunResume, StoppedAfterAnyAnswerEndsWithTheSameRecords) {
    Station whole(42);
    auto run = whole.make();
    Pupil pupil;
    ASSERT_EQ(run->start(), RunOutcome::Continue);
    ASSERT_TRUE(pupil.play(*run));
    ASSERT_EQ(run->state(), RunState::Finished);
    const auto expected = records(whole.folder);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_TRUE(whole.journal.done);

    const int count = static_cast<int>(mixedQuestions().size());
    for (int stop = 0; stop <= count - 1; ++stop) {
        SCOPED_TRACE("stopped after " + std::to_string(stop) + " answers");
        Station broken(42);
        Pupil first;
        auto before = broken.make();
        ASSERT_EQ(before->start(), RunOutcome::Continue);
        ASSERT_FALSE(first.play(*before, stop));
        ASSERT_TRUE(broken.journal.last);
        // The journal as the disk would give it back.
        Journal j;
        j.server = "dir:" + broken.folder.dir();
        j.prefix = kStation;
        j.setup = makeSetup(mixedQuestions(), 0x0E02, 10);
        j.run = *broken.journal.last;
        const JournalRead read = decodeJournal(encodeJournal(j));
        ASSERT_TRUE(read.journal) << read.problem;
        const std::string shownBefore = before->current().quest.toLine();
        before.reset();

        // A fresh program: its random source starts elsewhere.
        broken.random = StdRandom(9999);
        auto after = broken.make();
        ASSERT_EQ(after->resume(read.journal->run), RunOutcome::Continue);
        EXPECT_EQ(after->resumeCount(), 1);
        EXPECT_EQ(after->answeredCount(), stop);
        EXPECT_EQ(after->current().quest.toLine(), shownBefore);
        // Sent again at once, with every answer so far.
        EXPECT_EQ(broken.journal.last->resumeCount, 1);
        first.play(*after);
        EXPECT_EQ(after->state(), RunState::Finished);
        EXPECT_EQ(records(broken.folder), expected);
    }
}

TEST(TestRunResume, SnapshotOfAResumedRunEqualsTheOriginal) {
    Station a(5);
    auto run = a.make();
    Pupil pupil;
    run->start();
    pupil.play(*run, 3);
    run->windowLeft();
    run->tick();
    run->windowReturned();
    run->grantExtraMinutes(4);
    const RunSnapshot taken = run->snapshot();

    Station b(77);
    auto again = b.make();
    ASSERT_EQ(again->resume(taken), RunOutcome::Continue);
    RunSnapshot back = again->snapshot();
    EXPECT_EQ(back.resumeCount, taken.resumeCount + 1);
    back.resumeCount = taken.resumeCount;
    // Sending again writes the time line of now.
    EXPECT_EQ(back.resultLines.at(1), elapsedText(taken.elapsed));
    back.resultLines[1] = taken.resultLines.at(1);
    EXPECT_EQ(back, taken);
    EXPECT_EQ(again->limitSeconds(), (10 + 4) * 60);
    EXPECT_EQ(again->leaveCount(), 1);
    EXPECT_EQ(again->awaySeconds(), 1);
    EXPECT_EQ(again->extraMinutes(), 4);
}

TEST(TestRunResume, AFinishedOrTimedOutJournalEndsAtOnce) {
    Station a(5);
    auto run = a.make();
    run->start();
    Pupil pupil;
    pupil.play(*run, 2);
    RunSnapshot timeUp = run->snapshot();
    timeUp.elapsed = timeUp.limit;
    Station b(5);
    auto again = b.make();
    EXPECT_EQ(again->resume(timeUp), RunOutcome::CloseWindow);
    EXPECT_EQ(again->endReason(), EndReason::TimeUp);
    EXPECT_TRUE(b.journal.done);
    EXPECT_EQ(records(b.folder).size(), 2u);
}

}  // namespace
