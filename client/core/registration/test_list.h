#pragma once
// The running-test list of the registration window: the tests that servers
// announce, merged into the shown list every refresh, sorted, with the
// selection, the "Выберите тест" prompt and the register button's state.
// The window refreshes it from a timer (kTestListPeriod) and draws it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pacer.h"

namespace quizora::cln {

inline constexpr Millis kTestListPeriod{2000};

// More running tests than this are not shown; it bounds the work of a
// refresh whatever lies in the exchange folder.
inline constexpr std::size_t kMaxListedTests = 1000;
// An announcement is three short lines; a bigger file is not read.
inline constexpr std::size_t kMaxAnnouncementBytes = 64 * 1024;

struct TestEntry {
    std::string title;
    int session = -1;

    bool operator==(const TestEntry&) const = default;
};

// Entries from the "srvready.*" files of the exchange folder that open with
// the fixed exchange key; the session number is the name's part after its
// last "." (-1 when that is not a number).
std::vector<TestEntry> entriesFromDirectory(const std::string& dir, const std::string& exchangeKey);
// Entries of a "LIST" reply that have a session number, a ten-byte code, a
// title that is not blank and a time limit above 0.
std::vector<TestEntry> entriesFromListReply(std::string_view reply);

// Negative when a comes first. Titles that both start with digits (after
// trimming) compare by those numbers; all others alphabetically without
// regard to letter case.
int compareTitles(std::string_view a, std::string_view b);

class TestList {
public:
    using Source = std::function<std::vector<TestEntry>()>;

    explicit TestList(Source source) : m_source(std::move(source)) {}

    // One timer tick: merges the source's entries. Nothing once stopped.
    void refresh();
    // Merges `fresh` into the list: entries whose title has gone are
    // deleted, new titles are added (a title already shown keeps its
    // session number), and after a change the list is sorted and the
    // selection restored. True when the list changed.
    bool merge(const std::vector<TestEntry>& fresh);

    // Registration has read the announcement: no more refreshes for this
    // window.
    void stop() { m_running = false; }
    bool running() const { return m_running; }

    const std::vector<TestEntry>& entries() const { return m_entries; }
    // -1 when nothing is selected.
    int selectedIndex() const { return m_selected; }
    const TestEntry* selected() const;
    // The pupil picked an entry (-1 for none).
    void select(int index);

    // "Выберите тест" lies over the list while nothing is selected in a list
    // that is not empty.
    bool promptVisible() const { return m_selected < 0 && !m_entries.empty(); }
    bool registerEnabled() const { return !m_entries.empty(); }
    std::string registerText() const;

private:
    int indexOf(std::string_view title) const;
    void sort();

    Source m_source;
    std::vector<TestEntry> m_entries;
    int m_selected = -1;
    bool m_running = true;
};

std::string selectTestPrompt();

}  // namespace quizora::cln
