// A station killed in the middle of its test (SIGKILL) and started again
// continues the same test under the same prefix and ends with the result
// an uninterrupted run gets: the runner's results database holds the same
// participant line, over the folder and over TCP.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "../child_process.h"
#include "../temp_dir.h"
#include "cp1251.h"
#include "file_util.h"

using quizora::testing::readText;
using quizora::testing::spawnProcess;
using quizora::testing::TempDir;
using quizora::testing::waitForPort;
using quizora::testing::waitForProcess;

namespace {

// The pupil's participant line of the database (UTF-8), from the surname
// on: score, mark and time as the server computed them.
std::string participantLine(const std::string& data) {
    const std::string db = quizora::cp1251ToUtf8(readText(data + "/alltests"));
    std::smatch m;
    if (!std::regex_search(db, m, std::regex(R"(Ученик 1 +\d+% \([^\r\n]*)"))) return {};
    return m[0];
}

struct Outcome {
    std::string line;
    std::string stations;
};

// One runner and one station; with killAfter the station's process is
// killed after that many answers and started again.
Outcome classroom(bool tcp, const std::string& root, int killAfter) {
    const std::string data = root + "data";
    const std::string exchange = data + "/exchange/";
    std::filesystem::create_directories(exchange);
    std::vector<std::string> server = {
        QUIZRUN,     std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests",
        "03-fizika", "--data",
        data,        "--wait",
        "1",         "--register-seconds",
        "60",        "--limit",
        "120"};
    if (tcp) server.insert(server.end(), {"--tcp", "0"});
    const pid_t runner = spawnProcess(server, root + "server.log");
    std::vector<std::string> station = {
        QUIZSIM,         "--stations", "1",  "--pace",  "20",  "--accuracy",
        "0.6",           "--seed",     "23", "--later", "0.3", "--journal-dir",
        root + "journal"};
    if (tcp) {
        const std::string port = waitForPort(root + "server.log");
        EXPECT_FALSE(port.empty()) << readText(root + "server.log");
        station.insert(station.end(), {"--tcp", "127.0.0.1:" + port});
    } else {
        station.insert(station.end(), {"--dir", exchange});
    }
    Outcome out;
    if (killAfter >= 0) {
        std::vector<std::string> first = station;
        first.insert(first.end(), {"--kill-after", std::to_string(killAfter)});
        EXPECT_EQ(waitForProcess(spawnProcess(first, root + "killed.log")), -SIGKILL)
            << readText(root + "killed.log");
        // The journal the killed station left, as the teacher reads it.
        const auto journals = quizora::listFiles(root + "journal/station1/");
        EXPECT_FALSE(journals.empty());
        if (!journals.empty()) {
            const std::string shown = root + "journal.txt";
            EXPECT_EQ(waitForProcess(spawnProcess(
                          {QUIZTOOL, "journal", root + "journal/station1/" + journals[0]}, shown)),
                      0);
            const std::string text = readText(shown);
            EXPECT_THAT(text, ::testing::HasSubstr("Ученик: Ученик 1\n"));
            EXPECT_THAT(text,
                        ::testing::HasSubstr("ответов " + std::to_string(killAfter) + " из 8"));
        }
    }
    EXPECT_EQ(waitForProcess(spawnProcess(station, root + "station.log")), 0)
        << readText(root + "station.log");
    EXPECT_EQ(waitForProcess(runner), 0) << readText(root + "server.log");
    out.stations = readText(root + "station.log");
    out.line = participantLine(data);
    // A finished test leaves no journal.
    EXPECT_TRUE(quizora::listFiles(root + "journal/station1/").empty());
    return out;
}

class StationResume : public ::testing::TestWithParam<bool> {};

std::string modeName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Tcp" : "Directory";
}

TEST_P(StationResume, KilledMidTestAndStartedAgainEndsWithTheSameResult) {
    TempDir whole;
    TempDir broken;
    const Outcome expected = classroom(GetParam(), whole.path(), -1);
    ASSERT_FALSE(expected.line.empty()) << expected.stations;
    const Outcome continued = classroom(GetParam(), broken.path(), 3);
    EXPECT_EQ(continued.line, expected.line) << continued.stations;
    EXPECT_THAT(continued.stations, ::testing::HasSubstr("тест завершен"));
}

INSTANTIATE_TEST_SUITE_P(Modes, StationResume, ::testing::Values(false, true), modeName);

}  // namespace
