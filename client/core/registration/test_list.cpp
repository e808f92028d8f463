/*
 * Builds and keeps the registration window's list of running tests. Entries come either from the
 * announcement files of an exchange folder, opened with the exchange key, or from a server's LIST
 * reply, and both are capped at kMaxListedTests. Each refresh merges the source's entries by
 * title, compared without letter case, so a title already shown keeps its entry and session. After
 * any change the list is re-sorted with compareTitles and the selection is found again by title.
 */
#include "registration/test_list.h"

#include <algorithm>

#include "active_tests.h"
#include "cp1251.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "text_util.h"

namespace quizora::cln {

namespace {

constexpr std::string_view kAnnouncementPrefix = "srvready.";
constexpr unsigned char kLowerYo = 0xB8;
constexpr unsigned char kLowerYe = 0xE5;

// Alphabetical weight of a byte, letter case aside: "ё" sorts right after
// "е", as in the alphabet, not before "а" as its code would put it.
int collationWeight(char c) {
    // Weights are doubled so that ё can take the odd slot just above е: е weighs 0xE5*2 = 458, ё
    // weighs 459 and the next byte, 0xE6, weighs 460.
    const auto u = static_cast<unsigned char>(cp1251Lower(c));
    return u == kLowerYo ? kLowerYe * 2 + 1 : u * 2;
}

int compareAlphabetically(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int d = collationWeight(a[i]) - collationWeight(b[i]);
        if (d != 0) return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The leading digits without their leading zeros ("" for zero).
std::string_view leadingNumber(std::string_view s) {
    // For "007b" the end stops at 3 and the start at 2, giving "7"; "000" gives an empty view.
    std::size_t end = 0;
    while (end < s.size() && isDigit(s[end])) ++end;
    std::size_t start = 0;
    while (start < end && s[start] == '0') ++start;
    return s.substr(start, end - start);
}

bool sameTitle(std::string_view a, std::string_view b) {
    return a.size() == b.size() && cp1251Lower(a) == cp1251Lower(b);
}

}  // namespace

std::vector<TestEntry> entriesFromDirectory(const std::string& dir, const std::string& key) {
    const std::string folder = withSlash(dir);
    std::vector<std::string> names;
    for (auto& name : listDir(folder, false))
        if (startsWith(name, kAnnouncementPrefix)) names.push_back(std::move(name));
    // Byte order, so that of two runs with one title the same one is shown
    // on every station.
    std::sort(names.begin(), names.end());
    // The list is cut before any file is read, so a refresh reads at most kMaxListedTests files.
    if (names.size() > kMaxListedTests) names.resize(kMaxListedTests);

    std::vector<TestEntry> entries;
    for (const auto& name : names) {
        auto image = readFile(folder + name, kMaxAnnouncementBytes);
        if (!image) continue;
        std::vector<std::string> lines;
        if (decipher(*image, key, false, lines) != CipherRead::Ok) continue;
        // A file that fails to read or open, has fewer than three lines or has a short first line
        // is skipped without a message.
        if (lines.size() <= 2 || lines[0].size() < kSessionCodeLength) continue;
        TestEntry e;
        e.title = lines[1];
        // Every kept name contains the prefix's dot, so rfind always finds one: "srvready.17"
        // gives 17 and "srvready.x" gives -1.
        e.session = strToIntDef(std::string_view(name).substr(name.rfind('.') + 1), -1);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<TestEntry> entriesFromListReply(std::string_view reply) {
    std::vector<TestEntry> entries;
    for (auto& a : parseActiveTests(reply)) {
        // Only accepted entries count toward the cap.
        if (entries.size() >= kMaxListedTests) break;
        std::string title = trim(a.title);
        if (a.session < 0 || a.code.size() != kSessionCodeLength || title.empty() || a.minutes <= 0)
            continue;
        entries.push_back({std::move(title), a.session});
    }
    return entries;
}

int compareTitles(std::string_view a, std::string_view b) {
    const std::string_view ta = trimView(a);
    const std::string_view tb = trimView(b);
    if (!ta.empty() && !tb.empty() && isDigit(ta.front()) && isDigit(tb.front())) {
        const std::string_view na = leadingNumber(ta);
        const std::string_view nb = leadingNumber(tb);
        if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
        // Once both titles start with digits, the numbers alone decide. "9 класс" comes before "10
        // класс" by digit count, while "07 А" and "7 Б" compare equal (0).
        return na.compare(nb);
    }
    return compareAlphabetically(a, b);
}

void TestList::refresh() {
    if (!m_running) return;
    // Without a source the merge gets no entries, so every shown entry is deleted.
    merge(m_source ? m_source() : std::vector<TestEntry>{});
}

bool TestList::merge(const std::vector<TestEntry>& fresh) {
    // The title is taken before erasing because the erase and the sort move indices.
    const std::string remembered = m_selected >= 0 ? m_entries[m_selected].title : std::string();
    const bool hadSelection = m_selected >= 0;

    bool changed = false;
    std::erase_if(m_entries, [&](const TestEntry& shown) {
        const bool gone = std::none_of(fresh.begin(), fresh.end(), [&](const TestEntry& e) {
            return sameTitle(e.title, shown.title);
        });
        changed = changed || gone;
        return gone;
    });
    for (const auto& e : fresh) {
        // indexOf also sees entries pushed earlier in this loop, so a title repeated in fresh is
        // added once, with its first session.
        if (indexOf(e.title) >= 0) continue;
        m_entries.push_back(e);
        changed = true;
    }
    // An unchanged list keeps its order and selection.
    if (!changed) return false;

    sort();
    m_selected = hadSelection ? indexOf(remembered) : -1;
    // A selection whose title has gone becomes -1. A list of exactly one entry then selects that
    // entry, as it also does when nothing was selected before.
    if (m_selected < 0 && m_entries.size() == 1) m_selected = 0;
    return true;
}

void TestList::sort() {
    // Selection sort; a later entry takes the place only when strictly
    // smaller, so of equal entries the first one found moves up.
    for (std::size_t i = 0; i + 1 < m_entries.size(); ++i) {
        std::size_t least = i;
        for (std::size_t j = i + 1; j < m_entries.size(); ++j)
            if (compareTitles(m_entries[j].title, m_entries[least].title) < 0) least = j;
        if (least != i) std::swap(m_entries[i], m_entries[least]);
    }
}

int TestList::indexOf(std::string_view title) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (sameTitle(m_entries[i].title, title)) return static_cast<int>(i);
    return -1;
}

const TestEntry* TestList::selected() const {
    return m_selected >= 0 ? &m_entries[m_selected] : nullptr;
}

void TestList::select(int index) {
    // Any index outside the entries, -1 included, clears the selection.
    m_selected = index >= 0 && index < static_cast<int>(m_entries.size()) ? index : -1;
}

std::string TestList::registerText() const {
    // The text follows whether the list has any entry, not whether one is selected.
    return registerEnabled() ? std::string("Зарегистрироваться"_cp)
                             : std::string("Не запущен ни один тест"_cp);
}

std::string selectTestPrompt() {
    return std::string("Выберите тест"_cp);
}

}  // namespace quizora::cln
