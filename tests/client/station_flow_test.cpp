// The station program's flow against the real server engine: a run of the
// session engine announces a sample test, the station lists it on its
// timer, registers, shows every question with its picture and sound,
// answers, sees the end window and, with Resume, registers for the next run,
// gives that one up and closes. Once over the exchange folder, once over
// TCP through the server's listener.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../temp_dir.h"
#include "active_tests.h"
#include "behaviour.h"
#include "cp1251.h"
#include "exchange/tcp_listener.h"
#include "exchange/tcp_station_client.h"
#include "file_util.h"
#include "flow/station_flow.h"
#include "flow_fixture.h"
#include "ini_file.h"
#include "key_xor_crypt.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/run_session.h"

using namespace quizora;
using quizora::testing::RecordingWindows;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

const std::string kPrefix = "WORK1@100";

std::string str(std::string_view v) {
    return std::string(v);
}

enum class Mode { Directory, Tcp };

class FlowAgainstServer : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        std::filesystem::copy(std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests",
                              m_dir.path() + "root", std::filesystem::copy_options::recursive);
        std::filesystem::create_directory(netDir());
        std::filesystem::create_directory(m_dir.path() + "data");
        m_serverMessages.defaultAnswer = true;
        m_env = std::make_unique<srv::RunEnvironment>(m_serverPacer, m_serverMessages, m_table,
                                                      nullptr, m_serverRandom);
        m_env->exchangeDir = netDir();
        m_env->exchangeKey = exchangeKey();
        m_env->dataFolder = m_dir.path() + "data/";
        m_env->reportClock = [] { return std::string("16.12.2026   11:00:00"); };
        m_env->startClock = [] { return std::string("2026-12-16_10-45-00"); };
        if (GetParam() == Mode::Tcp) {
            m_listener = std::make_unique<srv::TcpListener>(srv::ListenerHooks{
                [this] { return netDir(); }, [this] { return m_table.readAll(); }, nullptr});
            ASSERT_TRUE(m_listener->open(0));
        }
        m_pacer.onPause = [this](Millis) { serverStep(); };
        m_flow = std::make_unique<cln::StationFlow>(
            cln::StationStart{{}, [] { return kPrefix; }, [this] { return settings(); }},
            cln::FlowServices{m_pacer, m_messages, m_random, &m_log}, m_windows);
    }

    std::string netDir() const { return m_dir.path() + "net/"; }

    cln::StationSettings settings() const {
        std::string ini = "[General]\r\nShuffle=0\r\nResume=1\r\nScaleFont=3\r\nFullScreen=1\r\n";
        if (GetParam() == Mode::Tcp)
            ini += "TCPConnect=1\r\nIP=127.0.0.1\r\nTCPPort=" + std::to_string(m_listener->port()) +
                   "\r\n";
        else
            ini += "NetDir=" + netDir() + "\r\n";
        return cln::readStationSettings(IniFile::fromBytes(ini));
    }

    // The teacher presses "Сетевое тестирование" for a sample test.
    void startRun(const std::string& folder, std::string title, int count,
                  srv::Restrictions restrictions) {
        srv::RunRequest request;
        request.testDir = m_dir.path() + "root/" + folder + "/";
        request.title = std::move(title);
        request.runTitle = request.title;
        request.minutes = 20;
        request.questionCount = count;
        request.restrictions = restrictions;
        m_panel.setUpForTest(count, 0, 20);
        m_request = request;
        m_run = srv::RunSession::start(*m_env, request);
        ASSERT_TRUE(m_run);
    }

    // The session window's timer, run whenever the station waits: the
    // teacher presses "Начать тест" once the pupil is registered.
    void serverStep() {
        if (!m_run || m_run->started()) return;
        m_run->poll();
        if (m_run->registrations().empty()) return;
        m_run->startTest([this] {
            return srv::buildSingleTestList(m_request.testDir, m_request.title, m_panel, true,
                                            m_serverRandom, m_serverMessages);
        });
    }

    // 2000 ms on the registration window's clock, then its timer. Over TCP
    // the list thread first fetches the newest table.
    void listTimer() {
        if (GetParam() == Mode::Tcp) {
            ASSERT_TRUE(m_flow->registration()->listPoller()->waitForReply(Millis(10000)));
        }
        m_pacer.pause(cln::kTestListPeriod);
        m_flow->tick();
    }

    // The window's timer until the loader has shown the question's picture
    // and sound.
    void settleMedia() {
        cln::MediaLoader* loader = m_flow->media();
        ASSERT_NE(loader, nullptr);
        for (int i = 0; i < 100 && !loader->settled(); ++i) {
            loader->waitForResult(Millis(10000));
            m_flow->tick();
        }
        ASSERT_TRUE(loader->settled());
    }

    // What the loader must have shown for the question on screen.
    std::vector<std::string> expectedMedia(const TQuest& q) const {
        std::vector<std::string> out;
        if (q.Picture.empty())
            out.push_back("default picture");
        else
            out.push_back("picture .rtf rtf");  // the one picture of the physics test
        if (q.Sound.empty())
            out.push_back("no sound");
        else
            out.push_back("sound " +
                          readFile(m_dir.path() + "root/03-fizika/" + q.Sound).value_or("?"));
        return out;
    }

    // Answers the question on screen rightly after `seconds` on the clock.
    cln::RunOutcome answerRightly(int seconds) {
        m_pacer.pause(Millis(1000LL * seconds));
        m_flow->tick();
        AnswerState state;
        sim::makeAnswer(m_flow->test()->current(), true, state);
        return m_flow->answer(state);
    }

    const srv::TResultData& serverResult() {
        m_run->poll();
        EXPECT_EQ(m_run->monitor()->results().size(), 1u);
        return m_run->monitor()->results().at(0).data;
    }

    TempDir m_dir;
    LocalTestTable m_table;
    VirtualPacer m_serverPacer;
    RecordingMessages m_serverMessages;
    StdRandom m_serverRandom{5};
    std::unique_ptr<srv::RunEnvironment> m_env;
    std::unique_ptr<srv::TcpListener> m_listener;
    srv::SelectionPanel m_panel;
    srv::RunRequest m_request;
    std::unique_ptr<srv::RunSession> m_run;

    VirtualPacer m_pacer;
    RecordingMessages m_messages;
    StdRandom m_random{9};
    RecordingLog m_log;
    RecordingWindows m_windows;
    std::unique_ptr<cln::StationFlow> m_flow;
};

}  // namespace

TEST_P(FlowAgainstServer, RegisterAnswerEndResumeGiveUpClose) {
    // The station starts before any test runs.
    ASSERT_TRUE(m_flow->start());
    EXPECT_THAT(m_windows.calls, ElementsAre("showRegistration"));
    ASSERT_NE(m_windows.registration, nullptr);
    EXPECT_TRUE(m_windows.registration->settings().fullScreen);
    EXPECT_FALSE(m_flow->registration()->tests().registerEnabled());

    // The log window switches full screen off for the whole program run.
    m_flow->toggleLogWindow();
    EXPECT_FALSE(m_flow->registration()->settings().fullScreen);

    // The teacher starts a run; the list shows it at the next 2000 ms tick.
    srv::Restrictions first = srv::Restrictions::fromValues(-1, false, true, true, false);
    first.stayOnTop = srv::TriState::On;
    first.fullScreen = srv::TriState::Off;
    startRun("03-fizika", str("Физика"_cp), 8, first);
    if (GetParam() == Mode::Tcp) {
        ASSERT_TRUE(m_flow->registration()->listPoller()->waitForReply(Millis(10000)));
    }
    m_pacer.pause(cln::kTestListPeriod - Millis(1));
    m_flow->tick();
    EXPECT_TRUE(m_flow->registration()->tests().entries().empty());
    m_pacer.pause(Millis(1));
    m_flow->tick();
    ASSERT_EQ(m_flow->registration()->tests().entries().size(), 1u);
    EXPECT_EQ(m_flow->registration()->tests().selected()->title, str("Физика"_cp));

    ASSERT_EQ(m_flow->registerPupil(str(" Иванов "_cp)), cln::RegisterResult::Registered);
    EXPECT_THAT(m_run->registrations(), ElementsAre(kPrefix + str(": Иванов"_cp)));
    EXPECT_EQ(m_flow->stage(), cln::FlowStage::Test);
    EXPECT_THAT(m_windows.calls, ElementsAre("showRegistration", "showLog", "closeRegistration",
                                             "createTestWindow", "showTest"));
    ASSERT_EQ(m_windows.modes.size(), 1u);
    EXPECT_FALSE(m_windows.modes[0].fullScreen);
    EXPECT_TRUE(m_windows.modes[0].stayOnTop);
    cln::TestRun* run = m_flow->test();
    ASSERT_EQ(m_windows.test, run);
    EXPECT_EQ(run->fontScale(), 3);  // ScaleFont
    EXPECT_EQ(run->questionCount(), 8);

    // Every question with its picture and sound, answered rightly.
    cln::RunOutcome outcome = cln::RunOutcome::Continue;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        settleMedia();
        EXPECT_EQ(m_windows.media, expectedMedia(run->current().quest));
        m_windows.media.clear();
        outcome = answerRightly(10);
        if (i < 7) {
            ASSERT_EQ(outcome, cln::RunOutcome::Continue);
            EXPECT_EQ(run->elapsed(), 10 * (i + 1));
            EXPECT_EQ(serverResult().status, srv::kStatusWorking);
        }
    }
    EXPECT_EQ(outcome, cln::RunOutcome::ToRegistration);
    EXPECT_EQ(m_windows.noticesShown, 9);  // every answer and the end
    EXPECT_EQ(m_windows.noticesHidden, 9);

    // The end window, then a fresh registration window.
    ASSERT_EQ(m_windows.endWindows.size(), 1u);
    const cln::EndWindowModel& end = m_windows.endWindows[0];
    EXPECT_EQ(end.message, str(cln::allAnsweredMessage()));
    EXPECT_THAT(end.resultText, HasSubstr(str("на 8 вопросов из 8."_cp)));
    const srv::TResultData& result = serverResult();
    EXPECT_EQ(result.status, srv::kStatusFinished);
    EXPECT_EQ(result.score, 100);
    EXPECT_EQ(result.time, "01:20");
    EXPECT_EQ(end.markText, std::to_string(result.mark));
    EXPECT_EQ(run->totals().score, 100);
    EXPECT_EQ(m_flow->stage(), cln::FlowStage::Registration);
    EXPECT_THAT(m_windows.calls,
                ElementsAre("showRegistration", "showLog", "closeRegistration", "createTestWindow",
                            "showTest", "showEndWindow", "hideTest", "showRegistration"));
    EXPECT_FALSE(m_flow->registration()->settings().fullScreen);  // read again, still off

    // The teacher closes the run and starts the next one, full screen.
    ASSERT_TRUE(m_run->close());
    listTimer();
    EXPECT_TRUE(m_flow->registration()->tests().entries().empty());
    srv::Restrictions second = srv::Restrictions::fromValues(-1, false, true, true, false);
    second.fullScreen = srv::TriState::On;
    startRun("01-arifmetika", str("Арифметика"_cp), 7, second);
    listTimer();
    ASSERT_EQ(m_flow->registration()->tests().entries().size(), 1u);
    ASSERT_EQ(m_flow->registerPupil(str("Иванов"_cp)), cln::RegisterResult::Registered);
    // The test window is reused as it is.
    EXPECT_EQ(m_windows.modes.size(), 1u);
    EXPECT_EQ(m_windows.calls.back(), "showTest");
    EXPECT_EQ(m_flow->test()->questionCount(), 7);
    EXPECT_EQ(m_flow->test()->elapsed(), 0);

    // One answer, then the pupil closes the test window and confirms.
    settleMedia();
    ASSERT_EQ(answerRightly(5), cln::RunOutcome::Continue);
    m_messages.answers = {true};
    EXPECT_EQ(m_flow->closeTest(), cln::RunOutcome::ToRegistration);
    EXPECT_EQ(serverResult().status, srv::kStatusStopped);
    EXPECT_EQ(m_windows.endWindows.size(), 1u);  // none for a test given up
    EXPECT_EQ(m_flow->stage(), cln::FlowStage::Registration);

    // Closing the registration window, confirmed, ends the program.
    m_messages.answers = {true};
    m_flow->closeRegistration();
    EXPECT_EQ(m_flow->stage(), cln::FlowStage::Ended);
    EXPECT_EQ(m_windows.calls.back(), "programEnds");
    EXPECT_THAT(
        m_messages.texts(),
        ElementsAre(str("Вы ответили не на все вопросы теста. Вы действительно хотите закончить "
                        "тестирование?"_cp),
                    str("Вы действительно хотите отказаться от тестирования?"_cp)));
    // Nothing reacts any more.
    m_pacer.pause(Millis(5000));
    m_flow->tick();
    EXPECT_EQ(m_flow->registerPupil("x"), cln::RegisterResult::Failed);
    EXPECT_EQ(m_windows.calls.back(), "programEnds");
}

INSTANTIATE_TEST_SUITE_P(Modes, FlowAgainstServer, ::testing::Values(Mode::Directory, Mode::Tcp),
                         [](const auto& info) {
                             return info.param == Mode::Directory ? "Directory" : "Tcp";
                         });
