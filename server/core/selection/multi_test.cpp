/*
 * Keeps the grid of per-test selections for the current multi-test and the list of multi-test
 * files of a folder, and moves them between disk and the window. MultiTest::load reads one file,
 * merges its records with the root's tests through mergeWithRoot and hands the rows to
 * MultiTestGrid. save writes the rows back with the panel's minutes. Every change to the grid
 * reports its two totals through the handler installed in the constructor, so the panel's count
 * follows the grid. Switching, creating and closing save the current multi-test before anything
 * replaces it.
 */
#include "selection/multi_test.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include "cp1251.h"
#include "file_util.h"
#include "test_dir.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Sums are taken in 64 bits and capped here, so a sum above INT_MAX reports INT_MAX instead of
// wrapping.
int clampedSum(std::int64_t sum) {
    return static_cast<int>(std::min<std::int64_t>(sum, INT_MAX));
}

// Bytes 0x80 and above pass, so non-ASCII letters of the name are allowed, while CR and LF are
// caught.
bool hasControlBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

// The whole number a grid cell may hold, or nothing.
std::optional<int> cellNumber(std::string_view text) {
    // Only plain digits pass, so "-3", "+3", " 3" and an empty cell are refused before parsing.
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
    return parseInt(text);
}

}  // namespace

// --- grid ---

void MultiTestGrid::setRows(std::vector<SelectionRecord> rows) {
    m_rows = std::move(rows);
    // Rows from any source are brought under normaliseRecord's rules before the grid shows them.
    for (auto& r : m_rows) normaliseRecord(r.data);
    m_box = GridBox::None;
    totalsChanged();
}

std::string MultiTestGrid::title(std::size_t row) const {
    if (row >= m_rows.size()) return {};
    return trim(titleOfEntry(m_rows[row].entry, nullptr));
}

int MultiTestGrid::value(std::size_t row, GridColumn column) const {
    if (row >= m_rows.size()) return 0;
    const TTestData& d = m_rows[row].data;
    switch (column) {
        case GridColumn::Count:
            return d.count;
        case GridColumn::From:
            return d.from;
        case GridColumn::To:
            return d.to;
        case GridColumn::Total:
            return d.total;
        case GridColumn::Title:
            break;
    }
    return 0;
}

bool MultiTestGrid::canEdit(std::size_t row, GridColumn column) const {
    if (row >= m_rows.size() || readOnly()) return false;
    // Under "one per test" the count is derived from "От", so only the range can be typed; the
    // read-only boxes have already stopped every edit.
    if (column == GridColumn::Count) return m_box != GridBox::OnePerTest;
    return column == GridColumn::From || column == GridColumn::To;
}

bool MultiTestGrid::commitCell(std::size_t row, GridColumn column, std::string_view text,
                               Messages& messages) {
    // A cell that cannot be edited keeps its value and counts as accepted, so the focus can leave
    // it.
    if (!canEdit(row, column)) return true;
    auto number = cellNumber(text);
    if (!number) {
        messages.error(std::string("Введенное значение должно быть целым числом!"_cp));
        return false;
    }
    // The edit goes to a copy and the bounds apply in order: "До" up to the total, "От" up to
    // "До", then the count up to the range length. Take total 10, from 3, to 8, count 4: typing 9
    // in "От" gives from 8 and count 1.
    TTestData d = m_rows[row].data;
    if (column == GridColumn::Count) d.count = *number;
    if (column == GridColumn::From) d.from = *number;
    if (column == GridColumn::To) d.to = *number;
    if (d.to > d.total) d.to = d.total;
    if (d.from > d.to) d.from = d.to;
    if (d.count > d.to - d.from + 1) d.count = d.to - d.from + 1;
    // One question per test: the count follows "От", which is how a test
    // is left out (0) or taken again.
    if (m_box == GridBox::OnePerTest) d.count = d.from >= 1 ? 1 : 0;
    normaliseRecord(d);
    m_rows[row].data = d;
    totalsChanged();
    return true;
}

void MultiTestGrid::setBox(GridBox box) {
    // None only unticks and leaves the rows as they are. AllZero and AllSelected reset each range
    // to the whole test. OnePerTest keeps a left-out test (from 0) out.
    m_box = box;
    for (auto& r : m_rows) {
        TTestData& d = r.data;
        switch (box) {
            case GridBox::AllZero:
                d.count = 0;
                d.from = 1;
                d.to = d.total;
                break;
            case GridBox::AllSelected:
                d.count = d.total;
                d.from = 1;
                d.to = d.total;
                break;
            case GridBox::OnePerTest:
                if (d.from > 0) {
                    // A test without questions has none to give.
                    d.count = std::min(1, d.total);
                    d.from = 1;
                } else {
                    d.count = 0;
                    d.from = 0;
                }
                d.to = d.total;
                break;
            case GridBox::None:
                break;
        }
    }
    totalsChanged();
}

void MultiTestGrid::zeroCounts() {
    for (auto& r : m_rows) r.data.count = 0;
    totalsChanged();
}

int MultiTestGrid::questionTotal() const {
    std::int64_t sum = 0;
    for (const auto& r : m_rows) sum += r.data.total;
    return clampedSum(sum);
}

int MultiTestGrid::chosenTotal() const {
    std::int64_t sum = 0;
    for (const auto& r : m_rows) sum += r.data.count;
    return clampedSum(sum);
}

void MultiTestGrid::totalsChanged() {
    if (m_onTotals) m_onTotals(questionTotal(), chosenTotal());
}

// --- multi-test ---

MultiTest::MultiTest(SelectionPanel& panel, Messages& messages)
    : m_panel(panel), m_messages(messages) {
    // The panel takes the sum of totals as its total and the sum of counts as its count.
    m_grid.onTotals([this](int total, int chosen) { m_panel.applyMultiTestTotals(total, chosen); });
}

std::string MultiTest::pathOf(const MultiTestEntry& entry) const {
    return m_folder + entry.file;
}

std::string MultiTest::currentFile() const {
    return m_selected < 0 ? std::string() : m_entries[static_cast<std::size_t>(m_selected)].file;
}

std::string MultiTest::name() const {
    return m_selected < 0 ? std::string() : m_entries[static_cast<std::size_t>(m_selected)].name;
}

void MultiTest::open(const std::string& testsRoot, const std::string& folder) {
    m_root = withSlash(testsRoot);
    m_folder = withSlash(folder);
    m_nameEditing = false;
    // A folder without multi-test files still gets one entry under the default file name; that
    // file exists only after the first save.
    m_entries = listMultiTests(m_folder);
    if (m_entries.empty()) {
        const std::string_view defaultName = "Мультитест"_cp;
        m_entries.push_back({std::string(kDefaultMultiTestFile), std::string(defaultName)});
    }
    m_selected = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].file == m_rememberedFile) m_selected = static_cast<int>(i);
    // Selections of another root must not stay in place if this one fails.
    m_grid.setRows({});
    load();
}

void MultiTest::forget() {
    // After this, the next open selects the first entry. With no current multi-test, save,
    // refresh, remove and startNameEdit do nothing.
    m_rememberedFile.clear();
    m_selected = -1;
    m_nameEditing = false;
}

void MultiTest::load() {
    // Requires a valid m_selected. If a file exists but cannot be read, saving is blocked and load
    // returns before the grid is set. The rows already in place stay and never overwrite that
    // file. A file that parses to nothing keeps the listed name and gets fresh rows.
    MultiTestEntry& entry = m_entries[static_cast<std::size_t>(m_selected)];
    m_rememberedFile = entry.file;
    m_nameField = entry.name;
    m_saveBlocked = false;
    const std::string path = pathOf(entry);
    std::vector<SelectionRecord> stored;
    if (fileExists(path)) {
        auto data = readFile(path, kMaxMultiTestFileBytes);
        if (!data) {
            m_messages.error(std::string("Не удалось прочитать файл '"_cp) + path + "'.");
            m_saveBlocked = true;
            return;
        }
        if (auto content = parseMultiTestFile(*data)) {
            entry.name = content->name;
            m_nameField = entry.name;
            if (content->minutes) m_panel.setMinutes(*content->minutes);
            stored = std::move(content->records);
        }
    }
    m_grid.setRows(mergeWithRoot(stored, m_root, listTests(m_root), m_messages));
}

void MultiTest::refresh() {
    if (m_selected < 0) return;
    // setRows unticks the box, so the box is read first and ticked again afterwards, which
    // recomputes the counts over the new totals. The grid's rows are merged rather than the
    // file's, so unsaved edits survive.
    const GridBox box = m_grid.box();
    m_grid.setRows(mergeWithRoot(m_grid.rows(), m_root, listTests(m_root), m_messages));
    if (box != GridBox::None) m_grid.setBox(box);
}

void MultiTest::select(std::size_t index) {
    if (index >= m_entries.size() || static_cast<int>(index) == m_selected) return;
    // A failed write has already shown its message, and the switch still goes ahead.
    save();
    m_selected = static_cast<int>(index);
    load();
}

void MultiTest::create() {
    if (m_nameEditing || m_folder.empty()) return;
    save();
    // A file that is there but was not listed (unreadable or empty) is not
    // taken either, so that a new multi-test never overwrites it.
    auto taken = [this](const std::string& file) {
        for (const auto& e : m_entries)
            if (e.file == file) return true;
        return fileExists(m_folder + file);
    };
    const std::string_view baseName = "Мультитест"_cp;
    MultiTestEntry entry{std::string(kDefaultMultiTestFile), std::string(baseName)};
    // Names are tried as multitest.tst, multitest1.tst and so on. With the first two taken, k = 2
    // gives "multitest2.tst", named "Мультитест 2".
    for (int k = 1; taken(entry.file); ++k) {
        entry.file = "multitest" + std::to_string(k) + ".tst";
        entry.name = std::string(baseName) + " " + std::to_string(k);
    }
    // The new entry goes first in the list and is loaded before any file exists, so every test
    // starts at count 0. It reaches disk only through a later save.
    m_entries.insert(m_entries.begin(), entry);
    m_selected = 0;
    load();
    m_grid.zeroCounts();
    startNameEdit();
}

bool MultiTest::remove() {
    if (m_nameEditing || m_selected < 0) return false;
    // At least one entry must remain, because load after erase reads index 0.
    if (m_entries.size() == 1) {
        m_messages.error(std::string("Невозможно удалить единственный мультитест!"_cp));
        return false;
    }
    if (!m_messages.askDestructive(std::string("Вы действительно хотите удалить мультитест '"_cp) +
                                   name() + "'?"))
        return false;
    const std::string path = pathOf(m_entries[static_cast<std::size_t>(m_selected)]);
    // The entry is not saved before removal. A default entry that was never saved has no file to
    // delete.
    if (fileExists(path) && !removeFile(path)) {
        m_messages.error(std::string("Не удалось удалить файл '"_cp) + path + "'.");
        return false;
    }
    m_entries.erase(m_entries.begin() + m_selected);
    m_selected = 0;
    load();
    return true;
}

void MultiTest::startNameEdit() {
    if (m_selected < 0) return;
    m_nameEditing = true;
    m_nameField = name();
}

bool MultiTest::finishNameEdit() {
    if (!m_nameEditing) return true;
    // On either error below, editing stays on with the typed text in the field.
    std::string text = trim(m_nameField);
    if (text.empty()) {
        m_messages.error(std::string("Нужно ввести непустое имя мультитеста!"_cp));
        return false;
    }
    // The name is one line of the multi-test file.
    if (hasControlBytes(text)) {
        m_messages.error(
            std::string("Имя мультитеста не должно содержать управляющих символов."_cp));
        return false;
    }
    m_entries[static_cast<std::size_t>(m_selected)].name = text;
    m_nameField = std::move(text);
    m_nameEditing = false;
    return true;
}

bool MultiTest::close() {
    if (m_nameEditing) {
        if (!finishNameEdit()) return false;
    } else if (m_selected >= 0 && trim(name()).empty()) {
        m_messages.error(std::string("Нужно ввести непустое имя мультитеста!"_cp));
        startNameEdit();
        return false;
    }
    // close returns true once the name is accepted, whatever save returns.
    save();
    return true;
}

bool MultiTest::save() {
    // The block set by a failed read keeps that file's content. The name is written trimmed, along
    // with the panel's current minutes.
    if (m_selected < 0 || m_saveBlocked) return true;
    const MultiTestEntry& entry = m_entries[static_cast<std::size_t>(m_selected)];
    const std::string path = pathOf(entry);
    if (!writeFileAtomic(path,
                         formatMultiTestFile(trim(entry.name), m_panel.minutes(), m_grid.rows()))) {
        m_messages.error(std::string("Не удалось сохранить файл '"_cp) + path + "'.");
        return false;
    }
    return true;
}

}  // namespace quizora::srv
