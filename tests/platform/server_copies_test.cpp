/*
 * Tests of server copies that share one runtime folder. Each copy takes the lowest free instance
 * number and joins a shared list of copies that fixes its role, and copies add entries to a shared
 * active-tests table. Most tests run real copies as copy_probe child processes through Probe, so a
 * crash is a real SIGKILL and a dead copy's list and table entries must disappear. Others build
 * ServerCopies and ActiveTestsTable in this process. Further tests cover SharedText capacity and
 * recovery from damaged files, process-stamp liveness, and the runtime folder's creation,
 * permissions and default location.
 */
#include "platform/server_copies.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "active_tests.h"
#include "cp1251.h"
#include "hex_text.h"
#include "messages.h"
#include "platform/runtime_dir.h"
#include "platform/shared_text.h"
#include "probe.h"
#include "temp_dir.h"

namespace quizora::platform {
namespace {

using quizora::testing::fromHex;
using quizora::testing::Probe;
using quizora::testing::TempDir;
using quizora::testing::toHex;

// Every entry shares this code and differs only in session and title, so equality checks compare
// whole formatted lines byte for byte.
std::string entry(int session, std::string_view title) {
    // A code with the bytes that matter: separators, a line end, high bytes.
    std::string code =
        "\x01|~\n\xff"
        "ABCDE";
    return formatActiveTest({session, code, std::string(title), 15});
}

std::string textOf(const std::string& answer) {
    EXPECT_EQ(answer.substr(0, 5), "text ");
    // Strips the "text " prefix and decodes the hex. A shorter answer decodes as empty while the
    // check above records the mismatch.
    return fromHex(answer.size() > 5 ? answer.substr(5) : "");
}

class ServerCopiesTest : public ::testing::Test {
protected:
    // A probe that has taken its instance number and joined.
    std::unique_ptr<Probe> startCopy(const std::string& expectedNumber) {
        // Each probe is a separate process with this test's runtime folder as its only argument.
        auto p = std::make_unique<Probe>(dir.path());
        EXPECT_EQ(p->ask("instance"), expectedNumber);
        EXPECT_EQ(p->ask("join"), "joined");
        return p;
    }

    // The runtime folder every probe and in-process object of a test shares. messages records the
    // boxes that in-process objects show.
    TempDir dir;
    RecordingMessages messages;
};

TEST_F(ServerCopiesTest, CopiesTakeTheLowestFreeNumberAndACrashFreesIt) {
    auto a = startCopy("0");
    auto b = startCopy("1");
    auto c = startCopy("2");
    // b dies but is not reaped, yet its number is free again for the next copy.
    b->killHard();
    // The temporary probe is killed by its destructor at the end of this statement, which frees
    // number 1 again before a ends.
    EXPECT_EQ(Probe(dir.path()).ask("instance"), "1");
    a->end();
    EXPECT_EQ(Probe(dir.path()).ask("instance"), "0");
}

TEST_F(ServerCopiesTest, RolesFollowTheOrderOfStart) {
    auto a = startCopy("0");
    EXPECT_EQ(a->ask("role"), "sole");
    auto b = startCopy("1");
    auto c = startCopy("2");
    EXPECT_EQ(a->ask("role"), "first");
    EXPECT_EQ(b->ask("role"), "other");
    EXPECT_EQ(c->ask("role"), "other");
    // Entries appear in join order, each starting with its instance number, carrying its process
    // id and ending with '|'.
    EXPECT_EQ(textOf(a->ask("list")), "0-0-" + std::to_string(a->pid()) + "|1-0-" +
                                          std::to_string(b->pid()) + "|2-0-" +
                                          std::to_string(c->pid()) + "|");
    a->end();
    // When the first copy ends, the next in start order becomes first, and a lone remaining copy
    // becomes sole.
    EXPECT_EQ(b->ask("role"), "first");
    EXPECT_EQ(c->ask("role"), "other");
    c->end();
    EXPECT_EQ(b->ask("role"), "sole");
}

TEST_F(ServerCopiesTest, ACrashedCopyLeavesNoEntriesBehind) {
    auto a = startCopy("0");
    auto b = startCopy("1");
    EXPECT_EQ(a->ask("add " + toHex(entry(0, "A"))), "added");
    EXPECT_EQ(b->ask("add " + toHex(entry(1, "B"))), "added");
    // Still a zombie: its process id is taken until the parent reaps it.
    a->killHard();
    // b already sees itself alone and a's entry gone before the reap, and nothing changes after
    // it.
    EXPECT_EQ(b->ask("role"), "sole");
    EXPECT_EQ(textOf(b->ask("list")), "1-0-" + std::to_string(b->pid()) + "|");
    EXPECT_EQ(textOf(b->ask("read")), entry(1, "B"));
    a->reap();
    EXPECT_EQ(textOf(b->ask("read")), entry(1, "B"));
}

TEST_F(ServerCopiesTest, FirstCopyWaitsToCloseUntilTheOthersHaveEnded) {
    auto a = startCopy("0");
    auto b = startCopy("1");
    // The first copy hides while another copy runs, and each tick answers wait until that copy has
    // ended.
    EXPECT_EQ(a->ask("close"), "hide");
    EXPECT_EQ(a->ask("tick"), "wait");
    // A copy other than the first closes at once.
    EXPECT_EQ(b->ask("close"), "close");
    b->end();
    EXPECT_EQ(a->ask("tick"), "close");
}

TEST_F(ServerCopiesTest, CloseDecisionByRoleAndWindow) {
    struct Case {
        int copies;  // joined copies in this process, this one first
        bool visible;
        ServerCopies::CloseDecision expected;
    };
    const Case cases[] = {
        {1, true, ServerCopies::CloseDecision::CloseNow},
        {2, true, ServerCopies::CloseDecision::HideAndWait},
        {2, false, ServerCopies::CloseDecision::CloseNow},
    };
    for (const auto& c : cases) {
        TempDir d;
        // Two in-process copies on numbers 0 and 1. With one copy, second is built but never
        // joined.
        ServerCopies first(d.path(), 0, messages);
        ServerCopies second(d.path(), 1, messages);
        ASSERT_TRUE(first.join());
        if (c.copies == 2) {
            ASSERT_TRUE(second.join());
        }
        // A first copy that is not visible closes at once even when another copy runs.
        EXPECT_EQ(first.closeRequested(c.visible), c.expected) << c.copies << " " << c.visible;
        EXPECT_EQ(second.closeRequested(), ServerCopies::CloseDecision::CloseNow);
        EXPECT_FALSE(second.tick());  // not waiting: nothing to do
    }
}

TEST_F(ServerCopiesTest, TableIsSharedAcrossCopies) {
    auto a = startCopy("0");
    auto b = startCopy("1");
    ActiveTestsTable table(dir.path(), messages);
    ASSERT_TRUE(table.open());
    EXPECT_EQ(table.readAll(), "");

    // Adds from two processes land in the one table in the order they were made.
    EXPECT_EQ(a->ask("add " + toHex(entry(0, "Алгебра"_cp))), "added");
    EXPECT_EQ(b->ask("add " + toHex(entry(1, "Физика"_cp))), "added");
    const std::string both = table.readAll();
    EXPECT_EQ(both, entry(0, "Алгебра"_cp) + entry(1, "Физика"_cp));
    ASSERT_EQ(parseActiveTests(both).size(), 2u);
    EXPECT_EQ(parseActiveTests(both)[1].title, "Физика"_cp);

    EXPECT_EQ(a->ask("remove"), "removed");
    // A second remove finds nothing, so each copy removes only one entry of its own.
    EXPECT_EQ(a->ask("remove"), "notfound");
    EXPECT_EQ(textOf(a->ask("read")), entry(1, "Физика"_cp));
    // Only its own entry is a copy's to remove.
    EXPECT_FALSE(table.removeOwn());
    EXPECT_EQ(table.readAll(), entry(1, "Физика"_cp));
    // None of these paths shows a box.
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(ServerCopiesTest, EntryThatDoesNotFitIsRefusedAndTheRestKept) {
    struct Case {
        std::size_t present;
        std::size_t added;
        bool fits;
    };
    // The block holds 10000 bytes with the terminating zero.
    const Case cases[] = {{9000, 999, true}, {9000, 1000, false}, {0, 10000, false}};
    for (const auto& c : cases) {
        TempDir d;
        RecordingMessages boxes;
        Probe other(d.path());
        ASSERT_EQ(other.ask("instance"), "0");
        ASSERT_EQ(other.ask("join"), "joined");
        const std::string present(c.present, 'p');
        if (c.present > 0) {
            ASSERT_EQ(other.ask("add " + toHex(present)), "added");
        }

        ActiveTestsTable table(d.path(), boxes);
        ASSERT_TRUE(table.open());
        const std::string added(c.added, 'a');
        EXPECT_EQ(table.add(added), c.fits ? ActiveTestsTable::AddResult::Added
                                           : ActiveTestsTable::AddResult::TooLong);
        // A refused add keeps the entries already present, added here by another process, and
        // shows one box.
        EXPECT_EQ(textOf(other.ask("read")), c.fits ? present + added : present);
        EXPECT_EQ(boxes.entries.size(), c.fits ? 0u : 1u) << c.present << "+" << c.added;
    }
}

TEST_F(ServerCopiesTest, LockHeldForeverMakesEveryOperationGiveUp) {
    Probe holder(dir.path());
    // The probe holds both lock files and keeps them, so every operation below has to wait out its
    // bound.
    ASSERT_EQ(holder.ask("hold Quizora.Mutex.IDList.lock"), "held");
    ASSERT_EQ(holder.ask("hold Quizora.Mutex.ActiveTests.lock"), "held");

    ServerCopies joining(dir.path(), 0, messages);
    ServerCopies asking(dir.path(), 1, messages);
    ActiveTestsTable table(dir.path(), messages);
    ASSERT_TRUE(table.open());
    // All wait their bound at the same time, so the test takes it once.
    auto joined = std::async(std::launch::async, [&] { return joining.join(); });
    auto role = std::async(std::launch::async, [&] { return asking.role(); });
    auto added = std::async(std::launch::async, [&] { return table.add(entry(0, "T")); });
    auto read = std::async(std::launch::async, [&] { return table.readAll(); });

    // After giving up, join still returns true but the copy is not joined. role is Undecided, add
    // is TimedOut, read is empty, and no box is shown.
    EXPECT_TRUE(joined.get());
    EXPECT_FALSE(joining.joined());
    EXPECT_EQ(role.get(), Role::Undecided);
    EXPECT_EQ(added.get(), ActiveTestsTable::AddResult::TimedOut);
    EXPECT_EQ(read.get(), "");
    EXPECT_TRUE(messages.entries.empty());

    // Once the holder dies its locks are free, and the same table adds and reads at once.
    holder.killHard();
    EXPECT_EQ(table.add(entry(0, "T")), ActiveTestsTable::AddResult::Added);
    EXPECT_EQ(table.readAll(), entry(0, "T"));
    EXPECT_EQ(joining.role(), Role::Other);  // never joined
}

TEST_F(ServerCopiesTest, LocksThatCannotBeCreatedAreReported) {
    // A folder where a lock file belongs cannot be opened as one.
    const std::string instanceLock =
        dir.path() + "QuizoraServer{1B54C9D8-7550-4A1C-9C82-7D9A8A39A0CF}.0.lock";
    // A folder stands where the instance lock file belongs, so it cannot be opened as a lock.
    std::filesystem::create_directory(instanceLock);
    InstanceNumber number(dir.path());
    // take fails, the number stays -1, and one box names the lock path.
    EXPECT_FALSE(number.take(messages));
    EXPECT_EQ(number.value(), -1);
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_EQ(messages.texts()[0],
              std::string("Не удалось создать мьютекс '"_cp) + instanceLock + "'");

    struct Case {
        const char* lockFile;
        std::string_view message;
    };
    const Case cases[] = {
        {"Quizora.Mutex.IDList.lock",
         "Не удалось подключить файл в памяти для обмена данными между серверными программами!"_cp},
        {"Quizora.Mutex.ActiveTests.lock",
         "Не удалось подключить файл в памяти для хранения списка активных тестов!"_cp},
    };
    for (const auto& c : cases) {
        TempDir d;
        RecordingMessages boxes;
        std::filesystem::create_directory(d.file(c.lockFile));
        ServerCopies copies(d.path(), 0, boxes);
        // Each shared lock that cannot be created makes join fail with its own box, and only that
        // one.
        EXPECT_FALSE(copies.join());
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{std::string(c.message)});
    }
}

TEST(SharedTextTest, TextMustFitTheBlockWithItsZero) {
    TempDir dir;
    // Block of 16 bytes, so at most 15 bytes of text. 4+8 is 12, adding 4 makes 16 and is refused,
    // adding 3 makes 15 and fits.
    SharedText text(dir.path(), "T", "T.lock", 16);
    EXPECT_EQ(text.append("aaaa"), SharedText::Status::Ok);
    EXPECT_EQ(text.append("bbbbbbbb"), SharedText::Status::Ok);
    EXPECT_EQ(text.append("cccc"), SharedText::Status::TooLong);
    EXPECT_EQ(text.append("ccc"), SharedText::Status::Ok);
    std::string all;
    EXPECT_EQ(text.read(all), SharedText::Status::Ok);
    EXPECT_EQ(all, "aaaabbbbbbbbccc");
    // removeOwn takes out exactly the given text and keeps the rest in order.
    EXPECT_EQ(text.removeOwn("bbbbbbbb"), SharedText::Status::Ok);
    EXPECT_EQ(text.read(all), SharedText::Status::Ok);
    EXPECT_EQ(all, "aaaaccc");
}

TEST(SharedTextTest, DamagedFileKeepsWhatCameBeforeTheDamage) {
    const ProcessStamp self = currentProcess();
    const std::string good = encodeSharedEntries({{"one|", self}, {"two|", self}});
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Cases: an intact file, one cut short, garbage, a prefix of a valid file followed by damaged
    // data, and a file longer than kMaxSharedFileBytes. Each keeps only the complete entries
    // before the damage, if any.
    const Case cases[] = {
        {good, "one|two|"},
        {good.substr(0, good.size() - 3), "one|"},
        {"garbage", ""},
        {good.substr(0, 17) + "1 2 99999999999999999999\nx\n", ""},
        {good.substr(0, 17) + "1 2 3\nabc", ""},
        {good + std::string(kMaxSharedFileBytes, 'x'), ""},
        // A dead process's entry is dropped.
        {encodeSharedEntries({{"dead|", {self.pid, self.start + 1}}, {"live|", self}}), "live|"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("T", c.bytes);
        SharedText text(dir.path(), "T", "T.lock", 100);
        std::string all;
        EXPECT_EQ(text.read(all), SharedText::Status::Ok);
        EXPECT_EQ(all, c.text) << c.bytes.substr(0, 60);
        // Damage never blocks writing: a new entry follows whatever text was kept.
        EXPECT_EQ(text.append("new|"), SharedText::Status::Ok);
        EXPECT_EQ(text.read(all), SharedText::Status::Ok);
        EXPECT_EQ(all, c.text + "new|");
    }
}

TEST(SharedTextTest, DecodeStopsAtTheCapacity) {
    const ProcessStamp self = currentProcess();
    const std::string bytes = encodeSharedEntries({{"1234", self}, {"5678", self}});
    // Capacity 8 holds both 4-byte texts, and 7 holds only the first. Decoding stops at the
    // capacity.
    EXPECT_EQ(decodeSharedEntries(bytes, 8).size(), 2u);
    EXPECT_EQ(decodeSharedEntries(bytes, 7).size(), 1u);
}

TEST(ProcessStampTest, TellsLiveFromEnded) {
    const ProcessStamp self = currentProcess();
    EXPECT_TRUE(processAlive(self));
    // The same pid with another start time counts as ended, and pids 0 and -1 never count as
    // alive.
    EXPECT_FALSE(processAlive({self.pid, self.start + 1}));  // the id reused
    EXPECT_FALSE(processAlive({0, 0}));
    EXPECT_FALSE(processAlive({-1, 0}));
}

class RuntimeDirTest : public ::testing::Test {
protected:
    // lstat reports a symlink's own mode, not its target's. Only the permission bits are kept.
    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return st.st_mode & 0777;
    }
    TempDir dir;
};

TEST_F(RuntimeDirTest, CreatesOrTightensItsOwnFolder) {
    std::string error;
    // A missing folder is created with 0700, and a trailing slash is accepted.
    EXPECT_TRUE(prepareRuntimeDir(dir.file("new/"), &error)) << error;
    EXPECT_EQ(modeOf(dir.file("new")), 0700u);

    std::filesystem::create_directory(dir.file("open"));
    ::chmod(dir.file("open").c_str(), 0755);
    EXPECT_TRUE(prepareRuntimeDir(dir.file("open"), &error)) << error;
    EXPECT_EQ(modeOf(dir.file("open")), 0700u);
}

TEST_F(RuntimeDirTest, RefusesWhatIsNotItsOwnFolder) {
    dir.write("file", "x");
    std::filesystem::create_directory(dir.file("real"));
    std::filesystem::create_directory_symlink(dir.file("real"), dir.file("link"));
    // Refused: a plain file, a symlink to a folder, and a folder whose parent is missing. Only as
    // root can a folder be given to another user to add that case.
    std::vector<std::string> refused = {dir.file("file"), dir.file("link/"),
                                        dir.file("missing/deeper/")};
    if (::geteuid() == 0) {
        std::filesystem::create_directory(dir.file("foreign"));
        ASSERT_EQ(::chown(dir.file("foreign").c_str(), 65534, 65534), 0);
        refused.push_back(dir.file("foreign"));
    }
    for (const auto& path : refused) {
        std::string error;
        EXPECT_FALSE(prepareRuntimeDir(path, &error)) << path;
        // The error names the path with its trailing slashes removed.
        EXPECT_NE(error.find(path.substr(0, path.find_last_not_of('/') + 1)), std::string::npos)
            << error;
    }
    RecordingMessages messages;
    // InstanceNumber also refuses the symlinked folder, with exactly one box.
    EXPECT_FALSE(InstanceNumber(dir.file("link")).take(messages));
    EXPECT_EQ(messages.entries.size(), 1u);
}

TEST_F(RuntimeDirTest, DefaultFolderPrefersTheUsersRuntimeFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved ? saved : "";
    const std::string fallback = "/tmp/quizora-" + std::to_string(::getuid()) + "/";

    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(defaultRuntimeDir(), dir.path() + "quizora/");
    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    EXPECT_EQ(defaultRuntimeDir(), fallback);
    ::setenv("XDG_RUNTIME_DIR", dir.file("missing").c_str(), 1);
    EXPECT_EQ(defaultRuntimeDir(), fallback);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(defaultRuntimeDir(), fallback);

    // Restores the value it had before, and leaves the variable unset when it was not set.
    if (saved) ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}

}  // namespace
}  // namespace quizora::platform
