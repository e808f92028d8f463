#pragma once
// The running-test table as text: N + "~" + code (10 raw bytes) + "~" +
// title + "~" + minutes + "|", one entry per announced run. The server copies
// share it and "LIST" returns it.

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
