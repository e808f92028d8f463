/*
 * Checks ScaleGrid, an editing model of a marks scale. It has a mark column, a from column and a
 * to column, plus a header row and one row per mark from the highest down to 0, with at least nine
 * rows in all. In standard mode the ranges follow from the highest mark and the highest score.
 * Otherwise they come from stored thresholds, and each cell edit moves neighbouring rows so the
 * ranges stay adjacent. Wrong input is reported through the messages object, and the grid writes
 * into a MarksScale only when apply is called.
 */
#include "scale_grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "cp1251.h"
#include "messages.h"

using namespace quizora;

namespace {

// Windows-1251 text as a std::string.
std::string str(std::string_view cp) {
    return std::string(cp);
}

constexpr int kFrom = ScaleGrid::kFromColumn;
constexpr int kTo = ScaleGrid::kToColumn;

MarksScale standardScale(int hiMark, int hiPercent) {
    MarksScale s;
    s.setStandard(hiMark, hiPercent);
    return s;
}

// Thresholds are given from the highest mark downward; marks not listed keep threshold 0.
MarksScale specialScale(int hiMark, int hiPercent, std::vector<int> fromTop) {
    MarksThresholds t{};
    for (std::size_t i = 0; i < fromTop.size(); ++i) t[hiMark - i] = fromTop[i];
    MarksScale s;
    s.setSpecial(hiMark, hiPercent, t);
    return s;
}

// "от-до" of every mark row from the top, e.g. "90-100 72-89 ... 0-17".
std::string ranges(const ScaleGrid& grid) {
    std::string out;
    for (int r = 1; r <= grid.hiMark() + 1; ++r) {
        if (!out.empty()) out += ' ';
        out += grid.cell(kFrom, r) + "-" + grid.cell(kTo, r);
    }
    return out;
}

std::string marksColumn(const ScaleGrid& grid) {
    std::string out;
    // Covers every row below the header, blank ones too, so blank rows show as empty entries
    // between commas.
    for (int r = 1; r < grid.rowCount(); ++r) out += grid.cell(ScaleGrid::kMarkColumn, r) + ",";
    return out;
}

class ScaleGridTest : public ::testing::Test {
protected:
    RecordingMessages messages;
};

TEST_F(ScaleGridTest, OpensOnStandardScale) {
    ScaleGrid grid(standardScale(5, 90), messages);
    EXPECT_TRUE(grid.standard());
    EXPECT_EQ(grid.windowHeight(), 122);
    EXPECT_EQ(grid.hiMark(), 5);
    EXPECT_EQ(grid.hiScore(), 90);
    EXPECT_EQ(grid.cell(0, 0), str("отметка"_cp));
    EXPECT_EQ(grid.cell(1, 0), str("от"_cp));
    EXPECT_EQ(grid.cell(2, 0), str("до"_cp));
    // Eight mark rows at least: the two below mark 0 stay blank.
    EXPECT_EQ(grid.rowCount(), 9);
    EXPECT_EQ(marksColumn(grid), "5,4,3,2,1,0,,,");
    for (int r = 7; r <= 8; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(grid.cell(c, r), "");
    // For 5 and 90 each step is 18, giving thresholds 90, 72, 54, 36, 18 and 0. Each row ends one
    // below the start of the row above, and the top row ends at 100.
    EXPECT_EQ(ranges(grid), "90-100 72-89 54-71 36-53 18-35 0-17");
    EXPECT_EQ(ScaleGrid::title(), " Настройка шкалы отметок"_cp);
}

TEST_F(ScaleGridTest, StandardFill) {
    struct Case {
        int hiMark, hiPercent;
        const char* ranges;
    } cases[] = {
        {5, 90, "90-100 72-89 54-71 36-53 18-35 0-17"},
        {3, 100, "100-100 66-99 33-65 0-32"},
        {1, 1, "1-100 0-0"},
        // Thresholds closer than one point: a range that would turn over
        // shrinks to its end, and once below zero both cells become 0.
        {10, 5, "5-100 4-4 3-3 2-2 1-1 0-0 0-0 0-0 0-0 0-0 0-0"},
    };
    // For 3 and 100 the steps give 100, 66, 33 and 0.
    for (const auto& c : cases) {
        ScaleGrid grid(standardScale(c.hiMark, c.hiPercent), messages);
        EXPECT_EQ(ranges(grid), c.ranges) << c.hiMark << "/" << c.hiPercent;
    }
}

TEST_F(ScaleGridTest, OpensOnSpecialScale) {
    // Marks 2, 1 and 0 have threshold 0, so mark 2 ends at 49 and the two below end at -1.
    ScaleGrid grid(specialScale(5, 95, {85, 70, 50}), messages);
    EXPECT_FALSE(grid.standard());
    EXPECT_EQ(grid.windowHeight(), 304);
    EXPECT_EQ(grid.hiScore(), 95);
    // Each row ends one below the start of the row above.
    EXPECT_EQ(ranges(grid), "85-100 70-84 50-69 0-49 0--1 0--1");
}

TEST_F(ScaleGridTest, TickingAndUnticking) {
    ScaleGrid grid(specialScale(5, 90, {85, 70, 50}), messages);
    grid.setStandard(true);
    EXPECT_EQ(grid.windowHeight(), 122);
    EXPECT_EQ(ranges(grid), "90-100 72-89 54-71 36-53 18-35 0-17");
    // Unticking keeps the standard ranges just filled; the earlier special thresholds are not
    // brought back.
    grid.setStandard(false);
    EXPECT_EQ(grid.windowHeight(), 304);
    EXPECT_EQ(ranges(grid), "90-100 72-89 54-71 36-53 18-35 0-17");
}

TEST_F(ScaleGridTest, HiMarkChangeTicksAndRebuilds) {
    ScaleGrid grid(specialScale(5, 90, {85, 70, 50}), messages);
    // A new highest mark ticks the standard box and refills from the kept score: 90 over 3 marks
    // gives 90, 60, 30 and 0.
    EXPECT_TRUE(grid.setHiMark(3));
    EXPECT_TRUE(grid.standard());
    EXPECT_EQ(grid.windowHeight(), 122);
    EXPECT_EQ(grid.rowCount(), 9);
    EXPECT_EQ(marksColumn(grid), "3,2,1,0,,,,,");
    EXPECT_EQ(ranges(grid), "90-100 60-89 30-59 0-29");

    EXPECT_TRUE(grid.setHiMark(12));
    // Twelve marks need thirteen mark rows plus the header, more than the minimum of nine rows.
    EXPECT_EQ(grid.rowCount(), 14);
    EXPECT_EQ(grid.cell(ScaleGrid::kMarkColumn, 13), "0");

    // Only highest marks from 1 to 100 are taken, and a refused value leaves the grid as it was.
    for (int bad : {0, -1, 101}) {
        EXPECT_FALSE(grid.setHiMark(bad));
        EXPECT_EQ(grid.hiMark(), 12);
    }
}

TEST_F(ScaleGridTest, HiScoreChangeRefillsStandard) {
    ScaleGrid grid(specialScale(5, 90, {85, 70, 50}), messages);
    // A new score refills the ranges by the standard rule, 60 over 5 marks stepping by 12, but
    // leaves the box unticked.
    EXPECT_TRUE(grid.setHiScore(60));
    EXPECT_FALSE(grid.standard());
    EXPECT_EQ(ranges(grid), "60-100 48-59 36-47 24-35 12-23 0-11");
    EXPECT_FALSE(grid.setHiScore(0));
    EXPECT_FALSE(grid.setHiScore(101));
    EXPECT_EQ(grid.hiScore(), 60);
}

TEST_F(ScaleGridTest, SelectableCells) {
    ScaleGrid grid(specialScale(5, 90, {85, 70, 50}), messages);
    struct Case {
        int column, row;
        bool selectable;
    } cases[] = {
        {1, 0, false},                                 // header
        {2, 0, false}, {0, 1, false},                  // marks
        {0, 3, false}, {1, 1, true},                   // top "от"
        {2, 1, false},                                 // top "до" is always 100
        {1, 3, true},  {2, 3, true},   {1, 6, false},  // mark 0 starts at 0
        {2, 6, true},  {1, 7, false},                  // blank rows
        {2, 8, false}, {1, 9, false},                  // outside the grid
        {3, 2, false}, {-1, 2, false},
    };
    // Only the from and to cells of mark rows can be chosen, except the fixed top end of 100 and
    // the fixed start 0 of mark 0.
    for (const auto& c : cases)
        EXPECT_EQ(grid.canSelect(c.column, c.row), c.selectable) << c.column << "," << c.row;

    // With the standard scale ticked the grid is hidden: nothing to edit.
    grid.setStandard(true);
    EXPECT_FALSE(grid.canSelect(1, 3));
    EXPECT_FALSE(grid.editCell(1, 3, "40"));
    EXPECT_EQ(grid.cell(1, 3), "54");
}

TEST_F(ScaleGridTest, WrongValuesAreRejected) {
    const std::string prefix(str("Ошибочное значение: "_cp));
    const std::string positive = prefix + str("число должно быть положительным!"_cp);
    const std::string below100 = prefix + str("число должно быть меньше 100!"_cp);
    const std::string integer = prefix + str("надо вводить целое число от 1 до 99!"_cp);
    struct Case {
        const char* text;
        const std::string& message;
    } cases[] = {
        {"0", positive},   {"-5", positive}, {"100", below100},
        {"150", below100}, {"abc", integer}, {"", integer},
        {"1.5", integer},  {"5 5", integer}, {"99999999999", integer},
    };
    // Every wrong text gives exactly one error, with the wording chosen by the case, and leaves
    // the ranges untouched in either column.
    for (const auto& c : cases) {
        for (int column : {kFrom, kTo}) {
            RecordingMessages box;
            ScaleGrid grid(standardScale(5, 90), box);
            grid.setStandard(false);
            EXPECT_FALSE(grid.editCell(column, 3, c.text));
            ASSERT_EQ(box.entries.size(), 1u) << c.text;
            EXPECT_EQ(box.entries[0].kind, RecordingMessages::Entry::Error);
            EXPECT_EQ(box.entries[0].text, c.message) << c.text;
            EXPECT_EQ(ranges(grid), "90-100 72-89 54-71 36-53 18-35 0-17") << c.text;
        }
    }
}

// Each case starts from the standard scale 5/90 opened for editing:
// 5: 90-100, 4: 72-89, 3: 54-71, 2: 36-53, 1: 18-35, 0: 0-17.
TEST_F(ScaleGridTest, EditsKeepRangesAdjacent) {
    // When the top from changes, hiScore follows it. Other edits leave it at 90 even if the top
    // row's start moves, as when mark 4 ending at 50 drags mark 5 to start at 51.
    struct Case {
        const char* what;
        int column, row;
        const char* text;
        const char* ranges;
        int hiScore;
    } cases[] = {
        {"from lowered, one row follows", kFrom, 3, "30", "90-100 72-89 30-71 29-29 18-28 0-17",
         90},
        {"from lowered, cascade stops at mark 0", kFrom, 3, "10", "90-100 72-89 10-71 9-9 8-8 0-7",
         90},
        {"from lowered to 1, all below become 0", kFrom, 2, "1", "90-100 1-89 0-0 0-0 0-0 0-0", 90},
        {"from raised, own end follows and pushes upwards", kFrom, 4, "80",
         "90-100 82-89 81-81 80-80 18-79 0-17", 90},
        {"from raised within its range", kFrom, 5, "35", "90-100 72-89 54-71 36-53 35-35 0-34", 90},
        {"top from lowered sets the score", kFrom, 1, "80", "80-100 72-79 54-71 36-53 18-35 0-17",
         80},
        {"top from raised sets the score", kFrom, 1, "95", "95-100 72-94 54-71 36-53 18-35 0-17",
         95},
        {"to lowered within its range", kTo, 3, "60", "90-100 61-89 54-60 36-53 18-35 0-17", 90},
        {"to lowered below its own start", kTo, 2, "50", "51-100 50-50 49-49 36-48 18-35 0-17", 90},
        {"to lowered below its start, one row follows", kTo, 4, "20",
         "90-100 72-89 21-71 20-20 18-19 0-17", 90},
        {"to of mark 0 lowered", kTo, 6, "5", "90-100 72-89 54-71 36-53 6-35 0-5", 90},
        {"to of mark 0 lowered to 1", kTo, 6, "1", "90-100 72-89 54-71 36-53 2-35 0-1", 90},
        {"to raised, one row follows", kTo, 6, "40", "90-100 72-89 54-71 42-53 41-41 0-40", 90},
        {"to raised under the top", kTo, 2, "99", "100-100 72-99 54-71 36-53 18-35 0-17", 90},
        {"to raised, all above capped at 100", kTo, 5, "99",
         "100-100 100-100 100-100 100-100 18-99 0-17", 90},
        {"same value changes nothing", kFrom, 3, " 54 ", "90-100 72-89 54-71 36-53 18-35 0-17", 90},
        {"blanks around a value", kTo, 3, " 60\t", "90-100 61-89 54-60 36-53 18-35 0-17", 90},
    };
    // In the first case, mark 3 starts at 30, so mark 2 must end at 29; having started at 36, it
    // shrinks to 29-29. Mark 1 then ends at 28 and keeps its start of 18, so the cascade stops.
    for (const auto& c : cases) {
        ScaleGrid grid(standardScale(5, 90), messages);
        grid.setStandard(false);
        EXPECT_TRUE(grid.editCell(c.column, c.row, c.text)) << c.what;
        EXPECT_EQ(ranges(grid), c.ranges) << c.what;
        EXPECT_EQ(grid.hiScore(), c.hiScore) << c.what;
    }
    // No valid edit reports anything.
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(ScaleGridTest, EditsInSequence) {
    ScaleGrid grid(specialScale(5, 95, {85, 70, 50}), messages);
    EXPECT_TRUE(grid.editCell(kTo, 5, "20"));  // 1: 0..20, so 2 starts at 21
    EXPECT_EQ(ranges(grid), "85-100 70-84 50-69 21-49 0-20 0--1");
    EXPECT_TRUE(grid.editCell(kTo, 6, "9"));  // 0: 0..9, so 1 starts at 10
    EXPECT_EQ(ranges(grid), "85-100 70-84 50-69 21-49 10-20 0-9");
}

TEST_F(ScaleGridTest, OkStoresStandardScale) {
    MarksScale scale = specialScale(5, 95, {85, 70, 50});
    ScaleGrid grid(scale, messages);
    grid.setHiMark(4);
    grid.setHiScore(80);
    grid.apply(scale);
    // With the box ticked, only the flag 0, the highest mark and the score are stored, and there
    // is no threshold text.
    EXPECT_FALSE(scale.specScale());
    EXPECT_EQ(scale.scaleText(), "");
    EXPECT_EQ(scale.marksLine(), "0|4|80");
}

TEST_F(ScaleGridTest, OkStoresSpecialScale) {
    MarksScale scale = specialScale(5, 95, {85, 70, 50});
    ScaleGrid(scale, messages).apply(scale);
    EXPECT_TRUE(scale.specScale());
    // The threshold text lists the from value of each mark from the highest down, each ended by a
    // bar.
    EXPECT_EQ(scale.scaleText(), "85|70|50|0|0|0|");

    scale = standardScale(5, 90);
    ScaleGrid grid(scale, messages);
    grid.setStandard(false);
    grid.editCell(kFrom, 1, "85");
    // Mark 2 starting at 1 forces mark 1 to end at 0, so it becomes 0-0.
    grid.editCell(kFrom, 4, "1");
    grid.apply(scale);
    EXPECT_TRUE(scale.specScale());
    EXPECT_EQ(scale.hiMark(), 5);
    EXPECT_EQ(scale.hiPercent(), 85);
    EXPECT_EQ(scale.scaleText(), "85|72|54|1|0|0|");
    // The marks line holds the flag 1 and then each mark with its from value. Since marks 1 and 0
    // both start at 0, a score of 0 gets mark 1.
    EXPECT_EQ(scale.marksLine(), "1|5|85|4|72|3|54|2|1|1|0|0|0");
    EXPECT_EQ(scale.markOf(0), 1);
    EXPECT_EQ(scale.markOf(84), 4);
}

// Thresholds typed into the settings file by hand may be any integer.
TEST_F(ScaleGridTest, ExtremeThresholdsDoNotOverflow) {
    MarksScale scale = specialScale(2, 95, {5, INT_MIN, 7});
    ScaleGrid grid(scale, messages);
    // Mark 1 starting at INT_MIN makes mark 0 end at INT_MIN minus 1 without wrapping, and apply
    // stores the start of mark 0 as 0.
    EXPECT_EQ(ranges(grid), "5-100 -2147483648-4 0--2147483649");
    grid.apply(scale);
    EXPECT_EQ(scale.scaleText(), "5|-2147483648|0|");
}

TEST_F(ScaleGridTest, EditsReachTheScaleOnlyOnOk) {
    MarksScale scale = standardScale(5, 90);
    ScaleGrid grid(scale, messages);
    grid.setStandard(false);
    grid.editCell(kFrom, 1, "85");
    grid.setHiMark(7);
    // Edits and a new highest mark stay in the grid until apply is called.
    EXPECT_EQ(scale.marksLine(), "0|5|90");
}

}  // namespace
