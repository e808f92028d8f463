// Every wait of the station lets its window live: the pacer's idle step,
// where the window's loop runs, comes at least every 50 ms while the station
// waits for the test package and while it waits to deliver a record to a
// server that is away. Real time here: the gaps are measured on a steady
// clock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>

#include "active_tests.h"
#include "cp1251.h"
#include "exchange/server_exchange.h"
#include "exchange/tcp_listener.h"
#include "exchange/tcp_station_client.h"
#include "exchange_names.h"
#include "file_util.h"
#include "flow/station_flow.h"
#include "flow_fixture.h"
#include "ini_file.h"
#include "key_xor_crypt.h"
#include "line_mask.h"
#include "net/frame_client.h"

using namespace quizora;
using quizora::testing::RecordingWindows;
using Clock = std::chrono::steady_clock;

namespace {

constexpr Millis kLongestGap{50};
// A busy test machine may hold the thread back now and then; a wait that
// does not let the window live at all shows as one gap of the server's delay.
constexpr int kLateGapsAllowed = 3;
// How long the server keeps the station waiting.
constexpr Millis kServerDelay{300};
const std::string kCode = "\x21\x42\x63\x84\xA5\xC6\xE7\x08\x29\x4A";
const std::string kPrefix = "WORK7@45296815";

// How the idle steps of one wait were spaced.
struct Gaps {
    Millis longest{};
    int late = 0;  // gaps longer than kLongestGap
};

// Passes when the idle steps came every kLongestGap but for a few late ones,
// and none was as late as the server's delay.
::testing::AssertionResult windowKeptAlive(const Gaps& gaps) {
    if (gaps.late <= kLateGapsAllowed && gaps.longest < kServerDelay)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << gaps.late << " gaps over " << kLongestGap.count()
                                         << " ms, the longest " << gaps.longest.count() << " ms";
}

// The idle step of the window's loop, timed.
class IdleWatch {
public:
    void idle() {
        const auto now = Clock::now();
        if (m_on) note(now - m_last);
        m_last = now;
        if (onIdle) onIdle(now - m_since);
    }
    void begin() {
        m_on = true;
        m_gaps = {};
        m_since = m_last = Clock::now();
    }
    Gaps end() {
        m_on = false;
        note(Clock::now() - m_last);
        return m_gaps;
    }
    // Called at every idle step with the time since begin().
    std::function<void(Clock::duration)> onIdle;

private:
    void note(Clock::duration gap) {
        const auto ms = std::chrono::duration_cast<Millis>(gap);
        m_gaps.longest = std::max(m_gaps.longest, ms);
        if (ms >= kLongestGap) ++m_gaps.late;
    }

    bool m_on = false;
    Clock::time_point m_since;
    Clock::time_point m_last;
    Gaps m_gaps;
};

// The exchange folder, in memory where the system has a folder there: a
// record write ends with a flush to disk, and how long a busy disk takes
// for it is not what this test measures.
class MemoryDir {
public:
    MemoryDir() {
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        const auto base =
            std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
        std::random_device rd;
        for (;;) {
            auto p = base / ("quizora-waits-" + std::to_string(rd()));
            if (std::filesystem::create_directory(p, ec)) {
                m_path = p.string() + "/";
                break;
            }
        }
    }
    ~MemoryDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    MemoryDir(const MemoryDir&) = delete;
    MemoryDir& operator=(const MemoryDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

enum class Mode { Directory, Tcp };

class StationWaits : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        std::filesystem::create_directory(netDir());
        std::string ini;
        if (GetParam() == Mode::Tcp) {
            m_listener = std::make_unique<srv::TcpListener>(srv::ListenerHooks{
                [this] { return netDir(); }, [this] { return m_table.readAll(); }, nullptr});
            ASSERT_TRUE(m_listener->open(0));
            m_port = m_listener->port();
            ini = "[General]\r\nTCPConnect=1\r\nIP=127.0.0.1\r\nTCPPort=" + std::to_string(m_port);
        } else {
            ini = "[General]\r\nNetDir=" + netDir();
        }
        m_settings = cln::readStationSettings(IniFile::fromBytes(ini));
        m_flow = std::make_unique<cln::StationFlow>(
            cln::StationStart{{}, [] { return kPrefix; }, [this] { return m_settings; }},
            cln::FlowServices{m_pacer, m_messages, m_random}, m_windows);
    }

    std::string netDir() const { return m_dir.path() + "net/"; }
    bool registered() const {
        return fileExists(netDir() + stationFileName(kPrefix, kRegistrationKind, 3));
    }

    void serverAway() {
        if (m_listener)
            m_listener->close();
        else
            std::filesystem::rename(netDir(), m_dir.path() + "away");
    }
    void serverBack() {
        if (m_listener)
            ASSERT_TRUE(m_listener->open(m_port));
        else
            std::filesystem::rename(m_dir.path() + "away", netDir());
    }

    MemoryDir m_dir;
    LocalTestTable m_table;
    VirtualPacer m_serverPacer;
    SilentMessages m_serverMessages;
    srv::ServerExchange m_server{netDir(),         3,       exchangeKey(), m_serverPacer,
                                 m_serverMessages, m_table, nullptr};
    std::unique_ptr<srv::TcpListener> m_listener;
    int m_port = 0;

    IdleWatch m_watch;
    RealPacer m_pacer{[this] { m_watch.idle(); }};
    RecordingMessages m_messages;
    StdRandom m_random{3};
    RecordingWindows m_windows;
    cln::StationSettings m_settings;
    std::unique_ptr<cln::StationFlow> m_flow;
};

}  // namespace

TEST_P(StationWaits, RegistrationAndTransferWaitsKeepTheWindowAlive) {
    ASSERT_TRUE(m_server.publishAnnouncement(kCode, std::string("Физика"_cp), 20));
    ASSERT_TRUE(m_flow->start());
    if (GetParam() == Mode::Tcp) {
        ASSERT_TRUE(m_flow->registration()->listPoller()->waitForReply(Millis(10000)));
    }
    m_flow->refreshList();
    ASSERT_NE(m_flow->registration()->tests().selected(), nullptr);

    // The teacher starts the test a while after the pupil has registered.
    bool published = false;
    m_watch.onIdle = [&](Clock::duration waited) {
        if (published || waited < kServerDelay || !registered()) return;
        published =
            m_server.publishPackage(kCode, {"1.4", "255", "0|5|95", scrambleLine("0.Q1|||2|1|4|1|"),
                                            scrambleLine("1.Q2|||2|1|5|1|")});
    };
    m_watch.begin();
    ASSERT_EQ(m_flow->registerPupil("Ivanov"), cln::RegisterResult::Registered);
    const Gaps registrationGaps = m_watch.end();
    EXPECT_TRUE(published);
    EXPECT_TRUE(windowKeptAlive(registrationGaps));

    // The server is away when the first answer is sent and comes back a
    // while later; the pupil agrees to wait whenever asked.
    m_messages.defaultAnswer = true;
    bool back = false;
    m_watch.onIdle = [&](Clock::duration waited) {
        if (back || waited < kServerDelay) return;
        serverBack();
        back = true;
    };
    serverAway();
    AnswerState state;
    state.value = "4";
    m_watch.begin();
    ASSERT_EQ(m_flow->answer(state), cln::RunOutcome::Continue);
    const Gaps transferGaps = m_watch.end();
    EXPECT_TRUE(back);
    EXPECT_TRUE(windowKeptAlive(transferGaps));
    EXPECT_EQ(m_flow->test()->answeredCount(), 1);
    EXPECT_EQ(m_windows.noticesShown, m_windows.noticesHidden);
}

INSTANTIATE_TEST_SUITE_P(Modes, StationWaits, ::testing::Values(Mode::Directory, Mode::Tcp),
                         [](const auto& info) {
                             return info.param == Mode::Directory ? "Directory" : "Tcp";
                         });

// A server that takes the connection and says nothing: the request's wait
// for the reply keeps the window alive too.
TEST(StationWaitsTcp, ASilentServerKeepsTheWindowAlive) {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    const int port = acceptor.local_endpoint().port();
    IdleWatch watch;
    RealPacer pacer([&] { watch.idle(); });
    net::FrameClientTimings timings;
    timings.replyWait = kServerDelay;  // the step between looks stays the default
    net::FrameClient client("127.0.0.1", port, pacer, timings);
    watch.begin();
    EXPECT_FALSE(client.request("LIST"));
    EXPECT_TRUE(windowKeptAlive(watch.end()));
}
