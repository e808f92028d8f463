// A classroom over TCP while hostile connections press on the server: the
// runner and twenty simulated stations, each a process of its own, and from
// this process eight connections that announce 64 MiB requests and then drip
// a byte every two seconds, and a thousand that send nothing; or one address
// that tries to fill the disk with records. Every pupil must still arrive in
// the results database with the score the answers earn.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../child_process.h"
#include "../hostile_crowd.h"
#include "../temp_dir.h"
#include "classroom_logs.h"
#include "cp1251.h"
#include "file_util.h"
#include "net/block_sock.h"

using quizora::testing::databaseScores;
using quizora::testing::HostileCrowd;
using quizora::testing::readText;
using quizora::testing::simulatorScores;
using quizora::testing::spawnProcess;
using quizora::testing::TempDir;
using quizora::testing::waitForPort;
using quizora::testing::waitForProcess;

namespace {

constexpr int kStations = 20;

}  // namespace

TEST(ClassroomUnderAttack, AnnouncersAndIdleConnectionsDoNotKeepTheClassOut) {
    quizora::testing::raiseDescriptorLimit();
    TempDir dir;
    const std::string data = dir.path() + "data";
    std::filesystem::create_directories(data + "/exchange/");
    const std::string root = std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests";
    // Bounds that a run served as it should stays far below, and that end a
    // run the attack has stalled soon enough.
    pid_t runner =
        spawnProcess({QUIZRUN, root, "03-fizika", "--data", data, "--tcp", "0", "--wait",
                      std::to_string(kStations), "--register-seconds", "20", "--limit", "30"},
                     dir.path() + "server.log");
    const std::string portText = waitForPort(dir.path() + "server.log");
    ASSERT_FALSE(portText.empty()) << readText(dir.path() + "server.log");
    const int port = std::stoi(portText);

    HostileCrowd announcers(
        {port, 8, quizora::testing::frameHeader(64 * 1024 * 1024), std::chrono::seconds{2}});
    HostileCrowd idle({port, 1000, "", std::chrono::milliseconds{0}});
    const int simulated =
        waitForProcess(spawnProcess({QUIZSIM, "--tcp", "127.0.0.1:" + std::to_string(port),
                                     "--stations", std::to_string(kStations), "--pace", "50",
                                     "--accuracy", "0.7", "--later", "0.2", "--give-up", "2",
                                     "--time-out", "2", "--seed", "11", "--register-wait", "20"},
                                    dir.path() + "stations.log"),
                       std::chrono::seconds{120});
    const int served = waitForProcess(runner);
    const std::string stationLog = readText(dir.path() + "stations.log");
    EXPECT_EQ(simulated, 0) << stationLog;
    EXPECT_EQ(served, 0) << readText(dir.path() + "server.log");
    // The announcers were refused, again and again, as soon as they spoke.
    EXPECT_GT(announcers.closedByServer(), 0u);

    const auto expected = simulatorScores(stationLog);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kStations)) << stationLog;
    const auto stored = databaseScores(quizora::cp1251ToUtf8(readText(data + "/alltests")));
    EXPECT_EQ(stored, expected) << readText(dir.path() + "server.log");
}

namespace {

// One request on a connection of its own from a chosen loopback address,
// the reply's body back (empty when none came).
std::string requestFrom(const char* source, int port, const std::string& body) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<unsigned short>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    std::string reply;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0) {
        const std::string frame = quizora::net::encodeFrame(body);
        std::size_t sent = 0;
        while (sent < frame.size()) {
            const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        std::string in;
        char buf[4096];
        while (true) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<std::size_t>(n));
            if (in.size() >= 8) {
                auto header = quizora::net::decodeFrameHeader(in.data());
                if (header && in.size() >= 8 + static_cast<std::size_t>(header->length)) break;
            }
        }
        if (in.size() > 8) reply = in.substr(8);
    }
    ::close(fd);
    return reply;
}

}  // namespace

TEST(ClassroomUnderAttack, OneAddressCannotFillTheDiskOrKeepTheClassOut) {
    TempDir dir;
    const std::string data = dir.path() + "data";
    const std::string exchange = data + "/exchange/";
    std::filesystem::create_directories(exchange);
    const std::string root = std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests";
    pid_t runner =
        spawnProcess({QUIZRUN, root, "03-fizika", "--data", data, "--tcp", "0", "--wait",
                      std::to_string(kStations), "--register-seconds", "30", "--limit", "60"},
                     dir.path() + "server.log");
    const std::string portText = waitForPort(dir.path() + "server.log");
    ASSERT_FALSE(portText.empty()) << readText(dir.path() + "server.log");
    const int port = std::stoi(portText);
    pid_t stations = spawnProcess(
        {QUIZSIM, "--tcp", "127.0.0.1:" + portText, "--stations", std::to_string(kStations),
         "--pace", "50", "--accuracy", "0.7", "--seed", "3", "--register-wait", "30"},
        dir.path() + "stations.log");

    // From another address of the machine: twelve records of 8 MiB under
    // twelve names, under the run's own code as LIST tells it.
    std::string list;
    for (int i = 0; i < 200 && list.size() < 12; ++i) {
        list = requestFrom("127.0.0.2", port, "LIST");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(list.size(), 12u) << list;
    const std::string code = list.substr(list.find('~') + 1, 10);
    int stored = 0;
    for (int i = 1; i <= 12; ++i) {
        std::string record = code + std::string(8 * 1024 * 1024 - 10, 'x');
        const std::string name = "ATTACK@" + std::to_string(i) + ".res.0";
        if (requestFrom("127.0.0.2", port, "FPUT" + name + "|" + record) == "FPUT") ++stored;
    }
    // At most its share: the two largest records a station ever holds.
    EXPECT_LE(stored, 2);
    std::uintmax_t held = 0;
    for (const auto& name : quizora::listDir(exchange, false))
        if (name.rfind("ATTACK@", 0) == 0) held += std::filesystem::file_size(exchange + name);
    EXPECT_LE(held, 2u * 8 * 1024 * 1024 + 1024 * 1024);

    const int simulated = waitForProcess(stations, std::chrono::seconds{120});
    const int served = waitForProcess(runner);
    const std::string stationLog = readText(dir.path() + "stations.log");
    const std::string serverLog = readText(dir.path() + "server.log");
    EXPECT_EQ(simulated, 0) << stationLog;
    EXPECT_EQ(served, 0) << serverLog;
    const auto expected = simulatorScores(stationLog);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kStations)) << stationLog;
    EXPECT_EQ(databaseScores(quizora::cp1251ToUtf8(readText(data + "/alltests"))), expected)
        << serverLog;
    // The refusals were told once, not once per record.
    std::size_t told = 0;
    for (auto at = serverLog.find("127.0.0.2"); at != std::string::npos;
         at = serverLog.find("127.0.0.2", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << serverLog;
    std::smatch poll;
    if (std::regex_search(serverLog, poll, std::regex(R"(Самый долгий опрос: (\d+) мс)")))
        std::cout << "longest poll under attack: " << poll[1] << " ms\n";
}
