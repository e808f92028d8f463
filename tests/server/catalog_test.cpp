#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "../temp_dir.h"
#include "catalog/catalog.h"
#include "cp1251.h"
#include "line_mask.h"
#include "selection/question_selection.h"
#include "test_dir.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;

namespace {

// Turns a string_view, such as a _cp literal, into an owned std::string for comparisons and
// concatenation.
std::string cp(std::string_view text) {
    return std::string(text);
}

// The fields are Shift, Ctrl and Alt, in that order.
constexpr KeyMods kPlain{};
constexpr KeyMods kCtrl{false, true, false};
constexpr KeyMods kCtrlShift{true, true, false};

// Answers the editor window from a script and remembers what it was given.
class ScriptedEditor : public QuestionEditor {
public:
    // Records the question and folder it was given. An empty queue or a null function cancels, and
    // otherwise the scripted function maps the given question to the edited one.
    std::optional<TQuest> edit(const TQuest& quest, const std::string& testDir) override {
        given.push_back(quest);
        dirs.push_back(testDir);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a ? std::optional<TQuest>(a(quest)) : std::nullopt;
    }
    std::deque<std::function<TQuest(const TQuest&)>> answers;
    std::vector<TQuest> given;
    std::vector<std::string> dirs;
};

class ScriptedNewTest : public NewTestDialog {
public:
    struct Answer {
        bool ok;
        NewTestFields fields;
    };
    // Records the fields as shown, then overwrites only the non-empty or non-zero fields of the
    // scripted answer. Values typed in an earlier round therefore stay for a retry, and an empty
    // queue acts as cancel.
    bool show(NewTestFields& f) override {
        shown.push_back(f);
        if (answers.empty()) return false;
        Answer a = answers.front();
        answers.pop_front();
        if (!a.fields.folder.empty()) f.folder = a.fields.folder;
        if (!a.fields.title.empty()) f.title = a.fields.title;
        if (a.fields.minutes) f.minutes = a.fields.minutes;
        return a.ok;
    }
    std::deque<Answer> answers;
    std::vector<NewTestFields> shown;
};

class RecordingEvents : public CatalogEvents {
public:
    void setUpForTest(int total, int ask, int minutes) override {
        log.push_back("setup " + std::to_string(total) + " " + std::to_string(ask) + " " +
                      std::to_string(minutes));
    }
    void resetToAllQuestions(int total) override {
        log.push_back("reset " + std::to_string(total));
    }
    void refreshMultiTest() override { log.push_back("refresh"); }
    void multiTestOn(const std::string& root) override { log.push_back("multi on " + root); }
    void multiTestOff() override { log.push_back("multi off"); }
    std::vector<std::string> log;
};

// A question with one right answer, "x", so only its text varies between tests.
TQuest withText(std::string_view text) {
    TQuest q;
    q.Text = text;
    q.Count = 1;
    q.Answer[0] = "x";
    q.Right[0] = 1;
    return q;
}

// A copy of the sample tests root, opened the way the window opens it.
class CatalogTest : public ::testing::Test {
protected:
    // The copy is made and the root registered before scanning, and the scan opens the first test,
    // so every test starts with "01-arifmetika" open.
    CatalogTest() {
        std::filesystem::copy(std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests", root(),
                              std::filesystem::copy_options::recursive);
        roots.append({root(), false});
        catalog.scanRoot();
    }

    // m_dir.path() ends with a separator, so root() and testDir() end with one too, matching
    // OpenTest::dir.
    std::string root() const { return m_dir.path() + "root/"; }
    std::string testDir(const std::string& folder) const { return root() + folder + "/"; }
    // Reads the saved file, not the list in memory, so the tests can tell saved changes from
    // unsaved ones. A load failure is reported but still yields an empty list.
    std::vector<std::string> savedTexts(const std::string& folder) {
        std::vector<std::string> out;
        auto saved = loadQuestions(testDir(folder), messages);
        if (!saved) ADD_FAILURE() << folder;
        for (const auto& q : saved.value_or(std::vector<TQuest>{})) out.push_back(q.Text);
        return out;
    }
    std::vector<std::string> listTexts() const {
        std::vector<std::string> out;
        for (const auto& r : catalog.questions().rows()) out.push_back(r.quest.Text);
        return out;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& r : catalog.questions().rows()) out.push_back(r.label);
        return out;
    }
    // The first row replaces the selection and the others are added with Ctrl.
    void select(std::initializer_list<int> rows) {
        bool first = true;
        for (int r : rows) {
            catalog.press(r, first ? kPlain : kCtrl);
            first = false;
        }
    }
    // Entries show "Title (folder)", so a match on the folder in parentheses at the end finds the
    // test. Returns its index, or -1 after a reported failure.
    int openByFolder(const std::string& folder) {
        for (std::size_t i = 0; i < catalog.tests().size(); ++i)
            if (endsWith(catalog.tests()[i].text, "(" + folder + ")")) {
                catalog.openTest(static_cast<int>(i));
                return static_cast<int>(i);
            }
        ADD_FAILURE() << folder;
        return -1;
    }

    TempDir m_dir;
    RecentRoots roots;
    RecordingMessages messages;
    ScriptedEditor editor;
    ScriptedNewTest dialog;
    RecordingEvents events;
    // Declared last, so the objects it takes by reference are constructed before it and destroyed
    // after it.
    Catalog catalog{roots, messages, editor, dialog, &events};
};

// Entries are sorted by their text, so "Физика (03-fizika)" follows "Информатика
// (04-informatika)". Opening a test sends setup with total, number to ask and minutes, where 0
// means all questions. With no question selected, only add, test views and new test are enabled.
TEST_F(CatalogTest, ScanListsTheTestsAndOpensTheFirst) {
    std::vector<std::string> texts;
    for (const auto& e : catalog.tests()) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         cp("Арифметика (01-arifmetika)"_cp), cp("География (02-geografiya)"_cp),
                         cp("Информатика (04-informatika)"_cp), cp("Физика (03-fizika)"_cp)}));
    ASSERT_TRUE(catalog.openTest());
    const OpenTest& t = *catalog.openTest();
    EXPECT_EQ(t.title, cp("Арифметика"_cp));
    EXPECT_EQ(t.dir, testDir("01-arifmetika"));
    EXPECT_EQ(t.minutes, 15);
    EXPECT_EQ(t.questionsToAsk, 0);
    ASSERT_EQ(catalog.questions().size(), 7);
    EXPECT_EQ(labels()[2], cp("3. Как называется результат сложения?"_cp));
    EXPECT_EQ(events.log, (std::vector<std::string>{"setup 7 0 15"}));

    openByFolder("02-geografiya");
    EXPECT_EQ(catalog.openTest()->questionsToAsk, 4);
    EXPECT_EQ(events.log.back(), "setup 6 4 10");
    CatalogButtons b = catalog.buttons();
    EXPECT_TRUE(b.add && b.testViews && b.newTest);
    EXPECT_FALSE(b.edit || b.remove || b.up || b.down);
    EXPECT_TRUE(messages.entries.empty());
}

// A number to ask larger than the test's 6 questions (25) is treated as 0, meaning all.
TEST_F(CatalogTest, AskingMoreQuestionsThanTheTestHoldsMeansAll) {
    m_dir.write("root/02-geografiya/test.dsc", cp("География\r\n10\r\n25\r\n"_cp));
    catalog.scanRoot();
    openByFolder("02-geografiya");
    EXPECT_EQ(catalog.openTest()->questionsToAsk, 0);
    EXPECT_EQ(events.log.back(), "setup 6 0 10");
}

// test.dsc holds title, minutes and the number to ask. A number equal to the test's 6 questions is
// stored by leaving it out, as the second case shows. storeOpenTestNumber hands the saved entry
// back to the catalog, so reopening the test without a new scan already sees the new values.
TEST_F(CatalogTest, SavedTimeAndCountShowWhenTheTestOpensAgain) {
    struct Case {
        int count;
        int minutes;
        const char* reopened;  // what opening the test again sets up
        const char* description;
    };
    // A count equal to the test's size is stored as "all questions".
    for (const Case& c :
         {Case{3, 25, "setup 6 3 25", "\r\n25\r\n3\r\n"}, Case{6, 7, "setup 6 0 7", "\r\n7\r\n"}}) {
        SCOPED_TRACE(c.reopened);
        openByFolder("02-geografiya");
        SelectionPanel panel;
        panel.setUpForTest(6, catalog.openTest()->questionsToAsk, catalog.openTest()->minutes);
        panel.setMinutes(c.minutes);
        panel.commitCount(c.count);
        const std::string dir = catalog.openTest()->dir;
        auto saved = panel.saveTimeAndCount(&dir, messages);
        ASSERT_EQ(saved.outcome, SelectionPanel::SaveOutcome::Saved);
        catalog.storeOpenTestNumber(saved.entryNumber);
        EXPECT_EQ(catalog.openTest()->minutes, c.minutes);

        openByFolder("01-arifmetika");
        openByFolder("02-geografiya");
        EXPECT_EQ(events.log.back(), c.reopened);
        EXPECT_EQ(m_dir.read("root/02-geografiya/test.dsc"), cp("География"_cp) + c.description);
    }
    // A new scan reads the same values from the files.
    catalog.scanRoot();
    openByFolder("02-geografiya");
    EXPECT_EQ(events.log.back(), "setup 6 0 7");
    EXPECT_TRUE(messages.entries.empty());
}

// A missing test.tst is not an error: the list is empty, no event reaches the panel, no message is
// shown, and adding stays enabled.
TEST_F(CatalogTest, TestWithoutQuestionFileOpensEmptyAndQuietly) {
    std::filesystem::remove(testDir("04-informatika") + "test.tst");
    events.log.clear();
    openByFolder("04-informatika");
    EXPECT_TRUE(catalog.questions().empty());
    EXPECT_TRUE(events.log.empty());  // the selection panel keeps its values
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_TRUE(catalog.buttons().add);
}

// A line the loader rejects gives one message and marks the test unreadable. Adding is then
// disabled and refused before the editor opens, and the file keeps its bytes.
TEST_F(CatalogTest, UnreadableQuestionFileIsNeverOverwritten) {
    std::string line = "Q|||0|6|a|1|b|0|c|0|d|0|e|0|f|0|";  // six answers
    scrambleInPlace(line);
    m_dir.write("root/04-informatika/test.tst", line + "\r\n");
    openByFolder("04-informatika");
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_TRUE(catalog.openTest()->unreadable);
    EXPECT_FALSE(catalog.buttons().add);
    EXPECT_EQ(catalog.addQuestion(), -1);
    EXPECT_TRUE(editor.given.empty());
    EXPECT_EQ(m_dir.read("root/04-informatika/test.tst"), line + "\r\n");
}

// Reopening test 0 starts each case with an empty selection. Edit needs exactly one row and remove
// any row. Up and down are off only when the selection is one unbroken block touching the top or
// bottom, so a gapped selection such as {0, 2} or {4, 6} allows both.
TEST_F(CatalogTest, QuestionButtonsFollowTheSelection) {
    struct Case {
        std::vector<int> rows;
        bool edit, remove, up, down;
    };
    for (const Case& c : std::vector<Case>{{{}, false, false, false, false},
                                           {{0}, true, true, false, true},
                                           {{6}, true, true, true, false},
                                           {{0, 1, 2}, false, true, false, true},
                                           {{4, 5, 6}, false, true, true, false},
                                           {{0, 2}, false, true, true, true},
                                           {{4, 6}, false, true, true, true}}) {
        catalog.openTest(0);
        bool first = true;
        for (int r : c.rows) {
            catalog.press(r, first ? kPlain : kCtrl);
            first = false;
        }
        CatalogButtons b = catalog.buttons();
        EXPECT_EQ(b.edit, c.edit) << c.rows.size();
        EXPECT_EQ(b.remove, c.remove) << c.rows.size();
        EXPECT_EQ(b.up, c.up) << c.rows.size();
        EXPECT_EQ(b.down, c.down) << c.rows.size();
    }
}

// Up on a gapped selection gathers the selected rows at the topmost selected row, and the other
// rows keep their order below them. The labels are renumbered, and the new order reaches the file
// only when another test opens, which also clears the selection.
TEST_F(CatalogTest, UpGathersAGappedSelectionAndSavesWhenAnotherTestOpens) {
    const std::vector<std::string> before = listTexts();
    select({0, 3, 5});
    EXPECT_EQ(catalog.moveUp(), 0);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{before[0], before[3], before[5], before[1],
                                                     before[2], before[4], before[6]}));
    EXPECT_EQ(catalog.selection().rows(), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(catalog.selection().focus(), 0);
    EXPECT_TRUE(labels()[1].rfind("2. ", 0) == 0);
    EXPECT_TRUE(labels()[3].rfind("4. ", 0) == 0);
    EXPECT_TRUE(catalog.orderChanged());
    EXPECT_EQ(savedTexts("01-arifmetika"), before);  // not saved yet

    const std::vector<std::string> moved{before[0], before[3], before[5], before[1],
                                         before[2], before[4], before[6]};
    openByFolder("03-fizika");
    EXPECT_EQ(savedTexts("01-arifmetika"), moved);
    EXPECT_FALSE(catalog.orderChanged());
    openByFolder("01-arifmetika");
    EXPECT_EQ(listTexts(), moved);
    EXPECT_TRUE(catalog.selection().empty());
}

// The return value is the row to show: the top of the moved block for up and its bottom for down,
// with -1 when nothing can move. Down on {0, 2, 5} gathers the rows just above the lowest selected
// row, so b1, b3 and b4 move up and the selection becomes {3, 4, 5}.
TEST_F(CatalogTest, UpMovesABlockAndDownMirrorsIt) {
    const std::vector<std::string> b = listTexts();
    select({1, 2, 3});
    EXPECT_EQ(catalog.moveUp(), 0);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{b[1], b[2], b[3], b[0], b[4], b[5], b[6]}));
    EXPECT_FALSE(catalog.buttons().up);  // the block starts at the top
    EXPECT_EQ(catalog.moveUp(), -1);

    EXPECT_EQ(catalog.moveDown(), 3);
    EXPECT_EQ(listTexts(), b);
    EXPECT_EQ(catalog.selection().rows(), (std::set<int>{1, 2, 3}));

    select({4, 5, 6});
    EXPECT_FALSE(catalog.buttons().down);  // the block ends at the bottom
    select({0, 2, 5});
    EXPECT_EQ(catalog.moveDown(), 5);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{b[1], b[3], b[4], b[0], b[2], b[5], b[6]}));
    EXPECT_EQ(catalog.selection().rows(), (std::set<int>{3, 4, 5}));
}

// Choosing another root first saves the changed order of the open test. shutdown saves in the same
// way and leaves no test open.
TEST_F(CatalogTest, MovedOrderIsSavedOnRootChangeAndShutdown) {
    const std::vector<std::string> b = listTexts();
    TempDir other;
    other.write("t/test.dsc", "Other\r\n5\r\n");
    roots.append({other.path(), false});

    select({6});
    catalog.moveUp();
    catalog.chooseRoot(1);
    EXPECT_EQ(roots.currentDir(), other.path());
    EXPECT_EQ(savedTexts("01-arifmetika")[5], b[6]);
    EXPECT_EQ(catalog.openTest()->title, "Other");

    catalog.chooseRoot(1);  // back to the samples
    select({0});
    catalog.moveDown();
    catalog.shutdown();
    EXPECT_EQ(savedTexts("01-arifmetika")[1], b[0]);
    EXPECT_FALSE(catalog.openTest());
}

// Several rows ask one question listing their 1-based numbers and their count, and a "no" deletes
// nothing. After a "yes" the file is saved, the labels are renumbered, the selection lands on row
// 1 (the first deleted position), and the panel gets reset and then refresh.
TEST_F(CatalogTest, DeletingSeveralQuestionsNamesThemAndKeepsThePosition) {
    const std::vector<std::string> b = listTexts();
    select({1, 3, 6});
    messages.answers = {false};
    EXPECT_FALSE(catalog.deleteQuestions());
    EXPECT_EQ(messages.texts().back(),
              cp("Вы действительно хотите удалить все выделеные вопросы (номера вопросов: 2, 4, "
                 "7; всего - 3)?"_cp));
    EXPECT_EQ(messages.entries.back().kind, RecordingMessages::Entry::Question);
    EXPECT_EQ(catalog.questions().size(), 7);

    events.log.clear();
    messages.answers = {true};
    EXPECT_TRUE(catalog.deleteQuestions());
    EXPECT_EQ(listTexts(), (std::vector<std::string>{b[0], b[2], b[4], b[5]}));
    EXPECT_EQ(savedTexts("01-arifmetika"), listTexts());
    EXPECT_EQ(labels()[3].substr(0, 3), "4. ");
    EXPECT_EQ(catalog.selection().rows(), (std::set<int>{1}));
    EXPECT_EQ(events.log, (std::vector<std::string>{"reset 4", "refresh"}));
}

// A single row asks about it by its label, with "no" as the default. Deleting the last row selects
// the new last row. Deleting the only question leaves an empty test.tst and a test.bak beside it.
TEST_F(CatalogTest, DeletingTheLastAndTheOnlyQuestion) {
    openByFolder("04-informatika");
    select({5});
    const std::string label = catalog.questions().at(5).label;
    messages.answers = {true};
    ASSERT_TRUE(catalog.deleteQuestions());
    EXPECT_EQ(messages.texts().back(),
              cp("Вы действительно хотите удалить вопрос '"_cp) + label + "'?");
    EXPECT_TRUE(messages.entries.back().noByDefault);
    EXPECT_EQ(catalog.selection().rows(), (std::set<int>{4}));  // the new last row

    for (int i = 0; i < 4; ++i) {
        messages.answers = {true};
        ASSERT_TRUE(catalog.deleteQuestions());
    }
    ASSERT_EQ(catalog.questions().size(), 1);
    messages.answers = {true};
    ASSERT_TRUE(catalog.deleteQuestions());
    EXPECT_TRUE(catalog.questions().empty());
    EXPECT_TRUE(catalog.selection().empty());
    EXPECT_EQ(m_dir.read("root/04-informatika/test.tst"), "");
    EXPECT_TRUE(m_dir.exists("root/04-informatika/test.bak"));
}

// The editor starts from an empty question. The new one goes just after the selected row and the
// file is saved at once; the old row stays selected, the new row takes focus, and the returned
// value is its index. With nothing selected the question is appended (index 8 of 9). A cancel or
// an all-blank text returns -1 and stores nothing.
TEST_F(CatalogTest, AddedQuestionFollowsTheSelectionAndIsSaved) {
    select({2});
    events.log.clear();
    editor.answers = {[](const TQuest&) { return withText(cp("Новый вопрос"_cp)); }};
    EXPECT_EQ(catalog.addQuestion(), 3);
    EXPECT_EQ(editor.given.back(), TQuest{});
    EXPECT_EQ(editor.dirs.back(), testDir("01-arifmetika"));
    ASSERT_EQ(catalog.questions().size(), 8);
    EXPECT_EQ(labels()[3], cp("4. Новый вопрос"_cp));
    EXPECT_EQ(labels()[4].substr(0, 3), "5. ");
    EXPECT_EQ(catalog.selection().rows(), (std::set<int>{2, 3}));
    EXPECT_EQ(catalog.selection().focus(), 3);
    EXPECT_EQ(savedTexts("01-arifmetika")[3], cp("Новый вопрос"_cp));
    EXPECT_EQ(events.log, (std::vector<std::string>{"reset 8", "refresh"}));

    // Nothing selected: appended.
    catalog.openTest(0);
    editor.answers = {[](const TQuest&) { return withText("Last"); }};
    EXPECT_EQ(catalog.addQuestion(), 8);

    // Cancelled, or handed back without text: nothing stored.
    editor.answers = {nullptr, [](const TQuest&) { return withText("  "); }};
    EXPECT_EQ(catalog.addQuestion(), -1);
    EXPECT_EQ(catalog.addQuestion(), -1);
    EXPECT_EQ(savedTexts("01-arifmetika").size(), 9u);
}

// A result with empty text is refused, and the question stays as it was. Otherwise the edited
// question replaces it in place, keeps its number and is saved.
TEST_F(CatalogTest, EditReplacesTheQuestionOnlyWhenItComesBackWithText) {
    select({2});
    const TQuest original = catalog.questions().at(2).quest;
    editor.answers = {[](const TQuest&) { return TQuest{}; }};
    EXPECT_EQ(catalog.editQuestion(kPlain), -1);
    EXPECT_EQ(editor.given.back(), original);
    EXPECT_EQ(catalog.questions().at(2).quest, original);

    editor.answers = {[](const TQuest& q) {
        TQuest changed = q;
        changed.Text = "Changed";
        return changed;
    }};
    EXPECT_EQ(catalog.editQuestion(kPlain), 2);
    EXPECT_EQ(labels()[2], "3. Changed");
    EXPECT_EQ(savedTexts("01-arifmetika")[2], "Changed");
    EXPECT_EQ(catalog.questions().size(), 7);
}

// Ctrl hands the editor a copy with only text, kind, picture and sound, plus one blank right
// answer. Ctrl+Shift hands over the whole question. Both inserts go just after row 4, and the file
// reaches 9 questions.
TEST_F(CatalogTest, EditAsNewCopiesTheQuestionWithOrWithoutItsAnswers) {
    select({4});  // the question with the picture
    const TQuest source = catalog.questions().at(4).quest;
    ASSERT_EQ(source.Picture, "kletki.bmp");
    editor.answers = {[](const TQuest& q) { return q; }, [](const TQuest& q) { return q; }};

    EXPECT_EQ(catalog.editQuestion(kCtrl), 5);
    TQuest expected;
    expected.Text = source.Text;
    expected.Kind = source.Kind;
    expected.Picture = source.Picture;
    expected.Sound = source.Sound;
    expected.Count = 1;
    expected.Answer[0] = " ";
    expected.Right[0] = 1;
    EXPECT_EQ(editor.given.back(), expected);

    catalog.press(4, kPlain);
    EXPECT_EQ(catalog.editQuestion(kCtrlShift), 5);
    EXPECT_EQ(editor.given.back(), source);
    EXPECT_EQ(catalog.questions().size(), 9);
    EXPECT_EQ(savedTexts("01-arifmetika").size(), 9u);
}

// A root with no tests leaves no open test, so adding is refused before the editor opens, and a
// listing fails with one message.
TEST_F(CatalogTest, NoOpenTestMeansNoQuestionWork) {
    TempDir empty;
    roots.choose(empty.path());
    catalog.chooseRoot(0);
    EXPECT_TRUE(catalog.tests().empty());
    EXPECT_FALSE(catalog.openTest());
    EXPECT_FALSE(catalog.buttons().add);
    EXPECT_EQ(catalog.addQuestion(), -1);
    EXPECT_TRUE(editor.given.empty());
    EXPECT_FALSE(catalog.listQuestions());
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{
                  cp("Невозможно вывести список вопросов, поскольку нет активного теста."_cp)});
}

// With no root registered, the new-test button is off and newTest shows no dialog and no message.
TEST(CatalogWithoutRoots, ShowsNothingAndCreatesNothing) {
    RecentRoots roots;
    RecordingMessages messages;
    ScriptedEditor editor;
    ScriptedNewTest dialog;
    Catalog catalog(roots, messages, editor, dialog);
    catalog.scanRoot();
    EXPECT_TRUE(catalog.tests().empty());
    EXPECT_FALSE(catalog.buttons().newTest);
    catalog.newTest();
    EXPECT_TRUE(dialog.shown.empty());
    EXPECT_TRUE(messages.entries.empty());
}

// An existing folder gives one message and shows the dialog again with the typed texts. The second
// answer leaves title and minutes empty, so the first answer's values are used. The new test gets
// a test.dsc of title and minutes and an empty test.tst, the root is scanned again and the new
// test opens. The next dialog clears folder and title but keeps the last minutes.
TEST_F(CatalogTest, NewTestRetriesOnAnExistingFolderAndOpensTheNewTest) {
    dialog.answers = {{true, {"01-arifmetika", cp("Мой тест"_cp), 25}}, {true, {"05-moy", "", 0}}};
    catalog.newTest();
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{cp("Каталог '"_cp) + root() +
                                       cp("01-arifmetika' уже существует. Надо выбрать другое имя "
                                          "каталога."_cp)});
    ASSERT_EQ(dialog.shown.size(), 2u);
    EXPECT_EQ(dialog.shown[0].folder, "");
    EXPECT_EQ(dialog.shown[0].minutes, 10);
    EXPECT_EQ(dialog.shown[1].folder, "01-arifmetika");  // the typed texts stay
    EXPECT_EQ(dialog.shown[1].title, cp("Мой тест"_cp));

    EXPECT_EQ(m_dir.read("root/05-moy/test.dsc"), cp("Мой тест\r\n25\r\n"_cp));
    EXPECT_TRUE(m_dir.exists("root/05-moy/test.tst"));
    EXPECT_EQ(m_dir.read("root/05-moy/test.tst"), "");
    EXPECT_EQ(catalog.tests().size(), 5u);
    ASSERT_TRUE(catalog.openTest());
    EXPECT_EQ(catalog.openTest()->dir, testDir("05-moy"));
    EXPECT_EQ(catalog.openTest()->minutes, 25);
    EXPECT_TRUE(catalog.questions().empty());

    // Next time: empty texts, the last time kept.
    catalog.newTest();
    EXPECT_EQ(dialog.shown.back().folder, "");
    EXPECT_EQ(dialog.shown.back().title, "");
    EXPECT_EQ(dialog.shown.back().minutes, 25);
}

// A name with a separator or a leading dot is refused with a message and nothing is created. The
// dialog is shown again until the scripted answers run out.
TEST_F(CatalogTest, NewTestRefusesFoldersOutsideTheRoot) {
    dialog.answers = {{true, {"a/b", "T", 5}}, {true, {".hidden", "T", 5}}};
    catalog.newTest();
    const std::string msg = cp("'. Надо выбрать другое имя каталога."_cp);
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{
                  cp("Не удалось создать каталог '"_cp) + root() + "a/b" + msg,
                  cp("Не удалось создать каталог '"_cp) + root() + ".hidden" + msg}));
    EXPECT_FALSE(m_dir.exists("root/a"));
    EXPECT_FALSE(m_dir.exists("root/.hidden"));
}

// Listing first asks whether to include answers. Questions are numbered in a two-wide field,
// answers are indented four spaces with "+" before a right answer, and pairs are joined by "<->".
// The listing reads the file, so an unsaved move does not show in it. A missing test.tst gives no
// listing and names the file and its folder.
TEST_F(CatalogTest, ListingReadsTheSavedQuestions) {
    openByFolder("03-fizika");
    messages.answers = {true};
    auto listing = catalog.listQuestions();
    ASSERT_TRUE(listing);
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{cp("Включать в список ответы на вопросы?"_cp)});
    EXPECT_EQ(listing->title, cp("Физика"_cp));
    EXPECT_EQ(listing->lines[0].text,
              cp(" 1. Тело движется со скоростью 5 м/с. Какой путь (в метрах) оно пройдёт за 4 "
                 "с?"_cp));
    EXPECT_EQ(listing->lines[1], (ListingLine{ListingStyle::Answer, "    + 20"}));
    EXPECT_EQ(listing->lines[3], (ListingLine{ListingStyle::Answer, cp("    Сила <-> ньютон"_cp)}));

    // Moved but not saved: the listing shows the file.
    select({1});
    catalog.moveUp();
    messages.answers = {false};
    listing = catalog.listQuestions();
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->lines[0].style, ListingStyle::Plain);
    EXPECT_EQ(listing->lines[0].text.substr(0, 8), cp(" 1. Тело"_cp));

    std::filesystem::remove(testDir("03-fizika") + "test.tst");
    EXPECT_FALSE(catalog.listQuestions());
    EXPECT_EQ(messages.texts().back(), cp("Файл 'test.tst' с вопросами не найден в каталоге '"_cp) +
                                           testDir("03-fizika") + "'.");
}

// In multi-test mode the question panel belongs to the multi test, so adding a question sends only
// refresh, not reset. Turning the mode off reopens the open test, now with 7 questions, before
// multi off. Choosing a root turns the mode off.
TEST_F(CatalogTest, MultiTestSwitchHandsOverTheQuestionPanel) {
    events.log.clear();
    catalog.setMultiTest(true);
    EXPECT_EQ(events.log, (std::vector<std::string>{"multi on " + root()}));
    openByFolder("02-geografiya");
    select({0});
    editor.answers = {[](const TQuest&) { return withText("Q"); }};
    catalog.addQuestion();
    EXPECT_EQ(events.log, (std::vector<std::string>{"multi on " + root(), "refresh"}));

    events.log.clear();
    catalog.setMultiTest(false);  // the open test is opened again
    EXPECT_EQ(events.log, (std::vector<std::string>{"setup 7 4 10", "multi off"}));
    EXPECT_EQ(catalog.openTest()->dir, testDir("02-geografiya"));

    catalog.setMultiTest(true);
    events.log.clear();
    catalog.chooseRoot(0);  // choosing a root clears the box
    EXPECT_FALSE(catalog.multiTest());
    EXPECT_EQ(events.log.back(), "multi off");
}

// A folder given without a final separator is stored with one, put first among the roots and
// scanned. Choosing a folder already among the roots selects it without adding a duplicate.
TEST_F(CatalogTest, FolderDialogAddsOrSelectsARoot) {
    TempDir other;
    other.write("x/test.dsc", "X\r\n");
    catalog.chooseRootFolder(other.path().substr(0, other.path().size() - 1));
    EXPECT_EQ(roots.items().front(), (PathSetting{other.path(), false}));
    EXPECT_EQ(catalog.tests().size(), 1u);

    catalog.chooseRootFolder(root());
    EXPECT_EQ(roots.size(), 2);
    EXPECT_EQ(roots.currentDir(), root());
    EXPECT_EQ(catalog.tests().size(), 4u);
}

// The folder is taken from the last parentheses of the entry, so a title and a folder that both
// contain parentheses still open the right test, with the 8 copied questions.
TEST_F(CatalogTest, FolderNamesWithParenthesesOpenTheirOwnTest) {
    m_dir.write("root/fiz (7)/test.dsc", cp("Физика (7 класс)\r\n20\r\n"_cp));
    std::filesystem::copy_file(testDir("03-fizika") + "test.tst", testDir("fiz (7)") + "test.tst");
    catalog.scanRoot();
    openByFolder("fiz (7)");
    ASSERT_TRUE(catalog.openTest());
    EXPECT_EQ(catalog.openTest()->folder, "fiz (7)");
    EXPECT_EQ(catalog.questions().size(), 8);
}

}  // namespace
