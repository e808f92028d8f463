/*
 * Tests the client's list of running tests: how titles compare and sort, how merging a new set of
 * entries keeps, moves or clears the selection and the register button's state, and how entries
 * are read from a server's list reply or from announcement files in an exchange folder. Each
 * TestList takes a source function that refresh() calls until stop(); a default-constructed source
 * is passed where only merge() is driven by hand. The last test joins both halves: a list fed from
 * the folder loses a withdrawn announcement on its next refresh.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "../temp_dir.h"
#include "active_tests.h"
#include "cp1251.h"
#include "exchange/server_exchange.h"
#include "key_xor_crypt.h"
#include "registration/test_list.h"

using namespace quizora;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Ten bytes used as the session code in the reply and folder cases; a code of another length, as
// "short" below, is not taken.
const std::string kCode = "\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3A";

// Gives an owned std::string for any view, including the _cp literals, so cases and matchers
// compare by value.
std::string str(std::string_view v) {
    return std::string(v);
}

// Titles in the list's current order, for checking the sort with ElementsAre.
std::vector<std::string> titles(const cln::TestList& list) {
    std::vector<std::string> out;
    for (const auto& e : list.entries()) out.push_back(e.title);
    return out;
}

// Reduces compareTitles' result to -1, 0 or 1, because the cases fix only its sign; for example,
// sign(-17) is 0 - 1 = -1.
int sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

// Each case is checked both ways, so the order must be antisymmetric: a pair expected at -1 gives
// 1 when swapped, and 0 gives 0 both ways. The cases put numbers before words and compare them by
// value, even past int range (thirty digits after 99). They ignore letter case, put Latin before
// Cyrillic, place ё between е and ж, and sort a prefix before the longer title.
TEST(TestTitles, Order) {
    struct Case {
        std::string a, b;
        int order;
    } cases[] = {
        {str("9 класс"_cp), str("10 класс"_cp), -1},
        {str("10 класс"_cp), str("Алгебра"_cp), -1},
        {str("Алгебра"_cp), str("9 класс"_cp), 1},
        {str(" 10 б"_cp), str("10 а"_cp), 0},  // equal numbers are equal
        {"007", "7", 0},
        {str("алгебра"_cp), str("АЛГЕБРА"_cp), 0},
        {str("Геометрия"_cp), str("алгебра"_cp), 1},
        {str("ель"_cp), str("ёж"_cp), -1},
        {str("ёж"_cp), str("жук"_cp), -1},
        {"Physics", str("Алгебра"_cp), -1},
        {"Test", "Test 2", -1},
        {"123456789012345678901234567890", "99", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(sign(cln::compareTitles(c.a, c.b)), c.order);
        EXPECT_EQ(sign(cln::compareTitles(c.b, c.a)), -c.order);
    }
}

// With more than one entry nothing is picked for the pupil, so the prompt shows while registering
// stays enabled.
TEST(TestList, SeveralTestsAreSortedAndNoneIsSelected) {
    cln::TestList list({});
    EXPECT_TRUE(
        list.merge({{str("10 класс"_cp), 0}, {str("9 класс"_cp), 1}, {str("Алгебра"_cp), 2}}));
    EXPECT_THAT(titles(list),
                ElementsAre(str("9 класс"_cp), str("10 класс"_cp), str("Алгебра"_cp)));
    EXPECT_EQ(list.selected(), nullptr);
    EXPECT_TRUE(list.promptVisible());
    EXPECT_TRUE(list.registerEnabled());
    EXPECT_EQ(list.registerText(), str("Зарегистрироваться"_cp));

    // Index 1 after sorting is "10 класс", which carries session 0.
    list.select(1);
    ASSERT_NE(list.selected(), nullptr);
    EXPECT_EQ(list.selected()->session, 0);
    EXPECT_FALSE(list.promptVisible());
    // The same tests again change nothing.
    EXPECT_FALSE(
        list.merge({{str("Алгебра"_cp), 2}, {str("9 класс"_cp), 1}, {str("10 класс"_cp), 0}}));
    EXPECT_EQ(list.selectedIndex(), 1);
}

// A lone entry is selected without any select() call, so the prompt is hidden.
TEST(TestList, SingleTestIsSelectedByItself) {
    cln::TestList list({});
    list.merge({{"Physics", 4}});
    ASSERT_NE(list.selected(), nullptr);
    EXPECT_EQ(list.selected()->session, 4);
    EXPECT_FALSE(list.promptVisible());
}

// The selection follows its title, not its index: "0 first" sorts before A and shifts C down, yet
// C stays selected.
TEST(TestList, TestsComeAndGo) {
    cln::TestList list({});
    list.merge({{"A", 0}, {"B", 1}, {"C", 2}});
    list.select(2);
    // A new one arrives: the selection follows its title.
    list.merge({{"A", 0}, {"B", 1}, {"C", 2}, {"0 first", 3}});
    EXPECT_EQ(list.selected()->title, "C");
    // The selected one stops and two remain: nothing is selected.
    list.merge({{"A", 0}, {"B", 1}});
    EXPECT_EQ(list.selected(), nullptr);
    list.select(0);
    // The selected one stops and one remains: that one is selected.
    list.merge({{"B", 1}});
    ASSERT_NE(list.selected(), nullptr);
    EXPECT_EQ(list.selected()->title, "B");
    // None left.
    list.merge({});
    EXPECT_THAT(list.entries(), IsEmpty());
    EXPECT_EQ(list.selected(), nullptr);
    EXPECT_FALSE(list.promptVisible());
    // With no entries, registering is disabled and the button text changes as well.
    EXPECT_FALSE(list.registerEnabled());
    EXPECT_EQ(list.registerText(), str("Не запущен ни один тест"_cp));
}

// Titles that differ only in case make one entry, and the first one seen keeps both its spelling
// and its session.
TEST(TestList, OneEntryPerTitleWhateverTheCase) {
    cln::TestList list({});
    list.merge({{str("Физика"_cp), 1}, {str("ФИЗИКА"_cp), 2}});
    EXPECT_THAT(list.entries(), ElementsAre(cln::TestEntry{str("Физика"_cp), 1}));
    // A title already shown keeps its session number.
    list.merge({{str("физика"_cp), 5}});
    EXPECT_THAT(list.entries(), ElementsAre(cln::TestEntry{str("Физика"_cp), 1}));
}

// After stop(), refresh() no longer takes the source's entries, so B never appears and running()
// reports false.
TEST(TestList, RefreshesFromItsSourceUntilStopped) {
    std::vector<cln::TestEntry> running = {{"A", 0}};
    cln::TestList list([&] { return running; });
    list.refresh();
    EXPECT_EQ(list.entries().size(), 1u);
    running.push_back({"B", 1});
    list.stop();
    list.refresh();
    EXPECT_EQ(list.entries().size(), 1u);
    EXPECT_FALSE(list.running());
}

// Replies as these cases show them: entries end in '|' and their fields are split by '~' as
// session, code, title and time limit. The code is read as a fixed ten bytes, so separators inside
// it split nothing. Titles are trimmed, and an entry is dropped when its limit is 0 or not a
// number or its title is blank. A negative session stops the parse, and an unfinished last entry
// is dropped.
TEST(TestListSources, ListReply) {
    const std::string other = "abcdefghij";
    struct Case {
        const char* what;
        std::string reply;
        std::vector<cln::TestEntry> entries;
    } cases[] = {
        {"empty", "", {}},
        {"no test", "~", {}},
        {"two tests",
         "0~" + kCode + "~" + str("Физика"_cp) + "~20|3~" + other + "~ Algebra ~5|",
         {{str("Физика"_cp), 0}, {"Algebra", 3}}},
        {"code holding the separators", "1~a|b~c|d~ef~T~5|", {{"T", 1}}},
        {"no time limit",
         "0~" + kCode + "~A~0|1~" + kCode + "~B~x|2~" + kCode + "~C~1|",
         {{"C", 2}}},
        {"blank title", "0~" + kCode + "~  ~10|", {}},
        {"negative session ends the reply", "-1~" + kCode + "~A~10|2~" + kCode + "~B~1|", {}},
        {"cut short", "0~" + kCode + "~A~10|1~abc", {{"A", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cln::entriesFromListReply(c.reply), c.entries);
    }
}

// Two runs publish with sessions 0 and 12. Of the hand-written files, only the one with a
// non-numeric suffix gives an entry, with session -1. Files under another key, with two lines, a
// short code, over kMaxAnnouncementBytes, or not named srvready are skipped. A missing folder
// yields an empty list.
TEST(TestListSources, AnnouncementsInTheExchangeFolder) {
    TempDir dir;
    VirtualPacer pacer;
    RecordingMessages messages;
    LocalTestTable table;
    srv::ServerExchange run0(dir.path(), 0, exchangeKey(), pacer, messages, table, nullptr);
    srv::ServerExchange run12(dir.path(), 12, exchangeKey(), pacer, messages, table, nullptr);
    ASSERT_TRUE(run0.publishAnnouncement(kCode, str("История"_cp), 15));
    ASSERT_TRUE(run12.publishAnnouncement(kCode, "Chemistry", 30));
    dir.write("srvready.x", encipher(exchangeKey(), std::nullopt, {kCode, "Odd name", "5"}));
    dir.write("srvready.3", encipher(makeKey(42), std::nullopt, {kCode, "Other key", "5"}));
    dir.write("srvready.4", encipher(exchangeKey(), std::nullopt, {kCode, "Two lines"}));
    dir.write("srvready.5", encipher(exchangeKey(), std::nullopt, {"short", "Short code", "5"}));
    dir.write("srvready.6", std::string(cln::kMaxAnnouncementBytes + 1, 'x'));
    dir.write("test.0", encipher(exchangeKey(), std::nullopt, {kCode, "Not an announcement", "5"}));

    auto entries = cln::entriesFromDirectory(dir.path(), exchangeKey());
    EXPECT_THAT(entries, ::testing::UnorderedElementsAre(cln::TestEntry{str("История"_cp), 0},
                                                         cln::TestEntry{"Chemistry", 12},
                                                         cln::TestEntry{"Odd name", -1}));
    EXPECT_THAT(cln::entriesFromDirectory(dir.path() + "missing/", exchangeKey()), IsEmpty());

    // The list follows the folder: a withdrawn run disappears at the next tick.
    cln::TestList list([&] { return cln::entriesFromDirectory(dir.path(), exchangeKey()); });
    list.refresh();
    EXPECT_THAT(titles(list), ElementsAre("Chemistry", "Odd name", str("История"_cp)));
    run12.withdrawAnnouncement();
    list.refresh();
    EXPECT_THAT(titles(list), ElementsAre("Odd name", str("История"_cp)));
}
