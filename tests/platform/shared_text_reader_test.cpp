/*
 * Exercises SharedTextReader on the shared active-tests file that separate Probe processes add
 * entries to and remove them from. The reader's text must always be the live entries joined in the
 * order they were added. Because the reader is built with a zero grace period, only a detected
 * change to the file or to its owners can make a read return new text.
 */
#include "platform/shared_text_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "active_tests.h"
#include "hex_text.h"
#include "messages.h"
#include "platform/server_copies.h"
#include "probe.h"
#include "temp_dir.h"

namespace quizora::platform {
namespace {

using quizora::testing::Probe;
using quizora::testing::TempDir;
using quizora::testing::toHex;

// Only the session and the title vary between records, so an expected text can be rebuilt by
// joining the same calls.
std::string entry(int session, std::string_view title) {
    return formatActiveTest({session,
                             "\x01|~\n\xff"
                             "ABCDE",
                             std::string(title), 15});
}

class SharedTextReaderTest : public ::testing::Test {
protected:
    // Copies are numbered in start order, so the first must answer "0" and the second "1". EXPECT
    // rather than ASSERT means the probe is still returned when that check fails.
    std::unique_ptr<Probe> startCopy(const std::string& expectedNumber) {
        auto p = std::make_unique<Probe>(dir.path());
        EXPECT_EQ(p->ask("instance"), expectedNumber);
        EXPECT_EQ(p->ask("join"), "joined");
        return p;
    }

    TempDir dir;
    // No grace for recent changes: only the file's identity, size and times
    // and the owners' descriptors tell the reader to look again.
    SharedTextReader reader{dir.path() + "/" + std::string(kActiveTestsName), kActiveTestsBlock - 1,
                            std::chrono::nanoseconds{0}};
};

TEST_F(SharedTextReaderTest, EveryChangeShowsAtTheNextRead) {
    EXPECT_EQ(reader.text(), "");
    auto a = startCopy("0");
    auto b = startCopy("1");
    struct Step {
        Probe* copy;
        std::string command;
        std::string expected;
    };
    const Step steps[] = {
        {a.get(), "add " + toHex(entry(0, "A")), entry(0, "A")},
        {b.get(), "add " + toHex(entry(1, "B")), entry(0, "A") + entry(1, "B")},
        {a.get(), "remove", entry(1, "B")},
        // The same size as before: told apart by the file's identity.
        {a.get(), "add " + toHex(entry(2, "C")), entry(1, "B") + entry(2, "C")},
        {b.get(), "remove", entry(2, "C")},
        {a.get(), "remove", ""},
    };
    for (const auto& s : steps) {
        ASSERT_NE(s.copy->ask(s.command), "");
        // Reading twice after each change checks that a read with nothing changed since returns
        // the same text, with no entry lost or repeated.
        EXPECT_EQ(reader.text(), s.expected) << s.command;
        EXPECT_EQ(reader.text(), s.expected) << "again after " << s.command;
    }
}

TEST_F(SharedTextReaderTest, EndedOwnerDropsOutThoughTheFileStaysTheSame) {
    auto a = startCopy("0");
    auto b = startCopy("1");
    ASSERT_EQ(a->ask("add " + toHex(entry(0, "A"))), "added");
    ASSERT_EQ(b->ask("add " + toHex(entry(1, "B"))), "added");
    ASSERT_EQ(reader.text(), entry(0, "A") + entry(1, "B"));
    // Killed and not yet reaped: its id still names a process.
    a->killHard();
    // The file has not changed, yet the killed owner's entry must vanish at once and stay gone
    // after reaping.
    EXPECT_EQ(reader.text(), entry(1, "B"));
    a->reap();
    EXPECT_EQ(reader.text(), entry(1, "B"));
    b->killHard();
    EXPECT_EQ(reader.text(), "");
}

TEST_F(SharedTextReaderTest, TableAnswersWhileItsLockIsHeld) {
    auto a = startCopy("0");
    ASSERT_EQ(a->ask("add " + toHex(entry(0, "A"))), "added");
    // A second probe holds the table's lock for the rest of the test, so readAll must answer
    // without taking that lock.
    Probe holder(dir.path());
    ASSERT_EQ(holder.ask("hold Quizora.Mutex.ActiveTests.lock"), "held");
    RecordingMessages messages;
    ActiveTestsTable table(dir.path(), messages);
    ASSERT_TRUE(table.open());
    EXPECT_EQ(table.readAll(), entry(0, "A"));
}

}  // namespace
}  // namespace quizora::platform
