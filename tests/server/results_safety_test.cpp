// A run's results are never lost or stored wrong when a disk fills up: the
// teacher is told, the stations' files stay, the crash protocol never
// offers an old picture of the run, and the results land once space is back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "active_tests.h"
#include "cp1251.h"
#include "exchange/station_exchange.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "random_source.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/crash_protocol.h"
#include "session/results_database.h"
#include "session/run_session.h"
#include "small_disk.h"
#include "temp_dir.h"
#include "test_dir.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::SmallDisk;
using quizora::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string str(std::string_view v) {
    return std::string(v);
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

const std::string kTestDir =
    std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests/04-informatika/";

// A server's runs in process over one exchange and one data folder, and one
// station writing real files into the exchange folder.
class ResultsSafety : public ::testing::Test {
protected:
    void SetUp() override {
        m_net = m_dir.path() + "net/";
        std::filesystem::create_directories(m_net);
        auto questions = loadQuestions(kTestDir, m_messages);
        ASSERT_TRUE(questions);
        m_count = static_cast<int>(questions->size());
    }

    std::unique_ptr<RunSession> startRun(const std::string& data) {
        RunEnvironment& env = *m_env.emplace_back(
            std::make_unique<RunEnvironment>(m_pacer, m_messages, m_table, &m_log, m_random));
        env.exchangeDir = m_net;
        env.exchangeKey = exchangeKey();
        env.dataFolder = data;
        env.startClock = [] { return std::string("2026-12-17_10-00-00"); };
        SelectionPanel panel;
        panel.setUpForTest(m_count, 0, 10);
        RunRequest request;
        request.testDir = kTestDir;
        request.title = "Informatika";
        request.runTitle = "Informatika (04)";
        request.questionCount = panel.count();
        auto run = RunSession::start(env, request);
        if (!run) return run;
        run->startTest([&] {
            return buildSingleTestList(kTestDir, "Informatika", panel, true, m_random, m_messages);
        });
        return run;
    }

    // The pupil registers from the station WORK1.
    void pupilRegisters() {
        cln::DirStationExchange station(m_net, "WORK1@100", exchangeKey(), m_pacer, m_messages);
        cln::Announcement announcement;
        ASSERT_EQ(station.readAnnouncement(0, announcement), 0);
        ASSERT_TRUE(station.sendRegistration(0, str("Иванов"_cp), announcement));
    }

    // The pupil's station writes a record in which every answer earned
    // `points`: the score is `points`.
    void pupilScores(RunSession& run, int points, const std::string& suffix) {
        cln::DirStationExchange station(m_net, "WORK1@100", exchangeKey(), m_pacer, m_messages);
        std::vector<std::string> record = {str("Иванов"_cp), "03:00"};
        for (int i = 0; i < m_count; ++i) record.push_back(std::to_string(points));
        ASSERT_TRUE(station.sendRecord("WORK1@100.res.0" + suffix, record, run.values().code));
    }

    std::string database(const std::string& data) const {
        return readFile(data + kResultsDatabaseName).value_or("");
    }

    TempDir m_dir;
    std::string m_net;
    int m_count = 0;
    VirtualPacer m_pacer;
    RecordingMessages m_messages;
    LocalTestTable m_table;
    StdRandom m_random{5};
    ErrorLog m_log{"/dev/null"};
    std::vector<std::unique_ptr<RunEnvironment>> m_env;
};

}  // namespace

TEST_F(ResultsSafety, ADiskFullAtTheCloseLosesNothingAndStoresNothingWrong) {
    SmallDisk disk(512 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    const std::string data = disk.path();

    // The pupil has 14 when the protocol is last written whole; then the disk
    // fills and the pupil ends with 71.
    auto run = startRun(data);
    ASSERT_TRUE(run);
    pupilRegisters();
    pupilScores(*run, 14, "");
    run->poll();
    ASSERT_THAT(readFile(crashProtocolPath(data, 0)).value_or(""), HasSubstr("14%"));
    disk.fill();
    pupilScores(*run, 71, ".5");
    run->poll();
    EXPECT_THAT(run->storageProblem(), HasSubstr(data));
    // The old protocol no longer stands for the run.
    EXPECT_FALSE(fileExists(crashProtocolPath(data, 0)));

    // Closing: the teacher is told which file and why, tries again once,
    // then gives up.
    m_messages.entries.clear();
    m_messages.answers = {true, true, false};
    ASSERT_TRUE(run->close());
    EXPECT_FALSE(run->resultsStored());
    const std::string db = data + kResultsDatabaseName;
    int asked = 0;
    for (const auto& e : m_messages.entries)
        if (e.text.find(db) != std::string::npos) ++asked;
    EXPECT_EQ(asked, 2);
    // The stations' records are still there to collect.
    EXPECT_TRUE(fileExists(m_net + "WORK1@100.res.0.5"));

    // Space returns; the next start does not offer the old picture of the run
    // but says where the results are.
    disk.free();
    RecordingMessages start;
    start.defaultAnswer = true;
    recoverCrashProtocols(data, 0, db, start);
    ASSERT_EQ(start.entries.size(), 1u);
    EXPECT_EQ(start.entries[0].kind, RecordingMessages::Entry::Error);
    EXPECT_THAT(database(data), Not(HasSubstr("14%")));

    // A run with the same number keeps the stations' files and stores the
    // real result, once.
    m_messages.entries.clear();
    m_messages.answers = {true};  // keep the crashed run's files
    m_messages.defaultAnswer = true;
    auto again = startRun(data);
    ASSERT_TRUE(again);
    again->poll();
    ASSERT_TRUE(again->close());
    EXPECT_TRUE(again->resultsStored());
    EXPECT_EQ(occurrences(database(data), str("Иванов"_cp)), 1);
    EXPECT_THAT(database(data), HasSubstr("71%"));
    EXPECT_THAT(database(data), Not(HasSubstr("14%")));
}

TEST_F(ResultsSafety, AFullExchangeFolderShowsWhileTheRunGoesOnAndIsLoggedOnce) {
    SmallDisk disk(4 * 1024 * 1024);  // far below the reserve
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    m_net = disk.path();
    const std::string logPath = m_dir.path() + "errors.log";
    ErrorLog log(logPath, [] { return std::string("17.12.2026 10:00:00"); });
    log.setEnabled(true);
    RunEnvironment env(m_pacer, m_messages, m_table, &log, m_random);
    env.exchangeDir = m_net;
    env.exchangeKey = exchangeKey();
    env.dataFolder = m_dir.path();
    RunRequest request;
    request.testDir = kTestDir;
    request.title = "Informatika";
    request.questionCount = 1;
    auto run = RunSession::start(env, request);
    ASSERT_TRUE(run);
    for (int i = 0; i < 3; ++i) run->poll();
    EXPECT_THAT(run->storageProblem(), HasSubstr(m_net));
    EXPECT_EQ(splitLines(readFile(logPath).value_or("")).size(), 1u);
    run->close();
}

TEST_F(ResultsSafety, RecordsUnderAnotherRunsCodeNeverBecomeRows) {
    auto run = startRun(m_dir.path());
    ASSERT_TRUE(run);
    pupilRegisters();
    pupilScores(*run, 60, ".1");
    // Yesterday's record replayed, and one forged without the run's code.
    cln::DirStationExchange other(m_net, "EVIL@1", exchangeKey(), m_pacer, m_messages);
    std::vector<std::string> forged = {str("Planted"_cp), "01:00"};
    for (int i = 0; i < m_count; ++i) forged.push_back("100");
    ASSERT_TRUE(
        other.sendRecord("EVIL@1.res.0.2", forged, "\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2A"));
    run->poll();
    run->poll();
    const auto report = run->resultsReport();
    const std::string text = joinLinesCrLf(report);
    EXPECT_THAT(text, HasSubstr(str("Иванов"_cp)));
    EXPECT_THAT(text, Not(HasSubstr("Planted")));
    m_messages.answers = {true};
    run->close();
}
