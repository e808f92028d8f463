/*
 * Builds the question lines a run or an export sends out. Each test's test.tst is read, cut to the
 * from..to range by keepRange, and thinned to the wanted count by drawAtRandom when the draw mode
 * and drawNow call for it; the surviving lines get the test directory prefix. The single-test path
 * takes range and count from the SelectionPanel. The multi-test path takes them from each
 * SelectionRecord and adds a section, and for later draws a group marker, per sub-test.
 * buildMultiTestPools reads the same ranges without drawing.
 */
#include "selection/run_question_list.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "cp1251.h"
#include "file_util.h"
#include "test_dir.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Counts of alive lines over power-of-two blocks, so that finding the k-th
// remaining line and removing it are logarithmic and a draw from a large
// test stays fast.
class AliveIndex {
public:
    // A Fenwick tree over 1-based slots: slot i covers the i & -i lines ending at it, so with
    // every line alive its count is that width. m_top is the largest power of two not above n, the
    // first step of the descent in find.
    explicit AliveIndex(std::size_t n) : m_tree(n + 1) {
        for (std::size_t i = 1; i <= n; ++i) m_tree[i] = i & (~i + 1);  // all alive
        m_top = 1;
        while (m_top * 2 <= n) m_top *= 2;
    }
    // Position (from 0) of the k-th alive line (from 0).
    std::size_t find(std::size_t k) const {
        std::size_t pos = 0;
        std::size_t rest = k + 1;
        // Moves right while the block ahead holds fewer alive lines than are still sought, ending
        // on the last slot whose prefix count is below k + 1. Example with 4 alive lines (tree
        // 1,2,1,4) and k = 2: step 4 stops (4 ≥ 3), step 2 moves to pos 2 leaving 1, step 1 stops,
        // giving index 2.
        for (std::size_t step = m_top; step > 0; step /= 2) {
            if (pos + step < m_tree.size() && m_tree[pos + step] < rest) {
                pos += step;
                rest -= m_tree[pos];
            }
        }
        return pos;
    }
    void remove(std::size_t index) {
        // Lowers every slot whose block contains the line; each index may be removed once only, or
        // the counts go wrong.
        for (std::size_t i = index + 1; i < m_tree.size(); i += i & (~i + 1)) --m_tree[i];
    }

private:
    std::vector<std::size_t> m_tree;
    std::size_t m_top = 0;
};

// The test folder an entry names, or nothing after the error boxes. A
// folder must be a direct subfolder of the root.
std::optional<std::string> subTestFolder(const std::string& entry, Messages& messages) {
    std::string folder = folderOfEntry(entry, &messages);
    bool bad = folder.empty();
    // A leading dot or any slash would reach outside the root's direct subfolders; such an entry
    // gets this box and then the general one below.
    if (!bad && (folder[0] == '.' || folder.find('/') != std::string::npos ||
                 folder.find('\\') != std::string::npos)) {
        messages.error(std::string("Неверная информация о тесте: '"_cp) + entry + "'.");
        bad = true;
    }
    if (bad) {
        messages.error(std::string("Неправильная информация о тесте '"_cp) + entry + "'.");
        return std::nullopt;
    }
    return folder;
}

}  // namespace

void keepRange(std::vector<std::string>& lines, int from, int to) {
    const std::size_t last = static_cast<std::size_t>(std::max(0, to));
    if (lines.size() > last) lines.resize(last);
    const std::size_t skip =
        std::min(lines.size(), static_cast<std::size_t>(std::max(0, from - 1)));
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(skip));
}

void drawAtRandom(std::vector<std::string>& lines, int keep, RandomSource& random) {
    const std::size_t target = static_cast<std::size_t>(std::max(0, keep));
    const std::size_t n = lines.size();
    if (n <= target) return;
    AliveIndex alive(n);
    std::vector<char> removed(n, 0);
    // Each pass removes one alive position, clamped into 0..remaining - 1; from 5 lines keeping 3
    // the draws are below(5) then below(4).
    for (std::size_t remaining = n; remaining > target; --remaining) {
        const int drawn = random.below(static_cast<int>(remaining));
        const std::size_t k = std::min(remaining - 1, static_cast<std::size_t>(std::max(0, drawn)));
        const std::size_t index = alive.find(k);
        removed[index] = 1;
        alive.remove(index);
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (removed[i]) continue;
        if (out != i) lines[out] = std::move(lines[i]);
        ++out;
    }
    lines.resize(out);
}

std::vector<std::string> buildQuestionList(const std::string& testDir, int from, int to, int count,
                                           bool drawNow, DrawMode mode, RandomSource& random,
                                           Messages& messages) {
    // No directory at all must not become the file system's root.
    if (testDir.empty() || !fileExists(withSlash(testDir) + std::string(kQuestionFile))) {
        messages.error(std::string("Файл 'test.tst' с вопросами не найден в каталоге '"_cp) +
                       testDir + "'.");
        return {};
    }
    // Checked after the file, so a missing test.tst is reported even when nothing is wanted.
    if (count <= 0) return {};
    auto lines = readRawLines(testDir, messages);
    if (!lines) return {};
    keepRange(*lines, from, to);
    // With different sets every station draws for itself from the range.
    if (mode.random && (drawNow || !mode.differentSets)) drawAtRandom(*lines, count, random);
    return prefixWithDir(testDir, *lines);
}

RunQuestionList buildSingleTestList(const std::string& testDir, std::string_view title,
                                    const SelectionPanel& panel, bool drawNow, RandomSource& random,
                                    Messages& messages) {
    RunQuestionList list;
    list.lines = buildQuestionList(testDir, panel.from(), panel.to(), panel.count(), drawNow,
                                   panel.drawMode(), random, messages);
    // The section counts the lines actually built: 0 after an error, fewer than the panel's count
    // when the range is shorter.
    list.sections.push_back({trim(title), static_cast<int>(list.lines.size())});
    return list;
}

RunQuestionList buildMultiTestList(const std::string& testsRoot,
                                   const std::vector<SelectionRecord>& subTests, DrawMode mode,
                                   bool drawNow, RandomSource& random, Messages& messages) {
    const std::string root = withSlash(testsRoot);
    RunQuestionList list;
    for (const SelectionRecord& sub : subTests) {
        if (sub.data.count <= 0) continue;
        auto folder = subTestFolder(sub.entry, messages);
        if (!folder) continue;
        std::vector<std::string> lines =
            buildQuestionList(root + *folder + "/", sub.data.from, sub.data.to, sub.data.count,
                              drawNow, mode, random, messages);
        list.sections.push_back({titleOfEntry(sub.entry, nullptr), static_cast<int>(lines.size())});
        // The marker carries the requested count, not the number of lines built, and is written
        // even when the group's lines came out empty.
        if (!drawNow)
            list.lines.push_back(std::string(kGroupMarker) + std::to_string(sub.data.count));
        list.lines.insert(list.lines.end(), std::make_move_iterator(lines.begin()),
                          std::make_move_iterator(lines.end()));
    }
    return list;
}

RunQuestionList buildRunQuestionList(const SelectionPanel& panel, const std::string& testDir,
                                     std::string_view testTitle, const std::string& testsRoot,
                                     const std::vector<SelectionRecord>& subTests, bool drawNow,
                                     RandomSource& random, Messages& messages) {
    // In the multi-test case the panel's range and count are ignored; only its draw mode is used.
    if (panel.multiTest())
        return buildMultiTestList(testsRoot, subTests, panel.drawMode(), drawNow, random, messages);
    return buildSingleTestList(testDir, testTitle, panel, drawNow, random, messages);
}

std::vector<MultiTestPool> buildMultiTestPools(const std::string& testsRoot,
                                               const std::vector<SelectionRecord>& subTests,
                                               Messages& messages) {
    const std::string root = withSlash(testsRoot);
    // A count of "all" never draws, so no generator is asked.
    ScriptedRandom unused({});
    std::vector<MultiTestPool> pools;
    for (const SelectionRecord& sub : subTests) {
        if (sub.data.count <= 0) continue;
        auto folder = subTestFolder(sub.entry, messages);
        if (!folder) continue;
        MultiTestPool pool;
        pool.title = titleOfEntry(sub.entry, nullptr);
        pool.count = sub.data.count;
        // pool.count keeps the requested count while lines hold the whole range.
        pool.lines =
            buildQuestionList(root + *folder + "/", sub.data.from, sub.data.to,
                              std::numeric_limits<int>::max(), true, DrawMode{}, unused, messages);
        pools.push_back(std::move(pool));
    }
    return pools;
}

}  // namespace quizora::srv
