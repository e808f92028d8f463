// The server vanishes in the middle of a test and comes back: the station
// keeps every accepted answer, asks the pupil to wait, and once the server
// is there again delivers complete records. Once over the exchange folder,
// once over TCP with the listener closed and opened again on its port.
// After the pupil chose to wait, the station keeps trying on its own for a
// while before it asks again, however quickly the server refuses.

#include <gmock/gmock.h>

#include <gtest/gtest.h>
#include "active_tests.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cp1251.h"
#include "exchange/tcp_listener.h"
#include "exchange/tcp_station_client.h"
#include "file_util.h"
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

// The server's table while the run is on: the listener takes its records.
std::string runningTable() {
    return formatActiveTest(
        {quizora::testing::kRunSession, quizora::testing::kRunCode, "Test", 10});
}

class ServerOutage : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        if (GetParam() == Mode::Directory) {
            m_station = std::make_unique<DirStationExchange>(
                m_folder.dir(), kStation, exchangeKey(), m_folder.stationPacer, m_messages);
            return;
        }
        m_listener = std::make_unique<srv::TcpListener>(
            srv::ListenerHooks{[this] { return m_folder.dir(); }, runningTable, nullptr});
        ASSERT_TRUE(m_listener->open(0));
        m_port = m_listener->port();
        // The client's pauses on the station's clock; the replies come from the
        // listener's threads as they would.
        m_client = std::make_unique<TcpStationClient>("127.0.0.1", m_port, m_folder.stationPacer);
        m_station = std::make_unique<TcpStationExchange>(*m_client, kStation, m_folder.stationPacer,
                                                         m_messages);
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

namespace {

// How the server fails the station's records.
enum class Silence {
    FolderGone,     // directory mode: the exchange folder is not there
    Refused,        // TCP: the server answers FERR at once (it cannot write)
    NobodyListens,  // TCP: the port is closed
};

class SilentServer : public ::testing::TestWithParam<Silence> {
protected:
    void SetUp() override {
        switch (GetParam()) {
            case Silence::FolderGone:
                m_station = std::make_unique<DirStationExchange>(missing(), kStation, exchangeKey(),
                                                                 m_pacer, m_messages);
                return;
            case Silence::Refused:
                openListener(0, missing());
                break;
            case Silence::NobodyListens:
                openListener(0, m_folder.dir());
                m_listener->close();
                break;
        }
        m_client = std::make_unique<TcpStationClient>("127.0.0.1", m_port, m_pacer);
        m_station = std::make_unique<TcpStationExchange>(*m_client, kStation, m_pacer, m_messages);
    }

    std::string missing() const { return m_folder.dir() + "absent/"; }

    void openListener(int port, std::string dir) {
        m_listener = std::make_unique<srv::TcpListener>(
            srv::ListenerHooks{[dir] { return dir; }, runningTable, nullptr});
        ASSERT_TRUE(m_listener->open(port));
        m_port = m_listener->port();
    }

    // The server can take records again.
    void comeBack() {
        if (GetParam() == Silence::NobodyListens)
            m_listener->open(m_port);
        else
            std::filesystem::create_directory(missing());
    }

    struct Notice : TransferNotice {
        void show() override {
            shown = true;
            ++shows;
        }
        void hide() override { shown = false; }
        bool shown = false;
        int shows = 0;
    };

    ExchangeFolder m_folder;
    VirtualPacer m_pacer;
    ScriptedMessages m_messages;
    Notice m_notice;
    std::unique_ptr<srv::TcpListener> m_listener;
    int m_port = 0;
    std::unique_ptr<TcpStationClient> m_client;
    std::unique_ptr<StationExchange> m_station;
};

}  // namespace

TEST_P(SilentServer, AfterYesTheStationTriesForAboutTenSecondsBeforeAskingAgain) {
    struct Asked {
        Millis at;
        int pauses;
        bool noticeShown;
    };
    std::vector<Asked> asked;
    // The pupil waits for a minute of the clock, then gives up.
    m_messages.onAsk = [&](int) {
        asked.push_back({m_pacer.now(), m_pacer.pauses, m_notice.shown});
        return m_pacer.now() < Millis(60000);
    };
    // Every wait between attempts is under the notice.
    bool noticeWhileWaiting = true;
    m_pacer.onPause = [&](Millis) { noticeWhileWaiting = noticeWhileWaiting && m_notice.shown; };
    ResultRecords records(*m_station, m_messages, makeSetup({}), &m_notice);
    records.start();
    EXPECT_FALSE(records.recordAnswer(100, {"0.Q"}, 10));

    ASSERT_GE(asked.size(), 2u);
    EXPECT_LE(asked.size(), 60000 / (kRecordRetrySpan - kRecordRetryStep).count() + 2);
    Millis shortest = kRecordRetrySpan * 10;
    Millis longest{0};
    int fewestPauses = 1 << 30;
    // The question is never asked over the notice.
    bool noticeUnderQuestion = false;
    for (const auto& a : asked) noticeUnderQuestion = noticeUnderQuestion || a.noticeShown;
    for (std::size_t i = 1; i < asked.size(); ++i) {
        const Millis gap = asked[i].at - asked[i - 1].at;
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
        fewestPauses = std::min(fewestPauses, asked[i].pauses - asked[i - 1].pauses);
    }
    EXPECT_GE(shortest, kRecordRetrySpan - kRecordRetryStep);
    EXPECT_LE(longest, kRecordRetrySpan + kRecordRetryStep);
    // The window's loop ran all along, under the notice, which makes way
    // for each question and comes back after each Yes.
    EXPECT_GE(fewestPauses, 10);
    EXPECT_TRUE(noticeWhileWaiting);
    EXPECT_FALSE(noticeUnderQuestion);
    EXPECT_EQ(m_notice.shows, static_cast<int>(asked.size()));
    EXPECT_FALSE(m_notice.shown);
}

TEST_P(SilentServer, AServerBackWithinTheTenSecondsTakesTheRecordsWithoutAnotherQuestion) {
    std::optional<Millis> backAt;
    m_messages.onAsk = [&](int) {
        backAt = m_pacer.now() + Millis(3000);
        return true;
    };
    m_pacer.onPause = [&](Millis now) {
        if (backAt && now >= *backAt) {
            backAt.reset();
            comeBack();
        }
    };
    ResultRecords records(*m_station, m_messages, makeSetup({}), &m_notice);
    records.start();
    ASSERT_TRUE(records.recordAnswer(100, {"0.Q"}, 10));
    EXPECT_EQ(m_messages.questions(), 1);
    EXPECT_FALSE(m_notice.shown);
    if (GetParam() != Silence::NobodyListens) {
        // The listener of the other kinds writes where the station could not.
        const std::string dir = missing();
        EXPECT_TRUE(fileExists(dir + kStation + ".res.3"));
        EXPECT_TRUE(fileExists(dir + kStation + ".log.3"));
    } else {
        EXPECT_THAT(*m_folder.read(kStation + ".res.3"),
                    ElementsAre(str("Иванов"_cp), "00:10", "100"));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SilentServer,
                         ::testing::Values(Silence::FolderGone, Silence::Refused,
                                           Silence::NobodyListens),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Silence::FolderGone:
                                     return "FolderGone";
                                 case Silence::Refused:
                                     return "Refused";
                                 case Silence::NobodyListens:
                                     return "NobodyListens";
                             }
                             return "";
                         });
