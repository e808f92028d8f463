#pragma once
// The multi-test file: a named selection of questions from several tests of
// one tests root, one selection line per test, and its merge with the tests
// the root holds now.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "test_dir.h"

namespace quizora::srv {

// A multi-test file is a few lines per test of a root; anything beyond this
// is not one and is not read.
inline constexpr std::size_t kMaxMultiTestFileBytes = 4u * 1024u * 1024u;

inline constexpr std::string_view kDefaultMultiTestFile = "multitest.tst";
// A time line that is not a number.
inline constexpr int kBadMultiTestMinutes = 10;

// What one test contributes to a multi-test.
struct TTestData {
    int count = 0;  // questions each pupil gets from this test; 0: not used
    int total = 0;  // questions in the test's test.tst
    int from = 1;   // first question of the range, from 1; 0 leaves the test out
    int to = -1;    // last question of the range; -1: up to the last

    bool operator==(const TTestData&) const = default;
};

// A test's catalog entry text ("Title (folder)") and its selection.
struct SelectionRecord {
    std::string entry;
    TTestData data;

    bool operator==(const SelectionRecord&) const = default;
};

// «3~Дроби (drobi)», «2[5-12]~Степени (step)»: the range is written only
// when it is not the whole test.
std::string formatSelectionLine(const SelectionRecord& record);
// Lenient: numbers that are not numbers take their defaults; a line without
// "~" is a bare entry with count 0.
SelectionRecord parseSelectionLine(std::string_view line);

struct MultiTestContent {
    std::string name;
    std::optional<int> minutes;  // only when line 1 is a time line
    // In file order, one per entry (the first line of an entry wins).
    std::vector<SelectionRecord> records;
};

// Nothing when the text has no line at all.
std::optional<MultiTestContent> parseMultiTestFile(std::string_view bytes);
std::string formatMultiTestFile(std::string_view name, int minutes,
                                const std::vector<SelectionRecord>& records);

// One multi-test of a folder: its file name (no folder) and its name.
struct MultiTestEntry {
    std::string file;
    std::string name;

    bool operator==(const MultiTestEntry&) const = default;
};

// "multitest.tst", "multitest1.tst", ...: the names this system gives
// multi-test files (letter case ignored, as on the systems the files come
// from). Never a name with a folder part.
bool isMultiTestFileName(std::string_view name);

// Every readable multi-test file of the folder that has at least one line,
// in natural order of the file names.
std::vector<MultiTestEntry> listMultiTests(const std::string& folder);

// The selection of every test of the catalog that has a test.tst, in catalog
// order: the stored record brought into the test's bounds, or a new one with
// count 0 over the whole test. Records of tests no longer in the root are
// dropped. A test.tst that cannot be read gives an error box and no record.
std::vector<SelectionRecord> mergeWithRoot(const std::vector<SelectionRecord>& stored,
                                           const std::string& testsRoot,
                                           const std::vector<TestEntry>& catalog,
                                           Messages& messages);

// The rules a record's numbers keep on the grid: the range inside the test,
// the count inside the range; a zero "from" leaves the test out.
void normaliseRecord(TTestData& data);

// The number of lines of a question file as the line readers count them.
std::size_t countLines(std::string_view text);

}  // namespace quizora::srv
