/*
 * Checks the text form of a multi-test file and how its stored records are fitted to a tests root.
 * Each record is one line holding a count, an optional question range and the test entry.
 * formatSelectionLine and parseSelectionLine convert a single line each way, and
 * formatMultiTestFile and parseMultiTestFile add a name line and a minutes line, with every line
 * ended by CRLF. listMultiTests reports the readable multi-test files of a folder. mergeWithRoot
 * fits stored records to the tests that listTests finds, filling in each test's total and clamping
 * the range and count to it.
 */
#include "selection/multi_test_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "cp1251.h"
#include "file_util.h"
#include "selection_fixtures.h"

namespace quizora::srv {
namespace {

using ::testing::ElementsAre;
using testing::TempDir;
using testing::writeFixtureTest;

// One formatting case. As these cases use TTestData, its fields are count, total, from and to, and
// expected is the whole line written for the entry "T (t)".
struct FormatCase {
    TTestData data;
    const char* expected;
};

class FormatSelectionLine : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatSelectionLine, WritesRangeOnlyWhenNotWhole) {
    const FormatCase& c = GetParam();
    // The range is left out when from is 1 and to reaches the total. {4,20,1,20} gives "4~T (t)",
    // while {3,20,1,19} stops one short of the total and gives "3[1-19]~T (t)".
    EXPECT_EQ(formatSelectionLine({"T (t)", c.data}), c.expected);
}

// The all-zero record also comes out without a range.
INSTANTIATE_TEST_SUITE_P(Cases, FormatSelectionLine,
                         ::testing::Values(FormatCase{{4, 20, 1, 20}, "4~T (t)"},
                                           FormatCase{{4, 20, 5, 20}, "4[5-20]~T (t)"},
                                           FormatCase{{2, 20, 5, 12}, "2[5-12]~T (t)"},
                                           FormatCase{{3, 20, 1, 19}, "3[1-19]~T (t)"},
                                           FormatCase{{0, 0, 0, 0}, "0~T (t)"}));

// One parse case: the line read, the entry expected after the first '~', and the data expected. An
// absent or unreadable range reads as from 1 and to -1.
struct ParseCase {
    std::string line;
    std::string entry;
    TTestData data;  // total is never in the file
};

class ParseSelectionLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSelectionLine, ReadsLeniently) {
    const ParseCase& c = GetParam();
    SelectionRecord r = parseSelectionLine(c.line);
    EXPECT_EQ(r.entry, c.entry);
    EXPECT_EQ(r.data, c.data);
}

// The entry is built from a _cp literal, so the cases include non-ASCII bytes. kDrobi owns a copy
// so it can be joined with "+".
constexpr std::string_view kDrobiView = "Дроби (drobi)"_cp;
const std::string kDrobi = std::string(kDrobiView);

// Reading is lenient. "x[a-b]" falls back to count 0 and from 1, and "2[5-~" keeps from 5 with to
// -1. "99999999999" does not fit an int and gives count 0. "1~A~B (c)" splits only at the first
// '~', and a line with no '~' is all entry with count 0.
INSTANTIATE_TEST_SUITE_P(Cases, ParseSelectionLine,
                         ::testing::Values(ParseCase{"3~" + kDrobi, kDrobi, {3, 0, 1, -1}},
                                           ParseCase{"2[5-12]~S (step)", "S (step)", {2, 0, 5, 12}},
                                           ParseCase{"2[7]~S (s)", "S (s)", {2, 0, 7, -1}},
                                           ParseCase{"x[a-b]~S (s)", "S (s)", {0, 0, 1, -1}},
                                           ParseCase{"2[5-~S (s)", "S (s)", {2, 0, 5, -1}},
                                           ParseCase{"99999999999~S (s)", "S (s)", {0, 0, 1, -1}},
                                           ParseCase{"1~A~B (c)", "A~B (c)", {1, 0, 1, -1}},
                                           ParseCase{kDrobi, kDrobi, {0, 0, 1, -1}}));

// A's whole range 1..20 is written without brackets, so it reads back as from 1 and to -1. B's
// range 3..7 survives the round trip. No total comes back, since the file does not hold it.
TEST(MultiTestFile, RoundTrip) {
    std::vector<SelectionRecord> records{{"A (a)", {4, 20, 1, 20}}, {"B (b)", {2, 10, 3, 7}}};
    const std::string_view name = "Контрольная"_cp;
    const std::string text = formatMultiTestFile(name, 25, records);
    EXPECT_EQ(text, std::string(name) + "\r\n25\r\n4~A (a)\r\n2[3-7]~B (b)\r\n");
    auto back = parseMultiTestFile(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, name);
    EXPECT_EQ(back->minutes, 25);
    ASSERT_EQ(back->records.size(), 2u);
    EXPECT_EQ(back->records[0].data, (TTestData{4, 0, 1, -1}));
    EXPECT_EQ(back->records[1].data, (TTestData{2, 0, 3, 7}));
}

TEST(MultiTestFile, TimeLine) {
    struct Case {
        std::string text;
        std::optional<int> minutes;
        std::size_t records;
    };
    // The second line is the time in minutes. Non-numeric text gives 10, and numbers are clamped
    // to 1..600, so 0 and -5 give 1 and 900 gives 600. A second line shaped like a record is read
    // as a record and leaves minutes unset.
    const Case cases[] = {
        {"N\r\nabc\r\n1~A (a)\r\n", 10, 1},
        {"N\r\n0\r\n", 1, 0},
        {"N\r\n-5\r\n", 1, 0},
        {"N\r\n900\r\n", 600, 0},
        {"N\r\n3~A (a)\r\n", std::nullopt, 1},  // no time line
        {"N", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        auto content = parseMultiTestFile(c.text);
        ASSERT_TRUE(content) << c.text;
        EXPECT_EQ(content->name, "N");
        EXPECT_EQ(content->minutes, c.minutes) << c.text;
        EXPECT_EQ(content->records.size(), c.records) << c.text;
    }
    // Empty text has no name line and yields no content at all, whereas "N" alone still parses.
    EXPECT_FALSE(parseMultiTestFile(""));
}

// When an entry repeats, its first line is kept and later ones are dropped. A keeps count 1 from
// its first line, and only A and B remain.
TEST(MultiTestFile, FirstLineOfAnEntryWins) {
    auto content = parseMultiTestFile("N\r\n10\r\n1~A (a)\r\n2~B (b)\r\n3~A (a)\r\n");
    ASSERT_TRUE(content);
    ASSERT_EQ(content->records.size(), 2u);
    EXPECT_EQ(content->records[0].data.count, 1);
}

// Names are matched without regard to case, must start with "multitest" and end with ".tst", and
// are rejected if they hold a "/" or "\\" separator.
TEST(MultiTestFile, FileNames) {
    for (const char* good : {"multitest.tst", "multitest1.tst", "multitest12.tst", "MultiTest3.TST",
                             "multitest-old.tst"})
        EXPECT_TRUE(isMultiTestFileName(good)) << good;
    for (const char* bad : {"multitest.txt", "test.tst", "multitest", "multites.tst",
                            "a/multitest.tst", "multitest\\1.tst", "xmultitest.tst"})
        EXPECT_FALSE(isMultiTestFileName(bad)) << bad;
}

// Files are sorted by name with embedded numbers compared by value, so multitest2 comes before
// multitest10. Each entry's name is the file's first line. An empty file, a folder with a matching
// name and a file one byte over kMaxMultiTestFileBytes are all left out.
TEST(MultiTestFile, ListsReadableFilesInNaturalOrder) {
    TempDir dir;
    dir.write("multitest10.tst", "Ten\r\n10\r\n");
    dir.write("multitest2.tst", "Two\r\n10\r\n");
    dir.write("multitest.tst", "Plain");
    dir.write("multitest5.tst", "");  // no line: not a multi-test
    dir.write("other.tst", "Other\r\n");
    std::filesystem::create_directory(dir.path() + "multitest7.tst");
    testing::writeSparseFile(dir.path() + "multitest8.tst", kMaxMultiTestFileBytes + 1);
    EXPECT_THAT(listMultiTests(dir.path()), ElementsAre(MultiTestEntry{"multitest.tst", "Plain"},
                                                        MultiTestEntry{"multitest2.tst", "Two"},
                                                        MultiTestEntry{"multitest10.tst", "Ten"}));
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(listMultiTests(dir.path() + "missing/").empty());
}

struct MergeCase {
    const char* name;
    TTestData stored;
    TTestData merged;  // against a test of 20 questions
};

class MergeWithRoot : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeWithRoot, BringsRecordIntoTheTest) {
    const MergeCase& c = GetParam();
    TempDir root;
    writeFixtureTest(root, "t", "T", 20);
    RecordingMessages messages;
    auto merged =
        mergeWithRoot({{"T (t)", c.stored}}, root.path(), listTests(root.path()), messages);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].data, c.merged);
}

// AsRead turns a to of -1 into the total 20. FromAboveTo lowers from 15 to the to of 10, leaving a
// one-question range and a count of 1. CountAboveRange caps 30 at 8 - 5 + 1 = 4. A negative count
// becomes the whole range, 20. A from of 0 keeps the test out with count 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeWithRoot,
    ::testing::Values(MergeCase{"AsRead", {5, 0, 1, -1}, {5, 20, 1, 20}},
                      MergeCase{"ToAboveTotal", {5, 0, 3, 25}, {5, 20, 3, 20}},
                      MergeCase{"NegativeFrom", {5, 0, -3, 10}, {5, 20, 1, 10}},
                      MergeCase{"FromAboveTo", {5, 0, 15, 10}, {1, 20, 10, 10}},
                      MergeCase{"CountAboveTotal", {30, 0, 1, 20}, {20, 20, 1, 20}},
                      MergeCase{"CountAboveRange", {30, 0, 5, 8}, {4, 20, 5, 8}},
                      MergeCase{"NegativeCount", {-1, 0, 1, 20}, {20, 20, 1, 20}},
                      MergeCase{"ZeroFromLeavesTestOut", {3, 0, 0, 20}, {0, 20, 0, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

// Five folders are set up: three full fixture tests, one with no question file, one with an empty
// question file, and one whose question file is a byte over kMaxFileBytes.
TEST(MergeWithRootCatalog, FollowsTheRootsTests) {
    TempDir root;
    writeFixtureTest(root, "t2", "Test 2", 4);
    writeFixtureTest(root, "t10", "Test 10", 6);
    writeFixtureTest(root, "new", "New", 3);
    root.write("notst/test.dsc", "No questions\r\n10\r\n");
    root.write("empty/test.dsc", "Empty\r\n10\r\n");
    root.write("empty/test.tst", "");
    root.write("huge/test.dsc", "Huge\r\n10\r\n");
    testing::writeSparseFile(root.path() + "huge/test.tst", kMaxFileBytes + 1);

    // The stored records come in a different order from the catalog, and one of them names a test
    // the root does not have.
    std::vector<SelectionRecord> stored{{"Test 10 (t10)", {2, 0, 1, -1}},
                                        {"Gone (gone)", {5, 0, 1, -1}},
                                        {"Test 2 (t2)", {1, 0, 2, 3}}};
    RecordingMessages messages;
    auto merged = mergeWithRoot(stored, root.path(), listTests(root.path()), messages);
    // Catalog order; new tests with count 0; gone ones dropped; tests
    // without questions file left out.
    ASSERT_EQ(merged.size(), 4u);
    // The empty question file still gives a row, all zero. The oversize file gives the single
    // read-error message and no row.
    EXPECT_EQ(merged[0].entry, "Empty (empty)");
    EXPECT_EQ(merged[0].data, (TTestData{0, 0, 0, 0}));
    EXPECT_EQ(merged[1].entry, "New (new)");
    // New has total 3 and the whole range, with count 0. Test 2 keeps its range 2..3, and Test 10,
    // read with to -1, gets to 6.
    EXPECT_EQ(merged[1].data, (TTestData{0, 3, 1, 3}));
    EXPECT_EQ(merged[2].entry, "Test 2 (t2)");
    EXPECT_EQ(merged[2].data, (TTestData{1, 4, 2, 3}));
    EXPECT_EQ(merged[3].entry, "Test 10 (t10)");
    EXPECT_EQ(merged[3].data, (TTestData{2, 6, 1, 6}));
    EXPECT_THAT(messages.texts(), ElementsAre(std::string("Ошибка при чтении файла '"_cp) +
                                              root.path() + "huge/test.tst'."));
}

}  // namespace
}  // namespace quizora::srv
