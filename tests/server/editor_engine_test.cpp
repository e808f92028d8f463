/*
 * Drives EditorEngine as the question window would, by loading a TQuest with its test folder,
 * changing fields through setters and asking ok() for the stored question or a refusal.
 * RecordingMedia logs each show, play and magnify call and can be told to fail on a path.
 * RecordingMessages collects the messages and their kinds. Most checks compare toLine() with a
 * line of the form text|picture|sound|kind|count|answer|tick|…, so "Q|||1|2|a|1|b|0|" is kind 1
 * with two answers, only the first ticked. Each case calls open() first so it starts from a
 * freshly loaded question.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "../temp_dir.h"
#include "cp1251.h"
#include "editor/editor_engine.h"
#include "markup.h"
#include "test_dir.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;

namespace {

// Only copies the view into an owned string with the same bytes; the literal passed in decides the
// encoding.
std::string cp(std::string_view text) {
    return std::string(text);
}

// Remembers what the window was told to show and play; a path can be made
// to fail to load.
class RecordingMedia : public EditorMedia {
public:
    // Each call adds one log line naming the pane, the path and the width limit. A path listed in
    // failures returns that text as the loader's error; std::nullopt means the picture loaded.
    std::optional<std::string> showPicture(const std::string& path, Pane pane,
                                           int widthLimit) override {
        log.push_back((pane == Pane::RichText ? "rtf " : "image ") + path + " " +
                      std::to_string(widthLimit));
        auto failure = failures.find(path);
        if (failure != failures.end()) return failure->second;
        return std::nullopt;
    }
    void showDefaultPicture() override { log.push_back("default"); }
    void clearPicture() override { log.push_back("clear"); }
    void magnify(const std::string& path) override { log.push_back("magnify " + path); }
    void playSound(const std::string& path) override { log.push_back("play " + path); }

    std::vector<std::string> log;
    std::map<std::string, std::string> failures;
};

// The focus the editor gives the question text field, used both to set focus and to check where a
// refusal leaves it.
constexpr Focus kMemo{Control::Memo, 0};

class EditorTest : public ::testing::Test {
protected:
    // Every file gets the content "x" so media checks find it; "my pic.bmp" has a space so a
    // quoted variable value can be looked up.
    EditorTest() {
        for (const char* name : {"a.bmp", "b.gif", "info.rtf", "ring.wav", "my pic.bmp"})
            dir.write(name, "x");
    }

    // The folder as the messages name it.
    std::string folder() const { return dir.path().substr(0, dir.path().size() - 1); }
    // dir.path() ends in a slash, so plain concatenation gives a full file path; folder() drops
    // that slash because the not-found messages name the folder without it.
    std::string path(const std::string& name) const { return dir.path() + name; }

    // Loading also runs the picture check, which is why media.log and messages change on open.
    void open(std::string_view line) { editor.load(TQuest(line), dir.path()); }

    // The line OK stores, or "refused: " + the first message.
    std::string okLine() {
        // Returns the first message on refusal so a failed EXPECT_EQ shows the reason rather than
        // an empty optional.
        auto q = editor.ok();
        if (q) return q->toLine();
        return "refused: " + (messages.entries.empty() ? std::string("(no message)")
                                                       : messages.entries.front().text);
    }

    // The right side is only written when given, so a row's right item otherwise stays as loaded.
    void type(int row, std::string_view left, std::string_view right = {}) {
        editor.setAnswer(row, Side::Left, std::string(left));
        if (!right.empty()) editor.setAnswer(row, Side::Right, std::string(right));
    }

    // messages and media are declared before editor, so they are constructed first and are ready
    // when EditorEngine is built with references to them.
    TempDir dir;
    RecordingMessages messages;
    RecordingMedia media;
    EditorEngine editor{messages, media};
};

}  // namespace

TEST_F(EditorTest, StoredQuestionsComeBackUnchanged) {
    const std::string lines[] = {
        cp("Сколько будет 2+2?|||0|2|3|0|4|1|"_cp),
        cp("Отметьте [b]все[/]:|||1|3|a|1|b|0|c|1|"_cp),
        cp("Найдите $a + $b.%%$a=2, 3, 4&#&$b=5, 6, 7&#&$s=7, 9, 11|||2|1|$s|1|"_cp),
        cp("Столица?|||3|1|Москва$%$Moscow$%$a%#%b|1|"_cp),
        cp("Океан?|||4|3|Тихий$%$Тихий океан|1|Северный Ледовитый|1|x%#%y|1|"_cp),
        cp("Пары:|||5|4|Сила&#&ньютон|1|Работа&#&джоуль|1|a%#%b&#&c|1|&#&паскаль|1|"_cp),
        cp("Строка 1&#&  строка 2 с отступом&#&[tt]код[/]|||1|2|x|1|y|0|"_cp),
        "_|a.bmp||0|2|N|1|S|0|",
        "Listen||ring.wav|0|2|a|0|b|1|",
        "Bar %#% in text|info.rtf||1|5|1|1|2|1|3|1|4|1|5|1|",
    };
    // Each line must come back byte for byte; the message list is only checked after the loop, so
    // no line may produce any message.
    for (const auto& line : lines) {
        SCOPED_TRACE(cp1251ToUtf8(line));
        open(line);
        EXPECT_EQ(okLine(), line);
    }
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(EditorTest, EverySampleQuestionSurvivesAnEditUnchanged) {
    // Each subfolder of the sample folder is loaded as one test.
    const std::string root = std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests/";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        const std::string testDir = entry.path().string() + "/";
        auto questions = loadQuestions(testDir, messages);
        ASSERT_TRUE(questions) << testDir;
        for (const TQuest& q : *questions) {
            SCOPED_TRACE(cp1251ToUtf8(q.toLine()));
            editor.load(q, testDir);
            auto stored = editor.ok();
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->toLine(), q.toLine());
            ++seen;
        }
    }
    // Guards against a wrong or empty sample folder passing with nothing checked.
    EXPECT_GT(seen, 20);
    // gtest evaluates the streamed text only on failure, so front() is reached only when entries
    // is non-empty.
    EXPECT_TRUE(messages.entries.empty()) << cp1251ToUtf8(messages.entries.front().text);
}

TEST_F(EditorTest, LoadAndOkTidyARecord) {
    // Each case pairs a loaded line with what ok stores. For example "Q|||1|4| |1|a|0|  |1|b|1|"
    // loses its two blank rows with their ticks, leaving count 2 and "a|0|b|1|". A number kind
    // with three answers keeps only the first and marks it right, and a tick of 7 is stored as 1.
    struct Case {
        std::string line;
        std::string stored;
    } cases[] = {
        {"  <tt>code[/]|||1|2|a|1|b|0|", "[tt]code[/]|||1|2|a|1|b|0|"},
        {"&#&Q&#& &#&|||1|2|a|1|b|0|", "Q|||1|2|a|1|b|0|"},
        {"Q|||1|2|  a    b  |1|b|0|", "Q|||1|2|a b|1|b|0|"},
        // Blank answers give their slots to the next ones.
        {"Q|||1|4| |1|a|0|  |1|b|1|", "Q|||1|2|a|0|b|1|"},
        {"Q|||1|2|a|7|b|0|", "Q|||1|2|a|1|b|0|"},
        // Kind 0 keeps the first tick only.
        {"Q|||0|3|a|0|b|1|c|1|", "Q|||0|3|a|0|b|1|c|0|"},
        // A number or string question has one answer.
        {"Q|||2|3|5|0|6|1|7|0|", "Q|||2|1|5|1|"},
        // A line break mark inside an answer of a choice kind is kept whole.
        {"Q|||0|2|one&#&two|1|b|0|", "Q|||0|2|one&#&two|1|b|0|"},
        {"Q|||4|2|a&#&b$%$c|1|d|1|", "Q|||4|2|a&#&b$%$c|1|d|1|"},
        {"Q| a.bmp | ring.wav |0|2|a|1|b|0|", "Q|a.bmp|ring.wav|0|2|a|1|b|0|"},
        // A kind the editor does not know is kept as it is.
        {"Q|||9|2|a|1|b|0|", "Q|||9|2|a|1|b|0|"},
    };
    // Messages are checked once after all cases, so tidying must never raise one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        open(c.line);
        EXPECT_EQ(okLine(), c.stored);
    }
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(EditorTest, TypedQuestions) {
    struct Case {
        const char* name;
        std::function<void(EditorEngine&)> edit;
        std::string stored;
    } cases[] = {
        {"string alternatives",
         [](EditorEngine& e) {
             e.setMemo("Q");
             e.chooseKind(kKindString);
             e.setAnswer(0, Side::Left, cp("Москва|Moscow|a\\|b"_cp));
         },
         cp("Q|||3|1|Москва$%$Moscow$%$a%#%b|1|"_cp)},
        {"pairs and an extra right item",
         [](EditorEngine& e) {
             e.setMemo("Q");
             e.chooseKind(kKindMatching);
             e.setAnswer(0, Side::Left, "A");
             e.setAnswer(0, Side::Right, "1");
             e.setAnswer(1, Side::Right, "2");
             e.setAnswer(2, Side::Left, "B");
             e.setAnswer(2, Side::Right, "3");
         },
         "Q|||5|3|A&#&1|1|&#&2|1|B&#&3|1|"},
        {"a picture without text",
         [](EditorEngine& e) {
             e.setMemo("\n  \n\n");
             e.typePicture("a.bmp");
             e.setAnswer(0, Side::Left, "x");
             e.setAnswer(1, Side::Left, "y");
             e.setTick(1, true);
         },
         "_|a.bmp||0|2|x|0|y|1|"},
        {"several lines, spaces collapsed in answers",
         [](EditorEngine& e) {
             e.setMemo("  first\r\nsecond  \n\n");
             e.chooseKind(kKindVariants);
             e.setAnswer(0, Side::Left, "  a   b ");
             e.setAnswer(1, Side::Left, "c  |  d");
         },
         "first&#&second|||4|2|a b|1|c $%$ d|1|"},
        {"a number given by a variable",
         [](EditorEngine& e) {
             e.setMemo("$a+1%%$a=1,2\n$s=2,3");
             e.chooseKind(kKindNumber);
             e.setAnswer(0, Side::Left, " $s ");
         },
         "$a+1%%$a=1,2&#&$s=2,3|||2|1|$s|1|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading an empty line resets the editor, so no case sees fields from the previous one.
        open("");
        c.edit(editor);
        EXPECT_EQ(okLine(), c.stored);
    }
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(EditorTest, OkRefusesAnInconsistentQuestion) {
    struct Case {
        std::string line;
        std::function<void(EditorEngine&)> edit;
        std::string message;
        Focus focus;
    } cases[] = {
        {"Q|||0|2|a|1|b|0|", [](EditorEngine& e) { e.setMemo(" \n&#&\n"); },
         cp("Вопрос не может быть пустым."_cp), kMemo},
        {"Q|||1|0|",
         nullptr,
         cp("Не введен ни один ответ. Проверьте данные."_cp),
         {Control::AEdit, 0}},
        {"Q|||2|1| |1|",
         nullptr,
         cp("Не введен ни один ответ. Проверьте данные."_cp),
         {Control::AEdit, 0}},
        {"Q|||0|1|a|1|",
         nullptr,
         cp("Надо ввести по крайней мере 2 варианта ответа. Проверьте данные."_cp),
         {Control::AEdit, 1}},
        {"Q|||1|1|a|1|",
         nullptr,
         cp("Надо ввести по крайней мере 2 варианта ответа. Проверьте данные."_cp),
         {Control::AEdit, 1}},
        {"Q|||4|1|a|1|",
         nullptr,
         cp("Надо ввести по крайней мере 2 варианта ответа. Проверьте данные."_cp),
         {Control::AEdit, 1}},
        {"Q|||1|2|a|0|b|0|",
         nullptr,
         cp("Не отмечен ни один верный ответ. Проверьте данные."_cp),
         {Control::AEdit, 0}},
        {"Q|||2|1|abc|1|",
         nullptr,
         cp("Не удалось раскодировать целое число 'abc'."_cp),
         {Control::AEdit, 0}},
        {"Q|||2|1|1.5|1|",
         nullptr,
         cp("Не удалось раскодировать целое число '1.5'."_cp),
         {Control::AEdit, 0}},
        {"Q|||5|3|A&#&1|1|&#&2|1|B&#&|1|",
         nullptr,
         cp("Не задано соответствие для «B»"_cp),
         {Control::BEdit, 2}},
        // A right item kept from a matching question is no right answer of
        // another kind.
        {"Q|||5|3|A&#&1|1|&#&2|1|B&#&3|1|",
         [](EditorEngine& e) {
             e.chooseKind(kKindAll);
             e.setTick(0, false);
             e.setTick(2, false);
         },
         cp("Не отмечен ни один верный ответ. Проверьте данные."_cp),
         {Control::AEdit, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        open(c.line);
        // edit may be empty; the cases that only load a line test ok on it unchanged.
        if (c.edit) c.edit(editor);
        // Cleared after loading so load-time messages, such as picture checks, are not counted
        // with those from ok.
        messages.entries.clear();
        EXPECT_FALSE(editor.ok());
        EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(messages.kinds(),
                  std::vector<RecordingMessages::Entry::Kind>{RecordingMessages::Entry::Error});
        EXPECT_EQ(editor.focus(), c.focus);
    }
}

// After the fix ok passes with the row stored as "B&#&3".
TEST_F(EditorTest, MendedQuestionsPass) {
    // Kind 5 with a left item lacking its right one, then mended.
    open("Q|||5|3|A&#&1|1|&#&2|1|B&#&|1|");
    type(2, "B", "3");
    EXPECT_EQ(okLine(), "Q|||5|3|A&#&1|1|&#&2|1|B&#&3|1|");

    // Back to the matching kind, the right items kept while away count again.
    open("Q|||5|2|A&#&1|1|&#&2|1|");
    // A detour through another kind must not lose the right items, since switching back restores
    // the same line.
    editor.chooseKind(kKindAll);
    editor.chooseKind(kKindMatching);
    EXPECT_EQ(okLine(), "Q|||5|2|A&#&1|1|&#&2|1|");

    // As a choice question they are dropped, with the rows that held only them.
    open("Q|||5|3|A&#&1|1|&#&2|1|B&#&3|1|");
    // Rows 0 and 2 keep their left items; row 1 held only a right item and disappears, so the
    // count falls from 3 to 2.
    editor.chooseKind(kKindAll);
    editor.setTick(2, false);
    EXPECT_EQ(okLine(), "Q|||1|2|A|1|B|0|");
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(EditorTest, KindChoice) {
    // chooseKind moves the focus to the first answer field even when the memo had it.
    open("Q|||1|3|a|1|b|0|c|1|");
    editor.setFocus(kMemo);
    editor.chooseKind(kKindNumber);
    EXPECT_EQ(editor.focus(), (Focus{Control::AEdit, 0}));
    EXPECT_EQ(editor.kindChoice(), kKindNumber);
    editor.setAnswer(0, Side::Left, "42");
    // The number kind keeps one answer: the typed 42, marked right, with the other rows dropped.
    EXPECT_EQ(okLine(), "Q|||2|1|42|1|");

    // An index outside the kind list is ignored and the kind stays number.
    editor.chooseKind(7);  // no such item
    EXPECT_EQ(editor.kind(), kKindNumber);
    open("Q|||9|2|a|1|b|0|");
    // A loaded kind the editor has no item for reports -1 as its choice.
    EXPECT_EQ(editor.kindChoice(), -1);
}

TEST_F(EditorTest, MarkupActsOnTheFocusedTextField) {
    open("Q|||0|0|");
    editor.setMemo("H2O and x2");
    editor.setFocus(kMemo);
    // Selects "x2" at offset 8 with length 2. The returned change replaces those 2 characters with
    // "[sub]x2[/]" and moves the selection to 13 (8 plus the 5 characters of "[sub]"), still 2
    // long, so "x2" stays selected.
    editor.setSelection(8, 2);
    auto change = editor.applyMarkup(MarkupTag::Subscript);
    ASSERT_TRUE(change);
    EXPECT_EQ(editor.memo(), "H2O and [sub]x2[/]");
    EXPECT_EQ(*change, (TextChange{8, 2, "[sub]x2[/]", 13, 2}));
    EXPECT_EQ(editor.focusedField(), (TextField{"H2O and [sub]x2[/]", 13, 2}));

    // In an answer row the formatted text opens the next row.
    editor.setFocus({Control::AEdit, 0});
    EXPECT_TRUE(editor.markupEnabled());
    ASSERT_TRUE(editor.applyMarkup(MarkupTag::Bold));
    EXPECT_EQ(editor.rows().row(0).left, "[b][/]");
    EXPECT_TRUE(editor.rows().row(1).enabled);

    // Markup is refused in the right-hand, picture and sound fields, with no focus, and in row 3,
    // which lies past the open rows.
    for (Focus other :
         {Focus{Control::BEdit, 0}, Focus{Control::FigEdit, 0}, Focus{Control::SoundEdit, 0},
          Focus{Control::None, 0}, Focus{Control::AEdit, 3}}) {
        editor.setFocus(other);
        EXPECT_FALSE(editor.markupEnabled());
        EXPECT_FALSE(editor.applyMarkup(MarkupTag::Bold));
    }
}

TEST_F(EditorTest, PreviewShowsTheQuestionAsThePupilWill) {
    open("Line 1&#&[b]Line 2[/]|||0|2|a\\%#%b|1|[i]c[/]|0|");
    editor.setFocus({Control::AEdit, 1});
    // The selection is set before the preview so that leaving the preview can bring it back.
    editor.setSelection(1, 2);
    editor.togglePreview();
    EXPECT_TRUE(editor.preview());
    EXPECT_FALSE(editor.editingEnabled());
    EXPECT_FALSE(editor.markupEnabled());
    // The "&#&" mark turns into "\r\n" in the preview text.
    EXPECT_EQ(editor.previewText(), "Line 1\r\n[b]Line 2[/]");
    EXPECT_EQ(editor.previewRtf(12), renderRtf("Line 1\r\n[b]Line 2[/]", 12, 1));
    // An escaped "%#%" shows as a plain '|', and each answer text gets a trailing space.
    EXPECT_EQ(editor.previewAnswerText(0), "a|b ");
    EXPECT_EQ(editor.previewAnswerRtf(1, 12), renderRtf("[i]c[/] ", 12, 1));
    // Rows 1, 2 and the open row 3 show as rich text; shut rows do not.
    std::vector<bool> shown;
    for (int i = 0; i < AnswerRows::kRows; ++i) shown.push_back(editor.previewShowsRow(i));
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false}));

    // The preview takes the focus; back in plain mode the field gets it and
    // its selection again.
    editor.setFocus({Control::None, 0});
    editor.togglePreview();
    EXPECT_FALSE(editor.preview());
    EXPECT_EQ(editor.focusedField(), (TextField{"[i]c[/]", 1, 2}));

    editor.setPreview(true);
    // Hiding the window also leaves the preview.
    editor.hide();
    EXPECT_FALSE(editor.preview());

    // Typed answers are not shown as rows.
    open("Q|||3|1|x|1|");
    // A string-kind answer is typed by the pupil, so it has no row to show.
    EXPECT_FALSE(editor.previewShowsRow(0));
}

TEST_F(EditorTest, DraftFollowsTheControls) {
    open("Q|||0|2|a|1|b|0|");
    editor.setMemo("New [b]text[/]");
    type(2, "c");
    // draft() reads the controls as they are without running ok's checks; the typed third answer
    // joins unticked.
    TQuest draft = editor.draft();
    EXPECT_EQ(draft.toLine(), "New [b]text[/]|||0|3|a|1|b|0|c|0|");
}

TEST_F(EditorTest, PicturesAreCheckedAndShown) {
    // The width limit the editor passes when no window width has been set;
    // WindowWidthSetsThePreviewLimit gets the same 300 from a width of 500.
    const std::string limit = " 300";
    struct Case {
        std::string picture;
        std::vector<std::string> log;
        std::vector<std::string> messages;
        bool magnify;
    } cases[] = {
        {"a.bmp", {"image " + path("a.bmp") + limit}, {}, true},
        {"info.rtf", {"rtf " + path("info.rtf") + limit}, {}, true},
        {"no.gif",
         {"default"},
         {cp("Рисунок 'no.gif' не найден в каталоге '"_cp) + folder() + "'."},
         false},
        {"no.RTF",
         {"default"},
         {cp("Файл 'no.RTF' не найден в каталоге '"_cp) + folder() + "'."},
         false},
        // Only files of the test directory itself.
        {"../a.bmp",
         {"default"},
         {cp("Рисунок '../a.bmp' не найден в каталоге '"_cp) + folder() + "'."},
         false},
        {"", {"clear"}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        media.log.clear();
        messages.entries.clear();
        open("Q|" + c.picture + "||0|2|a|1|b|0|");
        EXPECT_EQ(media.log, c.log);
        EXPECT_EQ(messages.texts(), c.messages);
        EXPECT_EQ(editor.magnifyEnabled(), c.magnify);
        EXPECT_EQ(editor.focus(), kMemo);  // every showing starts in the text
    }

    // At OK a missing picture keeps the window open, the name to be mended.
    open("Q|no.gif||0|2|a|1|b|0|");
    messages.entries.clear();
    editor.setFocus(kMemo);
    EXPECT_FALSE(editor.ok());
    EXPECT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(editor.focus(), (Focus{Control::FigEdit, 0}));

    // A picture the loader cannot read is refused with the loader's words.
    media.failures[path("a.bmp")] = "Unsupported image format";
    messages.entries.clear();
    open("Q|a.bmp||0|2|a|1|b|0|");
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Unsupported image format"});
    EXPECT_EQ(okLine(), "refused: Unsupported image format");
}

TEST_F(EditorTest, PictureVariables) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> log;
        std::vector<std::string> messages;
        bool stored;  // the check passed: MagnifyBtn follows the field
    } cases[] = {
        {"first value stands in",
         "Q%%$p=a.bmp, b.gif",
         {"image " + path("a.bmp") + " 300"},
         {},
         true},
        {"first missing value is reported",
         "Q%%$p=a.bmp, no.bmp, none.bmp",
         {"default"},
         {cp("Рисунок 'no.bmp' не найден в каталоге '"_cp) + folder() + "'."},
         false},
        {"undefined is reported and let through",
         "Q%%$q=a.bmp",
         {"default"},
         {cp("Не найдено значение переменной '$p' в тексте вопроса."_cp)},
         true},
        {"no values",
         "Q%%$p=",
         {"default"},
         {cp("Рисунок '?\?\?' не найден в каталоге '"_cp) + folder() + "'."},
         false},
        // Looked up as the session substitutes it.
        {"section after text on one line",
         "Q $p%%$p=b.gif",
         {"image " + path("b.gif") + " 300"},
         {},
         true},
        {"definitions on their own lines",
         "Q&#&%%&#&$x=1&#&$p = 'my pic.bmp', a.bmp",
         {"image " + path("my pic.bmp") + " 300"},
         {},
         true},
        {"longer name first",
         "Q%%$pp=no.bmp&#&$p=a.bmp",
         {"image " + path("a.bmp") + " 300"},
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        media.log.clear();
        messages.entries.clear();
        open(c.text + "|$p||0|2|a|1|b|0|");
        EXPECT_EQ(media.log, c.log);
        EXPECT_EQ(messages.texts(), c.messages);
        EXPECT_EQ(editor.magnifyEnabled(), c.stored);
        messages.entries.clear();
        auto stored = editor.ok();
        EXPECT_EQ(stored.has_value(), c.stored);
        // When a value failed the check, the focus goes back to the memo, where the variables are
        // defined.
        if (!c.stored) {
            EXPECT_EQ(editor.focus(), kMemo);
        }
    }
}

TEST_F(EditorTest, MagnifyShowsTheFileTheCheckLookedAt) {
    // Magnify opens b.gif, the first value of "$p" and the one the check looked at.
    open("Q%%$p=b.gif, a.bmp|$p||0|2|a|1|b|0|");
    EXPECT_TRUE(editor.magnifyEnabled());
    editor.magnify();
    EXPECT_EQ(media.log.back(), "magnify " + path("b.gif"));

    // The picture name is trimmed before the path is built.
    open("Q| a.bmp ||0|2|a|1|b|0|");
    editor.magnify();
    EXPECT_EQ(media.log.back(), "magnify " + path("a.bmp"));

    // Typed but not yet checked: the button is there, the file is not.
    editor.setFocus({Control::FigEdit, 0});
    // A typed name enables magnify before any check; the missing file is only reported, with its
    // full path, when magnify runs.
    editor.typePicture("gone.bmp");
    EXPECT_TRUE(editor.magnifyEnabled());
    messages.entries.clear();
    editor.magnify();
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{cp("Не удалось найти файл '"_cp) + path("gone.bmp") + "'."});
    // A blank name disables magnify again.
    editor.typePicture("  ");
    EXPECT_FALSE(editor.magnifyEnabled());
}

TEST_F(EditorTest, MediaFieldsAreCheckedWhenLeftAfterTyping) {
    open("Q|||0|2|a|1|b|0|");
    editor.setFocus({Control::FigEdit, 0});
    // okIsDefault is false while a media field has the focus.
    EXPECT_FALSE(editor.okIsDefault());
    // Leaving without typing runs no check; the log holds only the "clear" from loading an empty
    // picture.
    editor.setFocus({Control::AEdit, 0});  // left without typing: no check
    EXPECT_TRUE(editor.okIsDefault());
    EXPECT_EQ(media.log, std::vector<std::string>{"clear"});

    editor.setFocus({Control::FigEdit, 0});
    editor.typePicture("no.bmp");
    // Leaving after typing a missing name raises one message and sends the focus back to the
    // picture field.
    editor.setFocus({Control::AEdit, 0});
    EXPECT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(editor.focus(), (Focus{Control::FigEdit, 0}));  // sent back to mend it
    editor.typePicture("a.bmp");
    // pictureEnter checks and shows the picture, so the later move to the memo finds it already
    // checked and adds no message.
    editor.pictureEnter();
    EXPECT_EQ(media.log.back(), "image " + path("a.bmp") + " 300");
    editor.setFocus(kMemo);  // already checked
    EXPECT_EQ(messages.entries.size(), 1u);

    editor.setFocus({Control::SoundEdit, 0});
    EXPECT_FALSE(editor.okIsDefault());
    editor.typeSound("no.wav");
    // Typing a sound name enables the play button before the check.
    EXPECT_TRUE(editor.soundEnabled());
    editor.setFocus(kMemo);
    EXPECT_EQ(messages.texts().back(),
              cp("Звуковой файл 'no.wav' не найден в каталоге '"_cp) + folder() + "'.");
    EXPECT_EQ(editor.focus(), (Focus{Control::SoundEdit, 0}));
    editor.typeSound("ring.wav");
    editor.soundEnter();
    // ring.wav exists, so soundEnter adds nothing to the two messages so far.
    EXPECT_EQ(messages.entries.size(), 2u);
}

TEST_F(EditorTest, Sounds) {
    open("Q|||0|2|a|1|b|0|");
    EXPECT_FALSE(editor.soundEnabled());
    editor.playSound();
    // Playing with no sound name reports it instead of calling the media side.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{cp("Имя звукового файла не задано."_cp)});

    open("Q%%$s=ring.wav||$s|0|2|a|1|b|0|");
    // "$s" resolves to ring.wav in the variables section, which is the file played.
    editor.playSound();
    EXPECT_EQ(media.log.back(), "play " + path("ring.wav"));

    struct Case {
        std::string line;
        std::string message;
        Focus focus;
    } cases[] = {
        {"Q||no.wav|0|2|a|1|b|0|",
         cp("Звуковой файл 'no.wav' не найден в каталоге '"_cp) + folder() + "'.",
         {Control::SoundEdit, 0}},
        {"Q%%$s=ring.wav, no.wav||$s|0|2|a|1|b|0|",
         cp("Звуковой файл 'no.wav' не найден в каталоге '"_cp) + folder() + "'.", kMemo},
        // Unlike a picture, an undefined sound variable holds the question back.
        {"Q||$s|0|2|a|1|b|0|", cp("Не найдено значение переменной '$s' в тексте вопроса."_cp),
         kMemo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        open(c.line);
        messages.entries.clear();
        editor.setFocus({Control::AEdit, 0});
        EXPECT_FALSE(editor.ok());
        EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(editor.focus(), c.focus);
        media.log.clear();
        // After a failed sound check, play must not reach the media side.
        editor.playSound();
        EXPECT_TRUE(media.log.empty());
    }
}

TEST_F(EditorTest, MediaChosenElsewhereIsCopiedIn) {
    TempDir other;
    other.write("new.bmp", "picture");
    other.write("a.bmp", "another a");
    other.write("tune.wav", "sound");
    open("Q|||0|2|a|1|b|0|");

    // A file from another folder is copied into the test folder with a Warning, and the field
    // keeps only the file name.
    editor.choosePicture(other.path() + "new.bmp");
    EXPECT_EQ(
        messages.texts(),
        std::vector<std::string>{cp("Файл 'new.bmp' будет скопирован в каталог '"_cp) + dir.path() +
                                 cp("', поскольку он выбран из другого каталога."_cp)});
    EXPECT_EQ(messages.kinds(),
              std::vector<RecordingMessages::Entry::Kind>{RecordingMessages::Entry::Warning});
    EXPECT_EQ(dir.read("new.bmp"), "picture");
    EXPECT_EQ(editor.picture(), "new.bmp");
    EXPECT_EQ(media.log.back(), "image " + path("new.bmp") + " 300");

    // A file of that name in the test directory is replaced.
    editor.choosePicture(other.path() + "a.bmp");
    EXPECT_EQ(dir.read("a.bmp"), "another a");

    editor.chooseSound(other.path() + "tune.wav");
    EXPECT_EQ(dir.read("tune.wav"), "sound");
    EXPECT_EQ(editor.sound(), "tune.wav");
    // The picture field holds a.bmp from the second choice, not new.bmp.
    EXPECT_EQ(okLine(), "Q|a.bmp|tune.wav|0|2|a|1|b|0|");

    // From the test directory itself, however written: nothing to copy.
    messages.entries.clear();
    // "./b.gif" is the test folder written differently; it is treated as the same folder, so
    // nothing is copied and no message appears.
    editor.choosePicture(dir.path() + "./b.gif");
    editor.chooseSound(dir.path() + "ring.wav");
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_EQ(okLine(), "Q|b.gif|ring.wav|0|2|a|1|b|0|");
}

TEST_F(EditorTest, WindowWidthSetsThePreviewLimit) {
    editor.setWindowWidth(500);
    // A window 500 wide gives a limit of 300 and one 1570 wide gives 600.
    EXPECT_EQ(editor.previewWidthLimit(), 300);
    editor.setWindowWidth(1570);
    EXPECT_EQ(editor.previewWidthLimit(), 600);
    // layout() equals what answerLayout gives for the default kind at the same width.
    EXPECT_EQ(editor.layout(), answerLayout(kKindOne, 1570));
}
