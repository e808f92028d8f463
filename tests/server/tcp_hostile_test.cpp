// The listener against clients that announce much and send little, drip
// their bytes, or hold every connection slot: honest stations go on being
// served.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "active_tests.h"
#include "exchange/tcp_commands.h"
#include "exchange_names.h"
#include "hostile_crowd.h"
#include "tcp_fixture.h"

namespace quizora::srv {
namespace {

using quizora::testing::frameHeader;
using quizora::testing::HostileCrowd;

class TcpHostileTest : public TcpListenerTest {
protected:
    // Test 0 runs, so that its records are taken.
    void SetUp() override { setTable(formatActiveTest({0, kCode, "Algebra", 20})); }
};

// A station record request of test 0 whose body is `size` bytes long.
std::string putBody(const std::string& name, std::size_t size) {
    std::string body = "FPUT" + name + "|" + kCode;
    body.resize(size, 'r');
    return body;
}

TEST_F(TcpHostileTest, RequestsOverTheirCommandsLimitEndAtOnce) {
    ListenerOptions options;
    // Nothing but the limits may end these connections within the test.
    options.readTimeout = Millis{60000};
    options.deadline = Millis{120000};
    open(options);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const auto over = [](std::size_t limit, std::string_view command) {
        return frameHeader(static_cast<std::int32_t>(limit + 1)) + std::string(command);
    };
    const Case cases[] = {
        {"64 MiB announced", frameHeader(64 * 1024 * 1024)},
        {"above any request", frameHeader(static_cast<std::int32_t>(kMaxRequest + 1))},
        {"FPUT above its limit", over(kMaxPutRequest, "FPUT")},
        {"PING above its limit", over(kMaxNameRequest, "PING")},
        {"LIST above its limit", over(kMaxNameRequest, "LIST")},
        {"FGET above its limit", over(kMaxNameRequest, "FGET")},
        {"FDEL above its limit", over(kMaxNameRequest, "FDEL")},
        {"unknown command above the name limit", over(kMaxNameRequest, "HELO")},
    };
    for (const auto& c : cases) {
        RawClient raw(m_port);
        raw.send(c.bytes);
        EXPECT_TRUE(raw.closedByPeer(Millis{5000})) << c.what;
    }

    // Requests of exactly their limit are served.
    RawClient get(m_port);
    get.send(net::encodeFrame("FGET" + std::string(kMaxNameRequest - 4, 'a')));
    EXPECT_EQ(get.receive(), "NOFL");
    const std::string name = "WORK1@45120377.log.0";
    RawClient put(m_port);
    put.send(net::encodeFrame(putBody(name, 5 + name.size() + kMaxRecordBytes)));
    EXPECT_EQ(put.receive(), "FPUT");
    EXPECT_EQ(std::filesystem::file_size(m_dir.file(name)), kMaxRecordBytes);
    // A whole frame of FPUT's limit holds a record above the cap: refused.
    RawClient longer(m_port);
    longer.send(net::encodeFrame(putBody("W@1.log.0", kMaxPutRequest)));
    EXPECT_EQ(longer.receive(), "FERR");
    EXPECT_FALSE(m_dir.exists("W@1.log.0"));
}

TEST_F(TcpHostileTest, AnnouncedBytesCountOnlyOnceTheyArrive) {
    ListenerOptions options;
    options.maxBufferedBytes = 1024 * 1024;
    open(options);
    // Eight requests announce far more than the budget together, and send
    // only their first bytes.
    const std::string announced = putBody("ANNOUNCER@1.res.0", 512 * 1024);
    std::vector<std::unique_ptr<RawClient>> announcers;
    for (int i = 0; i < 8; ++i) {
        announcers.push_back(std::make_unique<RawClient>(m_port));
        announcers.back()->send(net::encodeFrame(announced).substr(0, 8 + 40));
    }
    ASSERT_TRUE(waitForConnections(8));

    auto client = station(m_pacer);
    const std::string record = kCode + std::string(200 * 1024, '\x5A');
    EXPECT_TRUE(client->put("WORK1@45120377.res.0", record));
    EXPECT_EQ(m_dir.read("WORK1@45120377.res.0"), record);
    RawClient ping(m_port);
    ping.send(net::encodeFrame("PING"));
    EXPECT_EQ(ping.receive(), "ACCP");

    // An announcer that delivers after all is served.
    announcers[0]->send(net::encodeFrame(announced).substr(8 + 40));
    EXPECT_EQ(announcers[0]->receive(), "FPUT");
}

TEST_F(TcpHostileTest, ARecordBeyondTheBudgetEndsOnceItsBytesExceedIt) {
    ListenerOptions options;
    options.maxBufferedBytes = 1024 * 1024;
    open(options);
    RawClient big(m_port);
    asio::error_code ignored;
    asio::write(big.socket, asio::buffer(net::encodeFrame(putBody("W@1.res.0", 2 * 1024 * 1024))),
                ignored);
    EXPECT_TRUE(big.closedByPeer());
    EXPECT_FALSE(m_dir.exists("W@1.res.0"));
    // Its bytes no longer count.
    auto client = station(m_pacer);
    EXPECT_TRUE(client->put("W@2.res.0", kCode + std::string(900 * 1024, 'r')));
}

TEST_F(TcpHostileTest, ADripCannotKeepARequestAlive) {
    ListenerOptions options;
    options.deadline = Millis{1000};
    open(options);
    RawClient dripping(m_port);
    dripping.send(frameHeader(100) + "FGET");
    // One byte every 100 ms: each arrives well within the read time-out,
    // and the request would be whole after 9.6 s.
    std::atomic<bool> stop{false};
    std::thread drip([&] {
        for (int i = 0; i < 96 && !stop; ++i) {
            std::this_thread::sleep_for(Millis{100});
            if (::send(dripping.socket.native_handle(), "x", 1, MSG_NOSIGNAL) != 1) return;
        }
    });
    EXPECT_TRUE(dripping.closedByPeer(Millis{8000}));
    stop = true;
    drip.join();
    // An honest request is not hurried by the deadline.
    RawClient ping(m_port);
    ping.send(net::encodeFrame("PING"));
    EXPECT_EQ(ping.receive(), "ACCP");
}

// A station that gives up on a large file and goes away while it is being
// sent: the server notices a broken connection and goes on serving; the
// system's default answer to writing into it would end the whole program.
TEST_F(TcpHostileTest, AStationLeavingDuringAFileLeavesTheServerServing) {
    open({});
    m_dir.write("test.0", std::string(8 * 1024 * 1024, 'b'));
    setTable(formatActiveTest({0, kCode, "Algebra", 20}));
    for (int round = 0; round < 5; ++round) {
        RawClient leaving(m_port);
        leaving.send(net::encodeFrame("FGETtest.0"));
        net::SocketStream stream(leaving.socket, Millis{10000});
        char first[64];
        ASSERT_TRUE(stream.readExact(first, sizeof first));
        // Closed with most of the file unread: the peer answers further
        // bytes with a reset.
        leaving.socket.set_option(asio::socket_base::linger(true, 0));
        leaving.socket.close();
    }
    RawClient next(m_port);
    next.send(net::encodeFrame("PING"));
    EXPECT_EQ(next.receive(), "ACCP");
}

TEST_F(TcpHostileTest, AtTheLimitTheOldestConnectionGivesWay) {
    ListenerOptions options;
    options.silence = Millis{60000};
    options.maxConnections = 3;
    open(options);
    EXPECT_EQ(m_listener->connectionLimit(), 3u);
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<RawClient>(m_port));
        // In the order of their arrival.
        ASSERT_TRUE(waitForConnections(silent.size()));
    }
    for (std::size_t oldest = 0; oldest < 2; ++oldest) {
        {
            RawClient next(m_port);
            next.send(net::encodeFrame("PING"));
            EXPECT_EQ(next.receive(), "ACCP");
            EXPECT_TRUE(silent[oldest]->closedByPeer()) << oldest;
            for (std::size_t i = oldest + 1; i < silent.size(); ++i)
                EXPECT_FALSE(silent[i]->closedByPeer(Millis{0})) << i;
        }
        // The served one has gone before another comes; back at the limit.
        ASSERT_TRUE(waitForConnections(2));
        silent.push_back(std::make_unique<RawClient>(m_port));
        ASSERT_TRUE(waitForConnections(3));
    }
}

TEST_F(TcpHostileTest, ThousandsOfDrippingConnectionsLeaveStationsServed) {
    // Both ends of every connection live in this process.
    const std::size_t descriptors = quizora::testing::raiseDescriptorLimit();
    const std::size_t crowdSize = std::min<std::size_t>(3000, (descriptors - 300) / 2);
    ListenerOptions options;
    options.silence = Millis{60000};
    options.maxConnections = crowdSize / 4;
    open(options);
    m_dir.write("test.0", "package");
    setTable(formatActiveTest({0, kCode, "Algebra", 20}));

    // One address holds four times the slots, each connection dripping a
    // 100-byte request, one byte a second.
    HostileCrowd crowd({m_port, crowdSize, frameHeader(100) + "FGET", Millis{1000}});
    std::atomic<int> failures{0};
    std::vector<std::thread> stations;
    for (int s = 0; s < 4; ++s)
        stations.emplace_back([&, s] {
            RealPacer pacer;
            cln::TcpStationClient client("127.0.0.1", m_port, pacer);
            const std::string name = "WORK" + std::to_string(s) + "@1.res.0";
            for (int round = 0; round < 10; ++round) {
                if (!client.list()) ++failures;
                if (!client.put(name, kCode + "record " + std::to_string(round))) ++failures;
                if (client.get("test.0") != "package") ++failures;
            }
        });
    for (auto& t : stations) t.join();
    EXPECT_EQ(failures, 0);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(m_dir.read("WORK" + std::to_string(s) + "@1.res.0"), kCode + "record 9");
    // The crowd was at the limit and had to give way.
    EXPECT_GT(crowd.closedByServer(), 0u);
}

}  // namespace
}  // namespace quizora::srv
