// Extra time and window leaving from the teacher's session to the pupil's
// station and back: the real server engine (and in TCP mode its listener)
// with the station engine, in both exchange modes; and each side against a
// peer that does not know the feature.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "../temp_dir.h"
#include "active_tests.h"
#include "cp1251.h"
// After cp1251.h, whose literals it uses.
#include "client/test_run_fixture.h"
#include "exchange/station_exchange.h"
#include "exchange/tcp_commands.h"
#include "exchange/tcp_listener.h"
#include "exchange/tcp_station_client.h"
#include "exchange_names.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "net/block_sock.h"
#include "session/run_session.h"
#include "testing/station_extras.h"
#include "testing/test_run.h"
#include "text_util.h"

using namespace quizora;
using quizora::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

enum class Mode { Directory, Tcp };

constexpr int kSession = 4;
const std::string kPrefix = "WORK3@36000123";

std::string str(std::string_view v) {
    return std::string(v);
}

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

// A listener as servers before the feature answered: station records only,
// no info record, no extra time. Everything else as today's commands do.
class OldListener {
public:
    explicit OldListener(std::string dir, std::function<std::string()> table)
        : m_dir(std::move(dir)), m_table(std::move(table)) {
        m_acceptor.open(asio::ip::tcp::v4());
        m_acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
        m_acceptor.listen();
        m_port = m_acceptor.local_endpoint().port();
        m_thread = std::thread([this] { serve(); });
    }
    ~OldListener() {
        m_stop = true;
        // A connection of our own ends the accept that waits.
        asio::io_context io;
        asio::ip::tcp::socket wake(io);
        asio::error_code ec;
        wake.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(m_port)},
                     ec);
        m_thread.join();
    }
    int port() const { return m_port; }
    std::atomic<int> infoRefused{0};
    std::atomic<int> extraAsked{0};

private:
    void serve() {
        while (!m_stop) {
            asio::ip::tcp::socket socket(m_io);
            asio::error_code ec;
            m_acceptor.accept(socket, ec);
            if (ec || m_stop) return;
            net::SocketStream stream(socket, Millis{5000});
            std::string request;
            if (!net::receiveFrame(stream, request)) continue;
            const std::string command = net::commandOf(request);
            const std::string name = net::argumentOf(request);
            std::string body;
            if (command == "FPUT" && name.find(kInfoKind) != std::string::npos) {
                ++infoRefused;
                body = "FERR";
            } else if (command == "FGET" && startsWith(name, "extra.")) {
                ++extraAsked;
                body = "NOFL";
            } else {
                srv::CommandContext context;
                context.exchangeDir = m_dir;
                context.activeTests = m_table;
                body = srv::runCommand(request, context).body;
            }
            net::sendFrame(stream, body);
        }
    }

    std::string m_dir;
    std::function<std::string()> m_table;
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor{m_io};
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class StationExtras : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        m_dir.write("test/test.tst", "\r\n");
        m_env.exchangeDir = m_dir.path() + "net/";
        m_env.exchangeKey = exchangeKey();
        m_env.dataFolder = m_dir.path();
        m_messages.defaultAnswer = true;
    }

    // The teacher starts the run; the station registers and the test begins.
    void startRun(bool oldServer = false) {
        srv::RunRequest request;
        request.session = kSession;
        request.testDir = m_dir.path() + "test/";
        request.title = "T";
        request.minutes = 2;
        request.questionCount = 3;
        m_run = srv::RunSession::start(m_env, request);
        ASSERT_TRUE(m_run);
        if (GetParam() == Mode::Directory) {
            m_station = std::make_unique<cln::DirStationExchange>(
                m_env.exchangeDir, kPrefix, exchangeKey(), m_stationPacer, m_stationMessages);
        } else {
            auto table = [this] { return m_table.readAll(); };
            int port = 0;
            if (oldServer) {
                m_old = std::make_unique<OldListener>(m_env.exchangeDir, table);
                port = m_old->port();
            } else {
                m_listener = std::make_unique<srv::TcpListener>(
                    srv::ListenerHooks{[this] { return m_env.exchangeDir; }, table, nullptr});
                ASSERT_TRUE(m_listener->open(0));
                port = m_listener->port();
            }
            m_client = std::make_unique<cln::TcpStationClient>("127.0.0.1", port, m_stationPacer);
            m_station = std::make_unique<cln::TcpStationExchange>(
                *m_client, kPrefix, m_stationPacer, m_stationMessages);
        }
        cln::Announcement announcement;
        ASSERT_EQ(m_station->readAnnouncement(kSession, announcement), 0);
        ASSERT_TRUE(m_station->sendRegistration(kSession, str("Иванов"_cp), announcement));
        m_run->poll();
        ASSERT_TRUE(m_run->startTest([&] {
            srv::RunQuestionList list;
            for (const auto& q : numberQuestions(3))
                list.lines.push_back(m_dir.path() + "test|" + q);
            return list;
        }));

        cln::TestSetup setup = quizora::testing::makeSetup(numberQuestions(3), 255, 2);
        setup.session = kSession;
        setup.code = announcement.code;
        setup.key = announcement.sessionKey;
        m_test = std::make_unique<cln::TestRun>(setup, *m_station, m_stationMessages, m_random);
        m_info = std::make_unique<cln::StationInfoWriter>(*m_station);
        m_station->setAfterRecords([this] { m_info->afterRecords(*m_test); });
        ASSERT_EQ(m_test->start(), cln::RunOutcome::Continue);
    }

    // One second of the station's clock, as the flow runs it.
    void tick() {
        cln::applyExtraTime(*m_test, *m_station);
        m_test->tick();
    }
    // In TCP mode extra time comes from a fetch in the background: one that
    // began after the grant has ended.
    void awaitExtraTimeFetch() {
        if (auto* tcp = dynamic_cast<cln::TcpStationExchange*>(m_station.get())) {
            ASSERT_TRUE(tcp->waitForExtraTime(Millis{10000}));
        }
    }
    std::vector<std::string> stationFiles(std::string_view kind) const {
        std::vector<std::string> out;
        for (const auto& name : listDir(m_env.exchangeDir, false))
            if (name.find(kind) != std::string::npos) out.push_back(name);
        return out;
    }

    TempDir m_dir;
    VirtualPacer m_pacer;
    RecordingMessages m_messages;
    LocalTestTable m_table;
    StdRandom m_random{11};
    srv::RunEnvironment m_env{m_pacer, m_messages, m_table, nullptr, m_random};
    std::unique_ptr<srv::RunSession> m_run;

    RealPacer m_stationPacer;
    RecordingMessages m_stationMessages;
    std::unique_ptr<srv::TcpListener> m_listener;
    std::unique_ptr<OldListener> m_old;
    std::unique_ptr<cln::TcpStationClient> m_client;
    std::unique_ptr<cln::StationExchange> m_station;
    std::unique_ptr<cln::TestRun> m_test;
    std::unique_ptr<cln::StationInfoWriter> m_info;
};

}  // namespace

TEST_P(StationExtras, ExtraTimeAndLeavingTravelBothWays) {
    startRun();
    tick();  // the first look for extra time (in TCP mode it starts asking)
    // The pupil leaves the window for three seconds, then answers.
    m_test->windowLeft();
    for (int i = 0; i < 3; ++i) tick();
    m_test->windowReturned();
    ASSERT_EQ(m_test->answer(typed("4")), cln::RunOutcome::Continue);
    m_run->poll();
    const srv::ResultGrid& grid = m_run->monitor()->grid();
    ASSERT_EQ(grid.resultCount(), 1);
    EXPECT_THAT(grid.hintAt(0, 1, 3, {}).value_or(""),
                HasSubstr(str("ушёл из окна теста: 1 раз, 3 с"_cp)));

    // The teacher gives this pupil five minutes more: the next tick shows them.
    EXPECT_EQ(m_test->timeLeftText(), str("1 мин 56 сек"_cp));
    ASSERT_TRUE(m_run->grantExtraTime({kPrefix}, 5));
    awaitExtraTimeFetch();
    tick();
    EXPECT_EQ(m_test->extraMinutes(), 5);
    EXPECT_EQ(m_test->timeLeftText(), str("6 мин 55 сек"_cp));
    // Then everybody gets two more; read again and again, nothing doubles.
    ASSERT_TRUE(m_run->grantExtraTime({}, 2));
    awaitExtraTimeFetch();
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(m_test->extraMinutes(), 7);
    EXPECT_EQ(m_test->limitSeconds(), 9 * 60);

    ASSERT_EQ(m_test->answer(typed("4")), cln::RunOutcome::Continue);
    ASSERT_EQ(m_test->answer(typed("4")), cln::RunOutcome::CloseWindow);
    m_run->poll();
    EXPECT_EQ(grid.object(0, 1), srv::kStatusFinished);
    const auto notes = m_run->monitor()->stationNotesAt(1);
    EXPECT_EQ(notes, (std::vector<std::string>{str("ушёл из окна теста: 1 раз, 3 с"_cp),
                                               str("добавлено время: 7 мин"_cp)}));
    EXPECT_THAT(m_stationMessages.entries, IsEmpty());

    // The run's extras go with the run.
    ASSERT_TRUE(m_run->close());
    EXPECT_THAT(stationFiles(kInfoKind), IsEmpty());
    EXPECT_FALSE(fileExists(m_env.exchangeDir + extraTimeName(kSession)));
}

TEST_P(StationExtras, AStationWithTheFeatureAgainstAServerWithout) {
    // Folder mode: nothing writes "extra." N, and whether the server reads
    // the info record or not, the records are untouched by it. TCP mode: the
    // listener refuses the info record and has no extra time to give.
    startRun(true);
    m_test->windowLeft();
    tick();
    tick();
    m_test->windowReturned();
    ASSERT_EQ(m_test->answer(typed("4")), cln::RunOutcome::Continue);
    m_test->windowLeft();
    m_test->windowReturned();
    ASSERT_EQ(m_test->answer(typed("4")), cln::RunOutcome::Continue);
    if (GetParam() == Mode::Tcp) {
        // Asked once, then left alone for the rest of the run.
        EXPECT_TRUE(m_info->refused());
        EXPECT_EQ(m_old->infoRefused.load(), 1);
        // Asked for extra time in the background, and told there is none.
        awaitExtraTimeFetch();
        EXPECT_GE(m_old->extraAsked.load(), 1);
    } else {
        EXPECT_EQ(m_info->writes(), 2);
    }
    ASSERT_EQ(m_test->answer(typed("5")), cln::RunOutcome::CloseWindow);
    // No box, no extra time; the results are the pupil's own.
    EXPECT_THAT(m_stationMessages.entries, IsEmpty());
    EXPECT_EQ(m_test->extraMinutes(), 0);
    EXPECT_EQ(m_test->endReason(), cln::EndReason::AllAnswered);
    m_run->poll();
    const srv::ResultGrid& grid = m_run->monitor()->grid();
    ASSERT_EQ(grid.resultCount(), 1);
    EXPECT_EQ(grid.object(0, 1), srv::kStatusFinished);
    EXPECT_THAT(grid.cell(2, 1), HasSubstr("66"));
    EXPECT_EQ(grid.cell(0, 1), str("Иванов"_cp));
}

TEST_P(StationExtras, AnOlderStationAgainstTheNewServer) {
    startRun();
    // An older station: records only, no info record, no look at extra time.
    m_station->setAfterRecords({});
    ASSERT_TRUE(m_run->grantExtraTime({kPrefix}, 5));
    ASSERT_EQ(m_test->answer(typed("4")), cln::RunOutcome::Continue);
    m_run->poll();
    const srv::ResultGrid& grid = m_run->monitor()->grid();
    ASSERT_EQ(grid.resultCount(), 1);
    EXPECT_EQ(m_run->monitor()->stationNotesAt(1), std::vector<std::string>{});
    EXPECT_EQ(grid.hintAt(0, 1, 3, {}), str("выполняет тест"_cp));
    EXPECT_THAT(stationFiles(kInfoKind), IsEmpty());
    EXPECT_THAT(m_messages.entries, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(BothModes, StationExtras, ::testing::Values(Mode::Directory, Mode::Tcp),
                         [](const auto& info) {
                             return info.param == Mode::Directory ? "Folder" : "Tcp";
                         });
