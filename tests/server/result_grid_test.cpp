/*
 * Tests ResultGrid, the four-column table of participant, computer, result and mark, together with
 * sortResults. fill writes one row per entry under a header row and records which cells changed.
 * sortAndFill and headerClick sort the list by the grid's key and direction first. view, hintAt
 * and answerLogNameAt give what a row is drawn with, hinted with and linked to. sortResults is
 * checked pass for pass against a bubble sort, so tied rows must end in the same order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "cp1251.h"
#include "results/result_grid.h"
#include "results_fixture.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::str;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// The entry is for run 3 (match key computer + ".3"). Right count score/5 and mark score/20 differ
// with the score, and the time is fixed at 12:34.
ResultEntry result(std::string name, std::string computer, int score, int status = 0,
                   int finalNumber = -1) {
    ResultEntry e;
    e.name = std::move(name);
    e.data.computer = std::move(computer);
    e.data.matchKey = e.data.computer + ".3";
    e.data.score = score;
    e.data.rightCount = score / 5;
    e.data.mark = score / 20;
    e.data.time = "12:34";
    e.data.status = status;
    e.data.finalNumber = finalNumber;
    return e;
}

// Column 0 from row 1 on; row 0 holds the headings.
std::vector<std::string> column0(const ResultGrid& g) {
    std::vector<std::string> out;
    for (int r = 1; r < g.rowCount(); ++r) out.push_back(g.cell(0, r));
    return out;
}

// The sort as the session window has always done it: bubble passes from
// the end of the list to the start until one makes no exchange.
void bubbleSort(std::vector<ResultEntry>& list, int key, bool descending) {
    // Key 0 compares names and key 1 computers, both ignoring case. Every other key, the mark key
    // 3 included, compares scores.
    auto cmp = [key](const ResultEntry& a, const ResultEntry& b) {
        if (key == 0) return compareNoCase(a.name, b.name);
        if (key == 1) return compareNoCase(a.data.computer, b.data.computer);
        return a.data.score - b.data.score;
    };
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        // i walks from the last index down to 1, so each pass compares neighbours from the end
        // toward the start. A swap happens only on a strict difference, so equal rows never cross.
        for (std::size_t i = list.size(); i-- > 1;) {
            int c = cmp(list[i - 1], list[i]);
            if (descending ? c < 0 : c > 0) {
                std::swap(list[i - 1], list[i]);
                exchanged = true;
            }
        }
    }
}

}  // namespace

TEST(ResultGrid, CellsObjectsAndEmptiedRows) {
    // 20 is the question count shown in "(15 из 20)".
    ResultGrid g(20);
    EXPECT_EQ(g.cell(0, 0), "Участник"_cp);
    EXPECT_EQ(g.cell(1, 0), "Компьютер"_cp);
    EXPECT_EQ(g.cell(2, 0), "Результат"_cp);
    EXPECT_EQ(g.cell(3, 0), "Отметка"_cp);

    std::vector<ResultEntry> list{result("A", "W1@10", 75, kStatusStopped, 977),
                                  result("B", "W2@20", 50), result("C", "W3@30", 10)};
    list[0].data.rightCount = 15;
    list[0].data.mark = 4;
    g.fill(list);
    ASSERT_EQ(g.rowCount(), 4);
    EXPECT_EQ(g.cell(2, 1), str("75 (15 из 20)"_cp));
    EXPECT_EQ(g.cell(3, 1), "4:12:34");
    // Column 0's object holds the status and column 1's the final number, which is -1 when there
    // is no suffix.
    EXPECT_EQ(g.object(0, 1), kStatusStopped);
    EXPECT_EQ(g.object(1, 1), 977);
    EXPECT_EQ(g.object(1, 2), -1);

    // Nothing changed: nothing rewritten. One score changed: its two cells.
    g.fill(list);
    EXPECT_THAT(g.changedCells(), IsEmpty());
    // Only the score was edited, with right count and mark left as they were, so only the result
    // cell of row 2 is expected to change.
    list[1].data.score = 55;
    g.fill(list);
    EXPECT_THAT(g.changedCells(), UnorderedElementsAre(std::pair{2, 2}));

    // Fewer results: rows go, the one left is emptied.
    g.fill({});
    ASSERT_EQ(g.rowCount(), 2);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(g.cell(c, 1), "");
        EXPECT_EQ(g.object(c, 1), 0);
    }
    EXPECT_EQ(g.entry(1), nullptr);
    EXPECT_EQ(g.cell(7, 1), "");  // outside the grid
}

TEST(ResultGrid, FirstColumnNarrowsWhenRowsOverflow) {
    ResultGrid g(10);
    std::vector<ResultEntry> list{result("A", "W@1", 1), result("B", "W@2", 2),
                                  result("C", "W@3", 3)};
    g.fill(list);
    EXPECT_EQ(g.columnWidth(0), 290);  // height not known yet
    g.setViewport(100, 24);            // 4 rows of 25 pixels fit exactly
    EXPECT_EQ(g.columnWidth(0), 290);
    list.push_back(result("D", "W@4", 4));
    // Header plus four data rows is five rows, more than the viewport holds. Column 0 loses 17
    // pixels (290 to 273), and the other widths stay as asserted.
    g.fill(list);
    EXPECT_EQ(g.columnWidth(0), 273);
    EXPECT_EQ(g.columnWidth(1), 105);
    EXPECT_EQ(g.columnWidth(2), 102);
    EXPECT_EQ(g.columnWidth(3), 89);
}

TEST(ResultGrid, HeaderClicksSetKeyAndDirection) {
    ResultGrid g(10);
    std::vector<ResultEntry> list{result(str("Борис"_cp), "W@2", 50),
                                  result(str("анна"_cp), "W@3", 90),
                                  result(str("Вера"_cp), "W@1", 70)};
    EXPECT_EQ(g.sortKey(), kSortResult);
    EXPECT_TRUE(g.descending());
    // Results descending by score: анна 90, Вера 70, Борис 50.
    g.sortAndFill(list);
    EXPECT_THAT(column0(g), ElementsAre(str("анна"_cp), str("Вера"_cp), str("Борис"_cp)));
    EXPECT_EQ(g.headerArrow(2), "IMGDOWN");
    EXPECT_EQ(g.headerArrow(0), "");

    struct Click {
        int column;
        int key;
        bool descending;
        std::vector<std::string> names;
    };
    // Clicking the column of the current key flips the direction, while another column sets its
    // key ascending. Computer order follows W@1, W@2, W@3. The mark key orders by score. Columns
    // -1 and 7 map to the result key, so the second of them flips it back to descending. The arrow
    // sits on the key's heading.
    const Click clicks[] = {
        {2, kSortResult, false, {str("Борис"_cp), str("Вера"_cp), str("анна"_cp)}},
        {0, kSortParticipant, false, {str("анна"_cp), str("Борис"_cp), str("Вера"_cp)}},
        {0, kSortParticipant, true, {str("Вера"_cp), str("Борис"_cp), str("анна"_cp)}},
        {1, kSortComputer, false, {str("Вера"_cp), str("Борис"_cp), str("анна"_cp)}},
        {3, kSortMark, false, {str("Борис"_cp), str("Вера"_cp), str("анна"_cp)}},
        {-1, kSortResult, false, {str("Борис"_cp), str("Вера"_cp), str("анна"_cp)}},
        {7, kSortResult, true, {str("анна"_cp), str("Вера"_cp), str("Борис"_cp)}},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.column);
        g.headerClick(c.column, list);
        EXPECT_EQ(g.sortKey(), c.key);
        EXPECT_EQ(g.descending(), c.descending);
        EXPECT_EQ(column0(g), c.names);
        EXPECT_EQ(g.headerArrow(c.key), c.descending ? "IMGDOWN" : "IMGUP");
    }
}

TEST(ResultGrid, EqualKeysKeepTheOrderOfTheList) {
    // Names equal without regard to case, and equal scores.
    std::vector<ResultEntry> list{result(str("иванов"_cp), "B@1", 50),
                                  result(str("Иванов"_cp), "a@1", 50),
                                  result(str("ИВАНОВ"_cp), "A@1", 50)};
    // All names and scores tie, so each key but the computer one leaves the list as it is. "a@1"
    // and "A@1" tie ignoring case and "B@1" is greater, so ascending keeps "a@1" ahead of "A@1",
    // and descending puts "B@1" first.
    for (int key : {0, 1, 2, 3})
        for (bool desc : {false, true}) {
            auto sorted = list;
            sortResults(sorted, key, desc);
            if (key == 1)
                EXPECT_EQ(sorted[0].data.computer, desc ? "B@1" : "a@1");
            else
                EXPECT_EQ(sorted, list) << key << desc;
        }

    // Many ties, compared with the bubble sort pass for pass.
    std::mt19937 rng(7);
    const char* pool[] = {"a", "A", "b", "B", "\xE0", "\xC0", "\xB8", "\xE5", "ab", "Ab", "?"};
    for (int round = 0; round < 200; ++round) {
        std::vector<ResultEntry> l;
        for (int i = 0; i < 12; ++i) {
            // Scores of 0, 25, 50 or 75 and a small name pool force many ties. The time holds the
            // starting position, so tied rows still compare unequal.
            auto e = result(pool[rng() % 11], pool[rng() % 11], static_cast<int>(rng() % 4) * 25);
            e.data.time = std::to_string(i);  // tells equal rows apart
            l.push_back(e);
        }
        for (int key : {0, 1, 2, 3})
            for (bool desc : {false, true}) {
                auto expected = l;
                bubbleSort(expected, key, desc);
                auto got = l;
                sortResults(got, key, desc);
                ASSERT_EQ(got, expected) << key << desc;
            }
    }
}

TEST(ResultGrid, DrawingRulesFollowTheStatus) {
    ResultGrid g(20);
    std::vector<ResultEntry> list{result("Stopped", "WORK1@45120377", 60, kStatusStopped, 977),
                                  result("Done", "WORK2@1", 50, kStatusFinished, 31337),
                                  result("Working", "WORK3@2", 40, kStatusWorking, -1),
                                  result("TimeUp", "WORK4@3", 30, kStatusTimeUp, 5)};
    list[0].data.rightCount = 12;
    list[0].data.mark = 3;
    g.fill(list);

    // The icon in column 0 follows the status (none while working). Stopped rows are indented 21
    // pixels. greyRow marks row 2 grey and row 3 not.
    CellView stopped = g.view(0, 1);
    EXPECT_EQ(stopped.icon, "IMGCANCEL");
    EXPECT_EQ(stopped.indent, 21);
    EXPECT_EQ(g.view(0, 2).icon, "IMGCHECKG");  // second data row is grey
    EXPECT_EQ(g.view(0, 3).icon, "");
    EXPECT_EQ(g.view(0, 4).icon, "IMGTIMEG");
    EXPECT_TRUE(ResultGrid::greyRow(2));
    EXPECT_FALSE(ResultGrid::greyRow(3));

    // The computer column shows only the part before '@'.
    EXPECT_EQ(g.view(1, 1).text, "WORK1");
    CellView res = g.view(2, 1);
    EXPECT_EQ(res.text, "60");
    EXPECT_EQ(res.greyText, "");
    EXPECT_TRUE(res.bold);
    EXPECT_FALSE(g.view(2, 3).bold);
    // The right count appears as grey text only once the question counter is switched on.
    g.setShowQuestCounter(true);
    EXPECT_EQ(g.view(2, 1).greyText, str(" (12 из 20)"_cp));
    // The mark cell draws only the mark, centred and bold, while cell() still returns the whole
    // "mark:time".
    CellView mark = g.view(3, 1);
    EXPECT_EQ(mark.text, "3");
    EXPECT_TRUE(mark.centred);
    EXPECT_TRUE(mark.bold);
    EXPECT_EQ(g.cell(3, 1), "3:12:34");  // reports read the whole text
}

TEST(ResultGrid, HintsAndTheAnswerLogName) {
    ResultGrid g(20);
    std::vector<ResultEntry> list{
        result("Working", "WORK1@45120377", 40),
        result(std::string(60, 'W'), "AVERYLONGCOMPUTERNAME@1", 10, kStatusFinished, 8),
        result("???", "X@1", 0)};
    list[1].data.matchKey = "AVERYLONGCOMPUTERNAME@1.3.08";
    g.fill(list);
    auto width = [](std::string_view t) { return static_cast<int>(t.size()) * 7; };

    // By the cases: the status hint, no hint when the text fits, or the full text. Computer hints
    // give only the part before '@'. The heading row and rows past the end give none.
    EXPECT_EQ(*g.hintAt(0, 1, 10, width), "выполняет тест"_cp);
    EXPECT_EQ(*g.hintAt(0, 2, 23, width), "тест завершен"_cp);
    EXPECT_FALSE(g.hintAt(0, 1, 40, width));  // fits
    EXPECT_EQ(*g.hintAt(0, 2, 40, width), std::string(60, 'W'));
    EXPECT_EQ(*g.hintAt(1, 2, 5, width), "AVERYLONGCOMPUTERNAME");
    EXPECT_FALSE(g.hintAt(1, 1, 5, width));
    EXPECT_FALSE(g.hintAt(2, 1, 5, width));
    EXPECT_FALSE(g.hintAt(0, 0, 5, width));  // heading
    EXPECT_FALSE(g.hintAt(0, 9, 5, width));

    EXPECT_EQ(*g.answerLogNameAt(1), "WORK1@45120377.log.3");
    EXPECT_EQ(*g.answerLogNameAt(2), "AVERYLONGCOMPUTERNAME@1.log.3.08");
    EXPECT_FALSE(g.answerLogNameAt(3));
    EXPECT_FALSE(g.answerLogNameAt(0));
    EXPECT_FALSE(g.answerLogNameAt(4));
}
