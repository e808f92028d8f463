/*
 * Tests the text and XML export of questions and their text import back, both as pure formatting
 * and parsing functions and against real files in a temporary directory. Export is given session
 * lines made of a folder, a '|' and a scrambled question line. It copies each question's media
 * into a folder named after the output file. Import reads media from that folder, asks
 * ScriptedConfirmation about each question and RecordingMessages about replacing files, and saves
 * what was accepted into the target test folder. The tests also check how the export format and
 * media folder follow from the file name.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <deque>
#include <filesystem>

#include "../temp_dir.h"
#include "cp1251.h"
#include "file_util.h"
#include "line_mask.h"
#include "test_dir.h"
#include "text_util.h"
#include "transfer/text_export.h"
#include "transfer/text_import.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// Accepts or cancels the questions in turn and remembers what it was shown.
class ScriptedConfirmation : public QuestionConfirmation {
public:
    // Each call records the question, then consumes the front answer; once the answers are used
    // up, every question is accepted unchanged.
    std::optional<TQuest> confirm(const TQuest& quest, const std::string&) override {
        shown.push_back(quest);
        bool yes = answers.empty() ? true : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (!yes) return std::nullopt;
        return quest;
    }
    std::vector<TQuest> shown;
    // Answers apply to questions in the order they are shown.
    std::deque<bool> answers;
};

// Builds a question whose Count is the number of answers given; the answers must fit the Answer
// and Right arrays.
TQuest quest(std::string text, int kind, std::vector<std::pair<std::string, bool>> answers,
             std::string picture = "", std::string sound = "") {
    TQuest q;
    q.Text = std::move(text);
    q.Kind = static_cast<std::uint8_t>(kind);
    q.Picture = std::move(picture);
    q.Sound = std::move(sound);
    q.Count = static_cast<int>(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        q.Answer[i] = answers[i].first;
        q.Right[i] = answers[i].second ? 1 : 0;
    }
    return q;
}

std::vector<std::string> sessionLines(const std::string& dir, const std::vector<TQuest>& qs) {
    std::vector<std::string> lines;
    // Each line is the folder, a '|' and the scrambled question line, the shape exportTest is
    // given here.
    for (const auto& q : qs) lines.push_back(dir + "|" + scrambleLine(q.toLine()));
    return lines;
}

std::string sample(const char* name) {
    // Samples live in the source tree, so the tests copy them before use.
    return std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests/" + name;
}

// Kinds 0, 3 and 5, with "&#&" inside the texts and pair answers, so every round trip must keep
// that marker.
const std::vector<TQuest> kThree = {
    quest(std::string("Сколько будет 2+2?"_cp), 0, {{"4", true}, {"5", false}}),
    quest("Столица&#&Франции?", 3, {{"Париж$%$Paris", true}}),
    quest("Пары", 5, {{"a&#&1", true}, {"b&#&2", true}, {"&#&3", true}}),
};

}  // namespace

// Names match only in exact lower case; an unknown or empty name gives kind 0.
TEST(TextXmlFormat, KindNamesAreExactAndUnknownIsZero) {
    EXPECT_EQ(kindOfName("pairs"), 5);
    EXPECT_EQ(kindOfName("Pairs"), 0);
    EXPECT_EQ(kindOfName("multistring"), 4);
    EXPECT_EQ(kindOfName(""), 0);
    EXPECT_EQ(kindName(1), "multiple");
}

// Only the extension of the file name decides, in any letter case, so a folder named ".xml" does
// not count. The media folder replaces only the last extension: "quiz.v2.txt" gives
// "quiz.v2_files", and a name without one gets "_files" appended.
TEST(TextXmlFormat, FormatAndMediaFolderFollowTheFileName) {
    EXPECT_EQ(exportFormatOf("a/Test.XML"), ExportFormat::Xml);
    EXPECT_EQ(exportFormatOf("a/test.html"), ExportFormat::WebPage);
    EXPECT_EQ(exportFormatOf("a/test.Htm"), ExportFormat::WebPage);
    EXPECT_EQ(exportFormatOf("a/test.sql"), ExportFormat::Sql);
    EXPECT_EQ(exportFormatOf("a/test.txt"), ExportFormat::Text);
    EXPECT_EQ(exportFormatOf("a.xml/test"), ExportFormat::Text);
    EXPECT_EQ(mediaFolderOf("/x/quiz.v2.txt"), "/x/quiz.v2_files");
    EXPECT_EQ(mediaFolderOf("/x.d/quiz"), "/x.d/quiz_files");
}

TEST(TextXmlFormat, TextExportWritesTheDotLines) {
    // The title's outer spaces are trimmed, lines end in CRLF, "&#&" splits the text into separate
    // lines, and each answer line starts with 1 or 0 for right or wrong.
    ExportHeader header{std::string(" Тест "_cp), 2, 15};
    auto text = formatTextExport(
        header, {quest("line1&#&line2", 1, {{"a", true}, {"b", false}}, "p.bmp", "s.wav")});
    EXPECT_EQ(text, ".title " + std::string("Тест"_cp) +
                        "\r\n.selected 2\r\n.time 15\r\n.question\r\n.text\r\nline1\r\nline2\r\n"
                        ".picture p.bmp\r\n.sound s.wav\r\n.type multiple\r\n.answers 2\r\n"
                        ".answer 1 a\r\n.answer 0 b\r\n");
}

// &, < and > become entities in the title, text and answers, while the picture file name is
// written as it is.
TEST(TextXmlFormat, XmlEscapesTextsButNotFileNames) {
    auto xml =
        formatXmlExport({"A & B", 1, 5}, {quest("a < b & c", 0, {{"x > y", true}}, "p&q.bmp")});
    EXPECT_THAT(xml, HasSubstr("<test title=\"A &amp; B\" selected=\"1\" time=\"5\">\r\n"));
    EXPECT_THAT(xml, HasSubstr("    <text>\r\na &lt; b &amp; c\r\n    </text>\r\n"));
    EXPECT_THAT(xml, HasSubstr("    <picture>p&q.bmp</picture>\r\n"));
    EXPECT_THAT(xml, HasSubstr("      <answer valid=\"1\">x &gt; y</answer>\r\n"));
}

// Trace: lines before the first .question are dropped, as is "ignored" before .text. Keywords are
// read in upper case or indented, but ".type Pairs" leaves kind 0 where ".type pairs" gives 5.
// ".picture pic one.bmp" keeps only "pic", and ".answer yes" counts as wrong. Answer text is
// trimmed but keeps its inner spaces. Only five of the six answer lines are kept. ".answers 2"
// with one answer line gives Count 1, and a trailing .text gives an empty text.
TEST(TextXmlImport, ReadsKeywordsLeniently) {
    std::string file =
        "garbage before\r\n"
        ".question\r\n"
        "ignored\r\n"
        ".TEXT\r\n"
        "first\r\n"
        "  second\r\n"
        ".type Pairs\r\n"
        "  .picture pic one.bmp\r\n"
        ".unknown 1\r\n"
        ".answers 6\r\n"
        ".answer 1 a1\r\n.answer 0 a2\r\n.answer yes a3\r\n.answer 1 a4\r\n.answer 1   a 5  \r\n"
        ".answer 1 a6\r\n"
        "  .question  \r\n"
        ".type pairs\r\n"
        ".answers 2\r\n"
        ".answer 1 only\r\n"
        ".text\r\n";
    auto qs = parseTextImport(file);
    ASSERT_EQ(qs.size(), 2u);
    EXPECT_EQ(qs[0].Text, "first&#&  second");
    EXPECT_EQ(qs[0].Picture, "pic");
    EXPECT_EQ(qs[0].Kind, 0);
    EXPECT_EQ(qs[0].Count, 5);
    EXPECT_EQ(qs[0].Answer[4], "a 5");
    EXPECT_EQ(qs[0].Right[2], 0);
    EXPECT_EQ(qs[0].Right[3], 1);
    EXPECT_EQ(qs[1].Kind, 5);
    EXPECT_EQ(qs[1].Count, 1);
    EXPECT_EQ(qs[1].Text, "");
    // Without a .question line nothing is parsed, even when a .text follows.
    EXPECT_TRUE(parseTextImport(".title x\r\n.text\r\nabc\r\n").empty());
}

class TextXmlFiles : public ::testing::Test {
protected:
    // src and dst end in '/', so file names are appended to them directly.
    void SetUp() override {
        fs::create_directories(dir.path() + "src");
        fs::create_directories(dir.path() + "dst");
        src = dir.path() + "src/";
        dst = dir.path() + "dst/";
    }
    TempDir dir;
    std::string src, dst;
    RecordingMessages messages;
    ScriptedConfirmation confirmation;
};

TEST_F(TextXmlFiles, TextRoundTripKeepsKindsAnswersAndMedia) {
    auto withMedia = kThree;
    withMedia[0].Picture = "kletki.bmp";
    withMedia[1].Sound = "ton.wav";
    dir.write("src/kletki.bmp", "BM picture");
    dir.write("src/ton.wav", "RIFF sound");
    std::string file = dir.file("out/quiz.txt");
    fs::create_directories(dir.path() + "out");

    ASSERT_TRUE(exportTest(file, ExportFormat::Text, {"T", 3, 10}, sessionLines(src, withMedia),
                           false, messages));
    EXPECT_THAT(messages.texts(),
                ElementsAre(std::string("Файл quiz.txt в текстовом формате успешно сохранён."_cp)));
    // Media lands in quiz_files beside quiz.txt.
    EXPECT_EQ(dir.read("out/quiz_files/kletki.bmp"), "BM picture");

    std::vector<TQuest> imported;
    messages.entries.clear();
    // Import copies media from quiz_files into dst and shows every question for confirmation.
    auto result = importQuestions(file, dst, imported, confirmation, messages);
    EXPECT_EQ(result.added, 3);
    EXPECT_EQ(confirmation.shown, withMedia);
    EXPECT_EQ(imported, withMedia);
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_EQ(dir.read("dst/ton.wav"), "RIFF sound");
    SilentMessages quiet;
    // The imported questions were also saved in dst.
    EXPECT_EQ(loadQuestions(dst, quiet), withMedia);
}

TEST_F(TextXmlFiles, SampleTestsSurviveTheTextRoundTrip) {
    for (const char* name : {"01-arifmetika", "02-geografiya", "03-fizika", "04-informatika"}) {
        SCOPED_TRACE(name);
        std::string copy = dir.path() + name + "/";
        fs::copy(sample(name), copy);
        SilentMessages quiet;
        auto original = loadQuestions(copy, quiet);
        ASSERT_TRUE(original && !original->empty());
        auto raw = readRawLines(copy, quiet);
        std::string file = dir.path() + name + ".txt";
        // Raw lines from the copy, prefixed with its folder, take the shape exportTest expects.
        ASSERT_TRUE(exportTest(file, ExportFormat::Text, {name, 0, 10}, prefixWithDir(copy, *raw),
                               false, quiet, false));

        std::string target = dir.path() + name + "-in/";
        fs::create_directories(target);
        std::vector<TQuest> imported;
        ScriptedConfirmation accept;
        importQuestions(file, target, imported, accept, quiet);
        // Export and import must reproduce every question, and each named media file must land in
        // the target folder.
        EXPECT_EQ(imported, *original);
        for (const auto& q : *original)
            for (const auto& m : {q.Picture, q.Sound})
                if (!m.empty()) {
                    EXPECT_TRUE(fileExists(target + m)) << m;
                }
    }
}

TEST_F(TextXmlFiles, XmlExportOfSamplesParsesWithLibxml) {
    std::string copy = dir.path() + "geo/";
    fs::copy(sample("02-geografiya"), copy);
    SilentMessages quiet;
    auto original = loadQuestions(copy, quiet);
    auto raw = readRawLines(copy, quiet);
    std::string file = dir.file("geo.xml");
    ASSERT_TRUE(exportTest(file, ExportFormat::Xml, {std::string("Гео & <карта>"_cp), 3, 20},
                           prefixWithDir(copy, *raw), false, messages));
    EXPECT_THAT(messages.texts(),
                ElementsAre(std::string("Файл geo.xml в формате XML успешно сохранён."_cp)));
    EXPECT_TRUE(fileExists(dir.file("geo_files/flag.jpg")));

    std::string bytes = dir.read("geo.xml");
    // The parser is told the file is windows-1251, and XML_PARSE_NONET forbids network access
    // while parsing.
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "geo.xml",
                                  "windows-1251", XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    ASSERT_STREQ(reinterpret_cast<const char*>(root->name), "test");
    xmlChar* title = xmlGetProp(root, BAD_CAST "title");
    // libxml returns the title in UTF-8, and converting it back must give the title that needed
    // escaping, intact.
    EXPECT_EQ(utf8ToCp1251(reinterpret_cast<const char*>(title)), "Гео & <карта>"_cp);
    xmlFree(title);
    std::size_t count = 0;
    // Only element children are counted, which skips the whitespace text between them.
    for (xmlNodePtr n = root->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) {
            EXPECT_STREQ(reinterpret_cast<const char*>(n->name), "question");
            ++count;
        }
    EXPECT_EQ(count, original->size());
    xmlFreeDoc(doc);
}

TEST_F(TextXmlFiles, MultiTestPrefixesMediaByDirectory) {
    std::string a = dir.path() + "a/", b = dir.path() + "b/";
    dir.write("a/p.bmp", "A");
    dir.write("b/p.bmp", "B");
    auto qa = quest("qa", 0, {}, "p.bmp");
    // Lines come from folders a, b and then a again, with the line "<?>group" in front.
    auto lines = sessionLines(a, {qa});
    auto lb = sessionLines(b, {qa});
    lines.insert(lines.begin(), "<?>group");
    lines.push_back(lb[0]);
    lines.push_back(sessionLines(a, {qa})[0]);
    std::string file = dir.file("m.txt");
    // With true, media names get the number of their folder in order of first appearance: a is 0,
    // b is 1, a again is 0. The two p.bmp files therefore no longer collide.
    ASSERT_TRUE(exportTest(file, ExportFormat::Text, {"M", 3, 5}, lines, true, messages, false));
    auto qs = parseTextImport(dir.read("m.txt"));
    ASSERT_EQ(qs.size(), 3u);
    EXPECT_EQ(qs[0].Picture, "0_p.bmp");
    EXPECT_EQ(qs[1].Picture, "1_p.bmp");
    EXPECT_EQ(qs[2].Picture, "0_p.bmp");
    EXPECT_EQ(dir.read("m_files/0_p.bmp"), "A");
    EXPECT_EQ(dir.read("m_files/1_p.bmp"), "B");
}

TEST_F(TextXmlFiles, XmlExportCreatesTheMediaFolderWithoutMedia) {
    // The nested folders of the output path are created, and the media folder exists even when no
    // question has media.
    ASSERT_TRUE(exportTest(dir.file("deep/er/test.xml"), ExportFormat::Xml, {"T", 1, 1},
                           sessionLines(src, {kThree[0]}), false, messages, false));
    EXPECT_TRUE(dirExists(dir.file("deep/er/test_files")));
}

TEST_F(TextXmlFiles, ExportNeverCopiesMediaWithAFolderPart) {
    dir.write("secret.bmp", "S");
    std::string file = dir.file("out.txt");
    // A media name with a folder part is cleared in the output, and nothing is copied from outside
    // the source folder.
    ASSERT_TRUE(exportTest(file, ExportFormat::Text, {"T", 1, 1},
                           sessionLines(src, {quest("q", 0, {}, "../secret.bmp")}), false, messages,
                           false));
    EXPECT_EQ(parseTextImport(dir.read("out.txt"))[0].Picture, "");
    EXPECT_FALSE(dir.exists("secret.bmp_files"));
    EXPECT_TRUE(fs::is_empty(dir.file("out_files")));
}

TEST_F(TextXmlFiles, ImportAsksBeforeReplacingMedia) {
    dir.write("in_files/a.bmp", "new");
    dir.write("in_files/b.bmp", "new");
    dir.write("dst/a.bmp", "old");
    dir.write("dst/b.bmp", "old");
    // Both pictures already exist in dst, and the answers true then false replace a.bmp and keep
    // b.bmp.
    dir.write("in.txt", ".question\r\n.picture a.bmp\r\n.question\r\n.picture b.bmp\r\n");
    messages.answers = {true, false};
    std::vector<TQuest> qs;
    importQuestions(dir.file("in.txt"), dst, qs, confirmation, messages);
    // The question names the folder without its trailing slash.
    std::string dstNoSlash = dst.substr(0, dst.size() - 1);
    auto question = [&](const std::string& name) {
        return std::string("Файл '"_cp) + name + std::string("' уже существует в папке '"_cp) +
               dstNoSlash + std::string("'. Заменить существующий файл?."_cp);
    };
    EXPECT_THAT(messages.texts(), ElementsAre(question("a.bmp"), question("b.bmp")));
    // Replacing defaults to no.
    EXPECT_TRUE(messages.entries.front().noByDefault);
    EXPECT_EQ(dir.read("dst/a.bmp"), "new");
    EXPECT_EQ(dir.read("dst/b.bmp"), "old");
}

TEST_F(TextXmlFiles, ImportReportsAMissingMediaFileAndGoesOn) {
    fs::create_directories(dir.path() + "in_files");
    // The media folder exists but lacks gone.wav, so the question is still added, with one error
    // message.
    dir.write("in.txt", ".question\r\n.sound gone.wav\r\n");
    std::vector<TQuest> qs;
    auto result = importQuestions(dir.file("in.txt"), dst, qs, confirmation, messages);
    EXPECT_EQ(result.added, 1);
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].kind, RecordingMessages::Entry::Error);
    EXPECT_THAT(messages.entries[0].text, HasSubstr("gone.wav"));
}

TEST_F(TextXmlFiles, ImportRefusesMediaNamesThatLeaveTheTest) {
    // A parent reference, either slash, an absolute path and a drive prefix all count as leaving
    // the test folder.
    for (std::string name : {"../evil.bmp", "sub/x.bmp", "sub\\x.bmp", "/tmp/x.bmp", "C:x.bmp"}) {
        SCOPED_TRACE(name);
        RecordingMessages box;
        ScriptedConfirmation accept;
        // The files these names point at exist, so only the name check keeps them from being
        // copied.
        dir.write("in_files/sub/x.bmp", "E");
        dir.write("evil.bmp", "E");
        dir.write("in.txt",
                  ".question\r\n.text\r\nq\r\n.picture " + name + "\r\n.sound " + name + "\r\n");
        std::vector<TQuest> qs;
        importQuestions(dir.file("in.txt"), dst, qs, accept, box);
        ASSERT_EQ(qs.size(), 1u);
        EXPECT_EQ(qs[0].Picture, "");
        EXPECT_EQ(qs[0].Sound, "");
        // There are two messages, one for the picture and one for the sound.
        ASSERT_EQ(box.entries.size(), 2u);
        EXPECT_EQ(box.entries[0].kind, RecordingMessages::Entry::Error);
        EXPECT_FALSE(dir.exists("dst/sub"));
        // dst holds at most test.tst and test.bak, so no media was written.
        EXPECT_THAT(listDir(dst, false), ::testing::IsSubsetOf({"test.tst", "test.bak"}));
    }
}

// Records each index that questionAdded receives.
class CountingEvents : public ImportEvents {
public:
    void questionAdded(std::size_t index) override { added.push_back(index); }
    std::vector<std::size_t> added;
};

TEST_F(TextXmlFiles, CancelledQuestionsAreDroppedAndEachConfirmedOneIsSaved) {
    std::vector<TQuest> qs = {quest("old", 0, {})};
    ASSERT_TRUE(saveQuestions(dst, qs, messages));
    dir.write("in.txt",
              ".question\r\n.text\r\none\r\n.question\r\n.text\r\ntwo\r\n"
              ".question\r\n.text\r\nthree\r\n");
    // The second question is cancelled. Indexes 1 and 2 are positions in qs after the old question
    // at 0, and dst ends with old, one and three.
    confirmation.answers = {true, false, true};
    CountingEvents events;
    auto result = importQuestions(dir.file("in.txt"), dst, qs, confirmation, messages, &events);
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.cancelled, 1);
    EXPECT_THAT(events.added, ElementsAre(1u, 2u));
    SilentMessages quiet;
    auto saved = loadQuestions(dst, quiet);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 3u);
    EXPECT_EQ((*saved)[2].Text, "three");
}

TEST_F(TextXmlFiles, ImportOfAMissingOrHugeFileIsAnError) {
    std::vector<TQuest> qs;
    EXPECT_FALSE(importQuestions(dir.file("none.txt"), dst, qs, confirmation, messages).read);
    // One byte over kMaxImportFileBytes is rejected before any question is shown.
    dir.write("huge.txt", std::string(kMaxImportFileBytes + 1, '.'));
    EXPECT_FALSE(importQuestions(dir.file("huge.txt"), dst, qs, confirmation, messages).read);
    ASSERT_EQ(messages.entries.size(), 2u);
    // The two failures give different messages.
    EXPECT_NE(messages.entries[0].text, messages.entries[1].text);
    EXPECT_TRUE(confirmation.shown.empty());
}

TEST(TextXmlImportAsk, TitleIsTheEntryBeforeItsLastBracket) {
    // The title is what comes before the last " (", so "(a)" stays.
    EXPECT_EQ(importTitleOf("Дроби (a) (drobi)"_cp), "Дроби (a)"_cp);
    RecordingMessages messages;
    messages.answers = {true};
    EXPECT_TRUE(askImportInto("Тест (t)"_cp, messages));
    EXPECT_EQ(messages.texts()[0], "Новые вопросы будут добавлены к текущему тесту 'Тест'."_cp);
    // No scripted answer is left, and the call returns false.
    EXPECT_FALSE(askImportInto("x (y)", messages));
}
