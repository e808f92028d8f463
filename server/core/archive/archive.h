#pragma once
// The results database and its archive files as the archive window holds
// them: the lines, the index of tests, the list of storing dates and the
// whole file as the view shows it.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizora::srv {

// A school's database grows by one report per run for years; this is far
// above any real one and still well inside the machine.
inline constexpr std::size_t kMaxArchiveBytes = 1024u * 1024u * 1024u;

// Extension of a database moved out of the way with "В архив".
inline constexpr std::string_view kArchiveExtension = "sav";

// Each view line is drawn in Courier New; titles bold and underlined.
enum class ArchiveLineStyle {
    Plain,
    Title,         // navy: a run stored without a web-page report
    StampedTitle,  // blue: its web-page report exists
};

struct ArchiveViewLine {
    std::string_view text;
    ArchiveLineStyle style = ArchiveLineStyle::Plain;
};

struct ArchiveTestEntry {
    std::string title;
    // Line numbers (from 0, in the file as read) of the runs' dash lines.
    std::vector<std::size_t> positions;
};

// "@2008-05-12_10-15-00 Алгебра (alg)": a run stored with its web-page
// report carries the start stamp in front. Only "@" + stamp + blank counts.
struct StampSplit {
    bool stamped = false;
    std::string_view stamp;
    std::string_view rest;  // the text after the stamp's blank, or all of it
};
StampSplit splitStamp(std::string_view title);

// A title line up to (not including) its last "(", trimmed; the whole line
// trimmed when it has none.
std::string_view titleBeforeFolder(std::string_view line);

// "dd.mm.yyyy" (one-digit day and month, two-digit years as 20yy too) as
// yyyymmdd; nothing when it is not a valid date.
std::optional<int> parseArchiveDate(std::string_view text);
// "hh:nn:ss" or "hh:nn" as seconds since midnight; nothing when invalid.
std::optional<int> parseArchiveTime(std::string_view text);
// A date as the date lists show it: padded on the left to 11 characters.
std::string paddedDate(std::string_view date);

class ArchiveFile {
public:
    enum class LoadError { None, CannotRead, TooLarge };

    ArchiveFile();
    ArchiveFile(ArchiveFile&&) noexcept;
    ArchiveFile& operator=(ArchiveFile&&) noexcept;
    ~ArchiveFile();

    // Reads and indexes a database or archive file of at most `limit`
    // bytes; nothing when it cannot be read or is larger.
    static std::optional<ArchiveFile> load(const std::string& path, LoadError* why = nullptr,
                                           std::size_t limit = kMaxArchiveBytes);
    // Indexes a file's content (Windows-1251, CR LF or LF line ends).
    static ArchiveFile fromText(std::string text);

    // The file's non-empty lines, in order; what the search walks.
    const std::vector<std::string_view>& lines() const { return m_lines; }
    // The whole file as the view shows it: dash lines hidden, an empty line
    // before each run's title, titles styled and a stamp moved behind them.
    const std::vector<ArchiveViewLine>& view() const { return m_view; }
    // One entry per distinct test title, alphabetical.
    const std::vector<ArchiveTestEntry>& tests() const { return m_tests; }
    // Distinct storing dates in order of first appearance, padded.
    const std::vector<std::string>& dates() const { return m_dates; }

    // The view's text, lines ended by CR LF (its copy without a selection).
    std::string viewText() const;

private:
    struct Storage {
        std::string data;
        std::deque<std::string> rewritten;  // stable addresses for the views
    };
    void index();

    std::unique_ptr<Storage> m_storage;
    std::vector<std::string_view> m_lines;
    std::vector<ArchiveViewLine> m_view;
    std::vector<ArchiveTestEntry> m_tests;
    std::vector<std::string> m_dates;
};

}  // namespace quizora::srv
