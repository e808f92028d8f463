// The registration page's poll over a folder that changes between ticks:
// entries compared without regard to case, kept sorted, records read again
// only when they change.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "../temp_dir.h"
#include "active_tests.h"
#include "cp1251.h"
#include "exchange_names.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "pacer.h"
#include "random_source.h"
#include "session/run_session.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;
using ::testing::ElementsAreArray;

namespace {

class RegistrationPoll : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.write("test/test.tst", "\r\n");
        m_env.exchangeDir = m_dir.path() + "net/";
        m_env.exchangeKey = exchangeKey();
        m_env.dataFolder = m_dir.path();
        RunRequest request;
        request.session = 2;
        request.testDir = m_dir.path() + "test/";
        request.title = "T";
        request.questionCount = 1;
        m_run = RunSession::start(m_env, request);
        ASSERT_TRUE(m_run);
    }

    // The folder holds exactly these registrations (station prefix to
    // surname) before the next tick.
    void folderHolds(const std::map<std::string, std::string>& stations) {
        for (const auto& entry : std::filesystem::directory_iterator(m_env.exchangeDir))
            if (entry.path().filename().string().find(".cli.") != std::string::npos)
                std::filesystem::remove(entry.path());
        const std::string code = m_run->values().code;
        for (const auto& [prefix, surname] : stations) {
            // Through a temporary name and a rename, as stations write.
            const std::string path = m_env.exchangeDir + prefix + ".cli.2";
            ASSERT_TRUE(writeEncipheredFile(keyFromSessionCode(code), code,
                                            {code, std::string(kProtocolVersion), surname}, path,
                                            nullptr));
        }
    }

    TempDir m_dir;
    VirtualPacer m_pacer;
    RecordingMessages m_messages;
    LocalTestTable m_table;
    StdRandom m_random{3};
    RunEnvironment m_env{m_pacer, m_messages, m_table, nullptr, m_random};
    std::unique_ptr<RunSession> m_run;
};

}  // namespace

TEST_F(RegistrationPoll, ListFollowsTheFolderTickByTick) {
    const std::string ivanov(utf8ToCp1251("Иванов"));
    const std::string IVANOV(utf8ToCp1251("ИВАНОВ"));
    const std::string petrov(utf8ToCp1251("Петров"));
    const std::string sidorov(utf8ToCp1251("Сидоров"));
    struct Tick {
        const char* what;
        std::map<std::string, std::string> folder;
        std::vector<std::string> shown;
    };
    const Tick ticks[] = {
        {"nobody", {}, {}},
        {"three, sorted without regard to case",
         {{"work2@2", petrov}, {"WORK1@1", ivanov}, {"Work3@3", sidorov}},
         {"WORK1@1: " + ivanov, "work2@2: " + petrov, "Work3@3: " + sidorov}},
        {"unchanged",
         {{"work2@2", petrov}, {"WORK1@1", ivanov}, {"Work3@3", sidorov}},
         {"WORK1@1: " + ivanov, "work2@2: " + petrov, "Work3@3: " + sidorov}},
        // Rewritten with another surname: the new entry replaces the old one.
        {"a record rewritten",
         {{"work2@2", sidorov}, {"WORK1@1", ivanov}, {"Work3@3", sidorov}},
         {"WORK1@1: " + ivanov, "work2@2: " + sidorov, "Work3@3: " + sidorov}},
        {"one gone",
         {{"WORK1@1", ivanov}, {"Work3@3", sidorov}},
         {"WORK1@1: " + ivanov, "Work3@3: " + sidorov}},
        // An entry equal to a listed one but for case is not added again,
        // and the listed one stays while either is there.
        {"a case twin arrives",
         {{"WORK1@1", ivanov}, {"work1@1", IVANOV}, {"Work3@3", sidorov}},
         {"WORK1@1: " + ivanov, "Work3@3: " + sidorov}},
        {"the first of the twins goes",
         {{"work1@1", IVANOV}, {"Work3@3", sidorov}},
         {"WORK1@1: " + ivanov, "Work3@3: " + sidorov}},
        {"everyone gone", {}, {}},
        {"a twin alone comes back", {{"work1@1", IVANOV}}, {"work1@1: " + IVANOV}},
    };
    for (const auto& tick : ticks) {
        folderHolds(tick.folder);
        m_run->poll();
        EXPECT_THAT(m_run->registrations(), ElementsAreArray(tick.shown)) << tick.what;
    }
    EXPECT_TRUE(m_messages.entries.empty());
}

// A record that cannot be read yet is listed under its file name and gets
// its entry once it reads.
TEST_F(RegistrationPoll, UnreadableRecordShowsItsNameUntilItReads) {
    const std::string petrov(utf8ToCp1251("Петров"));
    folderHolds({{"WORK1@1", petrov}});
    const std::string path = m_env.exchangeDir + "WORK1@1.cli.2";
    std::string image = m_dir.read("net/WORK1@1.cli.2");
    image[12] ^= 0x40;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << image;
    m_run->poll();
    EXPECT_THAT(m_run->registrations(), ElementsAreArray({std::string("WORK1@1.cli.2")}));
    folderHolds({{"WORK1@1", petrov}});
    m_run->poll();
    EXPECT_THAT(m_run->registrations(), ElementsAreArray({"WORK1@1: " + petrov}));
}
