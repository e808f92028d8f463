// A classroom on a bad network: the runner and thirty simulated stations
// talk through a proxy that delays every chunk, writes a byte at a time,
// resets some connections in the middle of a request or a reply and hangs
// every connection for a while. Every pupil still finishes with the score
// the answers earn, is stored exactly once, and registers once.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../child_process.h"
#include "../temp_dir.h"
#include "classroom_logs.h"
#include "cp1251.h"

using quizora::testing::readText;
using quizora::testing::simulatorScores;
using quizora::testing::spawnProcess;
using quizora::testing::storedScores;
using quizora::testing::TempDir;
using quizora::testing::waitForPort;
using quizora::testing::waitForProcess;

namespace {

constexpr int kStations = 30;

std::string proxyPort(const std::string& log) {
    for (int i = 0; i < 300; ++i) {
        std::smatch m;
        const std::string text = readText(log);
        if (std::regex_search(text, m, std::regex(R"(PORT (\d+))"))) return m[1];
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

}  // namespace

TEST(ClassroomFaults, EveryStationFinishesThroughABadNetworkAndIsStoredOnce) {
    TempDir dir;
    const std::string data = dir.path() + "data";
    std::filesystem::create_directories(data);
    const std::string root = std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests";
    pid_t runner =
        spawnProcess({QUIZRUN, root, "03-fizika", "--data", data, "--tcp", "0", "--wait",
                      std::to_string(kStations), "--register-seconds", "120", "--limit", "400"},
                     dir.path() + "server.log");
    const std::string serverPort = waitForPort(dir.path() + "server.log");
    ASSERT_FALSE(serverPort.empty()) << readText(dir.path() + "server.log");

    // 50-300 ms per chunk, a byte at a time, 5 % of connections reset, and
    // every connection hanging for 30 s once the test is under way.
    pid_t proxy = spawnProcess(
        {FAULT_PROXY, "--target", "127.0.0.1:" + serverPort, "--delay", "50-300", "--reset", "5",
         "--one-byte", "--cut-at", "10", "--cut-for", "30", "--seed", "7"},
        dir.path() + "proxy.log");
    const std::string port = proxyPort(dir.path() + "proxy.log");
    ASSERT_FALSE(port.empty()) << readText(dir.path() + "proxy.log");

    const int simulated =
        waitForProcess(spawnProcess({QUIZSIM, "--tcp", "127.0.0.1:" + port, "--stations",
                                     std::to_string(kStations), "--pace", "100", "--accuracy",
                                     "0.7", "--seed", "5"},
                                    dir.path() + "stations.log"),
                       std::chrono::seconds{400});
    const int served = waitForProcess(runner, std::chrono::seconds{120});
    ::kill(proxy, SIGKILL);
    ::waitpid(proxy, nullptr, 0);

    const std::string stationLog = readText(dir.path() + "stations.log");
    const std::string serverLog = readText(dir.path() + "server.log");
    // Every station finished with the score its answers earn: none was left
    // retrying against a runner that had ended.
    EXPECT_EQ(simulated, 0) << stationLog;
    EXPECT_EQ(served, 0) << serverLog;
    const auto expected = simulatorScores(stationLog);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kStations)) << stationLog;

    // Each stored exactly once, with that score.
    const auto stored = storedScores(quizora::cp1251ToUtf8(readText(data + "/alltests")));
    EXPECT_EQ(stored.size(), expected.size()) << serverLog;
    for (const auto& [pupil, score] : expected) {
        auto it = stored.find(pupil);
        ASSERT_NE(it, stored.end()) << "pupil " << pupil << "\n" << serverLog;
        EXPECT_EQ(it->second, std::vector<int>{score}) << "pupil " << pupil;
    }

    // The runner printed each registration once.
    std::multiset<std::string> registered;
    std::regex plus(R"(\n  \+ ([^\n]+))");
    for (std::sregex_iterator it(serverLog.begin(), serverLog.end(), plus), end; it != end; ++it)
        registered.insert((*it)[1]);
    EXPECT_EQ(registered.size(), static_cast<std::size_t>(kStations)) << serverLog;
    EXPECT_EQ(std::set<std::string>(registered.begin(), registered.end()).size(), registered.size())
        << serverLog;
}
