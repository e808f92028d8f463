// The station's program flow at its edges: a second copy and an unusable
// exchange folder end the program at start; the window's timer drives the
// test clock, which stands while an answer is sent and makes up seconds a
// box took; closing the registration window during a wait ends the wait and
// the program; calls that arrive during a wait are ignored.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>

#include "../temp_dir.h"
#include "active_tests.h"
#include "cp1251.h"
#include "exchange/server_exchange.h"
#include "exchange_names.h"
#include "file_util.h"
#include "flow/station_flow.h"
#include "flow_fixture.h"
#include "ini_file.h"
#include "key_xor_crypt.h"
#include "line_mask.h"
#include "platform/single_station.h"
#include "startup/station_startup.h"

using namespace quizora;
using quizora::testing::RecordingWindows;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const std::string kCode = "\x21\x42\x63\x84\xA5\xC6\xE7\x08\x29\x4A";
const std::string kPrefix = "WORK7@45296815";

std::string str(std::string_view v) {
    return std::string(v);
}

// Knows when a later copy asked this one to come forward (on another
// thread).
class ForwardWindows : public RecordingWindows {
public:
    void bringForward() override { m_forward.set_value(); }
    bool broughtForward() {
        return m_future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }

private:
    std::promise<void> m_forward;
    std::future<void> m_future = m_forward.get_future();
};

}  // namespace

TEST(FlowStart, ASecondCopyWarnsAndBringsTheFirstForward) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "net");
    std::filesystem::create_directories(dir.path() + "run");
    std::filesystem::permissions(dir.path() + "run", std::filesystem::perms::owner_all);
    dir.write("config/quizcln.ini", "[General]\r\nNetDir=" + dir.path() + "net\r\n");
    cln::StationStartup::Options options;
    options.runtimeDir = dir.path() + "run";
    options.configFolder = dir.path() + "config";

    VirtualPacer pacer;
    StdRandom random(1);
    RecordingMessages firstMessages;
    ForwardWindows firstWindows;
    cln::StationStartup firstStart(options, firstMessages);
    cln::StationFlow first(cln::stationStart(firstStart, firstWindows),
                           {pacer, firstMessages, random}, firstWindows);
    ASSERT_TRUE(first.start());
    EXPECT_EQ(first.registration()->settings().exchangeDir, dir.path() + "net/");

    RecordingMessages secondMessages;
    RecordingWindows secondWindows;
    cln::StationStartup secondStart(options, secondMessages);
    cln::StationFlow second(cln::stationStart(secondStart, secondWindows),
                            {pacer, secondMessages, random}, secondWindows);
    EXPECT_FALSE(second.start());
    EXPECT_TRUE(second.ended());
    EXPECT_THAT(secondWindows.calls, ElementsAre("programEnds"));
    ASSERT_EQ(secondMessages.entries.size(), 1u);
    EXPECT_EQ(secondMessages.entries[0].kind, RecordingMessages::Entry::Warning);
    EXPECT_EQ(secondMessages.entries[0].text, platform::secondStationWarning());
    EXPECT_TRUE(firstWindows.broughtForward());
    EXPECT_EQ(first.stage(), cln::FlowStage::Registration);
}

TEST(FlowStart, AnUnusableExchangeFolderEndsTheProgram) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string ini;
        std::string message;
    } cases[] = {
        {"no folder given", "[General]\r\nShuffle=0\r\n",
         str("В файле настроек QUIZCLN.INI не задана папка для обмена данными с сервером."_cp)},
        {"an empty name", "[General]\r\nNetDir=  \r\n",
         str("В файле настроек QUIZCLN.INI неверно задано имя папки для обмена данными с "
             "сервером."_cp)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualPacer pacer;
        StdRandom random(1);
        RecordingMessages messages;
        RecordingWindows windows;
        cln::StationFlow flow({{},
                               [] { return kPrefix; },
                               [&] { return cln::readStationSettings(IniFile::fromBytes(c.ini)); }},
                              {pacer, messages, random}, windows);
        EXPECT_FALSE(flow.start());
        EXPECT_TRUE(flow.ended());
        EXPECT_THAT(messages.texts(), ElementsAre(c.message));
        EXPECT_THAT(windows.calls, ElementsAre("programEnds"));
    }
}

namespace {

// A station in directory mode before a server engine's exchange folder.
class FlowEvents : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(netDir());
        ASSERT_TRUE(m_server.publishAnnouncement(kCode, str("Физика"_cp), 1));
        m_flow = std::make_unique<cln::StationFlow>(
            cln::StationStart{{},
                              [] { return kPrefix; },
                              [this] {
                                  return cln::readStationSettings(IniFile::fromBytes(
                                      "[General]\r\nShuffle=0\r\nNetDir=" + netDir()));
                              }},
            cln::FlowServices{m_pacer, m_messages, m_random}, m_windows);
        ASSERT_TRUE(m_flow->start());
        ASSERT_NE(m_flow->registration()->tests().selected(), nullptr);
    }

    std::string netDir() const { return m_dir.path() + "net/"; }
    bool registered() const {
        return fileExists(netDir() + stationFileName(kPrefix, kRegistrationKind, 3));
    }

    // Registers; the server answers with a test of `count` number questions.
    void registerForTest(int count) {
        m_pacer.onPause = [this, count](Millis) {
            if (!registered() || fileExists(netDir() + packageName(3))) return;
            std::vector<std::string> lines = {"1.4", "255", "0|5|95"};
            for (int i = 0; i < count; ++i)
                lines.push_back(scrambleLine(std::to_string(i) + ".Q|||2|1|4|1|"));
            m_server.publishPackage(kCode, lines);
        };
        ASSERT_EQ(m_flow->registerPupil("Ivanov"), cln::RegisterResult::Registered);
        m_pacer.onPause = {};
    }

    // The window's timer after `ms` on the clock.
    void after(int ms) {
        m_pacer.pause(Millis(ms));
        m_flow->tick();
    }

    TempDir m_dir;
    LocalTestTable m_table;
    VirtualPacer m_serverPacer;
    SilentMessages m_serverMessages;
    srv::ServerExchange m_server{netDir(),         3,       exchangeKey(), m_serverPacer,
                                 m_serverMessages, m_table, nullptr};
    VirtualPacer m_pacer;
    RecordingMessages m_messages;
    StdRandom m_random{3};
    RecordingWindows m_windows;
    std::unique_ptr<cln::StationFlow> m_flow;
};

AnswerState four() {
    AnswerState s;
    s.value = "4";
    return s;
}

}  // namespace

TEST_F(FlowEvents, TheClockStandsWhileSendingAndRunsOutOnTheTimer) {
    registerForTest(3);
    cln::TestRun* run = m_flow->test();
    after(999);
    EXPECT_EQ(run->elapsed(), 0);
    after(1);
    EXPECT_EQ(run->elapsed(), 1);
    // A box held the window for 3.5 s: the seconds are made up at once.
    after(3500);
    EXPECT_EQ(run->elapsed(), 4);
    // An answer restarts the clock: its next second is a whole one later.
    after(400);
    ASSERT_EQ(m_flow->answer(four()), cln::RunOutcome::Continue);
    after(999);
    EXPECT_EQ(run->elapsed(), 4);
    after(1);
    EXPECT_EQ(run->elapsed(), 5);
    // The one-minute limit ends the test on the timer: the time-up end
    // window, and without Resume the program ends.
    after(55000);
    EXPECT_EQ(run->elapsed(), 60);
    EXPECT_EQ(m_flow->stage(), cln::FlowStage::Ended);
    ASSERT_EQ(m_windows.endWindows.size(), 1u);
    EXPECT_TRUE(m_windows.endWindows[0].timeUpIcon);
    EXPECT_EQ(m_windows.endWindows[0].message, str(cln::timeUpMessage()));
    EXPECT_THAT(m_windows.calls,
                ElementsAre("showRegistration", "closeRegistration", "createTestWindow", "showTest",
                            "showEndWindow", "programEnds"));
    after(5000);
    EXPECT_EQ(run->elapsed(), 60);
}

TEST_F(FlowEvents, ClosingTheRegistrationWindowDuringTheWaitEndsIt) {
    // The server never sends the test; meanwhile the window's timer fires,
    // the pupil presses the button again and then closes the window.
    int ticks = 0;
    m_pacer.onPause = [&](Millis) {
        if (!registered() || ++ticks != 3) return;
        m_flow->tick();
        EXPECT_EQ(m_flow->registerPupil("Again"), cln::RegisterResult::Failed);
        m_messages.answers = {true};
        m_flow->closeRegistration();
    };
    EXPECT_EQ(m_flow->registerPupil("Ivanov"), cln::RegisterResult::ProgramEnds);
    EXPECT_LT(m_pacer.now(), Millis(1000));  // not the whole minute
    EXPECT_EQ(m_flow->stage(), cln::FlowStage::Ended);
    EXPECT_EQ(m_windows.calls.back(), "programEnds");
    // Only the question: no "nothing arrived" box for a wait the pupil ended.
    EXPECT_THAT(m_messages.texts(),
                ElementsAre(str("Вы действительно хотите отказаться от тестирования?"_cp)));
}

TEST_F(FlowEvents, ClosingTheRegistrationWindowIsConfirmed) {
    m_messages.answers = {false};
    m_flow->closeRegistration();
    EXPECT_EQ(m_flow->stage(), cln::FlowStage::Registration);
    m_messages.answers = {true};
    m_flow->closeRegistration();
    EXPECT_EQ(m_flow->stage(), cln::FlowStage::Ended);
    EXPECT_THAT(m_windows.calls, ElementsAre("showRegistration", "programEnds"));
}

TEST_F(FlowEvents, TheTestWindowsButtonsAndKeys) {
    registerForTest(3);
    cln::TestRun* run = m_flow->test();
    const int refreshes = m_windows.testRefreshes;
    EXPECT_EQ(m_flow->later(), cln::RunOutcome::Continue);
    EXPECT_EQ(run->position(), 1);
    EXPECT_TRUE(m_flow->fontLarger());
    EXPECT_EQ(run->fontScale(), 2);
    EXPECT_TRUE(m_flow->fontSmaller());
    EXPECT_FALSE(m_flow->fontSmaller());  // already at 1
    EXPECT_EQ(m_windows.testRefreshes, refreshes + 3);
    // An incomplete answer is refused with its box; the clock runs on.
    EXPECT_EQ(m_flow->answer(AnswerState{}), cln::RunOutcome::Refused);
    EXPECT_EQ(m_messages.entries.size(), 1u);
    // Closing asks; No keeps the test.
    m_messages.answers = {false};
    EXPECT_EQ(m_flow->closeTest(), cln::RunOutcome::Continue);
    EXPECT_EQ(m_flow->stage(), cln::FlowStage::Test);
    // Registration calls mean nothing now.
    EXPECT_EQ(m_flow->registerPupil("x"), cln::RegisterResult::Failed);
    m_flow->selectTest(0);
    EXPECT_EQ(m_flow->registration(), nullptr);
}
