// A station started again with the journal of a test it had begun: the
// program offers, in one question, to continue only a run still on at its
// own server (announced, or with registration stopped only its package
// left); Yes continues under the journaled prefix at the question it had
// shown, No and every other case leave registration as usual and keep the
// journal for the teacher.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../temp_dir.h"
#include "cp1251.h"
#include "exchange_names.h"
#include "file_util.h"
#include "flow/station_flow.h"
#include "flow_fixture.h"
#include "ini_file.h"
#include "journal/journal.h"
#include "journal/run_check.h"
#include "key_xor_crypt.h"
#include "marks_scale.h"

using namespace quizora;
using namespace quizora::cln;
using quizora::testing::RecordingWindows;
using quizora::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// kCode is the session code saved in the journal. kOtherCode differs from it only in its last
// byte, so it stands for a fresh run under the same session number, one that must not be offered
// for continuing.
const std::string kCode = "\x21\x42\x63\x84\xA5\xC6\xE7\x08\x29\x4A";
const std::string kOtherCode = "\x21\x42\x63\x84\xA5\xC6\xE7\x08\x29\x4B";
// The prefix factory handed to StationFlow always returns kNewPrefix. Any exchange file under
// kJournaledPrefix can therefore only come from a journal being continued.
const std::string kJournaledPrefix = "WORK9@1200";
const std::string kNewPrefix = "WORK9@99999";
constexpr int kSession = 4;

// What the exchange folder holds when the station starts. Gone writes nothing at all, and the two
// OtherCode values put the same session number under the other code.
enum class Server { Announced, AnnouncedOtherCode, PackageOnly, PackageOtherCode, Gone };

class FlowResume : public ::testing::Test {
protected:
    // serve and writeJournal write into these folders without creating them. The Gone case needs
    // an existing, empty exchange folder.
    void SetUp() override {
        std::filesystem::create_directories(net());
        std::filesystem::create_directories(journals());
    }
    std::string net() const { return m_dir.path() + "net/"; }
    std::string journals() const { return m_dir.path() + "journal/"; }

    // The settings name only NetDir, so every other key keeps its default. start() calls this
    // afresh through its lambda, and journalServerOf(settings()) gives the server identity a
    // journal must carry to be offered.
    StationSettings settings() const {
        return readStationSettings(IniFile::fromBytes("[General]\r\nNetDir=" + net() + "\r\n"));
    }

    // The announcement is written, under exchangeKey(), only for the two Announced values. The
    // package is enciphered with the key from its own session code, and only for the two Package
    // values. A failed ASSERT_TRUE here returns from this helper only, though the failure is still
    // recorded.
    void serve(Server s) {
        const std::vector<std::string> announcement = {
            s == Server::AnnouncedOtherCode ? kOtherCode : kCode, std::string("Физика"_cp), "20"};
        if (s == Server::Announced || s == Server::AnnouncedOtherCode) {
            ASSERT_TRUE(writeEncipheredFile(exchangeKey(), std::nullopt, announcement,
                                            net() + announcementName(kSession), nullptr));
        }
        const std::string code = s == Server::PackageOtherCode ? kOtherCode : kCode;
        if (s == Server::PackageOnly || s == Server::PackageOtherCode) {
            ASSERT_TRUE(writeEncipheredFile(keyFromSessionCode(code), code, {"1.4", "x"},
                                            net() + packageName(kSession), nullptr));
        }
    }

    // A pupil who answered the first of three questions and put off the
    // second, so the third is on screen.
    Journal journal(std::string server) const {
        Journal j;
        j.server = std::move(server);
        j.prefix = kJournaledPrefix;
        TestSetup& s = j.setup;
        s.session = kSession;
        s.code = kCode;
        s.title = std::string("Физика"_cp);
        s.minutes = 20;
        s.surname = std::string("Петров"_cp);
        s.restrictionWord = 255;
        s.restriction = Restriction::decode(255);
        s.marks = parseMarksLine("1|5|85|4|70|3|50|2|0|1|0|0|0");
        s.questions = {"0.First|||2|1|4|0|", "1.Second|||2|1|5|0|", "2.Third|||2|1|6|0|"};
        RunSnapshot& r = j.run;
        // The queue holds the put-off second question and the third, and position 1 points at the
        // third. So a continued run must show "Third" first, and the second question is still left
        // after it is answered.
        r.queue = {s.questions[1], s.questions[2]};
        r.position = 1;
        r.answered = 1;
        r.laterAllowance = 254;
        // That is 95 of the 1200 seconds allowed. The kill test below checks the clock against
        // this 95.
        r.elapsed = 95;
        r.limit = 20 * 60;
        r.fontScale = 2;
        r.resultLines = {s.surname, "01:30", "100"};
        r.logLines = {s.title, s.surname, "0.First", "  4 (4)  верно"};
        return j;
    }

    // The default name is the file the first test later expects to still be there.
    void writeJournal(const Journal& j, const std::string& name = "a.4.jnl") {
        ASSERT_TRUE(writeJournalFile(journals() + name, encodeJournal(j)));
    }

    // Each call builds a new flow that reads journals() and replaces m_flow, destroying the old
    // one unless it was moved out first.
    bool start() {
        m_flow = std::make_unique<StationFlow>(
            StationStart{{}, [] { return kNewPrefix; }, [this] { return settings(); }, journals()},
            FlowServices{m_pacer, m_messages, m_random}, m_windows);
        return m_flow->start();
    }

    // The offer to continue is the only question expected during start(), so this count tells
    // whether it was made.
    int questionsAsked() const {
        int n = 0;
        for (const auto& e : m_messages.entries) n += e.kind == RecordingMessages::Entry::Question;
        return n;
    }

    TempDir m_dir;
    VirtualPacer m_pacer;
    RecordingMessages m_messages;
    StdRandom m_random{3};
    RecordingWindows m_windows;
    std::unique_ptr<StationFlow> m_flow;
};

TEST_F(FlowResume, OffersOnlyARunStillOnAtItsOwnServer) {
    struct Case {
        const char* what;
        Server server;
        bool ownServer;
        bool offered;
    };
    const Case cases[] = {
        {"announced", Server::Announced, true, true},
        {"registration stopped, package there", Server::PackageOnly, true, true},
        {"a new run under the same number", Server::AnnouncedOtherCode, true, false},
        {"a new run's package", Server::PackageOtherCode, true, false},
        {"run over", Server::Gone, true, false},
        {"another server's run", Server::Announced, false, false},
    };
    // Each case starts from a cleared exchange folder and a new message recorder, and answers No.
    // Only the first two cases expect the offer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(net());
        std::filesystem::create_directories(net());
        serve(c.server);
        // "dir:/elsewhere/" cannot match the identity derived from settings(), so the run looks
        // like another server's.
        writeJournal(journal(c.ownServer ? journalServerOf(settings()) : "dir:/elsewhere/"));
        m_messages = RecordingMessages{};
        m_messages.defaultAnswer = false;
        ASSERT_TRUE(start());
        EXPECT_EQ(questionsAsked(), c.offered ? 1 : 0);
        // Whether no offer was made or it was declined, the flow ends up in registration.
        EXPECT_EQ(m_flow->stage(), FlowStage::Registration);
        // Kept for the teacher.
        EXPECT_TRUE(fileExists(journals() + "a.4.jnl"));
        // Dropping the flow before the next case means its files and messages cannot mix into the
        // next case.
        m_flow.reset();
    }
}

TEST_F(FlowResume, YesContinuesUnderTheJournaledPrefixAtTheQuestionShown) {
    serve(Server::Announced);
    writeJournal(journal(journalServerOf(settings())));
    m_messages.defaultAnswer = true;
    ASSERT_TRUE(start());
    ASSERT_EQ(questionsAsked(), 1);
    EXPECT_THAT(m_messages.entries[0].text, HasSubstr(std::string("Физика"_cp)));
    EXPECT_THAT(m_messages.entries[0].text, HasSubstr(std::string("Петров"_cp)));
    // From the journal: 1 answered, 3 questions in the setup, 95 seconds, font scale 2. A Yes adds
    // one to the resume count.
    ASSERT_EQ(m_flow->stage(), FlowStage::Test);
    TestRun& run = *m_flow->test();
    EXPECT_EQ(run.current().lines.at(0), "Third");
    EXPECT_EQ(run.answeredCount(), 1);
    EXPECT_EQ(run.questionCount(), 3);
    EXPECT_EQ(run.elapsed(), 95);
    EXPECT_EQ(run.fontScale(), 2);
    EXPECT_EQ(run.resumeCount(), 1);
    // The records went at once, under the prefix the server knows.
    EXPECT_TRUE(fileExists(net() + stationFileName(kJournaledPrefix, kResultKind, kSession)));
    EXPECT_FALSE(fileExists(net() + stationFileName(kNewPrefix, kResultKind, kSession)));
    // No registration record: the server sees the same pupil go on.
    EXPECT_FALSE(
        fileExists(net() + stationFileName(kJournaledPrefix, kRegistrationKind, kSession)));
    // The journal now names the continuation.
    const JournalRead again = readJournalFile(listJournals(journals()).at(0).path);
    ASSERT_TRUE(again.journal) << again.problem;
    EXPECT_EQ(again.journal->run.resumeCount, 1);
}

TEST_F(FlowResume, ADamagedJournalIsPassedOverAndTheNextOneOffered) {
    // The older journal is intact but dated an hour back. The newer one is cut to half its bytes,
    // so it cannot be read. One question means the damaged file was passed over and the older one
    // offered, and the damaged file is left in place.
    serve(Server::Announced);
    std::string bytes = encodeJournal(journal(journalServerOf(settings())));
    writeJournal(journal(journalServerOf(settings())), "older.4.jnl");
    std::filesystem::last_write_time(
        journals() + "older.4.jnl",
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(writeFileAtomic(journals() + "newer.4.jnl", bytes.substr(0, bytes.size() / 2)));
    m_messages.defaultAnswer = false;
    ASSERT_TRUE(start());
    EXPECT_EQ(questionsAsked(), 1);
    EXPECT_TRUE(fileExists(journals() + "newer.4.jnl"));
}

TEST_F(FlowResume, AStationKilledBetweenAnswersGivesBackAtMostFiveSecondsOfTheClock) {
    // Seconds of the clock from the answer to the kill.
    for (const int after : {4, 9, 13, 14}) {
        SCOPED_TRACE(std::to_string(after) + " s after the answer");
        std::filesystem::remove_all(journals());
        std::filesystem::create_directories(journals());
        std::filesystem::remove_all(net());
        std::filesystem::create_directories(net());
        serve(Server::Announced);
        writeJournal(journal(journalServerOf(settings())));
        m_messages = RecordingMessages{};
        m_messages.defaultAnswer = true;
        ASSERT_TRUE(start());
        ASSERT_EQ(m_flow->stage(), FlowStage::Test);
        AnswerState third;
        third.value = "6";
        // Answering the third question leaves the put-off second one, so the run goes on. That is
        // why 2 answered questions are expected after the restart.
        ASSERT_EQ(m_flow->answer(third), RunOutcome::Continue);
        // Each pause of kTestClockPeriod followed by a tick adds one second, as the elapsed check
        // after the loop confirms.
        for (int s = 0; s < after; ++s) {
            m_pacer.pause(kTestClockPeriod);
            m_flow->tick();
        }
        const TestRun& before = *m_flow->test();
        ASSERT_TRUE(before.running());
        ASSERT_EQ(before.elapsed(), 95 + after);
        // For example, with after = 13 the clock reads 108 seconds, so 1200 - 108 = 1092 seconds
        // are left.
        const std::int64_t leftBefore = before.limitSeconds() - before.elapsed();

        // Killed: what the disk holds at this moment is all a new program
        // finds; the old one never runs another line.
        const std::string atKill = m_dir.path() + "killed/";
        // The journal folder is copied as it is at this moment, and the old flow is moved aside
        // rather than destroyed, so nothing it does on destruction reaches the disk. Then the copy
        // takes the folder's place.
        std::filesystem::remove_all(atKill);
        std::filesystem::copy(journals(), atKill, std::filesystem::copy_options::recursive);
        std::unique_ptr<StationFlow> killed = std::move(m_flow);
        std::filesystem::remove_all(journals());
        std::filesystem::rename(atKill, journals());

        ASSERT_TRUE(start());
        ASSERT_EQ(m_flow->stage(), FlowStage::Test);
        const TestRun& resumed = *m_flow->test();
        ASSERT_TRUE(resumed.running());
        EXPECT_EQ(resumed.answeredCount(), 2);
        const std::int64_t leftAfter = resumed.limitSeconds() - resumed.elapsed();
        // The restarted run may have at most 5 seconds more left than the killed one. With after =
        // 13, the resumed clock must read between 103 and 108.
        EXPECT_GE(leftAfter, leftBefore);
        EXPECT_LE(leftAfter - leftBefore, 5);
        // The new flow goes first and the kept old one after it, before the next value starts
        // over.
        m_flow.reset();
        killed.reset();
    }
}

}  // namespace
