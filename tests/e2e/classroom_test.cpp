// A whole classroom: the server runner and twenty simulated stations, each a
// process of its own, over a shared folder and over TCP. The results
// database must hold every pupil with the score the pupil's answers earn.
// Also stopped registration, a multi-test and a runner restarted after a
// crash.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "../child_process.h"
#include "../temp_dir.h"
#include "classroom_logs.h"
#include "cp1251.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "test_dir.h"
#include "text_util.h"

using quizora::testing::databaseScores;
using quizora::testing::readText;
using quizora::testing::simulatorScores;
using quizora::testing::spawnProcess;
using quizora::testing::TempDir;
using quizora::testing::waitForPort;
using quizora::testing::waitForProcess;

namespace {

constexpr int kStations = 20;

// How stations reach a runner: the folder, or the port from its log.
std::vector<std::string> stationLink(bool tcp, const std::string& exchange,
                                     const std::string& serverLog) {
    if (!tcp) return {"--dir", exchange};
    std::string port = waitForPort(serverLog);
    EXPECT_FALSE(port.empty()) << readText(serverLog);
    return {"--tcp", "127.0.0.1:" + port};
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Classroom : public ::testing::TestWithParam<bool> {};

std::string modeName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Tcp" : "Directory";
}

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
    pid_t runner = spawnProcess(server, dir.path() + "server.log");

    std::vector<std::string> stations = {QUIZSIM,     "--stations", std::to_string(kStations),
                                         "--pace",    "50",         "--accuracy",
                                         "0.7",       "--later",    "0.2",
                                         "--give-up", "2",          "--time-out",
                                         "2",         "--seed",     "11"};
    stations = joined(stations, stationLink(tcp, exchange, dir.path() + "server.log"));
    const int simulated = waitForProcess(spawnProcess(stations, dir.path() + "stations.log"));
    const int served = waitForProcess(runner);
    const std::string stationLog = readText(dir.path() + "stations.log");
    const std::string serverLog = readText(dir.path() + "server.log");
    EXPECT_EQ(simulated, 0) << stationLog;
    EXPECT_EQ(served, 0) << serverLog;
    // The live table shows the mark as the results grid does, the time
    // apart from it: «| отметка 4 | время 02:10 |», never «4:02:10».
    EXPECT_TRUE(std::regex_search(serverLog, std::regex(R"(\| отметка \d+ \| время \d+:\d\d \|)")))
        << serverLog;
    EXPECT_FALSE(std::regex_search(serverLog, std::regex(R"(\| \d+:\d+:\d\d \|)"))) << serverLog;

    const auto expected = simulatorScores(stationLog);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kStations)) << stationLog;
    const auto stored = databaseScores(quizora::cp1251ToUtf8(readText(data + "/alltests")));
    EXPECT_EQ(stored, expected) << readText(dir.path() + "server.log");
    // The run's web page and workbook went to their folders.
    EXPECT_FALSE(quizora::listDir(data + "/DB", false).empty());
    EXPECT_FALSE(quizora::listDir(data + "/DBXLS", false).empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, Classroom, ::testing::Values(false, true), modeName);

class ClassroomRegistration : public ::testing::TestWithParam<bool> {};

// Registered stations still get the test, its pictures and its results in,
// over the folder and over TCP; a station that comes later finds no test.
TEST_P(ClassroomRegistration, StoppedRegistrationShutsALateStationOut) {
    const bool tcp = GetParam();
    TempDir dir;
    const std::string data = dir.path() + "data";
    const std::string exchange = data + "/exchange/";
    std::filesystem::create_directories(exchange);
    const std::string root = std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests";
    std::vector<std::string> server = {QUIZRUN,
                                       root,
                                       "02-geografiya",
                                       "--data",
                                       data,
                                       "--wait",
                                       "2",
                                       "--register-seconds",
                                       "60",
                                       "--limit",
                                       "60",
                                       "--stop-registration"};
    if (tcp) server = joined(server, {"--tcp", "0"});
    pid_t runner = spawnProcess(server, dir.path() + "server.log");
    const auto link = stationLink(tcp, exchange, dir.path() + "server.log");
    pid_t onTime = spawnProcess(
        joined({QUIZSIM, "--stations", "2", "--pace", "300", "--surname", "Вовремя"}, link),
        dir.path() + "ontime.log");
    pid_t late =
        spawnProcess(joined({QUIZSIM, "--stations", "1", "--late", "4000", "--register-wait", "3",
                             "--prefix", "LATE", "--surname", "Опоздал"},
                            link),
                     dir.path() + "late.log");
    EXPECT_EQ(waitForProcess(onTime), 0) << readText(dir.path() + "ontime.log");
    EXPECT_EQ(waitForProcess(late), 1);  // the test is no longer listed
    EXPECT_THAT(readText(dir.path() + "late.log"), ::testing::HasSubstr("тест не найден"));
    EXPECT_EQ(waitForProcess(runner), 0) << readText(dir.path() + "server.log");
    const std::string db = quizora::cp1251ToUtf8(readText(data + "/alltests"));
    EXPECT_THAT(db, ::testing::HasSubstr("Вовремя 1"));
    EXPECT_THAT(db, ::testing::HasSubstr("Вовремя 2"));
    EXPECT_THAT(db, ::testing::Not(::testing::HasSubstr("Опоздал")));
}

INSTANTIATE_TEST_SUITE_P(Modes, ClassroomRegistration, ::testing::Values(false, true), modeName);

// A multi-test over TCP: each station keeps the share the multi-test asks of
// each test, and the server stores the scores the stations computed.
TEST(ClassroomMultiTest, EveryStationTakesItsShareOfEachTest) {
    constexpr int kPupils = 5;
    TempDir dir;
    const std::string root = dir.path() + "root";
    std::filesystem::copy(std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests", root,
                          std::filesystem::copy_options::recursive);
    // 3 of questions 2..6 of arithmetic, 2 of all of physics; geography and
    // informatics are not used.
    const std::string file =
        "Смешанный\r\n5\r\n3[2-6]~Арифметика (01-arifmetika)\r\n"
        "0~География (02-geografiya)\r\n2~Физика (03-fizika)\r\n";
    ASSERT_TRUE(quizora::writeFileAtomic(root + "/multitest.tst", quizora::utf8ToCp1251(file)));
    quizora::SilentMessages quiet;
    const auto physics = quizora::readRawLines(root + "/03-fizika/", quiet);
    ASSERT_TRUE(physics);
    const int firstGroup = 5;  // package numbers 0..4, then physics
    const int secondGroup = static_cast<int>(physics->size());

    const std::string data = dir.path() + "data";
    pid_t runner = spawnProcess({QUIZRUN, root, "multitest.tst", "--data", data, "--tcp", "0",
                                 "--wait", std::to_string(kPupils), "--limit", "120"},
                                dir.path() + "server.log");
    const auto link = stationLink(true, "", dir.path() + "server.log");
    const int simulated =
        waitForProcess(spawnProcess(joined({QUIZSIM, "--stations", std::to_string(kPupils),
                                            "--pace", "50", "--accuracy", "0.6", "--seed", "5"},
                                           link),
                                    dir.path() + "stations.log"));
    const std::string stationLog = readText(dir.path() + "stations.log");
    EXPECT_EQ(simulated, 0) << stationLog;  // every station's score is what its answers earn
    EXPECT_EQ(waitForProcess(runner), 0) << readText(dir.path() + "server.log");

    std::regex line(R"(Ученик (\d+) \[[^\]]*\]: [^\n]*вопросы пакета((?: \d+)*))");
    int seen = 0;
    for (std::sregex_iterator it(stationLog.begin(), stationLog.end(), line), end; it != end;
         ++it, ++seen) {
        std::istringstream numbers((*it)[2]);
        int n = 0, first = 0, second = 0, other = 0;
        while (numbers >> n) {
            if (n < firstGroup)
                ++first;
            else if (n < firstGroup + secondGroup)
                ++second;
            else
                ++other;
        }
        EXPECT_EQ(first, 3) << (*it)[0];
        EXPECT_EQ(second, 2) << (*it)[0];
        EXPECT_EQ(other, 0) << (*it)[0];
    }
    EXPECT_EQ(seen, kPupils) << stationLog;
    const std::string db = quizora::cp1251ToUtf8(readText(data + "/alltests"));
    EXPECT_THAT(db, ::testing::HasSubstr("Смешанный (root)"));
    EXPECT_EQ(databaseScores(db), simulatorScores(stationLog));
}

// A runner started again after a crash has nobody to ask: it keeps the
// crashed run's protocol and station files unless told to discard them.
TEST(ClassroomRestart, ResultsOfACrashedRunAreKeptUnlessDiscarded) {
    struct Case {
        std::vector<std::string> flags;
        bool kept;
    };
    const std::vector<Case> cases = {
        {{}, true}, {{"--keep-crashed"}, true}, {{"--discard-crashed"}, false}};
    const std::string root = std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests";
    const std::string code = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.empty() ? "no flag" : c.flags[0]);
        TempDir dir;
        const std::string data = dir.path() + "data/";
        const std::string exchange = data + "exchange/";
        std::filesystem::create_directories(exchange);
        // The crashed run's protocol and one station's files.
        ASSERT_TRUE(quizora::writeFileAtomic(data + "__cur_test__.0",
                                             quizora::utf8ToCp1251("Прерванный тест\r\n")));
        const std::string key = quizora::keyFromSessionCode(code);
        ASSERT_TRUE(quizora::writeFileAtomic(
            exchange + "OLD1@1.cli.0",
            quizora::encipher(key, code, {code, "1.4", quizora::utf8ToCp1251("Старый")})));
        ASSERT_TRUE(quizora::writeFileAtomic(
            exchange + "OLD1@1.res.0.5",
            quizora::encipher(key, code, {quizora::utf8ToCp1251("Старый"), "01:00", "100"})));

        std::vector<std::string> server = {
            QUIZRUN,  root, "04-informatika",     "--data", data,      "--session", "0",
            "--wait", "0",  "--register-seconds", "0",      "--limit", "1"};
        EXPECT_EQ(waitForProcess(spawnProcess(joined(server, c.flags), dir.path() + "server.log")),
                  0)
            << readText(dir.path() + "server.log");
        const std::string db = quizora::cp1251ToUtf8(readText(data + "alltests"));
        if (c.kept) {
            EXPECT_THAT(db, ::testing::HasSubstr("Прерванный тест"));
            EXPECT_THAT(db, ::testing::HasSubstr("Старый"));  // collected by the new run
            EXPECT_FALSE(std::filesystem::exists(data + "__cur_test__.0.rejected"));
        } else {
            EXPECT_THAT(db, ::testing::Not(::testing::HasSubstr("Прерванный тест")));
            EXPECT_THAT(db, ::testing::Not(::testing::HasSubstr("Старый")));
            EXPECT_TRUE(std::filesystem::exists(data + "__cur_test__.0.rejected"));
        }
    }
}
