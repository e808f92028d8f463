#pragma once
// The running-test table as text: N + "~" + code (10 raw bytes) + "~" +
// title + "~" + minutes + "|", one entry per announced run. The server copies
// share it and "LIST" returns it.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quizora {

struct ActiveTestEntry {
    int session = 0;
    std::string code;  // 10 bytes
    std::string title;
    int minutes = 0;

    bool operator==(const ActiveTestEntry&) const = default;
};

std::string formatActiveTest(const ActiveTestEntry& entry);

// Entries of a table text. The code is taken as exactly ten bytes (it may
// hold "|" or "~"); a malformed entry ends the parse, keeping those before.
std::vector<ActiveTestEntry> parseActiveTests(std::string_view text);

}  // namespace quizora

namespace quizora {

// The shared running-test table as one server copy sees it.
class RunningTestTable {
public:
    virtual ~RunningTestTable() = default;
    // Appends an entry and remembers it as this copy's own; false when it
    // could not be added (lock not had, no room).
    virtual bool add(const std::string& entry) = 0;
    // Cuts this copy's remembered entry out of the table.
    virtual void removeOwn() = 0;
    // The whole text; empty when the lock was not had.
    virtual std::string readAll() = 0;
};

// A table for one process: tests and single-copy tools.
class LocalTestTable : public RunningTestTable {
public:
    bool add(const std::string& entry) override;
    void removeOwn() override;
    std::string readAll() override;

private:
    std::mutex m_mutex;
    std::string m_text;
    std::string m_own;
};

}  // namespace quizora
