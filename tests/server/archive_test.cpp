/*
 * Checks how ArchiveFile reads results database text: the alphabetical index of tests with a
 * position list per test, the padded list of storing dates, the displayed view with dashes removed
 * and titles styled, and the plain line list kept for search. It also checks loading from disk
 * with its error codes and size limit. The free helpers for stamps, folder suffixes, dates and
 * times are tested on their own. Most cases build the file from sampleDatabase() with fromText, so
 * only the load test touches the disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../temp_dir.h"
#include "archive/archive.h"
#include "archive_fixture.h"
#include "cp1251.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::cp;
using quizora::testing::kStamp;
using quizora::testing::sampleDatabase;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Collects the indexed test titles in index order, so the whole index can be compared at once.
std::vector<std::string> titles(const ArchiveFile& f) {
    std::vector<std::string> out;
    for (const auto& t : f.tests()) out.push_back(t.title);
    return out;
}

// Copies out each view line's text, so the view can be matched without its styles.
std::vector<std::string> viewTexts(const ArchiveFile& f) {
    std::vector<std::string> out;
    for (const auto& l : f.view()) out.emplace_back(l.text);
    return out;
}

}  // namespace

TEST(ArchiveFile, IndexesTestsOnceEachAlphabetically) {
    const ArchiveFile f = ArchiveFile::fromText(sampleDatabase());
    EXPECT_THAT(titles(f), ElementsAre(cp("Алгебра"_cp), cp("Геометрия"_cp), cp("Физика"_cp)));
    // Both runs of the algebra test, stamped or not, under one entry.
    EXPECT_EQ(f.tests()[0].positions.size(), 2u);
    // The physics test ran once, so its position list holds a single entry.
    EXPECT_EQ(f.tests()[2].positions, std::vector<std::size_t>{1});
}

TEST(ArchiveFile, ListsStoringDatesInFileOrderPadded) {
    // The database appears twice, yet only four dates come back. A date already listed is not
    // listed again, and the order is that of first appearance.
    const ArchiveFile f = ArchiveFile::fromText(sampleDatabase() + sampleDatabase());
    // Dates are right-aligned to 11 characters: "1.05.2008" has 9 and gets two leading spaces,
    // while "12.05.2008" has 10 and gets one.
    EXPECT_THAT(f.dates(), ElementsAre("  1.05.2008", " 12.05.2008", " 13.05.2008", " 14.05.2008"));
}

TEST(ArchiveFile, ViewHidesDashesAndStylesTitles) {
    const ArchiveFile f = ArchiveFile::fromText(sampleDatabase());
    const auto& view = f.view();
    const std::vector<std::string> texts = viewTexts(f);

    // The first run: an empty line replaces nothing before it, the title is
    // navy, its dashes are gone.
    ASSERT_GE(view.size(), 3u);
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1], cp("Физика (phys)"_cp));
    EXPECT_EQ(view[1].style, ArchiveLineStyle::Title);
    EXPECT_EQ(texts[2], "1.05.2008 08:30:00");
    for (const auto& t : texts) EXPECT_FALSE(startsWith(t, "----")) << t;

    // In the view, the stamped run has its stamp moved behind the title in brackets, so its line
    // differs from the unstamped run's title line.
    const std::string stamped = cp("Алгебра (alg) [@"_cp) + kStamp + "]";
    auto at = std::find(texts.begin(), texts.end(), stamped);
    ASSERT_NE(at, texts.end());
    const auto i = static_cast<std::size_t>(at - texts.begin());
    EXPECT_EQ(view[i].style, ArchiveLineStyle::StampedTitle);
    EXPECT_EQ(texts[i - 1], "");
    // The unstamped algebra run keeps exactly one title line of its own.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), cp("Алгебра (alg)"_cp)), 1);

    // Nothing but titles is styled; no empty line is shown except before one.
    for (std::size_t k = 0; k < view.size(); ++k) {
        if (view[k].text.empty()) {
            ASSERT_LT(k + 1, view.size());
            EXPECT_NE(view[k + 1].style, ArchiveLineStyle::Plain);
        }
    }
    // The joined view starts with CR LF for the leading empty line. "Физика (phys)" is 13 bytes in
    // Windows-1251, so 2 + 13 + 2 = 17 bytes cover exactly the first two lines.
    EXPECT_EQ(f.viewText().substr(0, 17), "\r\n" + cp("Физика (phys)"_cp) + "\r\n");
}

TEST(ArchiveFile, KeepsNonEmptyLinesForTheSearch) {
    const ArchiveFile f = ArchiveFile::fromText(sampleDatabase());
    // Unlike the view, lines() drops empty lines but keeps the dash line under a title, as
    // lines()[1] shows.
    for (auto l : f.lines()) EXPECT_FALSE(l.empty());
    EXPECT_EQ(f.lines()[0], cp("Физика (phys)"_cp));
    EXPECT_EQ(f.lines()[1], "-------------");
    EXPECT_EQ(f.lines()[2], "1.05.2008 08:30:00");
}

TEST(ArchiveFile, OddHeadersAreTakenAsTheyCome) {
    // A dash line first is an ordinary line; a title without "(" indexes
    // nothing but still dates its run; LF line ends read like CR LF.
    const ArchiveFile f = ArchiveFile::fromText(
        "------\n\nBez skobok\n----------\n03.02.2010 10:00:00\n\nA 5% - 3\n");
    EXPECT_THAT(f.tests(), IsEmpty());
    EXPECT_THAT(f.dates(), ElementsAre(" 03.02.2010"));
    EXPECT_THAT(viewTexts(f),
                ElementsAre("------", "", "Bez skobok", "03.02.2010 10:00:00", "A 5% - 3"));
    // Two dash lines in a row leave the line before them alone.
    const ArchiveFile g = ArchiveFile::fromText("x\ny (a)\n----\n----\n");
    // Both dash lines vanish, and the title still gets an empty line inserted before it.
    EXPECT_THAT(viewTexts(g), ElementsAre("x", "", "y (a)"));
    // Empty text gives an empty view, not a single empty line.
    EXPECT_THAT(ArchiveFile::fromText("").view(), IsEmpty());
}

TEST(ArchiveFile, LoadsFromDiskOrSaysWhyNot) {
    quizora::testing::TempDir dir;
    dir.write("alltests", sampleDatabase());
    // why starts as TooLarge, so the None check below shows that load really wrote it.
    ArchiveFile::LoadError why = ArchiveFile::LoadError::TooLarge;
    auto f = ArchiveFile::load(dir.file("alltests"), &why);
    ASSERT_TRUE(f);
    EXPECT_EQ(why, ArchiveFile::LoadError::None);
    EXPECT_EQ(f->tests().size(), 3u);
    // Moving keeps the views valid.
    ArchiveFile moved = std::move(*f);
    EXPECT_EQ(moved.lines()[0], cp("Физика (phys)"_cp));

    EXPECT_FALSE(ArchiveFile::load(dir.file("missing"), &why));
    EXPECT_EQ(why, ArchiveFile::LoadError::CannotRead);
    // A folder path fails to load as well; why is not checked for this case.
    EXPECT_FALSE(ArchiveFile::load(dir.path(), &why));
    // A file over the limit is refused whole.
    const std::size_t size = sampleDatabase().size();
    // The limit is inclusive: a file of exactly size bytes loads, and a limit one byte smaller
    // refuses it.
    EXPECT_FALSE(ArchiveFile::load(dir.file("alltests"), &why, size - 1));
    EXPECT_EQ(why, ArchiveFile::LoadError::TooLarge);
    EXPECT_TRUE(ArchiveFile::load(dir.file("alltests"), &why, size));
}

TEST(ArchiveText, StampsAndTitles) {
    const std::string stamped = "@" + kStamp + " " + cp("Алгебра (alg)"_cp);
    const StampSplit s = splitStamp(stamped);
    EXPECT_TRUE(s.stamped);
    EXPECT_EQ(s.stamp, kStamp);
    EXPECT_EQ(s.rest, cp("Алгебра (alg)"_cp));
    // An "@" with no space-separated stamp after it is not taken as a stamp.
    EXPECT_FALSE(splitStamp("@nostamp").stamped);
    EXPECT_FALSE(splitStamp("Test (a)").stamped);

    // Only the last parenthesised group counts as the folder, and the spaces around the title are
    // trimmed.
    EXPECT_EQ(titleBeforeFolder("  Test (x) (folder)"), "Test (x)");
    EXPECT_EQ(titleBeforeFolder(" No folder "), "No folder");
}

TEST(ArchiveText, DatesAndTimes) {
    struct Case {
        std::string_view text;
        std::optional<int> value;
    };
    const Case dates[] = {
        {"12.05.2008", 20080512}, {"1.5.2008", 20080501},
        {" 01.05.08 ", 20080501}, {"29.02.2008", 20080229},
        {"29.02.2009", {}},       {"31.04.2008", {}},
        {"??.??.????", {}},       {"", {}},
        {"12.05.2008x", {}},      {"12-05-2008", {}},
        {"123.05.2008", {}},      {"12.05.200", {}},
    };
    // Dates come back as yyyymmdd: "12.05.2008" gives 2008*10000 + 5*100 + 12 = 20080512, and the
    // two-digit year "08" reads as 2008. No value comes back for impossible days such as 29
    // February 2009 or 31 April, for other separators, for trailing text, or for wrong digit
    // counts.
    for (const auto& c : dates) EXPECT_EQ(parseArchiveDate(c.text), c.value) << c.text;

    const Case times[] = {
        {"10:20:30", 37230}, {"9:05", 32700}, {"24:00:00", {}}, {"??:??:??", {}}, {"10:20:", {}},
    };
    // Times come back as seconds after midnight: 10:20:30 is 36000 + 1200 + 30 = 37230, and 9:05
    // without seconds is 32400 + 300 = 32700. Hour 24 and a dangling colon give no value.
    for (const auto& c : times) EXPECT_EQ(parseArchiveTime(c.text), c.value) << c.text;

    EXPECT_EQ(paddedDate("12.05.2008"), " 12.05.2008");
    EXPECT_EQ(paddedDate("1.05.2008"), "  1.05.2008");
}
