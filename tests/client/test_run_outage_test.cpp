// The server vanishes in the middle of a test and comes back: the station
// keeps every accepted answer, asks the pupil to wait, and once the server
// is there again delivers complete records. Once over the exchange folder,
// once over TCP with the listener closed and opened again on its port.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "cp1251.h"
#include "exchange/tcp_listener.h"
#include "exchange/tcp_station_client.h"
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
using ::testing::SizeIs;

namespace {

enum class Mode { Directory, Tcp };

class ServerOutage : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        if (GetParam() == Mode::Directory) {
            m_station = std::make_unique<DirStationExchange>(
                m_folder.dir(), kStation, exchangeKey(), m_folder.stationPacer, m_messages);
            return;
        }
        m_listener = std::make_unique<srv::TcpListener>(srv::ListenerHooks{
            [this] { return m_folder.dir(); }, [] { return std::string(); }, nullptr});
        ASSERT_TRUE(m_listener->open(0));
        m_port = m_listener->port();
        // Real time: the replies come from the listener's threads.
        m_client = std::make_unique<TcpStationClient>("127.0.0.1", m_port, m_realPacer);
        m_station =
            std::make_unique<TcpStationExchange>(*m_client, kStation, m_realPacer, m_messages);
    }

    void stopServer() {
        if (m_listener) {
            m_listener->close();
            return;
        }
        std::filesystem::rename(m_folder.dir(), m_folder.temp.path() + "away");
    }
    void restartServer() {
        if (m_listener) {
            ASSERT_TRUE(m_listener->open(m_port));
            return;
        }
        std::filesystem::rename(m_folder.temp.path() + "away", m_folder.dir());
    }

    ExchangeFolder m_folder;
    ScriptedMessages m_messages;
    RecordingEndWindow m_endWindow;
    RealPacer m_realPacer;
    std::unique_ptr<srv::TcpListener> m_listener;
    int m_port = 0;
    std::unique_ptr<TcpStationClient> m_client;
    std::unique_ptr<StationExchange> m_station;
};

std::string numberQuestion(int n) {
    return std::to_string(n) + ".Q" + std::to_string(n + 1) + "|||2|1|" + std::to_string(n) + "|0|";
}

AnswerState typed(std::string value) {
    AnswerState s;
    s.value = std::move(value);
    return s;
}

}  // namespace

TEST_P(ServerOutage, AnswersGivenWhileTheServerIsAwayReachItLater) {
    StdRandom random(11);
    TestRun run(makeSetup({numberQuestion(0), numberQuestion(1), numberQuestion(2)}), *m_station,
                m_messages, random, &m_endWindow);
    ASSERT_EQ(run.start(), RunOutcome::Continue);
    run.tick();
    ASSERT_EQ(run.answer(typed("0")), RunOutcome::Continue);
    const std::string res = kStation + ".res.3";
    const std::string log = kStation + ".log.3";
    EXPECT_THAT(*m_folder.read(res), ElementsAre(str("Иванов"_cp), "00:01", "100"));

    stopServer();
    std::vector<RunOutcome> whileSending;
    m_messages.onAsk = [&](int asked) {
        // The clock stands and the window cannot be closed while the pupil waits.
        whileSending.push_back(run.tick());
        whileSending.push_back(run.close());
        // The first Yes finds the server still away; then it is back.
        if (asked == 2) restartServer();
        return true;
    };
    run.tick();
    ASSERT_EQ(run.answer(typed("9")), RunOutcome::Continue);
    EXPECT_EQ(m_messages.questions(), 2);
    EXPECT_THAT(whileSending, ElementsAre(RunOutcome::Ignored, RunOutcome::Continue,
                                          RunOutcome::Ignored, RunOutcome::Continue));
    EXPECT_EQ(run.elapsed(), 2);
    // Both answers, the one before the outage and the one during it.
    EXPECT_THAT(*m_folder.read(res), ElementsAre(str("Иванов"_cp), "00:02", "100", "0"));
    EXPECT_THAT(*m_folder.read(log),
                ElementsAre(str("Арифметика"_cp), str("Иванов"_cp), "0.Q1",
                            str("  0 (0)  верно"_cp), "1.Q2", str("  9 (1)  неверно"_cp)));

    // The server goes away again just as the test ends.
    stopServer();
    m_messages.onAsk = [&](int) {
        restartServer();
        return true;
    };
    ASSERT_EQ(run.answer(typed("2")), RunOutcome::CloseWindow);
    EXPECT_EQ(m_messages.questions(), 3);
    const auto finals = m_folder.files(kResultKind);
    ASSERT_THAT(finals, SizeIs(1));
    const std::string suffix = finals[0].substr(res.size());
    EXPECT_EQ(suffix, run.records().finalSuffix());
    EXPECT_THAT(m_folder.files(kLogKind), ElementsAre(log + suffix));
    EXPECT_THAT(*m_folder.read(res + suffix),
                ElementsAre(str("Иванов"_cp), "00:02", "100", "0", "100"));
    EXPECT_THAT(*m_folder.read(log + suffix), SizeIs(2 + 3 * 2));
    ASSERT_THAT(m_endWindow.shown, SizeIs(1));
}

INSTANTIATE_TEST_SUITE_P(BothModes, ServerOutage, ::testing::Values(Mode::Directory, Mode::Tcp),
                         [](const auto& info) {
                             return info.param == Mode::Directory ? "Directory" : "Tcp";
                         });
