// A classroom over TCP while hostile connections press on the server: the
// runner and twenty simulated stations, each a process of its own, and from
// this process eight connections that announce 64 MiB requests and then drip
// a byte every two seconds, and a thousand that send nothing. Every pupil
// must still arrive in the results database with the score the answers earn.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../child_process.h"
#include "../hostile_crowd.h"
#include "../temp_dir.h"
#include "cp1251.h"
#include "file_util.h"

using quizora::testing::HostileCrowd;
using quizora::testing::readText;
using quizora::testing::spawnProcess;
using quizora::testing::TempDir;
using quizora::testing::waitForPort;
using quizora::testing::waitForProcess;

namespace {

constexpr int kStations = 20;

// "Ученик 7 [...]: ..., результат станции 85, ..." → 7 → 85.
std::map<int, int> simulatorScores(const std::string& log) {
    std::map<int, int> scores;
    std::regex line(R"(Ученик (\d+) \[[^\]]*\]: [^\n]*результат станции (\d+))");
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        scores[std::stoi((*it)[1])] = std::stoi((*it)[2]);
    return scores;
}

// Participant lines of the database (UTF-8): "Ученик 7     85% (...)".
std::map<int, int> databaseScores(const std::string& db) {
    std::map<int, int> scores;
    std::regex line(R"(Ученик (\d+) +(\d+)% \()");
    for (std::sregex_iterator it(db.begin(), db.end(), line), end; it != end; ++it)
        scores[std::stoi((*it)[1])] = std::stoi((*it)[2]);
    return scores;
}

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
