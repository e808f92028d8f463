// Exported pages link to the product's site only when a setting names one,
// and only to a plain web address.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "../temp_dir.h"
#include "cp1251.h"
#include "ini_file.h"
#include "line_mask.h"
#include "quest.h"
#include "random_source.h"
#include "settings/server_settings.h"
#include "transfer/batch_export.h"
#include "transfer/web_export.h"

namespace quizora::srv {
namespace {

using quizora::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// A single number-kind question, "2+2?", whose one right answer is "4". The directory before '|'
// is empty.
std::string questionEntry() {
    TQuest q;
    q.Text = "2+2?";
    q.Kind = kKindNumber;
    q.Count = 1;
    q.Answer[0] = "4";
    q.Right[0] = 1;
    return "|" + scrambleLine(q.toLine());
}

// Every input but `homePage` is fixed, including seed 1 and the "x_files" folder, so two pages
// differ only by the link.
std::string page(const std::string& homePage) {
    WebExportRequest r;
    r.fileName = "x.htm";
    r.questions = {questionEntry()};
    r.title = "T";
    r.year = 2026;
    r.homePage = homePage;
    StdRandom random(1);
    return buildWebPage(r, true, "x_files", random, nullptr);
}

// Rejected settings give an empty link. The address is trimmed, and only http or https, in any
// case, with a host is accepted. Spaces, quotes, angle brackets, backslashes and control bytes
// make it fail.
TEST(WebLink, OnlyPlainWebAddressesAreLinked) {
    struct Case {
        std::string setting;
        std::string link;
    } cases[] = {
        {"", ""},
        {"https://school.example.org/", "https://school.example.org/"},
        {"  http://school.example.org/tests?a=1&b=2  ", "http://school.example.org/tests?a=1&b=2"},
        {"HTTPS://School.Example.Org", "HTTPS://School.Example.Org"},
        {"javascript:alert(1)", ""},
        {"data:text/html,hi", ""},
        {"ftp://school.example.org/", ""},
        {"//school.example.org/", ""},
        {"school.example.org", ""},
        {"http://", ""},
        {"https:///etc/passwd", ""},
        {"http://a b", ""},
        {"http://a\"onmouseover=\"x", ""},
        {"http://a'b", ""},
        {"http://a<b>", ""},
        {"http://a\\b", ""},
        {std::string("http://a\x01"
                     "b",
                     10),
         ""},
    };
    for (const auto& c : cases) EXPECT_EQ(webLinkAddress(c.setting), c.link) << c.setting;
}

TEST(WebLink, PageWithoutASiteHasNoLink) {
    const std::string p = page("");
    EXPECT_THAT(p, HasSubstr("<div id=\"header\">" + std::string("Программный комплекс "_cp) +
                             "Quizora</div>"));
    EXPECT_THAT(p, Not(HasSubstr("<a ")));
    EXPECT_THAT(p, Not(HasSubstr("http://q")));
    EXPECT_THAT(p, Not(HasSubstr("https://")));
    // Without a site the footer cell stays empty.
    EXPECT_THAT(p, HasSubstr("<td class=\"r\"></td>"));
    // A setting that is no web address counts as none.
    EXPECT_EQ(page("javascript:alert(1)"), p);
}

TEST(WebLink, PageWithASiteLinksHeaderAndFooterToIt) {
    const std::string p = page("https://school.example.org/?a=1&b=2");
    // The '&' in the address is escaped as "&amp;" both in the href and in the visible footer
    // text.
    const std::string href = "<a href=\"https://school.example.org/?a=1&amp;b=2\">";
    EXPECT_THAT(p, HasSubstr(std::string("Программный комплекс "_cp) + href + "Quizora</a>"));
    EXPECT_THAT(
        p, HasSubstr("<td class=\"r\">" + href + "https://school.example.org/?a=1&amp;b=2</a>"));
}

// All three objects share one folder, so each load reads the file the previous save wrote. The
// braces end the first object's life before the reload.
TEST(WebLink, SettingIsReadAndKeptByTheSettingsFile) {
    TempDir dir;
    ProgramFolders folders;
    folders.program = folders.config = folders.data = dir.path();
    {
        ServerSettings settings(folders);
        RecordingMessages messages;
        settings.load(messages);
        EXPECT_EQ(settings.homePage, "");
        ASSERT_TRUE(settings.save(messages));
        // A file that names no site gets no key.
        EXPECT_FALSE(IniFile(settings.iniPath()).keyExists("General", "HomePage"));
        settings.homePage = "https://school.example.org/";
        // The second save is the one that stores the address for the next object to read.
        ASSERT_TRUE(settings.save(messages));
    }
    ServerSettings again(folders);
    RecordingMessages messages;
    again.load(messages);
    EXPECT_EQ(again.homePage, "https://school.example.org/");
    again.homePage.clear();
    // Saving the cleared value must make the next load see an empty address.
    ASSERT_TRUE(again.save(messages));
    ServerSettings cleared(folders);
    cleared.load(messages);
    EXPECT_EQ(cleared.homePage, "");
}

// The batch tools hand the setting to every page they write.
TEST(WebLink, BatchPagesCarryTheLink) {
    TempDir dir;
    const std::string site = "https://school.example.org/";
    RecordingMessages messages;
    StdRandom random(1);

    VariantsRequest variants;
    variants.pools = {{"T", 1, {questionEntry()}}};
    variants.variants = 1;
    variants.name = "V";
    variants.folder = dir.path();
    variants.showWrong = ShowWrongAnswers::Yes;
    variants.homePage = site;
    // One variant is requested, so exactly one page, var1.htm, is written.
    ASSERT_EQ(generateVariants(variants, messages, random), 1);
    EXPECT_THAT(dir.read("var1.htm"), HasSubstr("<a href=\"" + site + "\">Quizora</a>"));

    // `selectTest` always supplies the same question. `offer` accepts the first offer under the
    // name "page" and closes on every later one.
    struct Host : BatchExportHost {
        std::vector<std::string> selectTest(const TestEntry&, const std::string&) override {
            return {questionEntry()};
        }
        BatchAnswer offer(const BatchOffer&) override {
            BatchAnswer a;
            a.choice = offered++ == 0 ? BatchAnswer::Ok : BatchAnswer::Close;
            a.name = "page";
            return a;
        }
        int offered = 0;
    } host;
    // The smallest test tree the batch run is expected to find under `testsRoot`: a description
    // file and an empty test file in root/t.
    dir.write("root/t/test.dsc", "T\r\n5\r\n");
    dir.write("root/t/test.tst", "");
    BatchExportRequest batch;
    batch.testsRoot = dir.file("root/");
    batch.outputFolder = dir.file("out/");
    batch.homePage = site;
    // The output folder is created before the run.
    std::filesystem::create_directory(dir.file("out"));
    WebExportPaths paths;
    ASSERT_EQ(runBatchExport(batch, paths, host, messages, random), 1);
    EXPECT_THAT(dir.read("out/page.htm"), HasSubstr("<a href=\"" + site + "\">Quizora</a>"));
}

}  // namespace
}  // namespace quizora::srv
