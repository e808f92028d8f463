// A request body from the network: whatever a station sends, the server
// answers within its rules and writes nothing but station records inside
// its exchange folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "exchange/tcp_commands.h"
#include "file_util.h"
#include "net/block_sock.h"

namespace {

// A private folder with the exchange folder inside, so that nothing else in
// the system's temporary folder is mistaken for our writes; removed at exit.
class Workspace {
public:
    Workspace() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quizora-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        m_root = pattern;
        m_exchange = m_root / "exchange";
        std::filesystem::create_directory(m_exchange);
        quizora::writeFileAtomic((m_exchange / "srvready.0").string(), "announcement");
        quizora::writeFileAtomic((m_exchange / "test.0").string(), "package");
        quizora::writeFileAtomic((m_exchange / "W@1.res.0").string(), "record");
    }
    ~Workspace() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    std::string exchangeDir() const { return m_exchange.string() + "/"; }
    const std::filesystem::path& root() const { return m_root; }

    // Removes what an input wrote, so that inputs do not pile up files.
    void reset() const {
        for (const auto& entry : std::filesystem::directory_iterator(m_exchange)) {
            const auto name = entry.path().filename().string();
            if (name == "srvready.0" || name == "test.0") continue;
            std::error_code ec;
            std::filesystem::remove_all(entry.path(), ec);
        }
        quizora::writeFileAtomic((m_exchange / "W@1.res.0").string(), "record");
    }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_exchange;
};

const Workspace& workspace() {
    static const Workspace w;
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (size >= 8) (void)quizora::net::decodeFrameHeader(body.data());
    (void)quizora::net::commandOf(body);
    (void)quizora::net::argumentOf(body);

    const Workspace& w = workspace();
    quizora::srv::CommandContext context;
    context.exchangeDir = w.exchangeDir();
    context.activeTests = [] { return std::string("0~ABCDEFGHIJ~T~5|"); };
    auto reply = quizora::srv::runCommand(body, context);
    // The package and the announcement are never replaced or removed.
    if (quizora::readFile(w.exchangeDir() + "test.0").value_or("") != "package") std::abort();
    if (quizora::readFile(w.exchangeDir() + "srvready.0").value_or("") != "announcement")
        std::abort();
    // Nothing appears outside the exchange folder.
    for (const auto& entry : std::filesystem::directory_iterator(w.root()))
        if (entry.path().filename() != "exchange") std::abort();
    // Another pupil's record is never served.
    if (quizora::net::commandOf(body) == "FGET" && reply.body.rfind("FILE", 0) == 0 &&
        reply.body.find("record") != std::string::npos)
        std::abort();
    // A final record is never deleted.
    if (quizora::net::commandOf(body) == "FDEL" && reply.body == "FDEL" &&
        !quizora::srv::isInterimRecord(quizora::net::argumentOf(body)))
        std::abort();
    w.reset();
    return 0;
}
