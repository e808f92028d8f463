/*
 * Drives the multi-test window through MultiTest, its MultiTestGrid and a SelectionPanel that it
 * reports into, over fixture tests and a copy of the sample root. open reads the root's tests and
 * the multi-test files, merging the stored choice into one grid row per test. Each grid edit or
 * box change updates the chosen total on the panel. close, select and create save the current file
 * before moving on. The tests check the saved text, the merge after the root changes, the run's
 * question pool, the naming rules, and refusals when files cannot be read or written.
 */
#include "selection/multi_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "cp1251.h"
#include "selection/run_question_list.h"
#include "selection_fixtures.h"

namespace quizora::srv {
namespace {

using ::testing::ElementsAre;
using testing::TempDir;
using testing::writeFixtureTest;

// Copies a string_view into a std::string, so _cp literals can be joined with "+" and compared in
// matchers.
std::string cp(std::string_view v) {
    return std::string(v);
}

// --- grid ---

class Grid : public ::testing::Test {
protected:
    // Three tests of 10, 20 and 5 questions make a question total of 35.
    void SetUp() override {
        writeFixtureTest(root, "a", "Alpha", 10);
        writeFixtureTest(root, "b", "Beta", 20);
        writeFixtureTest(root, "c", "Gamma", 5);
        multi.open(root.path());
    }
    // Collects the count of each row, in grid order.
    std::vector<int> counts() const {
        std::vector<int> out;
        for (const auto& r : multi.subTests()) out.push_back(r.data.count);
        return out;
    }

    TempDir root;
    SelectionPanel panel;
    RecordingMessages messages;
    // multi is declared after panel and messages, which its initializer uses, so both are
    // constructed before it.
    MultiTest multi{panel, messages};
};

// Opening hands the question total to the panel. Start stays disabled while no question is chosen.
TEST_F(Grid, RowsPerTestWithTotalsHandedToThePanel) {
    MultiTestGrid& grid = multi.grid();
    ASSERT_EQ(grid.rowCount(), 3u);
    EXPECT_EQ(grid.title(1), "Beta");
    EXPECT_EQ(grid.value(1, GridColumn::Total), 20);
    EXPECT_EQ(grid.value(1, GridColumn::To), 20);
    EXPECT_EQ(grid.questionTotal(), 35);
    EXPECT_EQ(grid.chosenTotal(), 0);
    EXPECT_EQ(panel.totalLabel(), 35);
    EXPECT_FALSE(panel.startEnabled());

    // Counts of 4 and 2 make 6 chosen. The panel's range then runs 1..6, and both of its maxima
    // are the question total, 35.
    ASSERT_TRUE(grid.commitCell(0, GridColumn::Count, "4", messages));
    ASSERT_TRUE(grid.commitCell(2, GridColumn::Count, "2", messages));
    EXPECT_EQ(grid.chosenTotal(), 6);
    EXPECT_EQ(panel.count(), 6);
    EXPECT_EQ(panel.from(), 1);
    EXPECT_EQ(panel.to(), 6);
    EXPECT_EQ(panel.countMax(), 35);
    EXPECT_EQ(panel.toMax(), 35);
    EXPECT_TRUE(messages.entries.empty());
}

// AllSelected sets each count to its test's total and locks the grid. AllZero zeroes every count
// and locks it as well. None unlocks the grid.
TEST_F(Grid, ThreeBoxes) {
    MultiTestGrid& grid = multi.grid();
    grid.setBox(GridBox::AllSelected);
    EXPECT_EQ(counts(), (std::vector<int>{10, 20, 5}));
    EXPECT_EQ(grid.chosenTotal(), 35);
    EXPECT_EQ(panel.count(), 35);
    EXPECT_TRUE(grid.readOnly());
    EXPECT_TRUE(grid.countColumnGrey());
    EXPECT_FALSE(grid.canEdit(0, GridColumn::From));

    grid.setBox(GridBox::AllZero);
    EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(grid.readOnly());

    grid.setBox(GridBox::None);
    EXPECT_FALSE(grid.readOnly());
    EXPECT_FALSE(grid.countColumnGrey());
    // A zero "От" leaves a test out when one question per test is taken.
    ASSERT_TRUE(grid.commitCell(1, GridColumn::From, "0", messages));
    // With From at 0 on Beta, OnePerTest gives Beta a count of 0 and the others 1. From and To
    // stay editable there, but Count does not.
    grid.setBox(GridBox::OnePerTest);
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(grid.value(0, GridColumn::From), 1);
    EXPECT_EQ(grid.value(1, GridColumn::From), 0);
    EXPECT_EQ(grid.value(1, GridColumn::To), 20);
    EXPECT_FALSE(grid.canEdit(0, GridColumn::Count));
    EXPECT_TRUE(grid.canEdit(0, GridColumn::From));
    EXPECT_TRUE(grid.canEdit(0, GridColumn::To));
    EXPECT_FALSE(grid.canEdit(0, GridColumn::Total));
    EXPECT_FALSE(grid.canEdit(0, GridColumn::Title));
    // Taking the test again.
    ASSERT_TRUE(grid.commitCell(1, GridColumn::From, "7", messages));
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(panel.count(), 3);
}

// One edit: the row before, the column and text typed, the row expected after, and whether
// commitCell accepts the text.
struct EditCase {
    const char* name;
    TTestData before;
    GridColumn column;
    const char* text;
    TTestData after;
    bool accepted;
};

class GridEdit : public ::testing::TestWithParam<EditCase> {};

// A rejected edit leaves the row as it was and shows one message that the value must be an
// integer. An accepted edit shows no message.
TEST_P(GridEdit, KeepsTheRowConsistent) {
    const EditCase& c = GetParam();
    MultiTestGrid grid;
    // The grid can be driven on its own through setRows, with no panel.
    grid.setRows({{"T (t)", c.before}});
    RecordingMessages messages;
    EXPECT_EQ(grid.commitCell(0, c.column, c.text, messages), c.accepted);
    EXPECT_EQ(grid.rows()[0].data, c.after);
    if (c.accepted)
        EXPECT_TRUE(messages.entries.empty());
    else
        EXPECT_THAT(messages.texts(),
                    ElementsAre(cp("Введенное значение должно быть целым числом!"_cp)));
}

// To 25 is clamped to the total, 20. From 21 drops to the To of 20, and the count falls to the
// one-question range. Count 18 over range 5..20 becomes 20 - 5 + 1 = 16. To 3 narrows the count
// from 5 to 3. From 0 zeroes the count. Empty text, letters, a minus sign and a number that
// overflows an int are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridEdit,
    ::testing::Values(
        EditCase{"ToAboveTotal", {0, 20, 1, 20}, GridColumn::To, "25", {0, 20, 1, 20}, true},
        EditCase{"FromAboveTo", {5, 20, 1, 20}, GridColumn::From, "21", {1, 20, 20, 20}, true},
        EditCase{"CountAboveRange", {5, 20, 5, 20}, GridColumn::Count, "18", {16, 20, 5, 20}, true},
        EditCase{"ToNarrowsCount", {5, 20, 1, 20}, GridColumn::To, "3", {3, 20, 1, 3}, true},
        EditCase{"LeadingZeros", {5, 20, 1, 20}, GridColumn::Count, "007", {7, 20, 1, 20}, true},
        EditCase{"ZeroFrom", {5, 20, 1, 20}, GridColumn::From, "0", {0, 20, 0, 20}, true},
        EditCase{"Letters", {5, 20, 1, 20}, GridColumn::Count, "abc", {5, 20, 1, 20}, false},
        EditCase{"Empty", {5, 20, 1, 20}, GridColumn::From, "", {5, 20, 1, 20}, false},
        EditCase{"Negative", {5, 20, 1, 20}, GridColumn::To, "-1", {5, 20, 1, 20}, false},
        EditCase{"Huge", {5, 20, 1, 20}, GridColumn::Count, "99999999999", {5, 20, 1, 20}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the multi-test window on a copy of the sample tests root ---

class SampleRoot : public ::testing::Test {
protected:
    // Each test works on its own copy of the four sample tests.
    void SetUp() override { testing::copySampleRoot(root); }
    // Reads a file of the copied root, multitest.tst by default.
    std::string file(const std::string& name = "multitest.tst") const { return root.read(name); }
    std::vector<std::string> rowTitles(const MultiTest& m) const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < m.grid().rowCount(); ++i) out.push_back(m.grid().title(i));
        return out;
    }
    // A multi-test of 3 from Арифметика and 2 of questions 2..5 of
    // Информатика, 25 minutes, saved.
    void saveSample() {
        SelectionPanel p;
        MultiTest m(p, messages);
        m.open(root.path());
        ASSERT_TRUE(m.grid().commitCell(0, GridColumn::Count, "3", messages));
        ASSERT_TRUE(m.grid().commitCell(2, GridColumn::From, "2", messages));
        ASSERT_TRUE(m.grid().commitCell(2, GridColumn::To, "5", messages));
        ASSERT_TRUE(m.grid().commitCell(2, GridColumn::Count, "2", messages));
        p.setMinutes(25);
        // close writes the choice into multitest.tst, with the time line taken from
        // p.setMinutes(25).
        ASSERT_TRUE(m.close());
    }

    TempDir root;
    RecordingMessages messages;
};

const auto kArif = "Арифметика (01-arifmetika)"_cp;
const auto kGeo = "География (02-geografiya)"_cp;
const auto kInf = "Информатика (04-informatika)"_cp;
const auto kFiz = "Физика (03-fizika)"_cp;

TEST_F(SampleRoot, BuiltSavedAndReloaded) {
    saveSample();
    // The file holds the default name, 25 minutes and one line per test in catalog order. Unused
    // tests are written with count 0 and no range, and Информатика keeps 2[2-5].
    EXPECT_EQ(file(), cp("Мультитест"_cp) + "\r\n25\r\n3~" + cp(kArif) + "\r\n0~" + cp(kGeo) +
                          "\r\n2[2-5]~" + cp(kInf) + "\r\n0~" + cp(kFiz) + "\r\n");

    SelectionPanel panel;
    MultiTest multi(panel, messages);
    multi.open(root.path());
    ASSERT_THAT(multi.entries(), ElementsAre(MultiTestEntry{"multitest.tst", cp("Мультитест"_cp)}));
    EXPECT_EQ(multi.name(), "Мультитест"_cp);
    EXPECT_EQ(panel.minutes(), 25);
    EXPECT_EQ(rowTitles(multi), (std::vector<std::string>{cp("Арифметика"_cp), cp("География"_cp),
                                                          cp("Информатика"_cp), cp("Физика"_cp)}));
    // Reading back fills in totals from the root: Арифметика has 7 questions and Информатика 6.
    // The label 27 is the question total of all four tests, and the count 5 is 3 + 2.
    EXPECT_EQ(multi.subTests()[0].data, (TTestData{3, 7, 1, 7}));
    EXPECT_EQ(multi.subTests()[2].data, (TTestData{2, 6, 2, 5}));
    EXPECT_EQ(panel.totalLabel(), 27);
    EXPECT_EQ(panel.count(), 5);

    // The run's pool: one group per used test.
    panel.setMultiTest(true);
    StdRandom random(9);
    auto run =
        buildRunQuestionList(panel, "", "", root.path(), multi.subTests(), false, random, messages);
    // The run holds "<?>3" followed by the 7 Арифметика questions, then "<?>2" followed by the 4
    // questions of range 2..5, which makes 13 lines. Tests with count 0 add nothing. Each question
    // line starts with its test's folder path before the first '|'.
    ASSERT_EQ(run.lines.size(), 1u + 7u + 1u + 4u);
    EXPECT_EQ(run.lines[0], "<?>3");
    EXPECT_EQ(run.lines[8], "<?>2");
    EXPECT_EQ(run.lines[9].substr(0, run.lines[9].find('|')), root.path() + "04-informatika/");
    ASSERT_EQ(run.sections.size(), 2u);
    // Section titles carry a trailing space.
    EXPECT_EQ(run.sections[0].title, "Арифметика "_cp);
    EXPECT_EQ(run.sections[0].lines, 7);
    EXPECT_EQ(run.sections[1].lines, 4);
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(SampleRoot, MergedAfterTheRootChanged) {
    saveSample();
    // Removing 03-fizika and adding 05-zoo changes the catalog. open drops Физика, adds Zoo with
    // count 0 over its 3 questions, and close writes the new rows with Zoo first.
    std::filesystem::remove_all(root.path() + "03-fizika");
    writeFixtureTest(root, "05-zoo", "Zoo", 3);

    SelectionPanel panel;
    MultiTest multi(panel, messages);
    multi.open(root.path());
    EXPECT_EQ(rowTitles(multi),
              (std::vector<std::string>{"Zoo", cp("Арифметика"_cp), cp("География"_cp),
                                        cp("Информатика"_cp)}));
    EXPECT_EQ(multi.subTests()[0].data, (TTestData{0, 3, 1, 3}));
    ASSERT_TRUE(multi.close());
    EXPECT_EQ(file(), cp("Мультитест"_cp) + "\r\n25\r\n0~Zoo (05-zoo)\r\n3~" + cp(kArif) +
                          "\r\n0~" + cp(kGeo) + "\r\n2[2-5]~" + cp(kInf) + "\r\n");
}

TEST_F(SampleRoot, RefreshFollowsQuestionChanges) {
    saveSample();
    SelectionPanel panel;
    MultiTest multi(panel, messages);
    multi.open(root.path());
    multi.grid().setBox(GridBox::AllSelected);
    // AllSelected chooses every question, 27 in all.
    EXPECT_EQ(panel.count(), 27);
    writeFixtureTest(root, "01-arifmetika", cp("Арифметика"_cp), 9);
    // Rewriting Арифметика with 9 questions and calling refresh reloads the totals. The row
    // becomes 9 of 9, and the panel count becomes 27 - 7 + 9 = 29.
    multi.refresh();
    EXPECT_EQ(multi.subTests()[0].data, (TTestData{9, 9, 1, 9}));
    EXPECT_EQ(panel.count(), 29);
}

TEST_F(SampleRoot, Rename) {
    SelectionPanel panel;
    MultiTest multi(panel, messages);
    multi.open(root.path());
    multi.startNameEdit();
    EXPECT_TRUE(multi.nameEditing());
    // While the name is being edited, creating and deleting are both turned off.
    EXPECT_FALSE(multi.canCreateOrDelete());
    EXPECT_EQ(multi.nameFieldText(), "Мультитест"_cp);

    const std::string_view refused[] = {"   ", "A\nB", "A\tB"};
    // Whitespace-only text gets the empty-name message, and a newline or tab gets the
    // control-character message. Each refusal keeps editing open.
    for (std::string_view text : refused) {
        multi.setNameFieldText(std::string(text));
        EXPECT_FALSE(multi.finishNameEdit());
        EXPECT_TRUE(multi.nameEditing());
    }
    EXPECT_THAT(messages.texts(),
                ElementsAre(cp("Нужно ввести непустое имя мультитеста!"_cp),
                            cp("Имя мультитеста не должно содержать управляющих символов."_cp),
                            cp("Имя мультитеста не должно содержать управляющих символов."_cp)));

    // Folder-like names are harmless: the name lives inside the file.
    const std::string name = cp("  Тема: дроби 5/6 "_cp);
    multi.setNameFieldText(name);
    EXPECT_TRUE(multi.finishNameEdit());
    EXPECT_FALSE(multi.nameEditing());
    // The stored name is trimmed of surrounding spaces but keeps ':' and '/'. Both the saved
    // file's first line and the listing carry it.
    EXPECT_EQ(multi.name(), "Тема: дроби 5/6"_cp);
    ASSERT_TRUE(multi.close());
    EXPECT_EQ(file().substr(0, file().find('\r')), "Тема: дроби 5/6"_cp);
    EXPECT_EQ(listMultiTests(root.path())[0].name, "Тема: дроби 5/6"_cp);
}

TEST_F(SampleRoot, CloseNeedsAName) {
    SelectionPanel panel;
    MultiTest multi(panel, messages);
    multi.open(root.path());
    multi.startNameEdit();
    multi.setNameFieldText("");
    // With an empty name, close fails and no file is written.
    EXPECT_FALSE(multi.close());
    EXPECT_FALSE(root.exists("multitest.tst"));

    // A file whose name line is empty: closing reopens the editing.
    root.write("multitest.tst", "\r\n10\r\n");
    SelectionPanel panel2;
    MultiTest other(panel2, messages);
    other.open(root.path());
    // A file whose first line is empty opens with an empty name. close refuses it, reports it and
    // puts the name field back into editing. Once a name is set, close writes the file.
    EXPECT_FALSE(other.close());
    EXPECT_TRUE(other.nameEditing());
    other.setNameFieldText("Named");
    EXPECT_TRUE(other.close());
    EXPECT_EQ(file().substr(0, 7), "Named\r\n");
    EXPECT_THAT(messages.texts(), ElementsAre(cp("Нужно ввести непустое имя мультитеста!"_cp),
                                              cp("Нужно ввести непустое имя мультитеста!"_cp)));
}

TEST_F(SampleRoot, NewMultiTestsAreNumbered) {
    saveSample();
    SelectionPanel panel;
    MultiTest multi(panel, messages);
    multi.open(root.path());
    // create takes the first unused number, multitest1.tst, names the multi-test after that
    // number, starts name editing and begins with nothing chosen.
    multi.create();
    EXPECT_EQ(multi.currentFile(), "multitest1.tst");
    EXPECT_EQ(multi.name(), "Мультитест 1"_cp);
    EXPECT_TRUE(multi.nameEditing());
    EXPECT_EQ(panel.count(), 0);
    // Creating is refused while the name is edited.
    multi.create();
    // The list still has two entries, so the second create did nothing.
    EXPECT_EQ(multi.entries().size(), 2u);
    ASSERT_TRUE(multi.finishNameEdit());
    ASSERT_TRUE(multi.grid().commitCell(1, GridColumn::Count, "1", messages));
    // Creating again saves multitest1 with a География count of 1 and the panel's 25 minutes, then
    // makes multitest2. Entries created in a session are put at the top of the list.
    multi.create();
    ASSERT_TRUE(multi.finishNameEdit());
    EXPECT_EQ(multi.currentFile(), "multitest2.tst");
    EXPECT_EQ(multi.name(), "Мультитест 2"_cp);
    EXPECT_THAT(multi.entries(),
                ElementsAre(MultiTestEntry{"multitest2.tst", cp("Мультитест 2"_cp)},
                            MultiTestEntry{"multitest1.tst", cp("Мультитест 1"_cp)},
                            MultiTestEntry{"multitest.tst", cp("Мультитест"_cp)}));
    ASSERT_TRUE(multi.close());
    // The one left for the second was saved with its choice.
    EXPECT_EQ(file("multitest1.tst"), cp("Мультитест 1"_cp) + "\r\n25\r\n0~" + cp(kArif) +
                                          "\r\n1~" + cp(kGeo) + "\r\n0~" + cp(kInf) + "\r\n0~" +
                                          cp(kFiz) + "\r\n");
    EXPECT_TRUE(root.exists("multitest2.tst"));
    // The original keeps its choices.
    EXPECT_EQ(file().substr(0, file().find("\r\n") + 8), cp("Мультитест"_cp) + "\r\n25\r\n3~");

    // Reopened: listed by file name, the current one selected again.
    multi.open(root.path());
    EXPECT_EQ(multi.entries()[0].file, "multitest.tst");
    // currentFile keeps multitest2 across a reopen. forget clears it, so the next open falls back
    // to the first listed file.
    EXPECT_EQ(multi.currentFile(), "multitest2.tst");
    multi.forget();
    multi.open(root.path());
    EXPECT_EQ(multi.currentFile(), "multitest.tst");
}

TEST_F(SampleRoot, NewMultiTestNeverTakesAnUnlistedFile) {
    root.write("multitest.tst", "");  // not a multi-test, but there
    SelectionPanel panel;
    MultiTest multi(panel, messages);
    multi.open(root.path());
    multi.create();
    // The empty multitest.tst is not listed but exists on disk, so create skips that name and
    // takes multitest1.tst.
    EXPECT_EQ(multi.currentFile(), "multitest1.tst");
}

TEST_F(SampleRoot, Delete) {
    SelectionPanel panel;
    MultiTest multi(panel, messages);
    multi.open(root.path());
    // Removing the only multi-test is refused with a message.
    EXPECT_FALSE(multi.remove());
    EXPECT_THAT(messages.texts(),
                ElementsAre(cp("Невозможно удалить единственный мультитест!"_cp)));

    // create puts multitest1 at index 0. The two select calls save both files and leave index 0,
    // Мультитест 1, selected.
    multi.create();
    ASSERT_TRUE(multi.finishNameEdit());
    multi.select(1);  // saves "Мультитест 1"
    multi.select(0);  // saves "Мультитест"
    ASSERT_TRUE(root.exists("multitest1.tst"));
    ASSERT_TRUE(root.exists("multitest.tst"));
    messages.entries.clear();

    // The answers feed the confirmation boxes in turn. The first answer, no, keeps the file, and
    // the second, yes, removes it. The box defaults to no.
    messages.answers = {false, true};
    EXPECT_FALSE(multi.remove());
    EXPECT_TRUE(root.exists("multitest1.tst"));
    EXPECT_TRUE(multi.remove());
    EXPECT_THAT(messages.texts(),
                ElementsAre(cp("Вы действительно хотите удалить мультитест 'Мультитест 1'?"_cp),
                            cp("Вы действительно хотите удалить мультитест 'Мультитест 1'?"_cp)));
    EXPECT_TRUE(messages.entries.back().noByDefault);
    EXPECT_FALSE(root.exists("multitest1.tst"));
    EXPECT_THAT(multi.entries(), ElementsAre(MultiTestEntry{"multitest.tst", cp("Мультитест"_cp)}));
    EXPECT_EQ(multi.selected(), 0);
    // After the deletion, close saves only the remaining file, and the deleted one is not written
    // again.
    ASSERT_TRUE(multi.close());
    EXPECT_FALSE(root.exists("multitest1.tst"));
}

TEST_F(SampleRoot, FilesThatCannotBeReadOrWritten) {
    // Too large to read: an error box, and the file is never overwritten.
    testing::writeSparseFile(root.path() + "multitest.tst", kMaxMultiTestFileBytes + 1);
    SelectionPanel panel;
    MultiTest multi(panel, messages);
    multi.open(root.path());
    // close still succeeds, and the unchanged file size shows the unread file was left as it was.
    ASSERT_TRUE(multi.close());
    EXPECT_EQ(std::filesystem::file_size(root.path() + "multitest.tst"),
              kMaxMultiTestFileBytes + 1);
    EXPECT_THAT(messages.texts(), ElementsAre(std::string("Не удалось прочитать файл '"_cp) +
                                              root.path() + "multitest.tst'."));

    // A folder that is not there cannot take the file.
    messages.entries.clear();
    const std::string missing = root.path() + "nowhere/";
    MultiTest elsewhere(panel, messages);
    // The second argument of open is the folder for multi-test files. The rows still come from the
    // root, 4 of them, while save fails and its message names the full path.
    elsewhere.open(root.path(), missing);
    EXPECT_EQ(elsewhere.grid().rowCount(), 4u);
    EXPECT_FALSE(elsewhere.save());
    EXPECT_THAT(messages.texts(), ElementsAre(std::string("Не удалось сохранить файл '"_cp) +
                                              missing + "multitest.tst'."));
}

}  // namespace
}  // namespace quizora::srv
