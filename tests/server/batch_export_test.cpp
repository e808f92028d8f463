/*
 * Tests batch export of tests to web pages and the building of variant pages. Page names are
 * suggested from catalog entries and checked so that they cannot leave the output folder. The
 * paths edit writes back only on ok. runBatchExport walks every test and asks a host about each
 * one. BatchOverSamples copies the sample tests into a temporary root, so every page lands there,
 * and ScriptedHost answers each offer from a queue kept per test index while recording what it was
 * offered. The Variants tests check how many all-different variants the pools allow, how lines are
 * drawn in order or at random, and how generateVariants writes one page per variant.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "../temp_dir.h"
#include "cp1251.h"
#include "test_dir.h"
#include "transfer/batch_export.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Turns a string_view, such as a _cp literal, into an owned std::string, so it can fill
// std::string members of the Case tables and be joined with +.
std::string cp(std::string_view v) {
    return std::string(v);
}

// The cases show the shape of a suggestion: a short prefix plus the number as written. "A12" gives
// "a12", and a "Python", "C", "C++" or "Питон" language word gives "py", "c" or "cpp". A bare
// dotted number stands alone, leading spaces are skipped, and a word after the number is dropped
// ("Пример 4 x" gives "p4", "7a b" gives "7a"). An entry with no number gives an empty string.
TEST(BatchExport, SuggestedNames) {
    struct Case {
        std::string entry;
        std::string name;
    };
    const Case cases[] = {
        {cp("A12 Информатика"_cp), "a12"},
        {cp("Python: задача 5"_cp), "py5"},
        {cp("Тест 3.1 Алгоритмы"_cp), "3.1"},
        {cp("  Арифметика (01-arifmetika)"_cp), "a01-arifmetika)"},
        {cp("Пример 4 x"_cp), "p4"},
        {"b7", "b7"},
        {"C: 1", "c1"},
        {cp("Си: 2"_cp), "c2"},
        {cp("Язык C: 3"_cp), "c3"},
        {cp("Язык C++: 7a b"_cp), "cpp7a"},
        {"C++: 8", "cpp8"},
        {cp("Язык Питон: 9"_cp), "py9"},
        {cp("Без номера"_cp), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(suggestedPageName(c.entry), c.name) << c.entry;
}

// An empty result means the name is accepted. "..x" passes because it is neither "." nor "..". The
// rejected set covers empty, dot names, either slash, a drive colon and an absolute path, and
// every rejection carries the same phrase.
TEST(BatchExport, PageNamesStayInTheFolder) {
    for (std::string name : {"a12", "3.1", "page name", "..x"})
        EXPECT_EQ(pageNameProblem(name), "") << name;
    for (std::string name : {"", ".", "..", "../up", "sub/x", "a\\b", "C:x", "/etc/x"})
        EXPECT_THAT(pageNameProblem(name), HasSubstr(cp("без каталогов"_cp))) << name;
}

// The edit works on its own copy of the paths. Leaving the first scope without ok leaves live
// untouched. The same edit object can call ok more than once, and each call writes its current
// fields back.
TEST(BatchExport, SettingsKeepOnlyWhatOkKeeps) {
    WebExportPaths live{"a", "b", "c"};
    {
        WebExportPathsEdit edit(live);
        edit.insertSitePaths();
        EXPECT_EQ(edit.fields().script, "/js");
    }  // closed without OK
    EXPECT_EQ(live.styleSheet, "a");
    WebExportPathsEdit edit(live);
    edit.insertSitePaths();
    edit.ok();
    EXPECT_EQ(live.styleSheet, "/css");
    EXPECT_EQ(live.script, "/js");
    EXPECT_EQ(live.pictures, "/images");
    edit.clearPaths();
    edit.ok();
    EXPECT_EQ(live.pictures, "");
}

// Answers each offer from a script: per test index, the answers in turn.
class ScriptedHost : public BatchExportHost {
public:
    // Reads the test's raw lines without showing messages. An unreadable folder yields an empty
    // list rather than a failure, and each line is tagged with its folder by prefixWithDir.
    std::vector<std::string> selectTest(const TestEntry&, const std::string& testDir) override {
        SilentMessages quiet;
        auto lines = readRawLines(testDir, quiet);
        return prefixWithDir(testDir, lines.value_or(std::vector<std::string>{}));
    }
    // Counts calls, so the tests can check that paths are asked once per run. The style sheet path
    // it sets is what keeps quizora.css from being written.
    void editPaths(WebExportPaths& paths) override {
        ++pathEdits;
        paths.styleSheet = "/css";
    }
    // Records every offer before answering. script[offer.index] creates an empty queue for an
    // unscripted index, and an empty queue always answers Skip with .htm.
    BatchAnswer offer(const BatchOffer& offer) override {
        offers.push_back(offer);
        auto& queue = script[offer.index];
        if (queue.empty()) return {BatchAnswer::Skip, {}, PageExtension::Htm, {}};
        BatchAnswer a = queue.front();
        queue.erase(queue.begin());
        return a;
    }

    // Answers consumed front first, keyed by the test's index in the offer.
    std::map<std::size_t, std::vector<BatchAnswer>> script;
    std::vector<BatchOffer> offers;
    int pathEdits = 0;
};

class BatchOverSamples : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests",
                              dir.file("root"), std::filesystem::copy_options::recursive);
        std::filesystem::create_directory(dir.file("out"));
        request.testsRoot = dir.file("root");
        request.outputFolder = dir.file("out");
    }
    // Sorted so that ElementsAre does not depend on the order in which the directory lists its
    // entries.
    std::vector<std::string> outFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.file("out")))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    BatchExportRequest request;
    ScriptedHost host;
    RecordingMessages messages;
    WebExportPaths paths;
    // The fixed seed keeps any random draw the same on every run.
    StdRandom random{3};
};

// Test 0 first gets "../escape", which is refused with an error and offered again, then gets
// "first". Test 1 is unscripted and skipped, test 2 is saved as .html, and test 3 is skipped, so
// two pages are written from five offers.
TEST_F(BatchOverSamples, OkSavesSkipGoesOn) {
    host.script[0] = {{BatchAnswer::Ok, "../escape", PageExtension::Htm, {}},
                      {BatchAnswer::Ok, "first", PageExtension::Htm, {}}};
    host.script[2] = {{BatchAnswer::Ok, "third", PageExtension::Html, {}}};

    // The return value is the number of pages written.
    EXPECT_EQ(runBatchExport(request, paths, host, messages, random), 2);

    // Each page gets a companion "_files" folder with the same base name.
    EXPECT_THAT(outFiles(), ElementsAre("first.htm", "first_files", "third.html", "third_files"));
    EXPECT_FALSE(dir.exists("escape.htm"));
    // One edit for two saved pages: the paths are asked about once, not once per page.
    EXPECT_EQ(host.pathEdits, 1);
    // The path the user gave replaces the written style sheet.
    EXPECT_FALSE(dir.exists("out/first_files/quizora.css"));
    EXPECT_TRUE(dir.exists("out/first_files/quizora.js"));
    EXPECT_THAT(dir.read("out/first.htm"), HasSubstr(cp1251ToUtf8("<h1>Арифметика</h1>"_cp)));
    EXPECT_THAT(dir.read("out/third.html"), HasSubstr(cp1251ToUtf8("<h1>Информатика</h1>"_cp)));

    // Test 0 offered twice (the refused name), then one offer per test.
    ASSERT_EQ(host.offers.size(), 5u);
    EXPECT_EQ(host.offers[0].title, cp("Арифметика"_cp));
    EXPECT_EQ(host.offers[0].suggestedName, "a01-arifmetika)");
    EXPECT_EQ(host.offers[1].suggestedName, "../escape");
    // The fifth offer belongs to the fourth test, index 3, which is the last one.
    EXPECT_EQ(host.offers[4].index, 3u);

    ASSERT_EQ(messages.entries.size(), 2u);
    EXPECT_EQ(messages.entries[0].kind, RecordingMessages::Entry::Error);
    EXPECT_EQ(messages.entries[0].text, pageNameProblem("../escape"));
    // Reaching the end of the tests ends with this closing notice, after the error for the refused
    // name.
    EXPECT_EQ(messages.entries[1].text, cp("Больше нет тестов для экспорта!"_cp));
}

// A folder given in an answer, with its final separator, becomes the output folder for that page
// and for every later page. Test 2's answer carries no folder, yet its page lands in "other" and
// not in "out".
TEST_F(BatchOverSamples, AnotherFolderChosenInTheWindowTakesThePagesFromThenOn) {
    std::filesystem::create_directory(dir.file("other"));
    host.script[0] = {{BatchAnswer::Ok, "first", PageExtension::Htm, {}}};
    host.script[1] = {{BatchAnswer::Ok, "second", PageExtension::Htm, dir.file("other") + "/"}};
    host.script[2] = {{BatchAnswer::Ok, "third", PageExtension::Htm, {}}};
    EXPECT_EQ(runBatchExport(request, paths, host, messages, random), 3);
    EXPECT_TRUE(dir.exists("out/first.htm"));
    EXPECT_TRUE(dir.exists("other/second.htm"));
    EXPECT_TRUE(dir.exists("other/third.htm"));
    EXPECT_FALSE(dir.exists("out/third.htm"));
}

// Test 0 is unscripted and skipped, and Close on test 1 stops the run: two offers, no pages and no
// notice. Pointing the root at "out", which holds no tests, gives exactly one warning.
TEST_F(BatchOverSamples, CloseStopsAndAnEmptyRootSaysSo) {
    host.script[1] = {{BatchAnswer::Close, {}, PageExtension::Htm, {}}};
    EXPECT_EQ(runBatchExport(request, paths, host, messages, random), 0);
    EXPECT_EQ(host.offers.size(), 2u);
    EXPECT_TRUE(messages.entries.empty());

    request.testsRoot = dir.file("out");
    EXPECT_EQ(runBatchExport(request, paths, host, messages, random), 0);
    EXPECT_THAT(messages.texts(), ElementsAre(cp("В выбранном каталоге нет ни одного теста!"_cp)));
    EXPECT_THAT(messages.kinds(), ElementsAre(RecordingMessages::Entry::Warning));
}

// A pool of size lines named tag0 through tag(size-1), from which each variant takes count lines.
MultiTestPool pool(const std::string& tag, int size, int count) {
    MultiTestPool p;
    p.count = count;
    for (int i = 0; i < size; ++i) p.lines.push_back(tag + std::to_string(i));
    return p;
}

// The expected counts are the smallest size/count over the pools that take lines: 10/3=3 and 7/2=3
// give 3, 4/2=2 and 9/1=9 give 2, and 2/3 gives 0. A pool with count 0 leaves the result unchanged
// (21), and no pools give 0. The word follows the number: 1 and 21 take the first form, 2, 3 and
// 22 the second, and 0, 5, 11 and 112 the third.
TEST(Variants, AllDifferentCountAndItsWord) {
    struct Case {
        std::vector<MultiTestPool> pools;
        int variants;
        std::string word;
    };
    const Case cases[] = {
        {{pool("a", 10, 3), pool("b", 7, 2)}, 3, cp("варианта"_cp)},
        {{pool("a", 1, 1)}, 1, cp("вариант"_cp)},
        {{pool("a", 4, 2), pool("b", 9, 1)}, 2, cp("варианта"_cp)},
        {{pool("a", 10, 2)}, 5, cp("вариантов"_cp)},
        {{pool("a", 11, 1)}, 11, cp("вариантов"_cp)},
        {{pool("a", 21, 1), pool("b", 0, 0)}, 21, cp("вариант"_cp)},
        {{pool("a", 44, 2)}, 22, cp("варианта"_cp)},
        {{pool("a", 112, 1)}, 112, cp("вариантов"_cp)},
        {{pool("a", 2, 3)}, 0, cp("вариантов"_cp)},
        {{}, 0, cp("вариантов"_cp)},
    };
    // The info line is a fixed opening, the number, its word and a fixed ending.
    for (const auto& c : cases) {
        EXPECT_EQ(allDifferentVariants(c.pools), c.variants);
        EXPECT_EQ(variantsInfoLine(c.variants), cp("Можно построить "_cp) +
                                                    std::to_string(c.variants) + " " + c.word +
                                                    cp(", где все задания разные."_cp));
    }
}

// In order, variant n starts each pool at (n-1)*count and wraps. For variant 4, pool a starts at 9
// and gives a9, a0, a1, and pool b starts at 6 and gives b6, b0. The random source is never asked,
// so an empty script is enough.
TEST(Variants, InOrderTakesTurnsAndWraps) {
    const std::vector<MultiTestPool> pools = {pool("a", 10, 3), pool("b", 7, 2)};
    ScriptedRandom unused({});
    EXPECT_THAT(drawVariant(pools, 1, VariantDraw::InOrder, unused),
                ElementsAre("a0", "a1", "a2", "b0", "b1"));
    EXPECT_THAT(drawVariant(pools, 2, VariantDraw::InOrder, unused),
                ElementsAre("a3", "a4", "a5", "b2", "b3"));
    EXPECT_THAT(drawVariant(pools, 4, VariantDraw::InOrder, unused),
                ElementsAre("a9", "a0", "a1", "b6", "b0"));
}

// Each scripted value picks a line to drop from what is left of a pool, until count lines remain.
TEST(Variants, RandomKeepsPoolOrder) {
    const std::vector<MultiTestPool> pools = {pool("a", 5, 2), pool("b", 3, 1)};
    // a: drop a0, then a4 (index 3 of a1..a4), then a1; b: drop b2, then b0.
    ScriptedRandom random({0, 3, 0, 2, 0});
    EXPECT_THAT(drawVariant(pools, 1, VariantDraw::Random, random), ElementsAre("a2", "a3", "b1"));
}

// One question with Cancel is asked for the whole series, not once per page. The name is trimmed
// into the heading, pages are named var1.htm through varN.htm, and a folder without a final
// separator still works.
TEST(Variants, SeriesOfPagesAskedOnce) {
    TempDir dir;
    const std::string testDir =
        std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests/01-arifmetika/";
    SilentMessages quiet;
    MultiTestPool p;
    p.count = 2;
    p.lines = prefixWithDir(testDir, readRawLines(testDir, quiet).value());

    VariantsRequest request;
    request.pools = {p};
    request.variants = 3;
    request.name = cp("  Контрольная "_cp);
    request.folder = dir.file("pages");  // no final separator
    std::filesystem::create_directory(request.folder);
    RecordingMessages messages;
    // The question takes the default answer, yes.
    messages.defaultAnswer = true;
    StdRandom random(5);

    EXPECT_EQ(generateVariants(request, messages, random), 3);
    EXPECT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].kind, RecordingMessages::Entry::QuestionWithCancel);
    for (int n = 1; n <= 3; ++n) {
        const std::string page = dir.read("pages/var" + std::to_string(n) + ".htm");
        EXPECT_THAT(page, HasSubstr(cp1251ToUtf8(cp("<h1>Контрольная<br/> Вариант "_cp) +
                                                 std::to_string(n) + ".</h1>")));
        EXPECT_THAT(page, HasSubstr("name=\"showans\" value=\"1\""));
    }
    // Exactly request.variants pages are written.
    EXPECT_FALSE(dir.exists("pages/var4.htm"));

    // Cancel on the question builds no page at all.
    std::filesystem::remove_all(request.folder);
    std::filesystem::create_directory(request.folder);
    messages.entries.clear();
    // Cancel as the only choice gives 0 pages, and the folder stays empty.
    messages.choices = {Reply::Cancel};
    EXPECT_EQ(generateVariants(request, messages, random), 0);
    EXPECT_THAT(messages.kinds(), ElementsAre(RecordingMessages::Entry::QuestionWithCancel));
    EXPECT_TRUE(std::filesystem::is_empty(request.folder));
}

}  // namespace
