// Load on the TCP exchange: stations that ask "LIST" every 200 ms and send a
// 2 KB record now and then, each request on a connection of its own as the
// station program does; a closed loop of "LIST" requests at saturation; and
// "FGET" of a 1 MiB picture through the station's own client.
//
//   quizora_exchange_load stations [--stations 500] [--seconds 20] [--connect host:port]
//   quizora_exchange_load saturate [--connections 64] [--seconds 10] [--threads 2]
//                                  [--connect host:port]
//   quizora_exchange_load fget [--count 50] [--size 1048576]
//   quizora_exchange_load table        (prints the "LIST" reply the load uses)
//   quizora_exchange_load free-port    (prints a free loopback port)

#include <algorithm>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "active_tests.h"
#include "exchange/tcp_listener.h"
#include "exchange/tcp_station_client.h"
#include "log_sink.h"
#include "net/block_sock.h"

namespace {

using namespace quizora;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Each station waits this long after a LIST reply or failure before its next LIST. It also bounds
// the random start offset in Station::start.
constexpr Millis kListPeriod{200};
// Default limit for one Exchange from connect to full reply. runSaturate passes zero instead,
// which leaves the timer unarmed.
constexpr Millis kRequestTimeout{10000};
// Size of the random payload each station builds once in its constructor and sends with every
// FPUT.
constexpr std::size_t kRecordBytes = 2048;

// The table of three running tests, as the listener would read it.
std::string benchTable() {
    // All three entries share this one code string, passed to formatActiveTest as given.
    const std::string code = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA";
    // The three formatted entries, indexed 0 to 2, are concatenated. The same text is served by
    // LocalServer's table hook and printed by the "table" mode.
    return formatActiveTest({0, code, "Algebra, 9th form, final test", 45}) +
           formatActiveTest({1, code, "Geometry, 8th form", 30}) +
           formatActiveTest({2, code, "Physics: mechanics", 20});
}

// Counts lines as the log window would receive them, without showing them.
class CountingLog : public LogSink {
public:
    // Only the byte count of each line is kept and the text is dropped. The counter is atomic, so
    // concurrent calls can add to it without a lock.
    void line(const std::string& text) override { m_bytes += text.size(); }
    std::atomic<std::size_t> m_bytes{0};
};

// Defaults apply when an option is absent. Port 0 means stations and saturate start a LocalServer
// in this process instead of connecting elsewhere.
struct Args {
    std::string mode = "stations";
    int stations = 500;
    int seconds = 20;
    int connections = 64;
    int threads = 2;
    int count = 50;
    std::size_t size = 1 << 20;
    std::string host = "127.0.0.1";
    int port = 0;
};

Args parseArgs(int argc, char** argv) {
    Args a;
    int i = 1;
    // The first argument is taken as the mode only when it does not begin with '-'. Otherwise
    // "stations" stays, so "--stations 10" alone runs stations mode.
    if (argc > 1 && argv[1][0] != '-') a.mode = argv[i++];
    // Options are read strictly as key/value pairs. A trailing key with no value is skipped,
    // because i + 1 < argc fails for it.
    for (; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        if (key == "--stations")
            a.stations = std::stoi(value);
        else if (key == "--seconds")
            a.seconds = std::stoi(value);
        else if (key == "--connections")
            a.connections = std::stoi(value);
        else if (key == "--threads")
            a.threads = std::stoi(value);
        else if (key == "--count")
            a.count = std::stoi(value);
        else if (key == "--size")
            a.size = std::stoul(value);
        else if (key == "--connect") {
            auto colon = value.rfind(':');
            a.host = value.substr(0, colon);
            a.port = std::stoi(value.substr(colon + 1));
        } else {
            std::cerr << "unknown option " << key << "\n";
            // Exit code 2 marks a usage error, the same code main returns for an unknown mode.
            std::exit(2);
        }
    }
    return a;
}

// A listener in this process, over a temporary exchange folder.
class LocalServer {
public:
    LocalServer() {
        std::random_device rd;
        // A random number names the folder, so concurrent runs get separate folders. The trailing
        // slash lets callers append file names directly, as runFget does with "photo.jpg.0".
        m_dir = (std::filesystem::temp_directory_path() / ("quizora-load-" + std::to_string(rd())))
                    .string() +
                "/";
        std::filesystem::create_directories(m_dir);
        // The table is set before the listener is built, because the listener's hook may read
        // m_table as soon as it opens.
        m_table = benchTable();
        // The hooks give the folder, a copy of the table taken under m_mutex, and the counting
        // log. They capture this, so the listener must not outlive the members they reach.
        m_listener =
            std::make_unique<srv::TcpListener>(srv::ListenerHooks{[this] { return m_dir; },
                                                                  [this] {
                                                                      std::lock_guard lock(m_mutex);
                                                                      return m_table;
                                                                  },
                                                                  &m_log});
        // Port 0 lets the system choose a free port; port() then reports the one chosen.
        if (!m_listener->open(0)) throw std::runtime_error("the listener did not open");
    }
    ~LocalServer() {
        // The listener is closed before its folder is removed, so it no longer serves from files
        // being deleted.
        m_listener->close();
        std::error_code ec;
        // This uses the error_code overload, so a failed removal cannot throw out of the
        // destructor.
        std::filesystem::remove_all(m_dir, ec);
    }
    int port() const { return m_listener->port(); }
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
    std::mutex m_mutex;
    std::string m_table;
    CountingLog m_log;
    // Declared last, so it is destroyed first, before the log, table and mutex its hooks refer to.
    std::unique_ptr<srv::TcpListener> m_listener;
};

// Latencies of one kind of request.
class Samples {
public:
    // Completion handlers may call this from several io threads, hence the lock.
    void add(double ms) {
        std::lock_guard lock(m_mutex);
        m_ms.push_back(ms);
    }
    // Failures are counted apart and atomically. They never enter m_ms, so percentiles and rates
    // cover successful requests only.
    void fail() { ++m_failures; }
    std::size_t count() {
        std::lock_guard lock(m_mutex);
        return m_ms.size();
    }
    void report(const char* what, double seconds) {
        std::lock_guard lock(m_mutex);
        // The sort is in place. The index math below relies on it.
        std::sort(m_ms.begin(), m_ms.end());
        // This is a nearest rank by truncation, clamped to the last sample. With 200 samples, q =
        // 0.99 gives index 198; with one sample, every q gives index 0. An empty list gives 0.
        auto at = [&](double q) {
            if (m_ms.empty()) return 0.0;
            return m_ms[std::min(m_ms.size() - 1, static_cast<std::size_t>(q * m_ms.size()))];
        };
        // The requests/s figure divides successful requests only by the whole run's wall-clock
        // seconds.
        std::printf(
            "%-6s %9zu ok %6zu failed %10.1f requests/s   p50 %7.2f ms   p99 %7.2f ms   "
            "max %7.2f ms\n",
            what, m_ms.size(), m_failures.load(), m_ms.size() / seconds, at(0.5), at(0.99),
            m_ms.empty() ? 0.0 : m_ms.back());
    }

private:
    std::mutex m_mutex;
    std::vector<double> m_ms;
    std::atomic<std::size_t> m_failures{0};
};

// One request on a fresh connection, as the station makes it: connect, send
// the frame, read the whole reply frame, close.
class Exchange : public std::enable_shared_from_this<Exchange> {
public:
    using Done = std::function<void(bool ok, double ms)>;

    // `timeout` 0: no time limit (the closed loop on loopback, as lean as wrk).
    Exchange(asio::io_context& io, const tcp::endpoint& server, std::string frame,
             std::string expect, Done done, Millis timeout = kRequestTimeout)
        : m_timeout(timeout),
          m_socket(io),
          m_timer(io),
          m_server(server),
          m_frame(std::move(frame)),
          m_expect(std::move(expect)),
          m_done(std::move(done)) {}

    // The timer and the connect start together. Whichever path ends first calls finish, and
    // m_finished makes any later call a no-op.
    void start() {
        m_start = Clock::now();
        // Each pending handler holds a shared_ptr copy. That keeps the Exchange alive after its
        // creator's temporary pointer is gone, until the last handler has run.
        auto self = shared_from_this();
        if (m_timeout.count() > 0) {
            m_timer.expires_after(m_timeout);
            m_timer.async_wait([self](const asio::error_code& ec) {
                // A cancelled timer reports an error code, so only a real expiry fails the
                // request.
                if (!ec) self->finish(false);
            });
        }
        m_socket.async_connect(m_server, [self](const asio::error_code& ec) {
            if (ec) return self->finish(false);
            asio::error_code ignored;
            // Nagle is turned off so the small frame goes out at once. A failure to set the option
            // is ignored.
            self->m_socket.set_option(tcp::no_delay(true), ignored);
            asio::async_write(self->m_socket, asio::buffer(self->m_frame),
                              [self](const asio::error_code& ec, std::size_t) {
                                  if (ec) return self->finish(false);
                                  self->readHeader();
                              });
        });
    }

private:
    // Two reads are made: first the fixed-size header, then exactly the body length that header
    // announces.
    void readHeader() {
        auto self = shared_from_this();
        asio::async_read(m_socket, asio::buffer(m_header),
                         [self](const asio::error_code& ec, std::size_t) {
                             if (ec) return self->finish(false);
                             // A header that does not decode ends the request as a failure without
                             // reading the body.
                             auto h = net::decodeFrameHeader(self->m_header.data());
                             if (!h) return self->finish(false);
                             self->m_checksum = h->checksum;
                             // The body is sized to the announced length, so async_read completes
                             // only when the whole body has arrived.
                             self->m_body.resize(static_cast<std::size_t>(h->length));
                             asio::async_read(self->m_socket, asio::buffer(self->m_body),
                                              [self](const asio::error_code& ec, std::size_t) {
                                                  // Success needs both a complete read and a passing
                                                  // checked().
                                                  self->finish(!ec && self->checked());
                                              });
                         });
    }
    // The body's checksum must equal the header's. When m_expect is non-empty, the body must also
    // begin with it, for example "FPUT" for station answers; LIST passes "", so only the checksum
    // counts.
    bool checked() const {
        return net::checksum(m_body) == m_checksum &&
               (m_expect.empty() || m_body.compare(0, m_expect.size(), m_expect) == 0);
    }
    // Only the first call takes effect. The latency covers everything from start(): connect, write
    // and both reads, or the time until failure.
    void finish(bool ok) {
        if (m_finished) return;
        m_finished = true;
        asio::error_code ec;
        if (m_timeout.count() > 0) m_timer.cancel();
        m_socket.close(ec);
        // Failures measure time too, but the callers record ms only when ok is true.
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - m_start).count();
        m_done(ok, ms);
    }

    Millis m_timeout;
    tcp::socket m_socket;
    asio::steady_timer m_timer;
    tcp::endpoint m_server;
    std::string m_frame;
    std::string m_expect;
    Done m_done;
    Clock::time_point m_start;
    std::array<char, net::kFrameHeaderSize> m_header{};
    std::int32_t m_checksum = 0;
    std::string m_body;
    bool m_finished = false;
};

// make_address throws on a host that is not a literal address.
tcp::endpoint endpointOf(const Args& a, int port) {
    return tcp::endpoint(asio::ip::make_address(a.host), static_cast<unsigned short>(port));
}

// S stations, each with its list thread and its answers.
class Station : public std::enable_shared_from_this<Station> {
public:
    Station(asio::io_context& io, tcp::endpoint server, int id, Clock::time_point end,
            Samples& lists, Samples& puts, std::mt19937& rng)
        : m_io(io),
          m_server(server),
          m_end(end),
          m_lists(lists),
          m_puts(puts),
          m_listTimer(io),
          m_answerTimer(io),
          m_rng(rng()) {
        m_name = "LOAD" + std::to_string(id) + "@" + std::to_string(10000000 + id) + ".res.0";
        // The record comes from the station's own generator, seeded from the shared rng. With
        // runStations' fixed seed, the records repeat from run to run.
        std::string record(kRecordBytes, '\0');
        for (auto& c : record) c = static_cast<char>(m_rng());
        // The frame is encoded once and reused for every FPUT this station sends.
        m_putFrame = net::encodeFrame("FPUT" + m_name + "|" + record);
    }

    void start() {
        // Stations start spread over one list period and one answer interval.
        waitList(Millis{m_rng() % kListPeriod.count()});
        waitAnswer(Millis{m_rng() % 10000});
    }

private:
    // Nothing is started after the end, so the run lasts the time asked.
    void waitList(Millis after) {
        // A wait that would end at or after m_end is not scheduled. The chain stops there, and the
        // station is freed once its last handler has run.
        if (Clock::now() + after >= m_end) return;
        auto self = shared_from_this();
        m_listTimer.expires_after(after);
        m_listTimer.async_wait([self](const asio::error_code& ec) {
            // A timer error or reaching the end stops the chain inside the handler as well.
            if (ec || Clock::now() >= self->m_end) return;
            std::make_shared<Exchange>(self->m_io, self->m_server, net::encodeFrame("LIST"), "",
                                       [self](bool ok, double ms) {
                                           // The next LIST is scheduled only from this completion,
                                           // so each station has at most one LIST in flight, and
                                           // the period counts from the reply.
                                           ok ? self->m_lists.add(ms) : self->m_lists.fail();
                                           // The list thread sleeps 200 ms after each reply.
                                           self->waitList(kListPeriod);
                                       })
                ->start();
        });
    }
    // Unlike waitList, the next answer is scheduled without waiting for the reply, so a slow FPUT
    // may overlap the next one.
    void waitAnswer(Millis after) {
        if (Clock::now() + after >= m_end) return;
        auto self = shared_from_this();
        m_answerTimer.expires_after(after);
        m_answerTimer.async_wait([self](const asio::error_code& ec) {
            if (ec || Clock::now() >= self->m_end) return;
            std::make_shared<Exchange>(
                self->m_io, self->m_server, self->m_putFrame, "FPUT",
                [self](bool ok, double ms) { ok ? self->m_puts.add(ms) : self->m_puts.fail(); })
                ->start();
            // The gap between answers falls in [5000, 10000) ms.
            self->waitAnswer(Millis{5000 + self->m_rng() % 5000});
        });
    }

    // These are references: the io_context and the Samples must outlive every station. They are
    // locals of runStations that outlive io.run().
    asio::io_context& m_io;
    tcp::endpoint m_server;
    Clock::time_point m_end;
    Samples& m_lists;
    Samples& m_puts;
    asio::steady_timer m_listTimer;
    asio::steady_timer m_answerTimer;
    std::mt19937 m_rng;
    std::string m_name;
    std::string m_putFrame;
};

int runStations(const Args& a) {
    std::unique_ptr<LocalServer> local;
    int port = a.port;
    if (port == 0) {
        local = std::make_unique<LocalServer>();
        port = local->port();
    }
    asio::io_context io;
    Samples lists, puts;
    // A fixed seed makes station offsets and records repeatable.
    std::mt19937 rng(12345);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(a.seconds);
    for (int i = 0; i < a.stations; ++i)
        std::make_shared<Station>(io, endpointOf(a, port), i, end, lists, puts, rng)->start();
    std::vector<std::thread> threads;
    // This adds a.threads − 1 extra threads beside the calling one, so --threads 2 runs the loop
    // on two threads, and 1 or less runs it on the main thread only.
    for (int i = 1; i < a.threads; ++i) threads.emplace_back([&] { io.run(); });
    io.run();
    for (auto& t : threads) t.join();
    // The time is measured until all requests have drained, so it can slightly exceed a.seconds.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%d stations for %.1f s against %s:%d\n", a.stations, seconds, a.host.c_str(),
                port);
    lists.report("LIST", seconds);
    puts.report("FPUT", seconds);
    return 0;
}

// A closed loop: each of C connections starts its next request as soon as
// its reply is read. Each driver thread has its own event loop, as wrk's do.
int runSaturate(const Args& a) {
    std::unique_ptr<LocalServer> local;
    int port = a.port;
    if (port == 0) {
        local = std::make_unique<LocalServer>();
        port = local->port();
    }
    Samples lists;
    const auto server = endpointOf(a, port);
    const std::string frame = net::encodeFrame("LIST");
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(a.seconds);
    const int threadCount = std::max(1, a.threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The remainder goes to the first threads: 64 connections over 3 threads gives 22, 21 and
        // 21.
        const int connections = a.connections / threadCount + (t < a.connections % threadCount);
        // connections is captured by value because it is a loop local. The other captures stay
        // valid until the join below.
        threads.emplace_back([&, connections] {
            asio::io_context io;
            // next calls itself through a reference. It lives in this thread's frame until io.run
            // returns.
            std::function<void()> next = [&] {
                if (Clock::now() >= end) return;
                std::make_shared<Exchange>(
                    io, server, frame, "",
                    [&](bool ok, double ms) {
                        ok ? lists.add(ms) : lists.fail();
                        // Success or failure, the chain starts its next request at once on a fresh
                        // connection.
                        next();
                    },
                    Millis{0})
                    ->start();
            };
            // This starts `connections` chains, each keeping one request in flight until the end.
            for (int i = 0; i < connections; ++i) next();
            io.run();
        });
    }
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("closed loop, %d connections, %d driver threads, %.1f s\n", a.connections,
                threadCount, seconds);
    lists.report("LIST", seconds);
    // The success rate is repeated on a line of its own.
    std::printf("requests/s: %.0f\n", lists.count() / seconds);
    return 0;
}

// The station's own client fetching a picture, one request after another.
int runFget(const Args& a) {
    // This mode always runs against a local server; --connect is ignored.
    LocalServer local;
    std::string picture(a.size, '\0');
    std::mt19937 rng(1);
    for (auto& c : picture) c = static_cast<char>(rng());
    // The temporary stream is flushed and closed at the end of this statement, before the client
    // reads the file.
    std::ofstream(local.dir() + "photo.jpg.0", std::ios::binary) << picture;
    RealPacer pacer;
    cln::TcpStationClient client("127.0.0.1", local.port(), pacer);
    Samples samples;
    const auto start = Clock::now();
    for (int i = 0; i < a.count; ++i) {
        const auto t0 = Clock::now();
        // An empty result, or one that differs from the picture, counts as a failure.
        auto bytes = client.getOnce("photo.jpg.0");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        bytes&&* bytes == picture ? samples.add(ms) : samples.fail();
    }
    std::printf("FGET of a %zu-byte picture, %d times, station client on loopback\n", a.size,
                a.count);
    // The rate covers the whole loop, including the byte comparisons.
    samples.report("FGET", std::chrono::duration<double>(Clock::now() - start).count());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Args a = parseArgs(argc, argv);
    if (a.mode == "stations") return runStations(a);
    if (a.mode == "saturate") return runSaturate(a);
    if (a.mode == "fget") return runFget(a);
    if (a.mode == "table") {
        std::cout << benchTable();
        return 0;
    }
    if (a.mode == "free-port") {
        asio::io_context io;
        // Binding to port 0 makes the system pick a free port. The acceptor closes when this scope
        // ends.
        tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        std::cout << probe.local_endpoint().port() << "\n";
        return 0;
    }
    // An unknown mode prints the mode list and exits with code 2.
    std::cerr << "modes: stations, saturate, fget, table, free-port\n";
    return 2;
}
