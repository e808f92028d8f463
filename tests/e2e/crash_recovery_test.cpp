// A server killed in the middle of a run loses no result: at the next start
// the crash protocol is offered and lands in the results database, and the
// stations' files kept for the next run complete it without a second copy.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "../temp_dir.h"
#include "cp1251.h"
#include "exchange/server_exchange.h"
#include "exchange/station_exchange.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "random_source.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/crash_protocol.h"
#include "session/run_session.h"
#include "test_dir.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;
using ::testing::HasSubstr;

namespace {

std::string str(std::string_view v) {
    return std::string(v);
}

// A child process with a pipe to its stdin and one from its stdout.
class Child {
public:
    explicit Child(std::vector<std::string> argv) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_to = ::fdopen(in[1], "w");
        m_from = ::fdopen(out[0], "r");
    }
    ~Child() {
        if (m_to) std::fclose(m_to);
        if (m_from) std::fclose(m_from);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    std::string ask(const std::string& line) {
        std::fputs((line + "\n").c_str(), m_to);
        std::fflush(m_to);
        return readLine();
    }
    std::string readLine() {
        char buf[256];
        if (!std::fgets(buf, sizeof buf, m_from)) return {};
        std::string s(buf);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    void killHard() {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        EXPECT_TRUE(WIFSIGNALED(status));
    }

private:
    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
};

}  // namespace

TEST(CrashRecovery, AKilledServerLosesNoResult) {
    TempDir dir;
    const std::string testDir =
        std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests/04-informatika/";
    const std::string net = dir.path() + "net/";
    const std::string data = dir.path() + "data/";
    std::filesystem::create_directories(data);

    Child server({RUN_PROBE, testDir, net, data});
    const std::string started = server.readLine();
    ASSERT_THAT(started, HasSubstr("started "));
    const int count = std::stoi(started.substr(8));

    // A station takes the test and finishes it.
    VirtualPacer pacer;
    RecordingMessages messages;
    cln::DirStationExchange station(net, "WORK3@777", exchangeKey(), pacer, messages);
    cln::Announcement announcement;
    ASSERT_EQ(station.readAnnouncement(0, announcement), 0);
    ASSERT_TRUE(station.sendRegistration(0, str("Сидорова"_cp), announcement));
    // Half way through, the server has the pupil at 50 and dies.
    std::vector<std::string> record = {str("Сидорова"_cp), "03:00"};
    for (int i = 0; i < count; ++i) record.push_back(i < count / 2 ? "100" : "0");
    ASSERT_TRUE(station.sendRecord("WORK3@777.res.0", record, announcement.code));

    EXPECT_EQ(server.ask("poll"), "results 1");
    server.killHard();

    // The station goes on meanwhile and finishes with every answer right.
    record.resize(2);
    for (int i = 0; i < count; ++i) record.push_back("100");
    station.deleteFile("WORK3@777.res.0");
    ASSERT_TRUE(station.sendRecord("WORK3@777.res.0.5", record, announcement.code));

    // The next start offers the protocol; Yes puts it in the database.
    RecordingMessages startMessages;
    startMessages.answers = {true};
    recoverCrashProtocols(data, 0, data + "alltests", startMessages);
    ASSERT_EQ(startMessages.entries.size(), 1u);
    EXPECT_THAT(startMessages.entries[0].text, HasSubstr(str("Сидорова"_cp)));
    const std::string db = readFile(data + "alltests").value_or("");
    EXPECT_THAT(db, HasSubstr(str("Сидорова"_cp)));
    EXPECT_FALSE(fileExists(crashProtocolPath(data, 0)));

    // The station's files are still in the exchange folder, and a new run of
    // the same number offers to keep them. Kept, they give the complete
    // result, which replaces the partial one: the pupil is stored once.
    LocalTestTable table;
    RecordingMessages again;
    again.answers = {true};
    again.defaultAnswer = true;
    StdRandom random(3);
    RunEnvironment env(pacer, again, table, nullptr, random);
    env.exchangeDir = net;
    env.exchangeKey = exchangeKey();
    env.dataFolder = data;
    auto questions = loadQuestions(testDir, again);
    ASSERT_TRUE(questions);
    SelectionPanel panel;
    panel.setUpForTest(static_cast<int>(questions->size()), 0, 10);
    RunRequest request;
    request.testDir = testDir;
    request.title = "Informatika";
    request.runTitle = "Informatika (again)";
    request.questionCount = panel.count();
    auto run = RunSession::start(env, request);
    ASSERT_TRUE(run);
    ASSERT_EQ(again.entries.size(), 1u);
    EXPECT_TRUE(fileExists(net + "WORK3@777.res.0.5"));
    run->startTest(
        [&] { return buildSingleTestList(testDir, "Informatika", panel, true, random, again); });
    run->poll();
    ASSERT_TRUE(run->close());
    const std::string stored = readFile(data + "alltests").value_or("");
    std::size_t pupils = 0;
    for (auto at = stored.find(str("Сидорова"_cp)); at != std::string::npos;
         at = stored.find(str("Сидорова"_cp), at + 1))
        ++pupils;
    EXPECT_EQ(pupils, 1u) << stored;
    EXPECT_THAT(stored, HasSubstr("100%"));
}
