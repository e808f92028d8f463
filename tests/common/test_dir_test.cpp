/*
 * Tests the test-folder layer: reading, writing and saving `test.dsc` descriptions, listing test
 * folders, splitting a list entry into title and folder, and saving and loading the scrambled
 * `test.tst` question file with its `test.bak` backup. Each test builds files in a fresh
 * `TempDir`, calls the code under test, and checks the returned values, the bytes on disk and the
 * messages collected by `RecordingMessages`. Question lines are written as
 * `Text|Picture|Sound|Kind|Count|answer|right|...` and passed through `scrambleLine`, as the
 * loader expects. A final test runs the list and load paths over the bundled sample tests.
 */
#include "test_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "cp1251.h"
#include "file_util.h"
#include "line_mask.h"
#include "temp_dir.h"
#include "text_util.h"

namespace quizora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDir;

// Turns a `_cp` literal into a `std::string`, so it can be concatenated and compared with the
// other strings.
std::string cp(std::string_view s) {
    return std::string(s);
}

// `Count` is set from the number of answers, and the answers fill slots 0, 1, ... in order, so a
// case lists only the answers it uses.
TQuest makeQuest(std::string text, int kind, std::vector<std::pair<std::string, int>> answers,
                 std::string picture = "", std::string sound = "") {
    TQuest q;
    q.Text = std::move(text);
    q.Picture = std::move(picture);
    q.Sound = std::move(sound);
    q.Kind = static_cast<std::uint8_t>(kind);
    q.Count = static_cast<std::int32_t>(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        q.Answer[i] = answers[i].first;
        q.Right[i] = static_cast<std::uint8_t>(answers[i].second);
    }
    return q;
}

// Lets a case expect a `Count` that differs from the number of answers stored, as the loader keeps
// the count field as it reads it.
TQuest withCount(TQuest q, std::int32_t count) {
    q.Count = count;
    return q;
}

// A test.tst made of plain question lines.
std::string scrambledFile(const std::vector<std::string>& plainLines) {
    std::string out;
    for (const auto& l : plainLines) out += scrambleLine(l) + "\r\n";
    return out;
}

// Creates an empty file, then grows it to `size` bytes with `resize_file`, which reads back as
// zeros. This gives an oversized file without writing its bytes.
void makeSparseFile(const std::string& path, std::uintmax_t size) {
    { std::ofstream(path, std::ios::binary); }
    std::filesystem::resize_file(path, size);
}

// ---- test.dsc ------------------------------------------------------------

struct DescriptionCase {
    // Raw contents of `test.dsc`; an empty string stands for an empty file.
    std::string bytes;
    TestDescription expected;
};

TEST(TestDescription, ReadsTitleMinutesAndQuestionsWithDefaults) {
    const std::string t = cp("Тест"_cp);
    // Rules the cases show. An empty file gives the default title "? " with 600 minutes. A title
    // line alone keeps 600. Once a second line exists, an unparsable or overflowing value gives
    // 10, zero or below gives 1, and 900 gives 600. A third line gives the questions to ask, with
    // negative or non-numeric values giving 0. Lines after the third are ignored.
    const std::vector<DescriptionCase> cases = {
        {"", {"? ", 600, 0}},
        {t, {t, 600, 0}},
        {"  " + t + " \t\r\n", {t, 600, 0}},
        {"\r\n", {"", 600, 0}},
        {t + "\r\nabc\r\n", {t, 10, 0}},
        {t + "\r\n\r\n", {t, 10, 0}},
        {t + "\r\n0\r\n", {t, 1, 0}},
        {t + "\r\n-5\r\n", {t, 1, 0}},
        {t + "\r\n900\r\n", {t, 600, 0}},
        {t + "\r\n99999999999\r\n", {t, 10, 0}},
        {t + "\r\n 45 \r\n", {t, 45, 0}},
        {t + "\n20\n", {t, 20, 0}},
        {t + "\r\n30\r\n25\r\n", {t, 30, 25}},
        {t + "\r\n30\r\n-3\r\n", {t, 30, 0}},
        {t + "\r\n30\r\nxyz\r\n", {t, 30, 0}},
        {t + "\r\n30\r\n5\r\n" + cp("лишняя строка"_cp) + "\r\n", {t, 30, 5}},
    };
    for (const auto& c : cases) {
        TestDescription d = parseDescription(c.bytes);
        EXPECT_EQ(d.title, c.expected.title) << c.bytes;
        EXPECT_EQ(d.minutes, c.expected.minutes) << c.bytes;
        EXPECT_EQ(d.questionsToAsk, c.expected.questionsToAsk) << c.bytes;
    }
}

TEST(TestDescription, WritesANewTestAsTwoLines) {
    TempDir dir;
    ASSERT_TRUE(writeNewDescription(dir.path(), "Новый тест"_cp, 15));
    EXPECT_EQ(dir.read("test.dsc"), cp("Новый тест\r\n15\r\n"_cp));
    EXPECT_EQ(readDescription(dir.path()), (TestDescription{cp("Новый тест"_cp), 15, 0}));
    EXPECT_FALSE(readDescription(dir.file("missing")).has_value());
}

TEST(TestDescription, SaysWhyItWasNotRead) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;
        DescriptionError why;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"no file", [](const TempDir&) {}, DescriptionError::Missing,
         cp("В каталоге нет описания теста test.dsc"_cp)},
        {"over the limit",
         [](const TempDir& d) {
             d.write("test.dsc", cp("Тест\r\n10\r\n"_cp) + std::string(kMaxDescriptionBytes, ' '));
         },
         DescriptionError::TooLarge, cp("Описание теста test.dsc слишком велико"_cp)},
        {"a folder in its place",
         [](const TempDir& d) { std::filesystem::create_directory(d.file("test.dsc")); },
         DescriptionError::Unreadable, cp("Не удалось прочитать описание теста test.dsc"_cp)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir);
        // `why` starts at a value other than the expected one, so the check below proves that
        // `readDescription` wrote it.
        DescriptionError why = DescriptionError::Missing;
        if (c.why == DescriptionError::Missing) why = DescriptionError::Unreadable;
        EXPECT_FALSE(readDescription(dir.path(), &why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(descriptionErrorText(why), c.text);
    }
    // Just at the limit it is a description.
    TempDir dir;
    const std::string head = cp("Тест\r\n10\r\n"_cp);
    // Title, minutes and padding add up to exactly `kMaxDescriptionBytes`. One byte more is the
    // `TooLarge` case above.
    dir.write("test.dsc", head + std::string(kMaxDescriptionBytes - head.size(), ' '));
    DescriptionError why = DescriptionError::Missing;
    ASSERT_TRUE(readDescription(dir.path(), &why));
    EXPECT_EQ(readDescription(dir.path())->title, cp("Тест"_cp));
}

TEST(TestDescription, SavesSettingsKeepingTheTitle) {
    struct Case {
        std::optional<std::string> before;  // nothing: no file
        int minutes, toAsk, count;
        std::string after;
    };
    const std::string old = cp("Старый заголовок\r\n10\r\n7\r\nlixo\r\n"_cp);
    // The third line is left out when the questions to ask equal the question count (20 and 20, or
    // 0 and 0), and is written otherwise, even as 0. Lines after the old third line are dropped.
    // An empty or missing file gets a default title.
    const std::vector<Case> cases = {
        {old, 20, 5, 20, cp("Старый заголовок\r\n20\r\n5\r\n"_cp)},
        {old, 20, 20, 20, cp("Старый заголовок\r\n20\r\n"_cp)},
        {old, 20, 0, 20, cp("Старый заголовок\r\n20\r\n0\r\n"_cp)},
        {std::string(), 30, 0, 0, cp("Неизвестный тест\r\n30\r\n"_cp)},
        {std::nullopt, 30, 2, 4, cp("Неизвестный тест\r\n30\r\n2\r\n"_cp)},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.before) dir.write("test.dsc", *c.before);
        ASSERT_TRUE(saveDescriptionSettings(dir.path(), c.minutes, c.toAsk, c.count));
        EXPECT_EQ(dir.read("test.dsc"), c.after);
    }
}

// ---- the test list -------------------------------------------------------

TEST(ListTests, ListsTestFoldersInNaturalOrder) {
    TempDir root;
    // Only folders holding a `test.dsc` are expected in the list. The dot-named folder, the folder
    // of pictures and the loose root file are all left out.
    root.write("t10/test.dsc", cp("Тест 10\r\n600\r\n5\r\n"_cp));
    root.write("t2/test.dsc", cp("Тест 2\r\n30\r\n"_cp));
    root.write(".svn/test.dsc", cp("Скрытый\r\n5\r\n"_cp));
    root.write("pics/a.bmp", "BM");
    root.write("test.dsc", "loose file");
    // The entry number is questions to ask times 1000 plus minutes: `t10` asks 5 of its questions
    // in 600 minutes, giving 5*1000+600 = 5600. `t2` has no third line, so it gives just 30.
    EXPECT_THAT(listTests(root.path()), ElementsAre(TestEntry{cp("Тест 2 (t2)"_cp), 30},
                                                    TestEntry{cp("Тест 10 (t10)"_cp), 5600}));
    // The root may be given without its trailing separator.
    EXPECT_EQ(listTests(root.path().substr(0, root.path().size() - 1)).size(), 2u);
}

TEST(ListTests, EmptyOrMissingRootGivesNoEntries) {
    TempDir root;
    EXPECT_TRUE(listTests(root.path()).empty());
    EXPECT_TRUE(listTests(root.file("nothing-here/")).empty());
}

TEST(ListTests, UnreadableDescriptionStillListsTheTest) {
    TempDir root;
    root.write("big/test.tst", "");
    // A description one byte over the limit is refused. The entry still appears, with the default
    // title "? " and 600 minutes, so the text is "? " + " (big)".
    makeSparseFile(root.file("big/test.dsc"), kMaxDescriptionBytes + 1);
    EXPECT_THAT(listTests(root.path()), ElementsAre(TestEntry{"?  (big)", 600}));
}

struct EntryCase {
    std::string text;
    std::string folder;
    std::string title;
    int messages;  // boxes shown by the two calls together
};

TEST(TestEntryText, GivesFolderAndTitleOrRefuses) {
    // The folder is the text inside the last parentheses, and the title is everything before the
    // last "(", trailing space included. A missing ")" fails only the folder call. A missing "("
    // fails both calls, each adding one error box. "()" is well formed but empty.
    const std::vector<EntryCase> cases = {
        {cp("Тест 2 (t2)"_cp), "t2", cp("Тест 2 "_cp), 0},
        {cp("Физика (7 класс) (fiz-7)"_cp), "fiz-7", cp("Физика (7 класс) "_cp), 0},
        {"()", "", "", 0},
        {cp("Физика (fiz"_cp), "", cp("Физика "_cp), 1},
        {cp("Физика fiz)"_cp), "", "", 2},
        {"", "", "", 2},
    };
    for (const auto& c : cases) {
        RecordingMessages messages;
        EXPECT_EQ(folderOfEntry(c.text, &messages), c.folder) << c.text;
        EXPECT_EQ(titleOfEntry(c.text, &messages), c.title) << c.text;
        ASSERT_EQ(static_cast<int>(messages.entries.size()), c.messages) << c.text;
        for (const auto& e : messages.entries) {
            EXPECT_EQ(e.kind, RecordingMessages::Entry::Error);
            EXPECT_EQ(e.text, cp("Неверная информация о тесте: '"_cp) + c.text + "'.");
        }
    }
    // A null message sink is accepted, and the bad entry then gives an empty folder without a box.
    EXPECT_EQ(folderOfEntry("bad", nullptr), "");
}

// ---- loading and saving questions ------------------------------------------

TEST(Questions, SaveAndReloadKeepEveryField) {
    TempDir dir;
    // The mask byte and the bytes that would scramble to NUL, CR or LF
    // inside a text, beside a bar that the line escapes.
    std::string tricky =
        "A\x1F"
        "B\x12"
        "C\x15"
        "D";
    // The NUL is appended on its own because a string literal would end the text at it.
    tricky += '\0';
    tricky += "E|F";
    const std::vector<TQuest> questions = {
        makeQuest(tricky, 0, {{"1", 0}, {cp("два|2"_cp), 1}}),
        makeQuest(cp("Найдите $a.%%$a=1, 2"_cp), 2, {{"$a", 1}}, "pic.bmp", "s.wav"),
        makeQuest("_", 5, {{"x&#&y", 1}, {"&#&z", 1}}, "p.gif"),
        TQuest{},
    };
    RecordingMessages messages;
    ASSERT_TRUE(saveQuestions(dir.path(), questions, messages));
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_FALSE(dir.exists("test.bak"));  // nothing to keep on the first save

    const std::string file = dir.read("test.tst");
    EXPECT_EQ(file.find(cp("Найдите"_cp)), std::string::npos) << "stored scrambled";
    // One CR LF per question, four in all. The escaped bars and line-end bytes inside the texts
    // add none.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 4);

    auto loaded = loadQuestions(dir.path(), messages);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, questions);
    EXPECT_EQ((*loaded)[0].Text, tricky);
}

TEST(Questions, EmptyListGivesAnEmptyFile) {
    TempDir dir;
    RecordingMessages messages;
    ASSERT_TRUE(saveQuestions(dir.path(), {}, messages));
    EXPECT_TRUE(dir.exists("test.tst"));
    EXPECT_EQ(dir.read("test.tst"), "");
    EXPECT_THAT(loadQuestions(dir.path(), messages), ::testing::Optional(::testing::IsEmpty()));
}

TEST(Questions, BackupHoldsTheVersionBeforeTheLastSave) {
    TempDir dir;
    RecordingMessages messages;
    const std::vector<TQuest> first = {makeQuest("one", 2, {{"1", 1}})};
    const std::vector<TQuest> second = {makeQuest("two", 2, {{"2", 1}})};
    const std::vector<TQuest> third = {makeQuest("three", 2, {{"3", 1}})};
    ASSERT_TRUE(saveQuestions(dir.path(), first, messages));
    const std::string firstBytes = dir.read("test.tst");
    ASSERT_TRUE(saveQuestions(dir.path(), second, messages));
    // Each save moves the previous `test.tst` into `test.bak`, so the backup always lags one save
    // behind.
    EXPECT_EQ(dir.read("test.bak"), firstBytes);
    const std::string secondBytes = dir.read("test.tst");
    ASSERT_TRUE(saveQuestions(dir.path(), third, messages));
    EXPECT_EQ(dir.read("test.bak"), secondBytes);
    EXPECT_EQ(loadQuestions(dir.path(), messages), third);
    EXPECT_TRUE(messages.entries.empty());
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(Questions, FailedSaveKeepsTheOldFile) {
    // A folder whose path leaves room for "test.tst" but not for the
    // temporary file beside it: every write fails, even for root.
    TempDir base;
    std::string dir = base.path();
    // `target` keeps `dir + "test.tst"` within 4090 bytes, under the usual 4096-byte Linux path
    // limit. A longer temporary name beside it cannot be opened.
    const std::size_t target = 4090 - std::string("test.tst").size();
    while (dir.size() < target) {
        // Segments of at most 200 characters keep each name under the 255-byte component limit.
        // The -1 leaves room for "/". If only one byte remains, `part` would be 0, so it is forced
        // to 1 to make progress. For example, with the target at 4082 and `dir` at 4081 bytes, one
        // "d/" is added, giving 4083 bytes.
        std::size_t part = std::min<std::size_t>(200, target - dir.size() - 1);
        if (part == 0) part = 1;
        dir += std::string(part, 'd') + "/";
    }
    std::filesystem::create_directories(dir);
    const std::string path = dir + "test.tst";
    ASSERT_LE(path.size(), 4095u);
    // The plain `Count` of 1 and `Right` of 1 describe one correct answer "2".
    const std::string old = scrambledFile({"old|||2|1|1|1|"});
    { std::ofstream(path, std::ios::binary) << old; }

    RecordingMessages messages;
    EXPECT_FALSE(saveQuestions(dir, {makeQuest("new", 2, {{"2", 1}})}, messages));
    // Two messages in this order: the backup failure, then the save failure. Each names the full
    // path of `test.tst`.
    EXPECT_THAT(messages.texts(),
                ElementsAre(cp("Не удалось создать резервную копию файла '"_cp) + path + "'.",
                            cp("Не удалось сохранить вопросы в файле '"_cp) + path +
                                cp("'. Возможно, у вас нет прав на изменение этого файла."_cp)));
    auto kept = readFile(path);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, old);
}

TEST(Questions, QuestionsToAskAboveTheLineCountIsReset) {
    struct Case {
        int lines, toAsk, expected;
    };
    // A `toAsk` above the number of loaded questions is reset to 0, while one equal to or below it
    // is kept. With 0 lines no file is written, and loading a missing `test.tst` still succeeds
    // with no questions.
    for (const Case c : {Case{20, 25, 0}, Case{20, 20, 20}, Case{20, 5, 5}, Case{0, 3, 0}}) {
        TempDir dir;
        // Every line is one question with a single correct answer.
        std::vector<std::string> lines(static_cast<std::size_t>(c.lines), "q|||2|1|1|1|");
        if (c.lines > 0) dir.write("test.tst", scrambledFile(lines));
        RecordingMessages messages;
        int toAsk = c.toAsk;
        auto loaded = loadQuestions(dir.path(), messages, &toAsk);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->size(), static_cast<std::size_t>(c.lines));
        EXPECT_EQ(toAsk, c.expected) << c.lines << " lines, " << c.toAsk << " to ask";
    }
}

TEST(Questions, ReadsDamagedLinesLeniently) {
    std::string fields300 = "many|||1|3|";
    for (int i = 0; i < 300; ++i) fields300 += "f" + std::to_string(i) + "|";
    struct Case {
        std::string file;
        std::vector<TQuest> expected;
    };
    const std::vector<Case> cases = {
        {"", {}},
        // Cut in the middle of the last answer, with no line end.
        {scrambleLine(cp("Вопрос|pic.bmp||0|2|a|1|b"_cp)),
         {makeQuest(cp("Вопрос"_cp), 0, {{"a", 1}, {"b", 0}}, "pic.bmp")}},
        {scrambleLine(fields300) + "\r\n",
         {makeQuest("many", 1, {{"f0", 0}, {"f2", 0}, {"f4", 0}})}},
        {scrambleLine("x|y|z|kind|count|") + "\r\n", {makeQuest("x", 0, {}, "y", "z")}},
        {scrambleLine("n|||2|-3|a|1|") + "\r\n", {withCount(makeQuest("n", 2, {}), -3)}},
        {scrambleLine("  t  |||  3 |1| yes |1|") + "\n\r\n",
         {makeQuest("t", 3, {{"yes", 1}}), TQuest{}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("test.tst", c.file);
        RecordingMessages messages;
        auto loaded = loadQuestions(dir.path(), messages);
        ASSERT_TRUE(loaded.has_value()) << c.file;
        EXPECT_EQ(*loaded, c.expected);
        EXPECT_TRUE(messages.entries.empty());
    }
}

TEST(Questions, LineWithMoreThanFiveAnswersStopsTheLoad) {
    TempDir dir;
    dir.write("test.tst",
              scrambledFile({"ok|||2|1|1|1|", "seven|||0|7|a|0|b|0|c|0|d|0|e|0|f|0|g|1|",
                             "after|||2|1|1|1|"}));
    RecordingMessages messages;
    int toAsk = 2;
    EXPECT_FALSE(loadQuestions(dir.path(), messages, &toAsk).has_value());
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].kind, RecordingMessages::Entry::Error);
    EXPECT_EQ(messages.entries[0].text,
              cp("Строка 2 файла 'test.tst' в каталоге '"_cp) + dir.path() +
                  cp("' содержит больше пяти ответов. Вопросы теста не загружены."_cp));
}

TEST(Questions, RandomBytesNeverCrashTheLoad) {
    // A fixed seed makes the random files the same on every run.
    std::mt19937 rng(2024);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(4096, '\0');
        for (char& b : bytes) b = static_cast<char>(rng());
        TempDir dir;
        dir.write("test.tst", bytes);
        RecordingMessages messages;
        auto loaded = loadQuestions(dir.path(), messages);
        // Whatever the bytes, the load either succeeds silently or fails with exactly one message.
        EXPECT_EQ(messages.entries.size(), loaded ? 0u : 1u);
    }
}

TEST(Questions, OversizedFilesAreRefusedWithAMessage) {
    TempDir dir;
    makeSparseFile(dir.file("test.tst"), kMaxFileBytes + 1);
    RecordingMessages messages;
    EXPECT_FALSE(loadQuestions(dir.path(), messages).has_value());
    EXPECT_FALSE(readRawLines(dir.path(), messages).has_value());
    ASSERT_EQ(messages.entries.size(), 2u);
    EXPECT_THAT(messages.entries[0].text, HasSubstr(dir.file("test.tst")));

    // Hundreds of thousands of empty lines would be as many records.
    TempDir lines;
    std::string many;
    // 300000 CR LF pairs are 600000 bytes, far below the byte limit, yet the load is still refused
    // because of the number of lines.
    for (int i = 0; i < 300000; ++i) many += "\r\n";
    lines.write("test.tst", many);
    RecordingMessages more;
    EXPECT_FALSE(loadQuestions(lines.path(), more).has_value());
    EXPECT_EQ(more.entries.size(), 1u);
}

TEST(Questions, LargeFileWithinTheLimitLoads) {
    // 50 MB of NUL bytes: one line that trims to an empty question.
    TempDir dir;
    // 50 MB of NUL with no line end is one line, and it must lie within `kMaxFileBytes`. Trimming
    // removes every NUL, leaving all fields empty.
    makeSparseFile(dir.file("test.tst"), 50u * 1024u * 1024u);
    RecordingMessages messages;
    auto loaded = loadQuestions(dir.path(), messages);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_THAT(*loaded, ElementsAre(TQuest{}));
}

// ---- raw lines for a session -------------------------------------------------

TEST(RawLines, GivesScrambledLinesAsTheyStand) {
    TempDir dir;
    // The empty middle line is kept as a record, so the three lines give three raw entries.
    const std::vector<std::string> plain = {cp("Вопрос 1|||2|1|5|1|"_cp), "", "q2|a.bmp||0|0|"};
    dir.write("test.tst", scrambledFile(plain));
    RecordingMessages messages;
    auto raw = readRawLines(dir.path(), messages);
    ASSERT_TRUE(raw.has_value());
    ASSERT_EQ(raw->size(), 3u);
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ((*raw)[i], scrambleLine(plain[i]));
    // `prefixWithDir` joins the folder and each line with a bar, folder first.
    EXPECT_THAT(prefixWithDir(dir.path(), {"x", "y"}),
                ElementsAre(dir.path() + "|x", dir.path() + "|y"));
    EXPECT_TRUE(messages.entries.empty());
}

TEST(RawLines, MissingFileShowsTheMessage) {
    TempDir dir;
    RecordingMessages messages;
    EXPECT_FALSE(readRawLines(dir.path(), messages).has_value());
    EXPECT_THAT(messages.texts(),
                ElementsAre(cp("Файл 'test.tst' с вопросами не найден в каталоге '"_cp) +
                            dir.path() + "'."));
}

// ---- the bundled sample tests ----------------------------------------------

TEST(SampleTests, ListAndLoadWithEveryKind) {
    const std::string root = std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests/";
    EXPECT_THAT(listTests(root), ElementsAre(TestEntry{cp("Арифметика (01-arifmetika)"_cp), 15},
                                             TestEntry{cp("География (02-geografiya)"_cp), 4010},
                                             TestEntry{cp("Информатика (04-informatika)"_cp), 10},
                                             TestEntry{cp("Физика (03-fizika)"_cp), 20}));

    std::set<int> kinds;
    std::set<std::string> extensions;
    bool variables = false, pictureOnly = false, sound = false;
    for (const auto& entry : listTests(root)) {
        const std::string dir = root + folderOfEntry(entry.text, nullptr) + "/";
        RecordingMessages messages;
        // The entry number divided by 1000 is the number of questions to ask. Loading must leave
        // it unchanged, so no sample asks for more questions than it holds.
        int toAsk = static_cast<int>(entry.number / 1000);
        auto questions = loadQuestions(dir, messages, &toAsk);
        ASSERT_TRUE(questions.has_value()) << dir;
        EXPECT_GE(questions->size(), 5u) << dir;
        EXPECT_EQ(toAsk, entry.number / 1000) << dir;
        for (const TQuest& q : *questions) {
            kinds.insert(q.Kind);
            EXPECT_FALSE(q.Text.empty());
            EXPECT_GE(q.Count, 1);
            variables = variables || q.Text.find("%%") != std::string::npos;
            pictureOnly = pictureOnly || (q.Text == "_" && !q.Picture.empty());
            for (const std::string* media : {&q.Picture, &q.Sound}) {
                if (media->empty()) continue;
                EXPECT_TRUE(fileExists(dir + *media)) << dir + *media;
                // Collects the text after the last dot of each media name. Together the samples
                // must use every listed extension.
                extensions.insert(media->substr(media->rfind('.') + 1));
            }
            sound = sound || !q.Sound.empty();
        }
    }
    EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(extensions, (std::set<std::string>{"bmp", "gif", "jpg", "rtf", "wav"}));
    EXPECT_TRUE(variables);
    EXPECT_TRUE(pictureOnly);
    EXPECT_TRUE(sound);
}

}  // namespace
}  // namespace quizora
