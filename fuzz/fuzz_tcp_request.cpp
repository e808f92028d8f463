// A request body from the network: whatever a station sends, the server
// answers within its rules and writes nothing but station records inside
// its exchange folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "exchange/tcp_commands.h"
#include "file_util.h"
#include "net/block_sock.h"

namespace {

const std::string& exchangeDir() {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / "quizora-fuzz-exchange";
        std::filesystem::create_directories(d);
        quizora::writeFileAtomic((d / "srvready.0").string(), "announcement");
        quizora::writeFileAtomic((d / "test.0").string(), "package");
        quizora::writeFileAtomic((d / "W@1.res.0").string(), "record");
        return d.string() + "/";
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (size >= 8) (void)quizora::net::decodeFrameHeader(body.data());
    (void)quizora::net::commandOf(body);
    (void)quizora::net::argumentOf(body);

    quizora::srv::CommandContext context;
    context.exchangeDir = exchangeDir();
    context.activeTests = [] { return std::string("0~ABCDEFGHIJ~T~5|"); };
    auto reply = quizora::srv::runCommand(body, context);
    // The package and the announcement are never replaced or removed.
    if (quizora::readFile(exchangeDir() + "test.0").value_or("") != "package") std::abort();
    if (quizora::readFile(exchangeDir() + "srvready.0").value_or("") != "announcement")
        std::abort();
    // Nothing appears outside the folder.
    for (const auto& entry : std::filesystem::directory_iterator(exchangeDir() + "..")) {
        auto name = entry.path().filename().string();
        if (name.find(".res.") != std::string::npos || name.find(".cli.") != std::string::npos ||
            name.find(".log.") != std::string::npos)
            std::abort();
    }
    // Another pupil's record is never served.
    if (quizora::net::commandOf(body) == "FGET" && reply.body.rfind("FILE", 0) == 0 &&
        reply.body.find("record") != std::string::npos)
        std::abort();
    return 0;
}
