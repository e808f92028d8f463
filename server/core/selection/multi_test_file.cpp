/*
 * Reads and writes multi-test file text, lists a folder's multi-test files and fits stored
 * selections to the tests the root holds now. A file is a name line, a time line and one selection
 * line per test; files without the time line are read too. mergeWithRoot rebuilds the list in
 * catalog order, with each test's total taken as the line count of its question file.
 * normaliseRecord keeps every record in bounds.
 */
#include "selection/multi_test_file.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "cp1251.h"
#include "file_util.h"
#include "natural_order.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only s is lowered, and only A to Z, so the prefix must be given in lowercase.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(s[i]) != prefix[i]) return false;
    return true;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           startsWithNoCase(s.substr(s.size() - suffix.size()), suffix);
}

}  // namespace

std::size_t countLines(std::string_view text) {
    // "a\nb" and "a\nb\n" both give 2, and an empty text gives 0.
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

std::string formatSelectionLine(const SelectionRecord& record) {
    const TTestData& d = record.data;
    std::string line = std::to_string(d.count);
    // With total 20, {count 2, from 5, to 12} writes "2[5-12]~" and the entry; a whole-test range
    // writes only "2~".
    if (d.from > 1 || d.to < d.total)
        line += "[" + std::to_string(d.from) + "-" + std::to_string(d.to) + "]";
    line += "~";
    line += record.entry;
    return line;
}

SelectionRecord parseSelectionLine(std::string_view line) {
    SelectionRecord r;
    // The first '~' splits head from entry, so any later '~' stays in the entry. "2[5]~X" gives
    // count 2 and from 5, with to left at -1, meaning up to the last question. A missing ']' takes
    // the rest of the head.
    const std::size_t tilde = line.find('~');
    if (tilde == std::string_view::npos) {
        r.entry = std::string(line);
        return r;
    }
    r.entry = std::string(line.substr(tilde + 1));
    const std::string_view head = line.substr(0, tilde);
    const std::size_t open = head.find('[');
    r.data.count = strToIntDef(trimView(head.substr(0, open)), 0);
    if (open == std::string_view::npos) return r;
    std::string_view inner = head.substr(open + 1);
    inner = inner.substr(0, inner.find(']'));
    const std::size_t dash = inner.find('-');
    if (dash == std::string_view::npos) {
        r.data.from = strToIntDef(trimView(inner), 1);
        return r;
    }
    r.data.from = strToIntDef(trimView(inner.substr(0, dash)), 1);
    r.data.to = strToIntDef(trimView(inner.substr(dash + 1)), -1);
    return r;
}

std::optional<MultiTestContent> parseMultiTestFile(std::string_view bytes) {
    std::vector<std::string> lines = splitLines(bytes);
    if (lines.empty()) return std::nullopt;
    MultiTestContent c;
    c.name = lines[0];
    std::size_t first = 1;
    // A time line that is not a number gives kBadMultiTestMinutes; either value is then clamped to
    // the allowed minutes.
    if (lines.size() > 1 && lines[1].find('~') == std::string::npos) {
        // Older files have no time line; theirs starts with a selection.
        const int m = strToIntDef(trimView(lines[1]), kBadMultiTestMinutes);
        c.minutes = std::clamp(m, kMinMinutes, kMaxMinutes);
        first = 2;
    }
    std::unordered_set<std::string> seen;
    c.records.reserve(lines.size() - first);
    for (std::size_t i = first; i < lines.size(); ++i) {
        SelectionRecord r = parseSelectionLine(lines[i]);
        if (!seen.insert(r.entry).second) continue;
        c.records.push_back(std::move(r));
    }
    return c;
}

std::string formatMultiTestFile(std::string_view name, int minutes,
                                const std::vector<SelectionRecord>& records) {
    std::vector<std::string> lines;
    lines.reserve(records.size() + 2);
    lines.emplace_back(name);
    lines.push_back(std::to_string(minutes));
    for (const auto& r : records) lines.push_back(formatSelectionLine(r));
    // The name is written as given, so it must be one line, which finishNameEdit checks.
    return joinLinesCrLf(lines);
}

bool isMultiTestFileName(std::string_view name) {
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    // The length check keeps the prefix and suffix from overlapping; anything may stand between
    // them, as in "MultiTest_copy.TST".
    return name.size() >= kDefaultMultiTestFile.size() && startsWithNoCase(name, "multitest") &&
           endsWithNoCase(name, ".tst");
}

std::vector<MultiTestEntry> listMultiTests(const std::string& folder) {
    const std::string base = withSlash(folder);
    std::vector<std::string> files;
    for (std::string& name : listDir(base, false))
        if (isMultiTestFileName(name)) files.push_back(std::move(name));
    // Sorting first fixes the order of ties; the views point into files, which is not changed
    // afterwards.
    std::sort(files.begin(), files.end());
    std::vector<std::string_view> views(files.begin(), files.end());
    std::vector<MultiTestEntry> entries;
    for (std::size_t k : naturalOrder(views)) {
        auto data = readFile(base + files[k], kMaxMultiTestFileBytes);
        if (!data) continue;
        std::string_view text = *data;
        std::size_t lf = text.find('\n');
        // A file readFile does not return, or an empty one, is skipped. The name is the first line
        // without its CR.
        if (text.empty()) continue;
        std::string_view first = text.substr(0, lf);
        if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
        entries.push_back({files[k], std::string(first)});
    }
    return entries;
}

void normaliseRecord(TTestData& d) {
    // With total 10, {count 7, from 6, to -1} gives to 10 and count 5. A test with total 0 ends
    // with to 0, from 0 and count 0.
    if (d.to < 0 || d.to > d.total) d.to = d.total;
    if (d.to < d.from) d.from = d.to;
    if (d.count > d.to - d.from + 1) d.count = d.to - d.from + 1;
    // Never more than the test holds, never below none; a zero "from" is
    // how a test is left out when one question per test is taken.
    d.count = std::max(0, std::min(d.count, d.total));
    if (d.from < 1) d.count = 0;
}

std::vector<SelectionRecord> mergeWithRoot(const std::vector<SelectionRecord>& stored,
                                           const std::string& testsRoot,
                                           const std::vector<TestEntry>& catalog,
                                           Messages& messages) {
    std::unordered_map<std::string_view, const SelectionRecord*> byEntry;
    byEntry.reserve(stored.size());
    for (const auto& r : stored) byEntry.emplace(r.entry, &r);  // the first one wins

    const std::string root = withSlash(testsRoot);
    std::vector<SelectionRecord> merged;
    merged.reserve(catalog.size());
    for (const TestEntry& test : catalog) {
        const std::string folder = folderOfEntry(test.text, nullptr);
        // Entries without a folder and tests without a question file are skipped silently; only a
        // failed read is reported.
        if (folder.empty()) continue;
        const std::string path = root + folder + "/" + std::string(kQuestionFile);
        if (!fileExists(path)) continue;
        auto data = readFile(path);
        if (!data) {
            messages.error(std::string("Ошибка при чтении файла '"_cp) + path + "'.");
            continue;
        }
        const int total = static_cast<int>(countLines(*data));
        SelectionRecord r;
        r.entry = test.text;
        auto found = byEntry.find(test.text);
        if (found == byEntry.end()) {
            r.data = {0, total, 1, total};
            normaliseRecord(r.data);
        } else {
            // A "from" below 0 becomes 1, while 0 stays, so a left-out test stays out. A count
            // outside 0..total becomes the whole test and is then cut to the range: count 50 over
            // 30 questions gives 30.
            TTestData d = found->second->data;
            d.total = total;
            if (d.to < 0 || d.to > d.total) d.to = d.total;
            if (d.from < 0) d.from = 1;
            if (d.to < d.from) d.from = d.to;
            if (d.count < 0 || d.count > d.total) d.count = d.total;
            if (d.count < 0) d.count = 0;
            if (d.count > d.to - d.from + 1) d.count = d.to - d.from + 1;
            normaliseRecord(d);
            r.data = d;
        }
        merged.push_back(std::move(r));
    }
    return merged;
}

}  // namespace quizora::srv
