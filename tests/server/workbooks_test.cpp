/*
 * Each sheet writer is run into a real file through saveWorkbook, the bytes are parsed back with
 * the BIFF reader, and the tests check every cell's record type, text or value, style and font
 * index, as well as the column widths and the formula expressions. The fixture's sheet() does the
 * writing and keeps the raw bytes, which widths() and setupRecords() then read. Separate tests
 * cover the archive file names, storing into a folder, the error messages of the exports, and how
 * the rows are built from a ResultGrid.
 */
#include "spreadsheet/workbooks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "../temp_dir.h"
#include "biff_reader.h"
#include "cp1251.h"
#include "file_util.h"
#include "messages.h"
#include "workbooks_fixture.h"

namespace {

using namespace quizora;
using namespace quizora::srv;
using namespace quizora::testing;

// Record types of the BIFF cell records that BiffCell::type is compared with.
constexpr unsigned kLabel = 0x0004;
constexpr unsigned kInteger = 0x0002;
constexpr unsigned kNumber = 0x0003;
constexpr unsigned kFormula = 0x0006;

// Copies the string_view literals (such as the _cp ones) into the std::string fields of the row
// structs.
std::string str(std::string_view v) {
    return std::string(v);
}

class WorkbooksTest : public ::testing::Test {
protected:
    // The file is overwritten on each call, and bytes keeps the last one. widths() and
    // setupRecords() therefore describe the sheet written most recently.
    BiffSheet sheet(const std::function<void(TXlsFile&)>& body) {
        EXPECT_EQ(saveWorkbook(dir.file("w.xls"), body), WorkbookStatus::Written);
        bytes = dir.read("w.xls");
        return biffCells(bytes);
    }
    // The cell at (row, column) or a failure naming it.
    static const BiffCell& at(const BiffSheet& s, int row, int column) {
        // A placeholder with an impossible record type. A missing cell then fails the caller's
        // type check as well, instead of a lookup dereferencing end().
        static const BiffCell kNone = [] {
            BiffCell c;
            c.type = 0xFFFF;
            return c;
        }();
        // Cells are keyed by the (row, column) pair, 1-based as the tests use them.
        auto it = s.find({row, column});
        if (it == s.end()) {
            ADD_FAILURE() << "no cell at " << row << "," << column;
            return kNone;
        }
        return it->second;
    }
    static void expectLabel(const BiffSheet& s, int row, int column, std::string_view text,
                            unsigned style, unsigned font) {
        const BiffCell& c = at(s, row, column);
        EXPECT_EQ(c.type, kLabel) << row << "," << column;
        EXPECT_EQ(c.text, text) << row << "," << column;
        EXPECT_EQ(c.style, style) << row << "," << column;
        EXPECT_EQ(c.font, font) << row << "," << column;
    }
    static void expectNumber(const BiffSheet& s, int row, int column, unsigned type, double value,
                             unsigned style, unsigned font = kXlsNormal) {
        const BiffCell& c = at(s, row, column);
        EXPECT_EQ(c.type, type) << row << "," << column;
        EXPECT_DOUBLE_EQ(c.value, value) << row << "," << column;
        EXPECT_EQ(c.style, style) << row << "," << column;
        EXPECT_EQ(c.font, font) << row << "," << column;
    }
    static void expectFormula(const BiffSheet& s, int row, int column, const TRPNFormula& f,
                              unsigned style, unsigned font) {
        const BiffCell& c = at(s, row, column);
        EXPECT_EQ(c.type, kFormula) << row << "," << column;
        // The formulas are compared by their parsed text. value_or("?") makes an expected formula
        // that cannot be parsed fail the comparison.
        EXPECT_EQ(c.expr, f.parsed().value_or("?")) << row << "," << column;
        EXPECT_EQ(c.style, style) << row << "," << column;
        EXPECT_EQ(c.font, font) << row << "," << column;
    }
    // Pushes RPN in evaluation order, operands before each function with its argument count,
    // giving ROUND(AVERAGE(column first:last), digits).
    static TRPNFormula average(int first, int last, int column, int digits) {
        TRPNFormula f;
        f.addArea(first, column, last, column);
        f.addFunction("AVERAGE", 1);
        f.addInteger(digits);
        f.addFunction("ROUND", 2);
        return f;
    }
    // Builds ROUND(cell × 100, 0), the percentage taken from a class-average cell.
    static TRPNFormula percentOf(int row, int column) {
        TRPNFormula f;
        f.addReference(row, column);
        f.addInteger(100);
        f.addOperator(kRpnMultiply);
        f.addInteger(0);
        f.addFunction("ROUND", 2);
        return f;
    }
    // COLWIDTH records as (first, last, width) and the CODEPAGE that follows.
    std::vector<std::tuple<int, int, int>> widths() const {
        std::vector<std::tuple<int, int, int>> out;
        for (const auto& r : biffRecords(bytes))
            if (r.type == 0x0024)
                out.emplace_back(static_cast<unsigned char>(r.body[0]) + 1,
                                 static_cast<unsigned char>(r.body[1]) + 1,
                                 (static_cast<int>(biffWord(r.body, 2)) - 225) / 255);
        return out;
    }
    // Types of the records after the fonts, up to the first cell.
    std::vector<unsigned> setupRecords() const {
        std::vector<unsigned> out;
        const auto records = biffRecords(bytes);
        // Scanning starts at record 6 and stops at the first record that is neither COLWIDTH
        // (0x0024) nor CODEPAGE (0x0042).
        for (std::size_t i = 6; i < records.size(); ++i) {
            if (records[i].type != 0x0024 && records[i].type != 0x0042) break;
            out.push_back(records[i].type);
        }
        return out;
    }

    TempDir dir;
    std::string bytes;
};

TEST_F(WorkbooksTest, ResultsWorkbook) {
    const std::vector<GridRow> rows{
        {str("Иванов"_cp), "WORK1@45120377", str("100 (20 из 20)"_cp), "5:12:34"},
        {str("Петров"_cp), "@lab", "75", "?"},
        {str("Ли"_cp), "WORK3", str("x7 (3 из 4"_cp), "4"},
    };
    const auto s = sheet([&](TXlsFile& x) { writeResultsSheet(x, rows, "Физика"_cp, kNoon); });

    // Column 1 has width 15, column 2 has 12, column 3 has 17, and columns 4 to 6 share width 9 in
    // one record.
    EXPECT_EQ(widths(), (std::vector<std::tuple<int, int, int>>{
                            {1, 1, 15}, {2, 2, 12}, {3, 3, 17}, {4, 6, 9}}));
    // The CODEPAGE record comes after all the width records.
    EXPECT_EQ(setupRecords().back(), 0x0042u);
    expectLabel(s, 1, 1, "17.05.2024", 1, kXlsNormal);
    expectLabel(s, 1, 2, "10:15:00", 1, kXlsNormal);
    expectLabel(s, 2, 1, "Физика"_cp, 1, kXlsBold);
    const std::string_view heads[] = {"Участник"_cp,  "Компьютер"_cp, "Верных ответов"_cp,
                                      "Результат"_cp, "Отметка"_cp,   "Время"_cp};
    for (int c = 0; c < 6; ++c) expectLabel(s, 3, c + 1, heads[c], 122, kXlsBold);

    // Name and computer cells use style 25, the others 26; on the last pupil row each style is 64
    // higher (89, 90).
    expectLabel(s, 4, 1, "Иванов"_cp, 25, kXlsItalic);
    // The computer text is cut at its "@", so "WORK1@45120377" becomes "WORK1".
    expectLabel(s, 4, 2, "WORK1", 25, kXlsNormal);
    // "100 (20 из 20)" splits into the bracketed text as a label and the leading 100 as an
    // integer. The mark field "5:12:34" splits into the integer 5 and the time "12:34".
    expectLabel(s, 4, 3, "20 из 20"_cp, 26, kXlsNormal);
    expectNumber(s, 4, 4, kInteger, 100, 26);
    expectNumber(s, 4, 5, kInteger, 5, 26);
    expectLabel(s, 4, 6, "12:34", 26, kXlsNormal);

    // "@" first, no brackets, a mark that is not a number, no time.
    expectLabel(s, 5, 2, "@lab", 25, kXlsNormal);
    expectLabel(s, 5, 3, "75", 26, kXlsNormal);
    expectNumber(s, 5, 4, kInteger, 75, 26);
    expectNumber(s, 5, 5, kInteger, 0, 26);
    expectLabel(s, 5, 6, "", 26, kXlsNormal);

    // The last row has the bottom border everywhere.
    expectLabel(s, 6, 1, "Ли"_cp, 89, kXlsItalic);
    expectLabel(s, 6, 2, "WORK3", 89, kXlsNormal);
    // The missing closing bracket still yields "3 из 4". The number is 0 because "x7" does not
    // start with a digit, and the mark "4" without a time gives 4 and an empty time.
    expectLabel(s, 6, 3, "3 из 4"_cp, 90, kXlsNormal);
    expectNumber(s, 6, 4, kInteger, 0, 90);
    expectNumber(s, 6, 5, kInteger, 4, 90);
    expectLabel(s, 6, 6, "", 90, kXlsNormal);
    // 2 cells in row 1, 1 title cell, 6 headings and 3 × 6 pupil cells.
    EXPECT_EQ(s.size(), 2u + 1 + 6 + 18);
}

TEST_F(WorkbooksTest, PercentagesOfEachPupil) {
    const std::vector<AnalysisQuestion> questions{analysedQuestion("0.Q", {{100, "A@1.3.5"},
                                                                           {0, "B@1.3"},
                                                                           {67, "C@1.3"},
                                                                           {65, "D@1.3"},
                                                                           {95, "E@1.3"},
                                                                           {5, "F@1.3"},
                                                                           {50, "A@1.3"}})};
    const std::vector<ResultEntry> results{
        resultOf("a", "A@1.3.5", 100, 5), resultOf("a0", "A@1.3", 50, 3),
        resultOf("b", "B@1.3", 0, 2),     resultOf("c", "C@1.3", 67, 4),
        resultOf("d", "D@1.3", 65, 4),    resultOf("e", "E@1.3", 95, 5),
        resultOf("f", "F@1.3", 5, 2),     resultOf("g", "G@1.3", 0, 2)};
    const auto s = sheet([&](TXlsFile& x) {
        writeQuestionSheet(x, {"T", questions, results, {}}, kNoon);
    });
    // One block, one question: its column is also the block's last (+16).
    expectNumber(s, 4, 2, kInteger, 1, 18);      // 100: the whole key only
    // The value is the percentage divided by 100 and rounded to one decimal, with halves going to
    // the even digit. Only exact 100 and 0 are written as integers: 95 gives 1.0 and 5 gives 0.0,
    // both as NUMBER records.
    expectNumber(s, 5, 2, kNumber, 0.5, 18);     // 50
    expectNumber(s, 6, 2, kInteger, 0, 18);      // 0
    expectNumber(s, 7, 2, kNumber, 0.7, 18);     // 67
    expectNumber(s, 8, 2, kNumber, 0.6, 18);     // 65: 6.5 to the even 6
    expectNumber(s, 9, 2, kNumber, 1.0, 18);     // 95: 9.5 to the even 10
    expectNumber(s, 10, 2, kNumber, 0.0, 18);    // 5
    // A pupil with no line in the question's list gets a one-space label instead of a number.
    expectLabel(s, 11, 2, " ", 82, kXlsNormal);  // not in the list; last row
    expectNumber(s, 4, 3, kInteger, 100, 26);    // score
    expectNumber(s, 11, 4, kInteger, 2, 90);     // mark, last row
}

TEST_F(WorkbooksTest, QuestionWorkbookCutsAnsweredQuestionsIntoBlocksOfHundred) {
    // 135 questions of which 130 were answered; 20 results.
    std::vector<AnalysisQuestion> questions;
    std::vector<ResultEntry> results;
    for (int r = 0; r < 20; ++r)
        results.push_back(
            resultOf("P" + std::to_string(r), "W" + std::to_string(r) + "@1.3", 50 + r, 3 + r % 3));
    std::vector<int> answered;
    for (int q = 0; q < 135; ++q) {
        // Five unanswered questions leave 130 answered ones: 100 in the first block and 30 in the
        // second. The answered list maps each column back to its question index for the expected
        // headings.
        const bool nobody = q == 3 || q == 50 || q == 120 || q == 130 || q == 134;
        std::vector<std::pair<int, std::string>> lines;
        if (!nobody) {
            answered.push_back(q);
            for (int r = 0; r < 20; ++r) lines.push_back({100, results[r].data.matchKey});
        }
        questions.push_back(analysedQuestion(std::to_string(q) + ".Q", lines));
    }
    const std::vector<RunSection> sections{{"S", 135}};
    const auto s = sheet([&](TXlsFile& x) {
        writeQuestionSheet(x, {"T", questions, results, sections}, kNoon);
    });

    // The 100 question columns share width 4; the total and mark columns have 9.
    EXPECT_EQ(widths(), (std::vector<std::tuple<int, int, int>>{
                            {1, 1, 15}, {2, 101, 4}, {102, 102, 9}, {103, 103, 9}}));
    EXPECT_EQ(setupRecords().back(), 0x0042u);

    // First block: heading row 3, pupils 4-23, class row 25.
    expectLabel(s, 3, 1, "Участник"_cp, 122, kXlsBold);
    expectNumber(s, 3, 2, kInteger, 1, 98);
    expectNumber(s, 3, 4, kInteger, 3, 98);
    // With index 3 skipped, column 5 shows question 5. Skipping indices 3 and 50 makes
    // answered[99] = 101, so column 101 shows 102.
    expectNumber(s, 3, 5, kInteger, 5, 98);  // question 4 has no column
    expectNumber(s, 3, 101, kInteger, answered[99] + 1, 114);
    EXPECT_FALSE(s.count({3, 102})) << "totals only in the last block";
    expectLabel(s, 4, 1, "P0", 25, kXlsItalic);
    // Pupil cells use style 2, 18 in the block's last column, and 64 more on the last pupil row
    // (66, 82).
    expectNumber(s, 4, 100, kInteger, 1, 2);
    expectNumber(s, 4, 101, kInteger, 1, 18);
    expectLabel(s, 23, 1, "P19", 89, kXlsItalic);
    expectNumber(s, 23, 2, kInteger, 1, 66);
    expectNumber(s, 23, 101, kInteger, 1, 82);
    expectLabel(s, 25, 1, "По классу"_cp, 121, kXlsBold);
    // The class row averages pupil rows 4 to 23 of its own column to two decimals.
    expectFormula(s, 25, 2, average(4, 23, 2, 2), 98, kXlsNormal);
    expectFormula(s, 25, 101, average(4, 23, 101, 2), 114, kXlsNormal);
    EXPECT_FALSE(s.count({25, 102}));

    // Second block: heading row 28, pupils 29-48, class row 50.
    expectLabel(s, 28, 1, "Участник"_cp, 122, kXlsBold);
    // The next block starts three rows below the previous class row. answered[100] = 102, so its
    // first column shows 103.
    expectNumber(s, 28, 2, kInteger, answered[100] + 1, 98);
    expectNumber(s, 28, 31, kInteger, answered[129] + 1, 114);
    EXPECT_FALSE(s.count({28, 32}));
    expectLabel(s, 28, 102, "Итог"_cp, 122, kXlsBold);
    expectLabel(s, 28, 103, "Отметка"_cp, 114, kXlsBold);
    expectLabel(s, 29, 1, "P0", 25, kXlsItalic);
    expectNumber(s, 29, 31, kInteger, 1, 18);
    expectNumber(s, 29, 102, kInteger, 50, 26);
    expectNumber(s, 29, 103, kInteger, 3, 26);
    expectNumber(s, 48, 102, kInteger, 69, 90);
    expectNumber(s, 48, 103, kInteger, 4, 90);
    expectLabel(s, 50, 1, "По классу"_cp, 121, kXlsBold);
    expectFormula(s, 50, 31, average(29, 48, 31, 2), 114, kXlsNormal);
    // The total column is averaged with no decimals and the mark column with two, both in the bold
    // style 122.
    expectFormula(s, 50, 102, average(29, 48, 102, 0), 122, kXlsBold);
    expectFormula(s, 50, 103, average(29, 48, 103, 2), 122, kXlsBold);

    // The per-question list two rows below, each question pointing at its
    // class average.
    expectLabel(s, 52, 1, "Результаты по вопросам:"_cp, 1, kXlsBold);
    // The list starts two rows below the last class row. Each entry is the percentage formula of
    // its question's class-average cell, in the block where that question's column lies.
    expectFormula(s, 53, 1, percentOf(25, 2), 3, kXlsBold);
    expectLabel(s, 53, 2, "1. Q", 1, kXlsNormal);
    // Row 56 is the fourth entry; index 3 has no entry, so it is question 5, taken from column 5.
    expectFormula(s, 56, 1, percentOf(25, 5), 3, kXlsBold);
    expectLabel(s, 56, 2, "5. Q", 1, kXlsNormal);
    // Row 153 is entry 101, the first question of the second block; row 182 is entry 130, the
    // last.
    expectFormula(s, 153, 1, percentOf(50, 2), 3, kXlsBold);
    expectFormula(s, 182, 1, percentOf(50, 31), 3, kXlsBold);
    expectLabel(s, 182, 2, "134. Q", 1, kXlsNormal);
    expectLabel(s, 184, 1, "Результаты по разделам теста:"_cp, 1, kXlsBold);
    // Section percentages are written as integers computed by the writer, not as formulas.
    expectNumber(s, 185, 1, kInteger, 100, 3, kXlsBold);
    expectLabel(s, 185, 2, "S(вопросы с 1 по 135)"_cp, 1, kXlsNormal);
    // BiffSheet is ordered by position, so its last key is the last cell written.
    EXPECT_EQ(s.rbegin()->first, std::make_pair(185, 2));
}

TEST_F(WorkbooksTest, QuestionTextsAndSections) {
    // Sub-tests of 10, 5 and 5 question lines, the second unanswered, and
    // a one-question section.
    std::vector<AnalysisQuestion> questions;
    for (int q = 0; q < 21; ++q) {
        const bool nobody = q >= 10 && q < 15;
        std::vector<std::pair<int, std::string>> lines;
        // Sections 1 and 3 get 50/51 and 75/100 percent; questions 10 to 14 have no lines at all.
        if (!nobody) lines = {{q < 10 ? 50 : 75, "A@1.3"}, {q < 10 ? 51 : 100, "B@1.3"}};
        questions.push_back(analysedQuestion(
            std::to_string(q) + "." + str("Вопрос [b]"_cp) + std::to_string(q) + "[/]", lines));
    }
    // "&#&" is expected to become a CRLF line break, "&le;" to become "<=", and the [i] tags to be
    // removed.
    questions[0].text = str("0.Первая&#&строка &le; [i]вторая[/]"_cp);
    // A text with no number prefix is still listed, expected as "1. Без номера".
    questions[1].text = str("Без номера"_cp);
    const std::vector<RunSection> sections{
        {str("Алгебра"_cp), 10}, {str("Геометрия"_cp), 5}, {str("Физика"_cp), 5}, {"X", 1}};
    const std::vector<ResultEntry> results{resultOf("a", "A@1.3", 60, 3),
                                           resultOf("b", "B@1.3", 70, 4)};
    const auto s = sheet([&](TXlsFile& x) {
        writeQuestionSheet(x, {"T", questions, results, sections}, kNoon);
    });
    // One block of 16 answered questions: class row 3 + 2 + 2 = 7.
    expectLabel(s, 9, 1, "Результаты по вопросам:"_cp, 1, kXlsBold);
    expectLabel(s, 10, 2, "1. Первая\r\nстрока <= вторая"_cp, 1, kXlsNormal);
    expectLabel(s, 11, 2, "1. Без номера"_cp, 1, kXlsNormal);
    expectLabel(s, 12, 2, "3. Вопрос 2"_cp, 1, kXlsNormal);
    // The unanswered questions 10 to 14 have no entries, so row 20 already holds question 16.
    expectLabel(s, 20, 2, "16. Вопрос 15"_cp, 1, kXlsNormal);
    expectLabel(s, 25, 2, "21. Вопрос 20"_cp, 1, kXlsNormal);
    expectLabel(s, 27, 1, "Результаты по разделам теста:"_cp, 1, kXlsBold);
    // 10 x (50 + 51) / 20 = 50.5 goes to the even 50.
    expectNumber(s, 28, 1, kInteger, 50, 3, kXlsBold);
    expectLabel(s, 28, 2, "Алгебра(вопросы с 1 по 10)"_cp, 1, kXlsNormal);
    // (75 + 100) / 2 = 87.5 goes to the even 88. The second section has only unanswered questions
    // and gets no line.
    expectNumber(s, 29, 1, kInteger, 88, 3, kXlsBold);
    expectLabel(s, 29, 2, "Физика(вопросы с 16 по 20)"_cp, 1, kXlsNormal);
    // A one-question section is named with the single-question form, "(вопрос 21)".
    expectLabel(s, 30, 2, "X(вопрос 21)"_cp, 1, kXlsNormal);
    EXPECT_EQ(s.rbegin()->first, std::make_pair(30, 2));
}

TEST_F(WorkbooksTest, QuestionWorkbookWithoutAnswersOrResults) {
    const std::vector<AnalysisQuestion> none{analysedQuestion("0.Q", {})};
    const std::vector<RunSection> sections{{"S", 1}};
    auto s = sheet([&](TXlsFile& x) { writeQuestionSheet(x, {"T", none, {}, sections}, kNoon); });
    // With nothing answered, only the total and mark columns get widths.
    EXPECT_EQ(widths(), (std::vector<std::tuple<int, int, int>>{{1, 1, 15}, {2, 2, 9}, {3, 3, 9}}));
    expectLabel(s, 1, 1, "17.05.2024", 1, kXlsNormal);
    expectLabel(s, 2, 1, "T", 1, kXlsBold);
    expectLabel(s, 4, 1, "Результаты по вопросам:"_cp, 1, kXlsBold);
    expectLabel(s, 6, 1, "Результаты по разделам теста:"_cp, 1, kXlsBold);
    // Date, time, title and the two list headings; there is no heading row, class row or section
    // line.
    EXPECT_EQ(s.size(), 5u);

    // Answered, but no result record read: the averages take the empty row
    // under the heading, never the heading itself.
    const std::vector<AnalysisQuestion> one{analysedQuestion("0.Q", {{100, "A@1.3"}})};
    s = sheet([&](TXlsFile& x) { writeQuestionSheet(x, {"T", one, {}, sections}, kNoon); });
    expectLabel(s, 5, 1, "По классу"_cp, 121, kXlsBold);
    // The single question's column is also the block's last, hence style 114.
    expectFormula(s, 5, 2, average(4, 4, 2, 2), 114, kXlsNormal);
    expectFormula(s, 5, 3, average(4, 4, 3, 0), 122, kXlsBold);
    expectFormula(s, 8, 1, percentOf(5, 2), 3, kXlsBold);
}

TEST_F(WorkbooksTest, SearchWorkbook) {
    const std::vector<HitRow> hits{
        {"07.03.2024", str("Иванов@WORK1"_cp), str("@2024-03-07_10-00-00 Алгебра"_cp), "75", "4"},
        {"08.03.2024", "@x", str("Алгебра"_cp), str("80 (из старого архива)"_cp), "?"},
    };
    const auto s = sheet([&](TXlsFile& x) { writeSearchSheet(x, hits); });
    // Column 1 has width 15, columns 2 and 3 have 12, and column 4 has 9; the mark column has no
    // width record.
    EXPECT_EQ(widths(),
              (std::vector<std::tuple<int, int, int>>{{1, 1, 15}, {2, 3, 12}, {4, 4, 9}}));
    const std::string_view heads[] = {"Дата"_cp, "Участник"_cp, "Тест"_cp, "Результат"_cp,
                                      "Отметка"_cp};
    for (int c = 0; c < 5; ++c) expectLabel(s, 1, c + 1, heads[c], 122, kXlsBold);
    expectLabel(s, 2, 1, "07.03.2024", 26, kXlsNormal);
    // The participant is cut at "@WORK1". The "@x" in the next row keeps its "@" because it stands
    // first.
    expectLabel(s, 2, 2, "Иванов"_cp, 25, kXlsItalic);
    // The test name is written as given, including its leading "@".
    expectLabel(s, 2, 3, "@2024-03-07_10-00-00 Алгебра"_cp, 25, kXlsNormal);
    expectNumber(s, 2, 4, kInteger, 75, 26);
    expectNumber(s, 2, 5, kInteger, 4, 26);
    expectLabel(s, 3, 1, "08.03.2024", 90, kXlsNormal);
    expectLabel(s, 3, 2, "@x", 89, kXlsItalic);
    expectLabel(s, 3, 3, "Алгебра"_cp, 89, kXlsNormal);
    // "80 (из старого архива)" gives the number 80, and the mark "?" becomes 0.
    expectNumber(s, 3, 4, kInteger, 80, 90);
    expectNumber(s, 3, 5, kInteger, 0, 90);
}

TEST(XlsArchiveTest, FileNames) {
    const std::pair<std::string, std::string> cases[] = {
        {str("Физика: 9 класс?"_cp), str("2024_05_17_10-15-00_Физика__9_класс_.xls"_cp)},
        {"a\"b*c/d<e>f\\g|h", "2024_05_17_10-15-00_a_b_c_d_e_f_g_h.xls"},
        {"\tTitle\r", "2024_05_17_10-15-00_Title.xls"},
        {"", "2024_05_17_10-15-00_.xls"},
    };
    for (const auto& [title, name] : cases) EXPECT_EQ(xlsArchiveName(title, kNoon), name);
    const std::string longName = xlsArchiveName(std::string(400, 'x'), kNoon);
    // An overlong title is cut so that the whole name is 255 characters, with ".xls" kept at the
    // end.
    EXPECT_EQ(longName.size(), 255u);
    EXPECT_TRUE(longName.ends_with("xxx.xls"));
}

TEST(XlsArchiveTest, StoresIntoTheFolderCreatingItsLastLevel) {
    TempDir dir;
    RecordingMessages messages;
    const std::vector<AnalysisQuestion> questions{analysedQuestion("0.Q", {{100, "A@1.3"}})};
    const std::vector<ResultEntry> results{resultOf("a", "A@1.3", 100, 5)};
    const QuestionSheetData data{"Физика: 9 класс?"_cp, questions, results, {}};

    // Only the last level of the folder is missing, and it is created.
    auto path = storeXlsArchive(dir.file("xls/"), data, kNoon, messages);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir.file("xls/") + str("2024_05_17_10-15-00_Физика__9_класс_.xls"_cp));
    // The path is text; the disk holds the name in UTF-8.
    EXPECT_TRUE(std::filesystem::exists(dir.file("xls/2024_05_17_10-15-00_Физика__9_класс_.xls")));
    const auto bytes = readFile(*path);
    ASSERT_TRUE(bytes);
    // A complete workbook ends with the BIFF end-of-file record.
    EXPECT_EQ(biffRecords(*bytes).back().type, 0x000Au);
    EXPECT_TRUE(messages.entries.empty());

    // A folder without its trailing separator is still the folder written into.
    path = storeXlsArchive(dir.file("xls"), data, WorkbookTime{2024, 5, 17, 10, 15, 1}, messages);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->rfind(dir.file("xls/"), 0), 0u);

    // Two levels are missing here, so nothing is created and the store fails with one message
    // naming the folder.
    const std::string deep = dir.file("no/such/");
    EXPECT_FALSE(storeXlsArchive(deep, data, kNoon, messages));
    EXPECT_THAT(messages.texts(),
                ::testing::ElementsAre(str("Не удалось найти или создать каталог "_cp) + deep +
                                       str(" для сохранения XLS-отчётов."_cp)));
    EXPECT_FALSE(dir.exists("no"));
}

TEST(WorkbookExportTest, FailureShowsTheErrorBox) {
    TempDir dir;
    RecordingMessages messages;
    const std::vector<GridRow> rows{{"a", "b", "c", "d"}};
    const std::string path = dir.file("missing/r.xls");
    // The folder does not exist, so both exports fail and each adds one message quoting the path.
    EXPECT_FALSE(exportResultsWorkbook(path, rows, "T", kNoon, messages));
    EXPECT_FALSE(exportSearchWorkbook(path, {}, messages));
    EXPECT_THAT(messages.texts(),
                ::testing::Each(str("Не удалось создать файл \""_cp) + path + "\""));
    EXPECT_EQ(messages.texts().size(), 2u);

    // A successful export adds no message.
    EXPECT_TRUE(exportResultsWorkbook(dir.file("r.xls"), rows, "T", kNoon, messages));
    EXPECT_EQ(messages.texts().size(), 2u);
}

TEST(WorkbookGridTest, RowsComeFromTheResultsGrid) {
    ResultGrid grid(20);
    // The computer is the key up to its first '.', here "WORK1@45120377".
    std::vector<ResultEntry> results{resultOf(str("Иванов"_cp), "WORK1@45120377.3.1", 100, 5)};
    results[0].data.rightCount = 20;
    results[0].data.time = "12:34";
    grid.fill(results);
    const auto rows = gridRows(grid);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Иванов"_cp);
    EXPECT_EQ(rows[0].computer, "WORK1@45120377");
    // The result joins the score with the right-answer count, and the mark joins the mark with the
    // time.
    EXPECT_EQ(rows[0].result, "100 (20 из 20)"_cp);
    EXPECT_EQ(rows[0].mark, "5:12:34");
    // An empty grid yields no rows.
    EXPECT_TRUE(gridRows(ResultGrid(20)).empty());
}

}  // namespace
