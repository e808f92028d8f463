#pragma once
// The question lines of a run or an export: drawn from one test with the
// selection panel's values, or from every test of a multi-test. Each line is
// "test directory|scrambled question line"; a multi-test puts the group
// marker "<?>" + count in front of each test's lines.

#include <string>
#include <string_view>
#include <vector>

#include "media_staging.h"
#include "messages.h"
#include "random_source.h"
#include "selection/multi_test_file.h"
#include "selection/question_selection.h"
#include "session/run_values.h"

namespace quizora::srv {

struct RunQuestionList {
    std::vector<std::string> lines;
    std::vector<RunSection> sections;
};

// Keeps lines from..to (counting from 1) of the list.
void keepRange(std::vector<std::string>& lines, int from, int to);

// Removes lines at uniformly drawn positions among the remaining ones until
// keep are left; the survivors keep their order. Each draw is
// random.below(number of lines remaining) and removes that line.
void drawAtRandom(std::vector<std::string>& lines, int keep, RandomSource& random);

// The lines of dir/test.tst from..to, reduced to count at random when the
// mode is random and either drawNow is set or every station gets the same
// set, each prefixed with the test directory and "|". Empty when count is 0
// or, after an error box, when there is no test.tst.
std::vector<std::string> buildQuestionList(const std::string& testDir, int from, int to, int count,
                                           bool drawNow, DrawMode mode, RandomSource& random,
                                           Messages& messages);

// One test: the panel's range and count; one section titled with the test's
// title (trimmed).
RunQuestionList buildSingleTestList(const std::string& testDir, std::string_view title,
                                    const SelectionPanel& panel, bool drawNow, RandomSource& random,
                                    Messages& messages);

// Every sub-test with a count above 0, in order: its section (the title as
// the entry carries it, with the blank before the parenthesis), unless
// drawNow its group marker, then its lines. A malformed entry gives its
// error boxes and is left out.
RunQuestionList buildMultiTestList(const std::string& testsRoot,
                                   const std::vector<SelectionRecord>& subTests, DrawMode mode,
                                   bool drawNow, RandomSource& random, Messages& messages);

// Network runs build with drawNow false, exports of a test with true.
RunQuestionList buildRunQuestionList(const SelectionPanel& panel, const std::string& testDir,
                                     std::string_view testTitle, const std::string& testsRoot,
                                     const std::vector<SelectionRecord>& subTests, bool drawNow,
                                     RandomSource& random, Messages& messages);

// What the variants generator draws from: per sub-test with a count above
// 0, its count and all its lines from..to.
struct MultiTestPool {
    std::string title;
    int count = 0;
    std::vector<std::string> lines;
};
std::vector<MultiTestPool> buildMultiTestPools(const std::string& testsRoot,
                                               const std::vector<SelectionRecord>& subTests,
                                               Messages& messages);

}  // namespace quizora::srv
