// The workbooks opened by a real spreadsheet program: LibreOffice, run
// headless once for all of them, turns each into CSV; the values, texts and
// computed class averages are checked there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../temp_dir.h"
#include "cp1251.h"
#include "spreadsheet/workbooks.h"
#include "workbooks_fixture.h"

namespace {

using namespace quizora;
using namespace quizora::srv;
using namespace quizora::testing;

using Csv = std::vector<std::vector<std::string>>;

// Fields split at commas, quoted fields with doubled quotes and line breaks
// inside; records end at LF (a CR before it dropped).
Csv parseCsv(const std::string& text) {
    // Starts with one empty record so that the first field always has a row to land in; each LF
    // later opens the next one.
    Csv rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one literal quote, and the second quote is
            // skipped. A CR inside quotes is kept, because this branch appends every other
            // character as it is.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                // A closing quote only ends the quoting. The field itself runs on until the next
                // comma or LF, so any text after the quote joins the same field.
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // A quote in unquoted text opens quoting and is not stored itself.
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            // LF closes both the field and the record. For example, "a,b\nc" gives
            // {{"a","b"},{"c"}}.
            rows.back().push_back(std::move(field));
            field.clear();
            rows.emplace_back();
        } else if (c != '\r') {
            field += c;
        }
    }
    // Stores the last field when the text does not end in LF. A final record that is a single
    // empty field without LF adds nothing here.
    if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
    // Removes the empty record opened by a trailing LF; an empty text yields no rows at all.
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

// The expected texts are written as CP1251 literals and converted here, so they can be compared
// with the UTF-8 cells read from the CSV files.
std::string u8(std::string_view cp) {
    return cp1251ToUtf8(cp);
}

// The environment variable wins over the fixed paths. An empty result makes the test skip rather
// than fail.
std::string findSoffice() {
    if (const char* own = std::getenv("QUIZORA_SOFFICE")) return own;
    for (const char* p :
         {"/usr/bin/soffice", "/usr/local/bin/soffice", "/usr/lib/libreoffice/program/soffice"})
        if (std::filesystem::exists(p)) return p;
    return {};
}

// ctest runs every test case in a process of its own: the books are
// converted by one run of LibreOffice and checked by one test case.
class LibreOfficeWorkbooks : public ::testing::Test {
protected:
    // Nothing when converted, else why not.
    static std::string convert(const std::string& soffice) {
        // The folder is kept in a static member so that it outlives this call, and TearDown
        // deletes it once the checks are done.
        s_dir = std::make_unique<TempDir>();
        const std::string dir = s_dir->path();
        // All four .xls files must exist before the single LibreOffice run converts them together.
        writeWorkbooks(dir);

        // A home and a profile of its own, so that a running LibreOffice of
        // the user is neither needed nor disturbed; the C locale keeps the
        // decimal point a point.
        const std::string command =
            "cd '" + dir + "' && HOME='" + dir + "home' LC_ALL=C.UTF-8 '" + soffice +
            "' -env:UserInstallation=file://" + dir +
            "profile --headless --norestore --convert-to "
            "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,false,true,false' "
            "--outdir out results.xls questions.xls search.xls blocks.xls > soffice.log 2>&1";
        // The directory is joined directly with names such as "home" and "out/", so its path is
        // taken to end with a separator.
        std::filesystem::create_directory(dir + "home");
        // The exit code only goes into the failure text; success is judged by whether each CSV
        // file exists.
        const int rc = std::system(command.c_str());
        // The first book without a CSV stops the conversion and reports the exit code and the
        // LibreOffice log; books after it are not parsed.
        for (const char* name : {"results", "questions", "search", "blocks"}) {
            const std::string csv = dir + "out/" + name + ".csv";
            if (!std::filesystem::exists(csv))
                return "LibreOffice did not convert " + std::string(name) + ".xls (exit " +
                       std::to_string(rc) + "): " + s_dir->read("soffice.log");
            s_csv[name] = parseCsv(s_dir->read(std::string("out/") + name + ".csv"));
        }
        return {};
    }
    // Clears the shared static state and removes the temporary folder after the test case.
    void TearDown() override {
        s_csv.clear();
        s_dir.reset();
    }

    // The cell's text, "" beyond the converted area.
    static std::string cell(const std::string& book, int row, int column) {
        // at() throws if the book was never converted; the test's ASSERT_EQ on the conversion
        // result keeps the checks from reaching that point.
        const Csv& csv = s_csv.at(book);
        // Rows and columns are 1-based like spreadsheet addresses. A cell outside the parsed area
        // reads as "", the same as an empty cell.
        if (row < 1 || row > static_cast<int>(csv.size())) return {};
        const auto& r = csv[static_cast<std::size_t>(row - 1)];
        if (column < 1 || column > static_cast<int>(r.size())) return {};
        return r[static_cast<std::size_t>(column - 1)];
    }

    static void writeWorkbooks(const std::string& dir) {
        // Messages from the exports are swallowed. A failed export leaves no .xls behind, and that
        // later shows up as a missing CSV.
        SilentMessages quiet;
        // Each row carries combined fields: "WORK1@45120377" is expected as "WORK1", "100 (20 из
        // 20)" as the texts "20 из 20" and "100", and "5:12:34" as the mark "5" and the time
        // "12:34".
        const std::vector<GridRow> rows{
            {std::string("Иванов"_cp), "WORK1@45120377", std::string("100 (20 из 20)"_cp),
             "5:12:34"},
            {std::string("Петров"_cp), "WORK2@1", std::string("45 (9 из 20)"_cp), "2:20:00"}};
        exportResultsWorkbook(dir + "results.xls", rows, "Физика: 9 класс"_cp, kNoon, quiet);

        // Three pupils; the second question was not reached by the third,
        // the third question by nobody.
        const std::vector<ResultEntry> results{resultOf("A", "A@1.3.9", 90, 5),
                                               resultOf("B", "B@1.3.9", 60, 4),
                                               resultOf("C", "C@1.3", 30, 2)};
        // The first text is expected to appear as "1. Сколько будет 2+2?": the list number is
        // shifted by one and the [b]…[/] tags are removed.
        const std::vector<AnalysisQuestion> questions{
            analysedQuestion(std::string("0.Сколько будет [b]2+2[/]?"_cp),
                             {{100, "A@1.3.9"}, {67, "B@1.3.9"}, {0, "C@1.3"}}),
            analysedQuestion("1.Second", {{100, "A@1.3.9"}, {50, "B@1.3.9"}}),
            analysedQuestion("2.Third", {})};
        const std::vector<RunSection> sections{{std::string("Алгебра"_cp), 2},
                                               {std::string("Геометрия"_cp), 1}};
        exportQuestionWorkbook(dir + "questions.xls", {"T", questions, results, sections}, kNoon,
                               quiet);

        // The second hit's mark "?" is expected as 0, and the first participant is expected
        // without the "@WORK1" part.
        const std::vector<HitRow> hits{
            {"07.03.2024", std::string("Иванов@WORK1"_cp), std::string("Алгебра"_cp), "75", "4"},
            {"08.03.2024", "Lee", "Geo", "80", "?"}};
        exportSearchWorkbook(dir + "search.xls", hits, quiet);

        // 130 answered questions for two pupils: two blocks.
        std::vector<ResultEntry> two{resultOf("P", "P@1.3", 80, 4), resultOf("Q", "Q@1.3", 40, 3)};
        // Pupil Q gets 0 on even questions and 50 on odd ones. The class averages of one column
        // therefore alternate between (1+0)/2 = 0.5 and (1+0.5)/2 = 0.75.
        std::vector<AnalysisQuestion> many;
        for (int q = 0; q < 130; ++q)
            many.push_back(analysedQuestion(std::to_string(q) + ".Q",
                                            {{100, "P@1.3"}, {q % 2 ? 50 : 0, "Q@1.3"}}));
        exportQuestionWorkbook(dir + "blocks.xls", {"Blocks", many, two, {}}, kNoon, quiet);
    }

    // Defined below and run in order from the one test case, each under its own trace label.
    static void checkResults();
    static void checkQuestions();
    static void checkBlocks();
    static void checkSearch();

    // Static, so that convert(), the checks and TearDown all share one folder and one set of
    // parsed sheets.
    static inline std::unique_ptr<TempDir> s_dir;
    static inline std::map<std::string, Csv> s_csv;
};

TEST_F(LibreOfficeWorkbooks, OpenWithTheirValuesAndComputedAverages) {
    const std::string soffice = findSoffice();
    if (soffice.empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const std::string failure = convert(soffice);
    // ASSERT stops the test here, so the checks never look up a book that has no parsed CSV.
    ASSERT_EQ(failure, "");
    {
        SCOPED_TRACE("results workbook");
        checkResults();
    }
    {
        SCOPED_TRACE("per-question workbook");
        checkQuestions();
    }
    {
        SCOPED_TRACE("per-question workbook of two blocks");
        checkBlocks();
    }
    {
        SCOPED_TRACE("archive search workbook");
        checkSearch();
    }
}

// Row 1 holds the date and time from kNoon, row 2 the title, row 3 the headings, and then one row
// per pupil.
void LibreOfficeWorkbooks::checkResults() {
    const std::vector<std::vector<std::string>> expected{
        {"17.05.2024", "10:15:00"},
        {u8("Физика: 9 класс"_cp)},
        {u8("Участник"_cp), u8("Компьютер"_cp), u8("Верных ответов"_cp), u8("Результат"_cp),
         u8("Отметка"_cp), u8("Время"_cp)},
        {u8("Иванов"_cp), "WORK1", u8("20 из 20"_cp), "100", "5", "12:34"},
        {u8("Петров"_cp), "WORK2", u8("9 из 20"_cp), "45", "2", "20:00"},
    };
    // Only the expected cells are compared; any cells beyond them in a row are not checked.
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (std::size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(cell("results", static_cast<int>(r + 1), static_cast<int>(c + 1)),
                      expected[r][c])
                << "row " << r + 1 << " column " << c + 1;
}

// The heading row numbers only the two answered questions; the third, answered by nobody, gets no
// column.
void LibreOfficeWorkbooks::checkQuestions() {
    EXPECT_EQ(cell("questions", 2, 1), "T");
    EXPECT_EQ(cell("questions", 3, 1), u8("Участник"_cp));
    EXPECT_EQ(cell("questions", 3, 2), "1");
    EXPECT_EQ(cell("questions", 3, 3), "2");
    EXPECT_EQ(cell("questions", 3, 4), u8("Итог"_cp));
    EXPECT_EQ(cell("questions", 3, 5), u8("Отметка"_cp));
    // Pupils: 100, 67 and 0 percent become 1, 0.7 and 0; the third did not
    // reach the second question.
    const std::vector<std::vector<std::string>> pupils{
        {"A", "1", "1", "90", "5"}, {"B", "0.7", "0.5", "60", "4"}, {"C", "0", " ", "30", "2"}};
    for (std::size_t r = 0; r < pupils.size(); ++r)
        for (std::size_t c = 0; c < pupils[r].size(); ++c)
            EXPECT_EQ(cell("questions", static_cast<int>(r + 4), static_cast<int>(c + 1)),
                      pupils[r][c])
                << "row " << r + 4 << " column " << c + 1;

    // ROUND(AVERAGE(1; 0.7; 0); 2) = 0.57; the blank is left out: 0.75.
    EXPECT_EQ(cell("questions", 8, 1), u8("По классу"_cp));
    // These values are computed by LibreOffice from the stored formulas, not written as constants.
    EXPECT_EQ(cell("questions", 8, 2), "0.57");
    EXPECT_EQ(cell("questions", 8, 3), "0.75");
    // The total column averages 90, 60 and 30 to 60; the mark column gives (5 + 4 + 2) / 3 = 3.67.
    EXPECT_EQ(cell("questions", 8, 4), "60");
    EXPECT_EQ(cell("questions", 8, 5), "3.67");

    EXPECT_EQ(cell("questions", 10, 1), u8("Результаты по вопросам:"_cp));
    // 0.57 × 100 rounded gives 57; the second question's 0.75 gives 75.
    EXPECT_EQ(cell("questions", 11, 1), "57");
    EXPECT_EQ(cell("questions", 11, 2), u8("1. Сколько будет 2+2?"_cp));
    EXPECT_EQ(cell("questions", 12, 1), "75");
    EXPECT_EQ(cell("questions", 12, 2), "2. Second");
    EXPECT_EQ(cell("questions", 14, 1), u8("Результаты по разделам теста:"_cp));
    // (100 + 67 + 0 + 100 + 50) / 5 = 63.4
    EXPECT_EQ(cell("questions", 15, 1), "63");
    EXPECT_EQ(cell("questions", 15, 2), u8("Алгебра(вопросы с 1 по 2)"_cp));
    // Exactly 15 rows: the second section covers only the unanswered third question, so it gets no
    // line.
    EXPECT_EQ(s_csv.at("questions").size(), 15u);
}

// The 130 answered questions fill 100 question columns (2 to 101) in the first block and 30 (2 to
// 31) in the second. The total and mark columns (102 and 103) exist only in the last block, which
// is why row 7, column 102 is empty.
void LibreOfficeWorkbooks::checkBlocks() {
    // Block one: rows 3-5, class row 7; block two: rows 10-12, class row 14.
    EXPECT_EQ(cell("blocks", 3, 101), "100");
    EXPECT_EQ(cell("blocks", 7, 2), "0.5");
    EXPECT_EQ(cell("blocks", 7, 3), "0.75");
    EXPECT_EQ(cell("blocks", 7, 102), "");
    EXPECT_EQ(cell("blocks", 10, 2), "101");
    EXPECT_EQ(cell("blocks", 10, 31), "130");
    EXPECT_EQ(cell("blocks", 10, 102), u8("Итог"_cp));
    // Pupil Q's mark is 3, and its total in column 102 is 40. The class row then averages (80 +
    // 40) / 2 = 60 and (4 + 3) / 2 = 3.5.
    EXPECT_EQ(cell("blocks", 12, 103), "3");
    EXPECT_EQ(cell("blocks", 14, 31), "0.75");
    EXPECT_EQ(cell("blocks", 14, 102), "60");
    EXPECT_EQ(cell("blocks", 14, 103), "3.5");
    EXPECT_EQ(cell("blocks", 16, 1), u8("Результаты по вопросам:"_cp));
    EXPECT_EQ(cell("blocks", 17, 1), "50");
    // Row 146 is 17 + 129, the list entry of the 130th question. Its odd index gives (1 + 0.5) /
    // 2, shown as 75.
    EXPECT_EQ(cell("blocks", 146, 1), "75");
    EXPECT_EQ(cell("blocks", 146, 2), "130. Q");
}

// The participant is cut at its "@", and the mark "?" becomes the number 0.
void LibreOfficeWorkbooks::checkSearch() {
    const std::vector<std::vector<std::string>> expected{
        {u8("Дата"_cp), u8("Участник"_cp), u8("Тест"_cp), u8("Результат"_cp), u8("Отметка"_cp)},
        {"07.03.2024", u8("Иванов"_cp), u8("Алгебра"_cp), "75", "4"},
        {"08.03.2024", "Lee", "Geo", "80", "0"},
    };
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (std::size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(cell("search", static_cast<int>(r + 1), static_cast<int>(c + 1)),
                      expected[r][c])
                << "row " << r + 1 << " column " << c + 1;
}

}  // namespace
