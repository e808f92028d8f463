// A whole classroom: the server runner and twenty simulated stations, each a
// process of its own, over a shared folder and over TCP. The results
// database must hold every pupil with the score the pupil's answers earn.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "../temp_dir.h"
#include "cp1251.h"
#include "file_util.h"
#include "text_util.h"

using quizora::testing::TempDir;

namespace {

constexpr int kStations = 20;

// Children share one private runtime folder per test, so runs of tests that
// go on at the same time never meet in the shared running-test table.
pid_t spawn(std::vector<std::string> argv, const std::string& output) {
    const std::string runtime = std::filesystem::path(output).parent_path().string() + "/run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        FILE* out = std::freopen(output.c_str(), "w", stdout);
        if (!out) ::_exit(126);
        ::dup2(::fileno(stdout), 2);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const std::string& path) {
    return quizora::readFile(path).value_or("");
}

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

class Classroom : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(Classroom, EveryPupilArrivesWithTheScoreTheAnswersEarn) {
    const bool tcp = GetParam();
    TempDir dir;
    const std::string data = dir.path() + "data";
    const std::string exchange = data + "/exchange/";
    std::filesystem::create_directories(exchange);
    const std::string root = std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests";
    // A free port: the runner is told 0 and reports the one it got.
    std::vector<std::string> server = {QUIZRUN,
                                       root,
                                       "03-fizika",
                                       "--data",
                                       data,
                                       "--wait",
                                       std::to_string(kStations),
                                       "--register-seconds",
                                       "60",
                                       "--limit",
                                       "120"};
    if (tcp) server.insert(server.end(), {"--tcp", "0"});
    pid_t runner = spawn(server, dir.path() + "server.log");

    std::vector<std::string> stations = {QUIZSIM,     "--stations", std::to_string(kStations),
                                         "--pace",    "50",         "--accuracy",
                                         "0.7",       "--later",    "0.2",
                                         "--give-up", "2",          "--time-out",
                                         "2",         "--seed",     "11"};
    if (tcp) {
        std::string port;
        for (int i = 0; i < 300 && port.empty(); ++i) {
            std::smatch m;
            std::string log = readText(dir.path() + "server.log");
            if (std::regex_search(log, m, std::regex(R"(TCP: порт (\d+))")))
                port = m[1];
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(port.empty()) << readText(dir.path() + "server.log");
        stations.insert(stations.end(), {"--tcp", "127.0.0.1:" + port});
    } else {
        stations.insert(stations.end(), {"--dir", exchange});
    }
    const int simulated = waitFor(spawn(stations, dir.path() + "stations.log"));
    const int served = waitFor(runner);
    const std::string stationLog = readText(dir.path() + "stations.log");
    EXPECT_EQ(simulated, 0) << stationLog;
    EXPECT_EQ(served, 0) << readText(dir.path() + "server.log");

    const auto expected = simulatorScores(stationLog);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kStations)) << stationLog;
    const auto stored = databaseScores(quizora::cp1251ToUtf8(readText(data + "/alltests")));
    EXPECT_EQ(stored, expected) << readText(dir.path() + "server.log");
    // The run's web page and workbook went to their folders.
    EXPECT_FALSE(quizora::listDir(data + "/DB", false).empty());
    EXPECT_FALSE(quizora::listDir(data + "/DBXLS", false).empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, Classroom, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tcp" : "Directory"; });

TEST(ClassroomRegistration, StoppedRegistrationShutsALateStationOut) {
    TempDir dir;
    const std::string data = dir.path() + "data";
    const std::string exchange = data + "/exchange/";
    std::filesystem::create_directories(exchange);
    const std::string root = std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests";
    pid_t runner = spawn({QUIZRUN, root, "02-geografiya", "--data", data, "--wait", "2",
                          "--register-seconds", "60", "--limit", "60", "--stop-registration"},
                         dir.path() + "server.log");
    pid_t onTime = spawn(
        {QUIZSIM, "--dir", exchange, "--stations", "2", "--pace", "300", "--surname", "Вовремя"},
        dir.path() + "ontime.log");
    pid_t late = spawn({QUIZSIM, "--dir", exchange, "--stations", "1", "--late", "4000",
                        "--register-wait", "3", "--prefix", "LATE", "--surname", "Опоздал"},
                       dir.path() + "late.log");
    EXPECT_EQ(waitFor(onTime), 0) << readText(dir.path() + "ontime.log");
    EXPECT_EQ(waitFor(late), 1);  // the test is no longer listed
    EXPECT_THAT(readText(dir.path() + "late.log"), ::testing::HasSubstr("тест не найден"));
    EXPECT_EQ(waitFor(runner), 0);
    const std::string db = quizora::cp1251ToUtf8(readText(data + "/alltests"));
    EXPECT_THAT(db, ::testing::HasSubstr("Вовремя 1"));
    EXPECT_THAT(db, ::testing::HasSubstr("Вовремя 2"));
    EXPECT_THAT(db, ::testing::Not(::testing::HasSubstr("Опоздал")));
}
