#include "exchange/tcp_listener.h"

#include <sys/resource.h>
#include <sys/sendfile.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "exchange/tcp_commands.h"

namespace quizora::srv {

namespace {

using asio::ip::tcp;

// Descriptors kept free for the rest of the program.
constexpr std::size_t kSpareDescriptors = 128;
// A full descriptor table is waited out rather than retried at once.
constexpr Millis kAcceptBackoff{100};
// Largest piece of a request read at once.
constexpr std::size_t kReadPiece = 64 * 1024;

// Raises the soft descriptor limit to the hard one and returns the result.
std::size_t raiseDescriptorLimit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 1024;
    if (lim.rlim_cur < lim.rlim_max) {
        rlimit raised = lim;
        raised.rlim_cur = lim.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
    }
    if (lim.rlim_cur == RLIM_INFINITY) return 1u << 20;
    return static_cast<std::size_t>(lim.rlim_cur);
}

// A file goes out with sendfile, which, unlike the socket writes, cannot be
// told to leave the broken-pipe signal out: a station that goes away in the
// middle of a file would end the whole program. The signal is ignored so
// that the write fails with EPIPE and the connection is dropped; a handler
// the program set itself is left in place.
void ignoreBrokenPipe() {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGPIPE, SIG_IGN);
}

// Scratch space for reads, one per pool thread: a connection's buffer grows
// with what arrives, never with what a read could have taken.
char* readScratch() {
    thread_local std::array<char, kReadPiece> scratch;
    return scratch.data();
}

class Connection;

struct Shared {
    ListenerHooks hooks;
    ListenerOptions options;
    std::size_t limit = 0;
    std::atomic<std::size_t> live{0};
    std::atomic<std::size_t> buffered{0};
    std::unique_ptr<RecordGate> gate;

    // Connections that wait on their strand, oldest first: those that may
    // give way to a new one at the limit.
    std::mutex waitingMutex;
    std::list<Connection*> waiting;

    void log(const std::string& line) const {
        if (hooks.log) hooks.log->line(line);
    }

    // Ends the oldest waiting connection; false when there is none.
    bool evictOldest();
};

// One accepted connection: wait for a request, read its frame, answer, close.
// The common case costs no timer and no hand-over between threads: the
// request has usually arrived by the time the connection is accepted, and a
// short reply fits into the socket's buffer at once. Only when it must wait
// does a connection arm its timer and wait asynchronously; those handlers
// run on the connection's own strand, and from then on the connection is
// one of those that may give way at the connection limit.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(std::shared_ptr<Shared> shared, tcp::socket socket, const tcp::endpoint& peer)
        : m_shared(std::move(shared)),
          m_socket(std::move(socket)),
          m_timer(m_socket.get_executor()),
          m_deadline(std::chrono::steady_clock::now() + m_shared->options.deadline),
          m_address(peer.address().to_string()),
          m_peer(m_address + ":" + std::to_string(peer.port())) {
        ++m_shared->live;
    }
    ~Connection() {
        leaveWaiting();
        m_shared->buffered -= m_reserved;
        --m_shared->live;
    }

    // Runs on the accepting thread, before any handler of this connection
    // exists; from its first wait on, the connection lives on its strand.
    void start() {
        asio::error_code ec;
        m_socket.set_option(tcp::no_delay(true), ec);
        m_socket.non_blocking(true, ec);
        if (ec) return;
        try {
            if (m_shared->hooks.exchangeDir) m_dir = m_shared->hooks.exchangeDir();
        } catch (const std::exception&) {
            return;
        }
        readAvailable();
    }

private:
    friend struct Shared;

    // Called with the waiting list locked, by a new connection at the limit:
    // this one is already off the list and ends on its strand.
    void evict() {
        m_waiting = false;
        asio::post(m_socket.get_executor(), [self = shared_from_this()] {
            if (self->m_stage != Stage::Done) self->drop();
        });
    }

    enum class Stage { Waiting, Reading, Pending, Writing, Done };
    using Expiry = void (Connection::*)();

    // Continues on the connection's strand, where every wait and every
    // handler of the connection runs: at once when already there.
    void toStrand(void (Connection::*next)()) {
        if (m_onStrand) return (this->*next)();
        asio::post(m_socket.get_executor(), [self = shared_from_this(), next] {
            self->m_onStrand = true;
            self->joinWaiting();
            (self.get()->*next)();
        });
    }

    void joinWaiting() {
        std::lock_guard lock(m_shared->waitingMutex);
        m_waitingAt = m_shared->waiting.insert(m_shared->waiting.end(), this);
        m_waiting = true;
    }
    void leaveWaiting() {
        std::lock_guard lock(m_shared->waitingMutex);
        if (!m_waiting) return;
        m_shared->waiting.erase(m_waitingAt);
        m_waiting = false;
    }

    // An expiry that a later arm() or disarm() has overtaken is ignored. No
    // wait reaches beyond the connection's deadline.
    void arm(Millis after, Expiry onExpiry) {
        const auto now = std::chrono::steady_clock::now();
        if (now + after >= m_deadline) {
            after = std::chrono::duration_cast<Millis>(m_deadline - now);
            if (after < Millis{0}) after = Millis{0};
            onExpiry = &Connection::drop;
        }
        const unsigned seq = ++m_timerSeq;
        m_armed = true;
        m_timer.expires_after(after);
        m_timer.async_wait([self = shared_from_this(), seq, onExpiry](const asio::error_code& ec) {
            if (ec || seq != self->m_timerSeq) return;
            self->m_armed = false;
            (self.get()->*onExpiry)();
        });
    }
    void disarm() {
        ++m_timerSeq;
        if (!m_armed) return;
        m_armed = false;
        m_timer.cancel();
    }

    void waitReadable() {
        m_socket.async_wait(tcp::socket::wait_read,
                            [self = shared_from_this()](const asio::error_code& ec) {
                                if (ec) {
                                    if (ec != asio::error::operation_aborted) self->drop();
                                    return;
                                }
                                self->readAvailable();
                            });
    }

    // Reads what has arrived; waits for more when the frame is not whole.
    void readAvailable() {
        if (m_stage != Stage::Waiting && m_stage != Stage::Reading) return;
        char* scratch = readScratch();
        while (true) {
            // Before the length is known, a whole short request at most.
            const std::size_t want = m_headerGot < m_header.size()
                                         ? m_header.size() - m_headerGot + kSmallRead
                                         : std::min(m_length - m_body.size(), kReadPiece);
            asio::error_code ec;
            const std::size_t n = m_socket.read_some(asio::buffer(scratch, want), ec);
            if (ec == asio::error::would_block || ec == asio::error::try_again) {
                if (!m_onStrand) return toStrand(&Connection::readAvailable);
                if (m_stage == Stage::Waiting) {
                    if (!m_armed) arm(m_shared->options.silence, &Connection::onSilence);
                } else {
                    arm(m_shared->options.readTimeout, &Connection::drop);
                }
                return waitReadable();
            }
            // The end of the stream or an error before the whole frame: the
            // request cannot be read and gets no reply.
            if (ec || n == 0) return drop();
            m_stage = Stage::Reading;
            if (!consume(scratch, n)) return drop();
            if (m_headerGot == m_header.size() && m_body.size() == m_length) return handleRequest();
        }
    }

    // Takes header bytes, then body bytes; bytes after the frame are ignored.
    // False when the request is over its limit or over the shared budget.
    bool consume(const char* data, std::size_t n) {
        if (m_headerGot < m_header.size()) {
            const std::size_t take = std::min(n, m_header.size() - m_headerGot);
            std::copy(data, data + take, m_header.data() + m_headerGot);
            m_headerGot += take;
            data += take;
            n -= take;
            if (m_headerGot < m_header.size()) return true;
            auto header = net::decodeFrameHeader(m_header.data());
            if (!header || static_cast<std::size_t>(header->length) > kMaxRequest) return false;
            m_length = static_cast<std::size_t>(header->length);
            m_checksum = header->checksum;
        }
        const std::size_t take = std::min(n, m_length - m_body.size());
        if (take == 0) return true;
        if (m_length > kMaxNameRequest && !reserve(take)) return false;
        const std::size_t before = m_body.size();
        m_body.append(data, take);
        // The command decides how long the request may be.
        if (before < 4 && m_body.size() >= 4 && m_length > maxRequestBody(m_body.substr(0, 4)))
            return false;
        return true;
    }

    // Counts received bytes of a large request against the shared budget.
    bool reserve(std::size_t bytes) {
        const std::size_t before = m_shared->buffered.fetch_add(bytes);
        m_reserved += bytes;
        return before + bytes <= m_shared->options.maxBufferedBytes;
    }

    void handleRequest() {
        disarm();
        if (net::checksum(m_body) != m_checksum) return drop();
        m_stage = Stage::Pending;
        m_shared->log(requestLogLine(m_peer, m_body));
        if (!run()) return drop();
        if (m_reply.openPending) {
            m_openStart = std::chrono::steady_clock::now();
            return toStrand(&Connection::waitToRetryOpen);
        }
        reply();
    }

    void waitToRetryOpen() { arm(net::kFileOpenStep, &Connection::retryOpen); }

    // A failing hook or a failed allocation ends this connection only.
    bool run() {
        try {
            m_reply = runCommand(m_body, context());
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    CommandContext context() const {
        const auto& reader = m_shared->options.reader;
        CommandContext c;
        c.exchangeDir = m_dir;
        c.activeTests = m_shared->hooks.activeTests;
        c.reader = reader ? reader : net::FileReader(net::readFileToSend);
        c.sendFromFile = !reader;
        c.gate = m_shared->gate.get();
        c.peerAddress = m_address;
        return c;
    }

    // A file that exists but is locked is asked for again on the timer, so
    // that the pool goes on serving others meanwhile.
    void retryOpen() {
        if (!run()) return drop();
        if (!m_reply.openPending) return reply();
        if (std::chrono::steady_clock::now() - m_openStart >= net::kFileOpenWait) {
            m_reply = fileOpenFailed();
            return reply();
        }
        arm(net::kFileOpenStep, &Connection::retryOpen);
    }

    void reply() {
        // The request has been handled; its buffer is no longer counted.
        m_shared->buffered -= m_reserved;
        m_reserved = 0;
        std::string().swap(m_body);
        if (!m_reply.send) {
            m_shared->log(replyLogLine(m_peer, m_reply.logged));
            return finish();
        }
        m_logReply = true;
        startWrite();
    }

    void onSilence() {
        if (m_stage != Stage::Waiting) return;
        asio::error_code ec;
        m_socket.cancel(ec);
        m_reply = CommandReply{};
        m_reply.send = true;
        m_reply.body = "QUIZORA-IP";
        m_logReply = false;
        startWrite();
    }

    void startWrite() {
        m_stage = Stage::Writing;
        if (m_reply.file) {
            const std::size_t length = m_reply.body.size() + m_reply.file->size;
            const auto sum =
                (net::checksum(m_reply.body) + m_reply.file->checksum) % net::kChecksumModulus;
            m_outHeader = net::encodeFrameHeader({static_cast<std::int32_t>(length), sum});
        } else {
            m_outHeader = net::encodeFrameHeader(m_reply.body);
        }
        m_sent = 0;
        writeSome();
    }

    std::size_t fileBytes() const { return m_reply.file ? m_reply.file->size : 0; }

    // Sends from the file what the socket takes; false on an error or a
    // file that ended early.
    bool sendFromFile(std::size_t front, bool& full) {
        off_t offset = static_cast<off_t>(m_sent - front);
        const std::size_t left = front + m_reply.file->size - m_sent;
        const ssize_t n = ::sendfile(m_socket.native_handle(), m_reply.file->fd, &offset, left);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            full = true;
            return true;
        }
        if (n < 0 && errno == EINTR) return true;
        if (n <= 0) return false;
        m_sent += static_cast<std::size_t>(n);
        return true;
    }

    std::array<asio::const_buffer, 2> unsent() const {
        const std::size_t headerSent = std::min(m_sent, m_outHeader.size());
        return {asio::buffer(m_outHeader) + headerSent,
                asio::buffer(m_reply.body) + (m_sent - headerSent)};
    }

    void writeSome() {
        const std::size_t front = m_outHeader.size() + m_reply.body.size();
        const std::size_t total = front + fileBytes();
        // What the socket takes at once needs no handler: a short reply, as
        // a rule, goes out whole here.
        while (m_sent < total) {
            if (m_sent >= front) {
                bool full = false;
                if (!sendFromFile(front, full)) return drop();
                if (full) break;
                continue;
            }
            asio::error_code ec;
            const std::size_t n = m_socket.write_some(unsent(), ec);
            if (ec == asio::error::would_block || ec == asio::error::try_again) break;
            if (ec) return drop();
            m_sent += n;
        }
        if (m_sent >= total) return written();
        if (!m_onStrand) return toStrand(&Connection::writeSome);
        arm(m_shared->options.readTimeout, &Connection::drop);
        m_socket.async_wait(tcp::socket::wait_write,
                            [self = shared_from_this()](const asio::error_code& ec) {
                                if (ec) {
                                    if (ec != asio::error::operation_aborted) self->drop();
                                    return;
                                }
                                self->writeSome();
                            });
    }

    void written() {
        disarm();
        if (m_logReply) m_shared->log(replyLogLine(m_peer, m_reply.logged));
        finish();
    }

    // Ends the connection after the reply; the request was read whole, so
    // closing sends our FIN after the data.
    void finish() {
        m_stage = Stage::Done;
        m_reply.file.reset();
        disarm();
        leaveWaiting();
        m_shared->buffered -= m_reserved;
        m_reserved = 0;
        asio::error_code ec;
        m_socket.close(ec);
    }

    // Ends the connection without a reply.
    void drop() { finish(); }

    // What a first read takes beyond the header: a whole short request.
    static constexpr std::size_t kSmallRead = 1024;

    std::shared_ptr<Shared> m_shared;
    // The waiting list's bookkeeping, guarded by Shared::waitingMutex.
    std::list<Connection*>::iterator m_waitingAt;
    bool m_waiting = false;
    tcp::socket m_socket;
    asio::steady_timer m_timer;
    std::chrono::steady_clock::time_point m_deadline;
    unsigned m_timerSeq = 0;
    bool m_armed = false;
    bool m_onStrand = false;
    Stage m_stage = Stage::Waiting;
    std::string m_address;
    std::string m_peer;
    std::string m_dir;

    std::array<char, net::kFrameHeaderSize> m_header{};
    std::size_t m_headerGot = 0;
    std::size_t m_length = 0;
    std::int32_t m_checksum = 0;
    std::size_t m_reserved = 0;
    std::string m_body;

    CommandReply m_reply;
    bool m_logReply = false;
    std::chrono::steady_clock::time_point m_openStart;
    net::FrameHeaderBytes m_outHeader{};
    std::size_t m_sent = 0;
};

bool Shared::evictOldest() {
    std::lock_guard lock(waitingMutex);
    while (!waiting.empty()) {
        Connection* oldest = waiting.front();
        waiting.pop_front();
        // One whose last owner is letting go is ending anyway.
        if (auto alive = oldest->weak_from_this().lock()) {
            alive->evict();
            return true;
        }
        oldest->m_waiting = false;
    }
    return false;
}

}  // namespace

struct TcpListener::Impl {
    std::shared_ptr<Shared> shared;
    std::unique_ptr<asio::io_context> io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> backoff;
    std::vector<std::thread> threads;
    tcp::endpoint peer;
    int port = kDefaultTcpPort;

    void accept() {
        acceptor->async_accept(
            asio::make_strand(*io), peer, [this](const asio::error_code& ec, tcp::socket socket) {
                if (ec == asio::error::operation_aborted) return;
                if (!ec) {
                    const tcp::endpoint from = peer;
                    // The next accept may complete on another thread while
                    // this one serves the connection.
                    accept();
                    if (shared->live.load() >= shared->limit && !shared->evictOldest()) {
                        asio::error_code ignored;
                        socket.close(ignored);
                        return;
                    }
                    std::make_shared<Connection>(shared, std::move(socket), from)->start();
                    return;
                }
                if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
                    ec == asio::error::no_memory) {
                    backoff->expires_after(kAcceptBackoff);
                    backoff->async_wait([this](const asio::error_code& e) {
                        if (!e) accept();
                    });
                    return;
                }
                accept();
            });
    }

    void shutdown() {
        if (!io) return;
        io->stop();
        for (auto& t : threads) t.join();
        threads.clear();
        work.reset();
        asio::error_code ec;
        if (acceptor) acceptor->close(ec);
        backoff.reset();
        acceptor.reset();
        // Destroying the context destroys the pending handlers and with them
        // the connections they hold.
        io.reset();
    }
};

TcpListener::TcpListener(ListenerHooks hooks, ListenerOptions options)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->shared = std::make_shared<Shared>();
    m_impl->shared->hooks = std::move(hooks);
    m_impl->shared->options = std::move(options);
    m_impl->shared->gate =
        std::make_unique<RecordGate>(m_impl->shared->options.gate, m_impl->shared->hooks.problem);
}

void TcpListener::setBindStationAddress(bool on) {
    m_impl->shared->gate->setBindStationAddress(on);
}

TcpListener::~TcpListener() {
    close();
}

bool TcpListener::open(int port) {
    close();
    m_impl->port = port;
    if (port < 0 || port > 65535) return false;

    ignoreBrokenPipe();
    auto& shared = *m_impl->shared;
    const std::size_t descriptors = raiseDescriptorLimit();
    std::size_t limit =
        descriptors > 2 * kSpareDescriptors ? descriptors - kSpareDescriptors : descriptors / 2;
    if (shared.options.maxConnections > 0) limit = std::min(limit, shared.options.maxConnections);
    shared.limit = std::max<std::size_t>(limit, 1);

    try {
        m_impl->io = std::make_unique<asio::io_context>();
        m_impl->acceptor = std::make_unique<tcp::acceptor>(*m_impl->io);
        m_impl->backoff = std::make_unique<asio::steady_timer>(*m_impl->io);
        tcp::endpoint endpoint(tcp::v4(), static_cast<unsigned short>(port));
        m_impl->acceptor->open(endpoint.protocol());
        m_impl->acceptor->set_option(tcp::acceptor::reuse_address(true));
        m_impl->acceptor->bind(endpoint);
        m_impl->acceptor->listen(asio::socket_base::max_listen_connections);
        m_impl->port = m_impl->acceptor->local_endpoint().port();
        m_impl->work.emplace(m_impl->io->get_executor());
        m_impl->accept();
        int threads = shared.options.threads;
        if (threads <= 0)
            threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 4);
        for (int i = 0; i < threads; ++i)
            m_impl->threads.emplace_back([io = m_impl->io.get()] {
                // A handler that throws costs its connection, not the thread.
                while (true) {
                    try {
                        io->run();
                        return;
                    } catch (const std::exception&) {
                    }
                }
            });
        return true;
    } catch (const std::exception&) {
        m_impl->shutdown();
        return false;
    }
}

void TcpListener::close() {
    m_impl->shutdown();
}

bool TcpListener::isOpen() const {
    return m_impl->io != nullptr;
}

int TcpListener::port() const {
    return m_impl->port;
}

void TcpListener::setPort(int port) {
    if (!isOpen()) m_impl->port = port;
}

std::size_t TcpListener::connectionCount() const {
    return m_impl->shared->live.load();
}

std::size_t TcpListener::connectionLimit() const {
    return m_impl->shared->limit;
}

}  // namespace quizora::srv
