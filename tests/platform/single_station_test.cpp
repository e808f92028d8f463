/*
 * Tests SingleStation, which lets only one copy run per folder. The first copy's check returns
 * true. A later copy's check returns false, hands back the warning and makes the running copy call
 * its bring-forward callback. Copies in other processes are driven through Probe, whose "station"
 * reply is "sole" for the first copy or "second" plus the hex of the warning. The tests also cover
 * a crashed copy, a copy that ends normally and a lock that cannot be created.
 */
#include "platform/single_station.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "cp1251.h"
#include "hex_text.h"
#include "messages.h"
#include "probe.h"
#include "temp_dir.h"

namespace quizora::platform {
namespace {

using quizora::testing::fromHex;
using quizora::testing::Probe;
using quizora::testing::TempDir;
using quizora::testing::toHex;

// Only a guard against a lost message hanging the suite.
constexpr std::chrono::seconds kHangGuard{20};

constexpr std::string_view kWarning =
    "Повторный запуск: одна копия клиентской программы уже запущена."_cp;

// Counts bring-forward calls and lets a test await the next one.
class Raised {
public:
    // The callback captures this, so a Raised must outlive the station holding it; each test
    // declares it before the station so it is destroyed after.
    SingleStation::BringForward callback() {
        return [this] {
            std::lock_guard lock(m_mutex);
            ++m_count;
            m_changed.notify_all();
        };
    }
    bool awaitCount(int n) {
        // Waiting on a predicate also counts calls made before the wait began. It returns false
        // only when kHangGuard runs out first.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kHangGuard, [&] { return m_count >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

class SingleStationTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingMessages messages;
};

TEST_F(SingleStationTest, SecondCopyBringsTheRunningOneForwardAndGetsTheWarning) {
    Raised raised;
    SingleStation running(dir.path(), messages);
    std::string warning;
    ASSERT_TRUE(running.check(raised.callback(), &warning));
    EXPECT_EQ(warning, "");

    // Two second copies in turn check that the running copy still answers after its first
    // bring-forward, the count reaching 1 and then 2.
    for (int n = 1; n <= 2; ++n) {
        Probe second(dir.path());
        EXPECT_EQ(second.ask("station"), "second " + toHex(kWarning));
        EXPECT_TRUE(raised.awaitCount(n));
    }
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(SingleStationTest, RunningCopyInAnotherProcessIsBroughtForward) {
    Probe running(dir.path());
    ASSERT_EQ(running.ask("station"), "sole");

    SingleStation second(dir.path(), messages);
    std::string warning;
    EXPECT_FALSE(second.check([] {}, &warning));
    EXPECT_EQ(warning, kWarning);
    // The running probe reports the callback call as its next line of output.
    EXPECT_EQ(running.readLine(), "raised");
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(SingleStationTest, CrashedCopyDoesNotBlockTheNext) {
    {
        Probe crashed(dir.path());
        ASSERT_EQ(crashed.ask("station"), "sole");
        crashed.killHard();
    }
    // Its socket is still in the folder; the new copy takes its place.
    Raised raised;
    SingleStation running(dir.path(), messages);
    std::string warning;
    EXPECT_TRUE(running.check(raised.callback(), &warning));
    Probe second(dir.path());
    EXPECT_EQ(second.ask("station"), "second " + toHex(kWarning));
    EXPECT_TRUE(raised.awaitCount(1));
}

TEST_F(SingleStationTest, EndedCopyFreesTheStation) {
    {
        SingleStation first(dir.path(), messages);
        ASSERT_TRUE(first.check([] {}, nullptr));
    }
    // Leaving the block destroyed first, which must free the station so that next is again the
    // sole copy.
    SingleStation next(dir.path(), messages);
    EXPECT_TRUE(next.check([] {}, nullptr));
}

TEST_F(SingleStationTest, LockThatCannotBeCreatedIsReportedAndTheStationGoesOn) {
    const std::string lock = dir.path() + std::string(kStationLockName) + ".lock";
    // A directory at the lock's path keeps the lock from being created. The check must still
    // succeed with no warning and report exactly one message naming the path.
    std::filesystem::create_directory(lock);
    SingleStation station(dir.path(), messages);
    std::string warning;
    EXPECT_TRUE(station.check([] {}, &warning));
    EXPECT_EQ(warning, "");
    EXPECT_EQ(messages.texts(), std::vector<std::string>{
                                    std::string("Не удалось создать мьютекс '"_cp) + lock + "'"});
}

}  // namespace
}  // namespace quizora::platform
