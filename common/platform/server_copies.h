#pragma once
// Several server copies on one computer: each takes an instance number (the
// default session number of its runs), joins the copy list, whose first
// entry marks the copy that owns the exchange settings and the TCP listener,
// and publishes its runs in the running-test table, from which that
// listener answers "LIST" for every copy.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "active_tests.h"
#include "messages.h"
#include "named_lock.h"
#include "shared_text.h"
#include "shared_text_reader.h"

namespace quizora::platform {

// Names of the locks and shared texts; the files in the runtime folder are
// named after them.
inline constexpr std::string_view kServerLockName =
    "QuizoraServer{1B54C9D8-7550-4A1C-9C82-7D9A8A39A0CF}";
inline constexpr std::string_view kCopyListName = "Quizora.IDList";
inline constexpr std::string_view kCopyListLockName = "Quizora.Mutex.IDList";
inline constexpr std::string_view kActiveTestsName = "Quizora.ActiveTests";
inline constexpr std::string_view kActiveTestsLockName = "Quizora.Mutex.ActiveTests";
inline constexpr std::string_view kLockFileSuffix = ".lock";

// Block sizes of the shared texts, terminating zero included.
inline constexpr std::size_t kCopyListBlock = 4096;
inline constexpr std::size_t kActiveTestsBlock = 10000;

// Numbers tried before giving up; far beyond any real classroom.
inline constexpr int kMaxInstances = 1000;

// How often a first copy that waits to close looks at its role.
inline constexpr std::chrono::milliseconds kCloseTick{1000};

enum class Role {
    Sole,      // the only copy
    First,     // the first of several
    Other,     // a later copy
    Undecided  // the list's lock was not had in time: neither sole nor first
};

std::string_view roleName(Role role);

// The lowest free instance number, kept until release() or the end of the
// process (also a crash: the kernel drops the lock).
class InstanceNumber {
public:
    explicit InstanceNumber(std::string runtimeDir);

    // False after showing the error: the program ends without a window.
    bool take(Messages& messages);
    void release();
    // -1 when none is held.
    int value() const { return m_value; }

private:
    std::string m_dir;
    std::optional<NamedLock> m_lock;
    int m_value = -1;
};

// The running-test table: one entry per announced run, as formatActiveTest
// makes it. readAll may run on any thread; add and removeOwn belong to the
// window thread of the copy.
class ActiveTestsTable {
public:
    enum class AddResult { Added, TimedOut, TooLong, Failed };

    ActiveTestsTable(std::string runtimeDir, Messages& messages);

    // Creates or opens the table; false after showing the error.
    bool open();
    bool isOpen() const { return m_open; }

    // Appends the entry and remembers it as this copy's. When it would not
    // fit, the table stays as it was and the error is shown.
    AddResult add(std::string_view entry);
    AddResult add(const ActiveTestEntry& entry) { return add(formatActiveTest(entry)); }
    // Removes the entry this copy added last; false when it is not there or
    // the lock was not had.
    bool removeOwn();
    // The whole table text, without waiting for the lock: the file is
    // replaced whole, and read again only once it has changed.
    std::string readAll() const;

    const std::string& lastEntry() const { return m_lastEntry; }

private:
    SharedText m_text;
    mutable SharedTextReader m_reader;
    Messages& m_messages;
    std::string m_lastEntry;
    bool m_open = false;
};

// The shared table as the exchange folder code sees it.
class SharedRunningTestTable : public RunningTestTable {
public:
    explicit SharedRunningTestTable(ActiveTestsTable& table) : m_table(table) {}
    bool add(const std::string& entry) override {
        return m_table.add(entry) == ActiveTestsTable::AddResult::Added;
    }
    void removeOwn() override { m_table.removeOwn(); }
    std::string readAll() override { return m_table.readAll(); }

private:
    ActiveTestsTable& m_table;
};

// This copy in the copy list, its role and the rule for closing it.
class ServerCopies {
public:
    enum class CloseDecision {
        CloseNow,
        // First copy with others running: hide the windows, keep the
        // listener, and call tick() every kCloseTick until it says to close.
        HideAndWait
    };

    // On Linux there are no window handles: this copy's entry is its
    // instance number + "-0-" + process id + "|" where Windows has main
    // window + "-" + application window + "-" + process id + "|".
    ServerCopies(std::string runtimeDir, int instanceNumber, Messages& messages);
    ~ServerCopies();
    ServerCopies(const ServerCopies&) = delete;
    ServerCopies& operator=(const ServerCopies&) = delete;

    // Joins the copy list, then opens the running-test table. False after
    // showing the error when a shared text cannot be created or opened; a
    // time-out on the list's lock leaves the copy out of the list (its role
    // is then "other").
    bool join();
    // Leaves the copy list. Also done on destruction.
    void leave();
    bool joined() const { return m_joined; }

    Role role() const;
    // The copy list text; empty when the lock was not had.
    std::string copyList() const;
    const std::string& ownEntry() const { return m_ownEntry; }
    ActiveTestsTable& table() { return m_table; }

    // The program is asked to close; `windowVisible` tells whether its
    // application window is still shown.
    CloseDecision closeRequested(bool windowVisible = true);
    // While waiting to close: true once no other copy relies on this one.
    bool tick();
    bool waitingToClose() const { return m_waiting; }

private:
    std::string m_dir;
    Messages& m_messages;
    SharedText m_list;
    ActiveTestsTable m_table;
    std::string m_ownEntry;
    bool m_joined = false;
    bool m_waiting = false;
};

}  // namespace quizora::platform
