/*
 * Turns an archive file's text into the structures the archive window reads. splitViews cuts the
 * held text into line views, and index walks them once. Each line starting with four dashes, other
 * than the first line, ends a run header whose preceding line is the title. At each such line it
 * records the run's position under its test title, takes the storing date from the line after it,
 * and restyles the title in the view. Every view points into Storage's data or its rewritten
 * deque, which sit behind a unique_ptr so that moving an ArchiveFile leaves those views valid.
 */
#include "archive/archive.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "cp1251.h"
#include "file_util.h"
#include "results/result_data.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

constexpr std::string_view kDashes = "----";

// Lines as the text files have them: split at LF, a CR before it dropped,
// a final line end making no empty last line.
std::vector<std::string_view> splitViews(std::string_view text) {
    std::vector<std::string_view> out;
    out.reserve(text.size() / 40 + 16);
    std::size_t start = 0;
    while (start < text.size()) {
        const void* hit = std::memchr(text.data() + start, '\n', text.size() - start);
        std::size_t end =
            hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
                : text.size();
        std::size_t next = hit ? end + 1 : end;
        // "a\r\nb\n" gives "a" and "b"; a CR elsewhere in a line stays, and empty lines in the
        // middle stay as empty views.
        if (end > start && text[end - 1] == '\r') --end;
        out.push_back(text.substr(start, end - start));
        start = next;
    }
    return out;
}

// Reads up to `digits` decimal digits at `pos`; the value, or -1 when there
// are fewer than `minDigits`.
int readNumber(std::string_view s, std::size_t& pos, std::size_t minDigits, std::size_t digits) {
    int value = 0;
    std::size_t n = 0;
    // Stops at the first non-digit or after `digits` digits, leaving `pos` there: "123" with at
    // most 2 digits reads 12 and leaves `pos` at the '3'.
    while (pos < s.size() && n < digits && isDigit(s[pos])) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    return n < minDigits ? -1 : value;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

int daysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is a leap year, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

StampSplit splitStamp(std::string_view title) {
    StampSplit s;
    s.rest = title;
    if (title.empty() || title[0] != '@') return s;
    const std::size_t blank = title.find(' ');
    // The first blank decides, so "@ x" is stamped with an empty stamp, and "@abc" with no blank
    // stays whole in `rest`.
    if (blank == std::string_view::npos) return s;
    s.stamped = true;
    s.stamp = title.substr(1, blank - 1);
    s.rest = title.substr(blank + 1);
    return s;
}

std::string_view titleBeforeFolder(std::string_view line) {
    // The last "(" is used, so "Алгебра (ч. 1) (alg)" gives "Алгебра (ч. 1)".
    const std::size_t paren = line.rfind('(');
    return trimView(paren == std::string_view::npos ? line : line.substr(0, paren));
}

std::optional<int> parseArchiveDate(std::string_view text) {
    text = trimView(text);
    std::size_t pos = 0;
    const int day = readNumber(text, pos, 1, 2);
    if (day < 0 || !expect(text, pos, '.')) return std::nullopt;
    const int month = readNumber(text, pos, 1, 2);
    if (month < 0 || !expect(text, pos, '.')) return std::nullopt;
    const std::size_t yearAt = pos;
    int year = readNumber(text, pos, 2, 4);
    // Three-digit years and trailing text are refused: "1.1.20081" reads 2008 but then is not at
    // the end.
    if (year < 0 || pos != text.size() || pos - yearAt == 3) return std::nullopt;
    // "5.3.08" gives year 8, two digits, so 2008 and the result 20080305.
    if (pos - yearAt == 2) year += 2000;
    // The month is checked first, so daysIn is only reached with a month from 1 to 12.
    if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return std::nullopt;
    // 12.05.2008 gives 20080512, so plain int comparison puts dates in calendar order.
    return year * 10000 + month * 100 + day;
}

std::optional<int> parseArchiveTime(std::string_view text) {
    text = trimView(text);
    std::size_t pos = 0;
    const int h = readNumber(text, pos, 1, 2);
    if (h < 0 || !expect(text, pos, ':')) return std::nullopt;
    const int m = readNumber(text, pos, 1, 2);
    if (m < 0) return std::nullopt;
    int s = 0;
    // Seconds are optional: "9:05" gives 32700.
    if (pos < text.size()) {
        if (!expect(text, pos, ':')) return std::nullopt;
        s = readNumber(text, pos, 1, 2);
        if (s < 0) return std::nullopt;
    }
    if (pos != text.size() || h > 23 || m > 59 || s > 59) return std::nullopt;
    return h * 3600 + m * 60 + s;
}

std::string paddedDate(std::string_view date) {
    std::string out = " ";
    // "1.05.2008" (9 characters) gets two blanks and "12.05.2008" gets one, both reaching 11;
    // other lengths get only one blank.
    if (date.size() == 9) out += ' ';
    out += date;
    return out;
}

ArchiveFile::ArchiveFile() : m_storage(std::make_unique<Storage>()) {}
ArchiveFile::ArchiveFile(ArchiveFile&&) noexcept = default;
ArchiveFile& ArchiveFile::operator=(ArchiveFile&&) noexcept = default;
ArchiveFile::~ArchiveFile() = default;

std::optional<ArchiveFile> ArchiveFile::load(const std::string& path, LoadError* why,
                                             std::size_t limit) {
    ReadError error = ReadError::None;
    auto data = readFile(path, limit, &error);
    if (!data) {
        if (why) *why = error == ReadError::TooLarge ? LoadError::TooLarge : LoadError::CannotRead;
        return std::nullopt;
    }
    if (why) *why = LoadError::None;
    return fromText(std::move(*data));
}

ArchiveFile ArchiveFile::fromText(std::string text) {
    ArchiveFile file;
    file.m_storage->data = std::move(text);
    file.index();
    return file;
}

void ArchiveFile::index() {
    const std::vector<std::string_view> all = splitViews(m_storage->data);
    const std::string_view scale = "Шкала"_cp;

    // Maps each title to its slot in m_tests, so later runs of the same test join the first entry.
    std::unordered_map<std::string, std::size_t> testAt;
    std::unordered_set<std::string> datesSeen;
    // The extra eighth leaves room for the empty line added before each title.
    m_view.reserve(all.size() + all.size() / 8);
    m_lines.reserve(all.size());

    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string_view line = all[i];
        // Empty lines go into neither list; the first line is never a dash line, since no title
        // comes before it.
        if (i == 0 || !startsWith(line, kDashes)) {
            if (!line.empty()) {
                m_view.push_back({line, ArchiveLineStyle::Plain});
                m_lines.push_back(line);
            }
            continue;
        }

        // A dash line closes a run's header: the line before is its title.
        const std::string_view titleLine = all[i - 1];
        if (titleLine.find('(') != std::string_view::npos) {
            // The stamp is removed, so runs stored with and without a web-page report share one
            // entry. Positions count every line read, empty ones included.
            std::string title(splitStamp(titleBeforeFolder(titleLine)).rest);
            auto [it, fresh] = testAt.try_emplace(title, m_tests.size());
            if (fresh) m_tests.push_back({std::move(title), {}});
            m_tests[it->second].positions.push_back(i);
        }

        std::string_view dateLine = i + 1 < all.size() ? all[i + 1] : std::string_view();
        if (dateLine.find(scale) != std::string_view::npos)
            dateLine = i + 3 < all.size() ? all[i + 3] : std::string_view();
        const std::size_t blank = dateLine.find(' ');
        // A blank at position 0, or none at all, gives no date; dates are de-duplicated in padded
        // form.
        if (blank != std::string_view::npos && blank > 0) {
            std::string date = paddedDate(dateLine.substr(0, blank));
            if (datesSeen.insert(date).second) m_dates.push_back(std::move(date));
        }

        // The title line is the last one shown; it gets its look and an empty
        // line before it.
        if (!titleLine.empty() && !m_view.empty() &&
            m_view.back().text.data() == titleLine.data()) {
            const StampSplit split = splitStamp(titleLine);
            ArchiveViewLine shown{titleLine, ArchiveLineStyle::Title};
            if (split.stamped) {
                std::string text(split.rest);
                text += " [@";
                text += split.stamp;
                text += ']';
                // Deque push_back keeps earlier elements in place, so views made from earlier
                // entries stay valid.
                m_storage->rewritten.push_back(std::move(text));
                shown = {m_storage->rewritten.back(), ArchiveLineStyle::StampedTitle};
            }
            // The title's own entry becomes the empty line, and the styled title follows it.
            m_view.back() = {std::string_view(), ArchiveLineStyle::Plain};
            m_view.push_back(shown);
        }
        // Dash lines stay in m_lines for the search but are never shown in the view.
        m_lines.push_back(line);
    }

    // Ties under compareNoCase are broken by plain byte order, so distinct titles always get a
    // fixed order.
    std::stable_sort(m_tests.begin(), m_tests.end(),
                     [](const ArchiveTestEntry& a, const ArchiveTestEntry& b) {
                         const int c = compareNoCase(a.title, b.title);
                         return c != 0 ? c < 0 : a.title < b.title;
                     });
}

std::string ArchiveFile::viewText() const {
    std::size_t size = 0;
    for (const auto& l : m_view) size += l.text.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& l : m_view) {
        out += l.text;
        out += "\r\n";
    }
    return out;
}

}  // namespace quizora::srv
