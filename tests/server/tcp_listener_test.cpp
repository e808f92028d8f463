/*
 * Drives a TcpListener over loopback sockets and checks what stations receive and what the server
 * and station logs record, then sets the station client and list poller against fake servers that
 * break the protocol. The TcpListenerTest fixture supplies m_port, m_dir, m_pacer, both recording
 * logs and helpers such as setTable and station. RawClient writes frames by hand, so a test can
 * send broken bytes or stay silent. A frame header holds a length word and then a checksum word,
 * followed by the body. Each FakeServer accepts on its own thread, and VirtualPacer lets retry
 * timing be checked without real waiting.
 */
#include "exchange/tcp_listener.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <filesystem>
#include <future>

#include "active_tests.h"
#include "tcp_fixture.h"

namespace quizora::srv {
namespace {

using cln::ListPoller;
using cln::TcpStationClient;

// Walks one station through every request kind, then compares the station log line by line: get
// and del also log their result, while a failed getOnce logs only its request.
TEST_F(TcpListenerTest, StationRequestsAndTheirLogLines) {
    auto client = station(m_pacer);
    // Before setTable gives a table, the list reply is "~".
    EXPECT_EQ(client->list(), "~");

    const std::string table = formatActiveTest({0, kCode, "Algebra", 20});
    setTable(table);
    EXPECT_EQ(client->list(), table);

    m_dir.write("srvready.0", "announcement");
    EXPECT_EQ(client->get("srvready.0"), "announcement");

    // A record of the running test: headed by its code.
    const std::string record = kCode + std::string(30, '\x07');
    EXPECT_TRUE(client->put("WORK1@45120377.res.0", record));
    EXPECT_EQ(m_dir.read("WORK1@45120377.res.0"), record);
    // The first delete removes the file and answers FDEL; the repeated delete below finds nothing
    // and answers NOFL.
    EXPECT_EQ(client->del("WORK1@45120377.res.0"), "FDEL");
    EXPECT_FALSE(m_dir.exists("WORK1@45120377.res.0"));
    EXPECT_EQ(client->del("WORK1@45120377.res.0"), "NOFL");
    // A name reaching above the served folder gets no file; getOnce makes a single attempt, so the
    // station log gains only its request line.
    EXPECT_EQ(client->getOnce("..\\quizsrv.ini"), std::nullopt);

    const std::vector<std::string> expected = {">LIST",
                                               "*~",
                                               ">LIST",
                                               "*" + table,
                                               "FGETsrvready.0",
                                               "Result = 1",
                                               "FPUTWORK1@45120377.res.0|",
                                               "FDELWORK1@45120377.res.0",
                                               "> FDEL",
                                               "FDELWORK1@45120377.res.0",
                                               "> NOFL",
                                               "FGET..\\quizsrv.ini"};
    EXPECT_EQ(m_stationLog.lines(), expected);
    // Seven requests were made and the server logs two lines for each, as ServerLogLines shows,
    // hence 14.
    EXPECT_EQ(m_serverLog.waitFor(14).size(), 14u);
}

// Three connections are open at once and each sends one request; waiting for the log between
// requests fixes the order of the expected lines.
TEST_F(TcpListenerTest, ServerLogLines) {
    m_dir.write("srvready.0", "announcement");
    setTable(formatActiveTest({0, kCode, "Algebra", 20}));
    RawClient a(m_port), b(m_port), c(m_port);
    a.send(net::encodeFrame("PING"));
    EXPECT_EQ(a.receive(), "ACCP");
    m_serverLog.waitFor(2);
    b.send(net::encodeFrame("FGETsrvready.0"));
    // FGET answers FILE followed by the contents, and the server log records that reply as FPUT
    // with the file's full path.
    EXPECT_EQ(b.receive(), "FILEannouncement");
    m_serverLog.waitFor(4);
    // An unknown command ends the connection without a reply, and the server log shows an empty
    // reply between the markers.
    c.send(net::encodeFrame("HELO"));
    EXPECT_TRUE(c.closedByPeer());
    const std::vector<std::string> expected = {
        "*" + a.peer() + ">PING",           ">>ACCP>>" + a.peer(),
        "*" + b.peer() + ">FGETsrvready.0", ">>FPUT" + m_dir.file("srvready.0") + ">>" + b.peer(),
        "*" + c.peer() + ">HELO",           ">>>>" + c.peer(),
    };
    EXPECT_EQ(m_serverLog.waitFor(6), expected);
}

// A file of 1 << 20 = 1,048,576 bytes goes both ways in one request each, so a body spread over
// many socket reads must arrive intact.
TEST_F(TcpListenerTest, LargeFilesTravelWhole) {
    std::string picture(1 << 20, '\0');
    // The fill changes from byte to byte, so a dropped, repeated or shifted block would not
    // compare equal.
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 7 + i / 251);
    m_dir.write("pic.bmp.0", picture);
    setTable(formatActiveTest({0, kCode, "Algebra", 20}));
    auto client = station(m_pacer);
    EXPECT_EQ(client->get("pic.bmp.0"), picture);
    // The upload keeps kCode at its head, like the result record, and takes its remaining bytes
    // from the picture.
    const std::string log = kCode + picture.substr(kCode.size());
    EXPECT_TRUE(client->put("WORK1@45120377.log.0", log));
    EXPECT_EQ(m_dir.read("WORK1@45120377.log.0"), log);
}

TEST_F(TcpListenerTest, FilesOfEverySizeTravelWholeAndChecked) {
    setTable(formatActiveTest({0, kCode, "Algebra", 20}));
    auto client = station(m_pacer);
    // Around the checksum's word and the socket buffers.
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{4099}, std::size_t{(3 << 20) + 7}}) {
        // Sizes 0 and 1 cover the empty and single-byte bodies, while 4099 and (3 << 20) + 7 =
        // 3,145,735 are multiples of no power of two above 1.
        std::string picture(size, '\0');
        for (std::size_t i = 0; i < size; ++i) picture[i] = static_cast<char>(0xFF - i % 13);
        m_dir.write("pic.gif.0", picture);
        // Streaming size into the assertion names the size that failed.
        EXPECT_EQ(client->get("pic.gif.0"), picture) << size;
    }
}

// At 8 << 20 bytes the file far outlasts the socket buffers, so the server is still sending when
// the file is replaced.
TEST_F(TcpListenerTest, FileReplacedWhileSentArrivesAsItWasOpened) {
    const std::string before(8 << 20, 'a');
    m_dir.write("pic.jpg.0", before);
    setTable(formatActiveTest({0, kCode, "Algebra", 20}));
    RawClient slow(m_port);
    slow.send(net::encodeFrame("FGETpic.jpg.0"));
    // The header has come: the server holds the file, and most of it waits
    // for this reader, far beyond the socket buffers.
    net::SocketStream stream(slow.socket, Millis{10000});
    std::array<char, net::kFrameHeaderSize> header{};
    ASSERT_TRUE(stream.readExact(header.data(), header.size()));
    // Replaced as the server replaces its files: a new file renamed over it.
    m_dir.write("pic.jpg.new", std::string(before.size(), 'b'));
    // The rename swaps only the directory entry; a handle the server already opened keeps reading
    // the old contents, and the body must show exactly those.
    std::filesystem::rename(m_dir.file("pic.jpg.new"), m_dir.file("pic.jpg.0"));
    // decoded is empty for a rejected header; its length sizes the body buffer.
    const auto decoded = net::decodeFrameHeader(header.data());
    ASSERT_TRUE(decoded);
    std::string body(static_cast<std::size_t>(decoded->length), '\0');
    ASSERT_TRUE(stream.readExact(body.data(), body.size()));
    EXPECT_EQ(net::checksum(body), decoded->checksum);
    // EXPECT_TRUE on the comparison keeps a failure from printing two 8 MiB strings.
    EXPECT_TRUE(body == "FILE" + before);
}

// A client that sends nothing is greeted with QUIZORA-IP and then disconnected, and the visit
// leaves the server log empty.
TEST_F(TcpListenerTest, SilentClientGetsQuizoraIpThenClose) {
    RawClient silent(m_port);
    EXPECT_EQ(silent.receive(), "QUIZORA-IP");
    EXPECT_TRUE(silent.closedByPeer());
    EXPECT_TRUE(m_serverLog.lines().empty());
}

TEST_F(TcpListenerTest, BrokenRequestsEndTheirConnectionWithoutReply) {
    const std::string ping = net::encodeFrame("PING");
    std::string corrupted = ping;
    // Flipping bit 0x20 of the last body byte turns the final 'G' of PING into 'g'; the length
    // stays valid, but the checksum no longer matches.
    corrupted.back() ^= 0x20;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The connection stays open from the station's side: the server must
    // end it on the header alone or on the bad checksum.
    const Case cases[] = {
        {"negative length", le32(-1) + le32(0)},
        {"length above the cap", le32(net::kMaxFrameBody + 1) + le32(0)},
        {"corrupted body", corrupted},
    };
    // Each case gets a fresh connection, because the server ends the connection at the first bad
    // frame.
    for (const auto& c : cases) {
        RawClient raw(m_port);
        raw.send(c.bytes);
        EXPECT_TRUE(raw.closedByPeer()) << c.what;
    }
    // Broken frames are dropped before anything is logged.
    EXPECT_TRUE(m_serverLog.lines().empty());
}

TEST_F(TcpListenerTest, StationVanishingMidFrameLeavesTheServerServing) {
    {
        RawClient vanishing(m_port);
        // The header promises 100 body bytes, but only 10 arrive before the socket closes at the
        // end of the block.
        vanishing.send(le32(100) + le32(0) + "0123456789");
    }
    {
        RawClient afterLength(m_port);
        // Only the length word of a header is sent.
        afterLength.send(le32(4));
    }
    // After both half frames, the server still accepts and serves a whole request.
    RawClient next(m_port);
    next.send(net::encodeFrame("PING"));
    EXPECT_EQ(next.receive(), "ACCP");
    const std::vector<std::string> expected = {"*" + next.peer() + ">PING",
                                               ">>ACCP>>" + next.peer()};
    EXPECT_EQ(m_serverLog.waitFor(2), expected);
    EXPECT_TRUE(waitForConnections(0));
}

TEST_F(TcpListenerTest, ManySilentConnectionsDoNotStopService) {
    ListenerOptions options;
    // Sixty seconds of allowed silence keeps the server from greeting and closing the idle sockets
    // during the test.
    options.silence = Millis{60000};
    open(options);
    // Both ends of every connection live in this process.
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    const auto limit = static_cast<std::size_t>(lim.rlim_cur);
    // Each connection costs two descriptors here, hence the halving, and 300 are held back. A soft
    // limit of 1024 gives (1024 - 300) / 2 = 362, a limit of 65536 is capped at 2000, and a limit
    // of 400 gives 400 / 4 = 100.
    const std::size_t count =
        std::min<std::size_t>(2000, limit > 600 ? (limit - 300) / 2 : limit / 4);
    asio::io_context io;
    std::vector<tcp::socket> silent;
    const tcp::endpoint server(asio::ip::make_address("127.0.0.1"),
                               static_cast<unsigned short>(m_port));
    // Each socket connects and then sends nothing.
    for (std::size_t i = 0; i < count; ++i) silent.emplace_back(io).connect(server);

    const std::string table = formatActiveTest({0, kCode, "Algebra", 20});
    setTable(table);
    auto client = station(m_pacer);
    EXPECT_TRUE(client->put("WORK1@1.res.0", kCode + "record"));
    EXPECT_EQ(client->list(), table);
    // A count of zero available bytes shows that no greeting or other byte reached any silent
    // socket.
    for (auto& s : silent) EXPECT_EQ(s.available(), 0u);
    EXPECT_TRUE(waitForConnections(count));
}

// With a single worker thread, a file read that keeps failing must not stop another station's PING
// from being answered.
TEST_F(TcpListenerTest, LockedFileDoesNotHoldUpOtherStations) {
    std::promise<void> asked;
    std::atomic<bool> once{false};
    ListenerOptions options;
    options.threads = 1;
    // The reader hook stands in for the file read and always reports CannotOpen. The flag lets it
    // fulfil the promise only on its first call, because a second set_value on a std::promise
    // throws.
    options.reader = [&](const std::string&, std::string&) {
        if (!once.exchange(true)) asked.set_value();
        return net::FileOpen::CannotOpen;
    };
    open(options);
    m_dir.write("test.0", "package");
    setTable(formatActiveTest({0, kCode, "Algebra", 20}));

    RawClient locked(m_port);
    locked.send(net::encodeFrame("FGETtest.0"));
    // receive blocks until the locked request ends, so it runs on its own thread.
    auto lockedReply = std::async(std::launch::async, [&] { return locked.receive(); });
    // Waiting until the hook has run ensures that the FGET is being handled before the other
    // station connects.
    asked.get_future().wait();

    RawClient other(m_port);
    other.send(net::encodeFrame("PING"));
    EXPECT_EQ(other.receive(), "ACCP");
    // Served while the locked file is still being waited for.
    EXPECT_EQ(lockedReply.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // While the read stays impossible, the station finally gets FERR.
    EXPECT_EQ(lockedReply.get(), "FERR");
}

// A second listener on a port already held cannot open, yet it remembers the requested port, and
// the first listener keeps serving.
TEST_F(TcpListenerTest, PortInUseIsRefusedWithoutHarm) {
    TcpListener second(ListenerHooks{}, {});
    EXPECT_FALSE(second.open(m_port));
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(second.port(), m_port);

    auto client = station(m_pacer);
    EXPECT_EQ(client->list(), "~");
}

TEST_F(TcpListenerTest, CloseEndsConnectionsAndReopens) {
    RawClient waiting(m_port);
    m_listener->close();
    EXPECT_FALSE(m_listener->isOpen());
    EXPECT_TRUE(waiting.closedByPeer());

    // A fresh VirtualPacer lets the station's failed attempts pass in virtual time before the port
    // is reopened.
    VirtualPacer pacer;
    EXPECT_EQ(station(pacer)->list(), std::nullopt);

    ASSERT_TRUE(m_listener->open(m_port));
    EXPECT_EQ(station(m_pacer)->list(), "~");
}

// ---- the station against servers that misbehave ----

// Accepts connections and treats each with `serve`.
class FakeServer {
public:
    // Port 0 lets the system choose a free port, which port() reads back. Connections are accepted
    // one after another, and each is served to its end before the next accept.
    explicit FakeServer(std::function<void(tcp::socket&)> serve, int connections = 1)
        : m_acceptor(m_io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        m_thread = std::thread([this, serve = std::move(serve), connections] {
            for (int i = 0; i < connections; ++i) {
                tcp::socket s(m_io);
                asio::error_code ec;
                m_acceptor.accept(s, ec);
                // A failed accept, such as after the destructor closes the acceptor, ends the
                // thread early.
                if (ec) return;
                serve(s);
            }
        });
    }
    // Closing the acceptor before join makes a pending accept fail, so join cannot wait forever
    // when fewer clients come than connections expected.
    ~FakeServer() {
        asio::error_code ec;
        m_acceptor.close(ec);
        m_thread.join();
    }
    int port() const { return m_acceptor.local_endpoint().port(); }

private:
    // m_io is declared before m_acceptor, so it exists when the acceptor's initializer uses it and
    // outlives the acceptor.
    asio::io_context m_io;
    tcp::acceptor m_acceptor;
    // The thread starts in the constructor body, after both members are built.
    std::thread m_thread;
};

// The fake reply's header promises 100 bytes, but only the 10 bytes "FILE012345" follow before the
// close; the client must report no file and log only its request.
TEST(TcpStationClientTest, ServerVanishingMidFrameFailsCleanly) {
    FakeServer server([](tcp::socket& s) {
        net::SocketStream stream(s, Millis{5000});
        std::string request;
        net::receiveFrame(stream, request);
        stream.write(le32(100) + le32(0) + "FILE012345");
        s.close();
    });
    RealPacer pacer;
    RecordingLog log;
    TcpStationClient client("127.0.0.1", server.port(), pacer, &log);
    EXPECT_EQ(client.getOnce("test.0"), std::nullopt);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"FGETtest.0"});
}

TEST(TcpStationClientTest, WrongRepliesFail) {
    // None of these replies is FILE followed by contents, and "FIL" is even shorter than that
    // prefix.
    for (std::string reply : {"NOFL", "FERR", "QUIZORA-IP", "FIL"}) {
        FakeServer server([reply](tcp::socket& s) {
            net::SocketStream stream(s, Millis{5000});
            std::string request;
            net::receiveFrame(stream, request);
            net::sendText(stream, reply);
        });
        RealPacer pacer;
        TcpStationClient client("127.0.0.1", server.port(), pacer);
        EXPECT_EQ(client.getOnce("test.0"), std::nullopt) << reply;
    }
    // A server that answers FERR to five connections in turn lets put make all its attempts; put
    // then fails and logs one line per attempt.
    FakeServer server(
        [](tcp::socket& s) {
            net::SocketStream stream(s, Millis{5000});
            std::string request;
            net::receiveFrame(stream, request);
            net::sendText(stream, "FERR");
        },
        5);
    VirtualPacer pacer;
    RecordingLog log;
    TcpStationClient client("127.0.0.1", server.port(), pacer, &log);
    EXPECT_FALSE(client.put("WORK1@1.res.0", "x"));
    EXPECT_EQ(log.lines().size(), 5u);
}

TEST(TcpStationClientTest, AttemptsAndPausesWhenNobodyListens) {
    // Binding port 0 and closing the acceptor at the end of the block yields a port where nobody
    // listens.
    int port = 0;
    {
        asio::io_context io;
        tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        port = probe.local_endpoint().port();
    }
    struct Case {
        const char* what;
        std::function<bool(TcpStationClient&)> call;
        const char* logged;
        Millis pause;
    };
    // list and del pause 200 ms between attempts, while put and get pause 20 ms.
    const Case cases[] = {
        {"list", [](TcpStationClient& c) { return c.list().has_value(); }, ">LIST", Millis{200}},
        {"put", [](TcpStationClient& c) { return c.put("PC@1.res.0", "x"); }, "FPUTPC@1.res.0|",
         Millis{20}},
        {"get", [](TcpStationClient& c) { return c.get("test.0").has_value(); }, "FGETtest.0",
         Millis{20}},
        {"del", [](TcpStationClient& c) { return c.del("PC@1.res.0").has_value(); },
         "FDELPC@1.res.0", Millis{200}},
    };
    for (const auto& c : cases) {
        VirtualPacer pacer;
        RecordingLog log;
        TcpStationClient client("127.0.0.1", port, pacer, &log);
        EXPECT_FALSE(c.call(client)) << c.what;
        // Five attempts are made, each logged, with c.pause between them. For list that is 5 * 4 *
        // 20 + 4 * 200 = 1200 ms of virtual time; for put it is 400 + 80 = 480 ms.
        EXPECT_EQ(log.lines(), std::vector<std::string>(5, c.logged)) << c.what;
        // Each attempt tries to connect 5 times, 20 ms apart.
        EXPECT_EQ(pacer.now(), 5 * 4 * Millis{20} + 4 * c.pause) << c.what;
    }
    VirtualPacer pacer;
    RecordingLog log;
    // getOnce makes only one attempt.
    EXPECT_EQ(TcpStationClient("127.0.0.1", port, pacer, &log).getOnce("test.0"), std::nullopt);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(TcpStationClientTest, ClosingProgramStopsTheAttempts) {
    VirtualPacer pacer;
    // With closeAfter at 1 ms, the pacer reports the program closing during the first waits, and
    // the client stops after its first attempt.
    pacer.closeAfter = Millis{1};
    RecordingLog log;
    TcpStationClient client("127.0.0.1", 1, pacer, &log);
    EXPECT_EQ(client.list(), std::nullopt);
    EXPECT_EQ(log.lines().size(), 1u);
}

// lastReply is empty until the first reply arrives, and waitForReply returns the next reply the
// poller receives.
TEST_F(TcpListenerTest, ListPollerKeepsTheLastReply) {
    ListPoller poller("127.0.0.1", m_port, &m_stationLog);
    EXPECT_EQ(poller.lastReply(), std::nullopt);
    poller.start();
    EXPECT_EQ(poller.waitForReply(Millis{10000}), "~");

    const std::string table = formatActiveTest({2, kCode, "Geometry", 30});
    setTable(table);
    std::optional<std::string> reply;
    // Replies to polls sent before setTable may still be "~", so up to five replies are awaited
    // until the table arrives.
    for (int i = 0; i < 5 && reply != table; ++i) reply = poller.waitForReply(Millis{10000});
    EXPECT_EQ(reply, table);

    // A server that stops answering leaves the last reply in place.
    m_listener->close();
    poller.stop();
    EXPECT_FALSE(poller.running());
    EXPECT_EQ(poller.lastReply(), table);
    auto lines = m_stationLog.lines();
    // Only the first two station-log lines are fixed, since later polls keep adding lines.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], ">LIST");
    EXPECT_EQ(lines[1], "*~");
}

TEST(ListPollerTest, StopEndsARequestUnderWay) {
    std::promise<void> accepted;
    FakeServer server([&](tcp::socket& s) {
        // Signals that the poller's request has been accepted.
        accepted.set_value();
        // Reads the request and never answers, until the poller gives up.
        char c;
        asio::error_code ec;
        while (!ec) s.read_some(asio::buffer(&c, 1), ec);
    });
    ListPoller poller("127.0.0.1", server.port());
    poller.start();
    accepted.get_future().wait();
    // stop must end the request that is still waiting, not wait for a reply that never comes.
    poller.stop();
    EXPECT_FALSE(poller.running());
    EXPECT_EQ(poller.lastReply(), std::nullopt);
}

}  // namespace
}  // namespace quizora::srv
