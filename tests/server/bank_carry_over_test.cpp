// What real banks of other systems bring that our questions cannot hold:
// partial credit, per-answer text formats, feedback, old-style pictures,
// files in another encoding. Each comes over as closely as our kinds
// allow, and the question's report line says what did not.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../temp_dir.h"
#include "banks/aiken/aiken_import.h"
#include "banks/bank_import.h"
#include "banks/bank_text.h"
#include "banks/gift/gift_import.h"
#include "banks/moodle/moodle_xml_import.h"
#include "cp1251.h"
#include "file_util.h"
#include "messages.h"
#include "test_dir.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Tests write expected texts in UTF-8 and convert them to Windows-1251, the encoding the questions
// are held in.
std::string cp(std::string_view utf8) {
    return utf8ToCp1251(utf8);
}

// Converts back, so matchers and failure output read in UTF-8.
std::string u8(std::string_view text) {
    return cp1251ToUtf8(text);
}

// One entry per answer, "+" for right and "-" for wrong; only the first Count answers are read.
std::vector<std::string> answersOf(const TQuest& q) {
    std::vector<std::string> out;
    for (int i = 0; i < q.Count; ++i)
        out.push_back((q.Right[static_cast<std::size_t>(i)] ? "+" : "-") +
                      u8(q.Answer[static_cast<std::size_t>(i)]));
    return out;
}

// All notes of a question, one per line, in UTF-8.
std::string notesOf(const BankQuestion& q) {
    std::string out;
    for (const auto& n : q.notes) out += u8(n) + "\n";
    return out;
}

// Counts the notes that contain what, not the occurrences, so a note naming it twice still counts
// once.
int notesSaying(const BankQuestion& q, std::string_view what) {
    int n = 0;
    for (const auto& note : q.notes) n += u8(note).find(what) != std::string::npos ? 1 : 0;
    return n;
}

// A 1x1 GIF.
const std::string kGifBase64 = "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";
// The documentation's 5x5 PNG of a red dot.
const std::string kPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAUAAAAFCAYAAACNbyblAAAAHElEQVQI12P4//8/"
    "w38GIAXDIBKE0DHxgljNBAAO9TXL0Y4"
    "OHwAAAABJRU5ErkJggg==";

// Latin-1 bytes of a UTF-8 text that Latin-1 can hold.
std::string latin1Of(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += utf8[i];
            continue;
        }
        // Assumes every non-ASCII character takes two bytes in UTF-8, with the second byte read
        // through ++i. For example, "ü" is 0xC3 0xBC, and (0x03 << 6) | 0x3C gives 0xFC.
        out += static_cast<char>(((b & 0x1F) << 6) | (utf8[++i] & 0x3F));
    }
    return out;
}

// Encodes through Windows-1251, so the text must be writable in it. Each byte maps to one code
// unit written as two bytes, high byte first when bigEndian, so "Q" becomes "Q\0" little-endian.
// The optional mark is FE FF for big-endian and FF FE for little-endian.
std::string utf16(std::string_view utf8, bool bigEndian, bool mark) {
    std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    const std::string cpText = cp(utf8);
    for (unsigned char b : cpText) {
        const char32_t c = cp1251ToUnicode(b);
        const char hi = static_cast<char>(c >> 8);
        const char lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

}  // namespace

// --- GIFT

TEST(GiftCarryOver, FullCreditAnswerMakesOneAnswerQuestionAndPartialCreditIsReported) {
    // The "=" answer is the single right one. "%50%half" carries partial credit the question
    // cannot hold, so it becomes a wrong answer and a note keeps "half (50%)".
    const BankRead read = readGift("::P:: Pick {~wrong ~%50%half =full}");
    ASSERT_THAT(read.error, IsEmpty());
    ASSERT_EQ(read.questions.size(), 1u);
    const BankQuestion& q = read.questions[0];
    EXPECT_EQ(q.quest.Kind, kKindOne);
    EXPECT_THAT(answersOf(q.quest), ElementsAre("-wrong", "-half", "+full"));
    EXPECT_THAT(notesOf(q), HasSubstr("half (50%)"));

    // Weights alone (no "=") still make a question with several right answers.
    const BankRead weights = readGift("Two {~%50%a ~%50%b ~%-100%c}");
    ASSERT_EQ(weights.questions.size(), 1u);
    EXPECT_EQ(weights.questions[0].quest.Kind, kKindAll);
    // Positive weights become right answers and the negative one a wrong answer, giving a question
    // where every right answer must be picked.
    EXPECT_THAT(answersOf(weights.questions[0].quest), ElementsAre("+a", "+b", "-c"));
}

TEST(GiftCarryOver, TextFormatMarkersOfQuestionAndAnswersAreReadNotKept) {
    struct Case {
        const char* name;
        const char* gift;
        const char* text;                  // UTF-8, our markup
        std::vector<std::string> answers;  // "+right" / "-wrong"
        bool markdownNoted;
    };
    const std::vector<Case> cases = {
        {"a marker on every answer",
         "Colour? {=[plain]blue ~[html]<b>red</b> ~[moodle]green ~[markdown]**black**}",
         "Colour?",
         {"+blue", "-[b]red[/]", "-green", "-[b]black[/]"},
         true},
        {"answers take the question's format",
         "[html]<i>Which</i>? {=<b>this</b> ~[plain]<b>that</b>}",
         "[i]Which[/]?",
         {"+[b]this[/]", "-<b>that</b>"},
         false},
        {"markdown question text",
         "[markdown]What is **2+2** in `C`, _really_?  \nSee [the book](http://x.y/b). {=4 =four}",
         "What is [b]2+2[/] in [tt]C[/], [i]really[/]?&#&See the book.",
         {"+4", "+four"},
         true},
        {"markdown that has nothing to reduce",
         "[markdown]a snake_case_name and 2 * 3 {T}",
         "a snake_case_name and 2 * 3",
         {"+Верно", "-Неверно"},
         false},
        {"markdown list and heading",
         "[markdown]# Pick\n- one\n- two\n{=one ~two}",
         "Pick&#&• one&#&• two",
         {"+one", "-two"},
         true},
        {"typed answers lose the marker",
         "Capital? {=[plain]Paris =[html]Lutetia}",
         "Capital?",
         {"+Paris", "+Lutetia"},
         false},
    };
    // In "answers take the question's format" the question is [html], so "<b>this</b>" without its
    // own marker turns bold, while "[plain]<b>that</b>" stays literal. In Markdown, two spaces
    // before a newline become "&#&", a link keeps only its text, a heading loses its "#" and list
    // items get "• ". The Markdown note appears only where something was actually reduced.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BankRead read = readGift(c.gift);
        ASSERT_THAT(read.error, IsEmpty());
        ASSERT_EQ(read.questions.size(), 1u)
            << (read.skipped.empty() ? "" : u8(read.skipped[0].reason));
        const BankQuestion& q = read.questions[0];
        EXPECT_EQ(u8(q.quest.Text), c.text);
        EXPECT_EQ(answersOf(q.quest), c.answers);
        EXPECT_EQ(notesSaying(q, "Markdown"), c.markdownNoted ? 1 : 0) << notesOf(q);
        // No format marker survives into the stored question line.
        EXPECT_THAT(u8(q.quest.toLine()), Not(HasSubstr("[plain]")));
    }
}

TEST(GiftCarryOver, MarkdownOfManyOpeningsThatCloseNowhereIsReadInOnePass) {
    // Every star, bracket and backtick opens something that never closes:
    // a reader that searched afresh from each would take hours here.
    std::string text = "[markdown]";
    // 40,000 repetitions of a 12-character group make 480,000 characters of unclosed openings.
    for (int i = 0; i < 40000; ++i) text += "*a _b [c `d ";
    const BankRead read = readGift(text + "{T}");
    ASSERT_THAT(read.error, IsEmpty());
    ASSERT_EQ(read.questions.size(), 1u);
    // Since nothing closes, the text comes through unchanged from its start.
    EXPECT_TRUE(startsWith(read.questions[0].quest.Text, "*a _b "));
}

TEST(MoodleXmlCarryOver, MarkdownTextsAreReducedToo) {
    const BankRead read = readMoodleXml(
        R"(<quiz><question type="shortanswer"><questiontext format="markdown"><text>Name **one** prime</text></questiontext>
        <answer fraction="100"><text>2</text></answer></question></quiz>)");
    ASSERT_EQ(read.questions.size(), 1u);
    // format="markdown" on a Moodle question text gets the same reduction and the same single note
    // as in GIFT.
    EXPECT_EQ(read.questions[0].quest.Text, "Name [b]one[/] prime");
    EXPECT_EQ(notesSaying(read.questions[0], "Markdown"), 1);
}

// --- feedback, every format

TEST(BankCarryOver, FeedbackIsReportedOnceWithWhatKindWasLost) {
    struct Case {
        const char* name;
        BankRead read;
        std::vector<std::string> kinds;  // words the one feedback note holds; none: no note
    };
    const std::string moodleHead =
        R"(<quiz><question type="multichoice"><single>true</single><questiontext><text>q</text></questiontext>)";
    const std::vector<Case> cases = {
        {"GIFT per answer", readGift("Q {=a # good ~b # bad}"), {"к вариантам"}},
        {"GIFT general", readGift("Q {=a ~b ####Read chapter 2}"), {"общий"}},
        {"GIFT true/false", readGift("Q {T#No, it is true.#Right.}"), {"к вариантам"}},
        {"GIFT numerical", readGift("Q {#5#five fingers}"), {"к вариантам"}},
        {"GIFT none", readGift("Q {=a ~b}"), {}},
        {"Moodle general, answers, outcome, hints",
         readMoodleXml(moodleHead +
                       R"(<generalfeedback><text>see the book</text></generalfeedback>
            <correctfeedback><text>Well done</text></correctfeedback>
            <answer fraction="100"><text>a</text><feedback><text>yes</text></feedback></answer>
            <answer fraction="0"><text>b</text><feedback><text></text></feedback></answer>
            <hint><text>think</text></hint></question></quiz>)"),
         {"общий", "к вариантам", "за верный", "подсказки"}},
        {"Moodle empty feedback elements",
         readMoodleXml(
             moodleHead +
             R"(<generalfeedback format="html"><text><![CDATA[<p></p>]]></text></generalfeedback>
            <answer fraction="100"><text>a</text><feedback><text></text></feedback></answer>
            <answer fraction="0"><text>b</text></answer></question></quiz>)"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_THAT(c.read.error, IsEmpty());
        ASSERT_EQ(c.read.questions.size(), 1u);
        const BankQuestion& q = c.read.questions[0];
        // Whatever feedback a question had, at most one note mentions it, listing each kind lost.
        // The Moodle case whose feedback texts are empty, including an HTML paragraph with nothing
        // in it, gives no note.
        ASSERT_EQ(notesSaying(q, "отзывы"), c.kinds.empty() ? 0 : 1) << notesOf(q);
        for (const auto& k : c.kinds) EXPECT_THAT(notesOf(q), HasSubstr(k));
        // Feedback never ends up in the question or its answers.
        for (const char* word : {"good", "bad", "chapter", "fingers", "book", "yes", "think"})
            EXPECT_THAT(q.quest.toLine(), Not(HasSubstr(word)));
    }
}

// --- Moodle 1.9 pictures

TEST(MoodleXmlCarryOver, OldStylePicturesComeOverOrAreReported) {
    // Builds one short-answer question with the given picture elements between its text and its
    // answer.
    auto question = [](const std::string& image) {
        return R"(<question type="shortanswer"><questiontext format="html"><text>Which?</text></questiontext>)" +
               image + R"(<answer fraction="100"><text>a</text></answer></question>)";
    };
    const BankRead read = readMoodleXml(
        "<quiz>" +
        question("<image>images/dot.gif</image><image_base64>" + kGifBase64 + "</image_base64>") +
        question("<image>red dot.png</image><image_base64>" + kPngBase64 + "</image_base64>") +
        question("<image>course/pic.jpg</image>") +
        question("<image>bad.gif</image><image_base64>!!!</image_base64>") + "</quiz>");
    ASSERT_THAT(read.error, IsEmpty());
    ASSERT_EQ(read.questions.size(), 4u);

    // The folder part of the path is dropped and the GIF bytes are kept as they are, with no note.
    EXPECT_EQ(read.questions[0].quest.Picture, "dot.gif");
    ASSERT_EQ(read.questions[0].media.size(), 1u);
    EXPECT_TRUE(startsWith(read.questions[0].media[0].bytes, "GIF89a"));
    EXPECT_THAT(read.questions[0].notes, IsEmpty());

    // The PNG is converted: the space becomes an underscore, the extension becomes .bmp, the bytes
    // start with "BM", and a note says PNG.
    EXPECT_EQ(read.questions[1].quest.Picture, "red_dot.bmp");
    ASSERT_EQ(read.questions[1].media.size(), 1u);
    EXPECT_TRUE(startsWith(read.questions[1].media[0].bytes, "BM"));
    EXPECT_THAT(notesOf(read.questions[1]), HasSubstr("PNG"));

    // No bytes in the file, or broken ones: no picture, and said so.
    for (std::size_t i : {2u, 3u}) {
        EXPECT_THAT(read.questions[i].quest.Picture, IsEmpty());
        EXPECT_THAT(read.questions[i].media, IsEmpty());
        // Each of these questions has exactly one of the two notes, "не перенесён" or "не
        // прочитан", depending on whether the bytes were missing or broken.
        EXPECT_EQ(notesSaying(read.questions[i], "не перенесён") +
                      notesSaying(read.questions[i], "не прочитан"),
                  1)
            << notesOf(read.questions[i]);
    }
    // The note names the picture path that was not brought over.
    EXPECT_THAT(notesOf(read.questions[2]), HasSubstr("course/pic.jpg"));
}

// --- encodings

TEST(BankEncodings, ByteOrderMarksAndTheAssumedEncoding) {
    struct Case {
        const char* name;
        BankFormat format;
        std::string bytes;
        std::optional<BankEncoding> assumed;
        const char* text;   // the first question's text (UTF-8); nullptr: refused
        const char* error;  // part of the refusal
    };
    // Latin-1 bytes of a French question whose "ù" and "ü" lie outside ASCII.
    const std::string latin1 =
        latin1Of("Où est Zürich?\nA) En Suisse\nB) En Autriche\nANSWER: A\n");
    // A byte order mark wins over an assumed encoding. UTF-16 without its mark, or with a broken
    // code unit, is refused as badEncoding, and so are bytes that fail the encoding named.
    // "Latin-1 named" expects "?" wherever Windows-1251 has no letter. "UTF-8 named Windows-1251"
    // reads each byte as a letter of its own, so one UTF-8 character becomes two.
    const std::vector<Case> cases = {
        {"GIFT in UTF-16 LE with its mark", BankFormat::Gift,
         utf16("Столица России? {=Москва ~Париж}", false, true), std::nullopt, "Столица России?",
         ""},
        {"Aiken in UTF-16 BE with its mark", BankFormat::Aiken,
         utf16("Вопрос\nA) да\nB) нет\nANSWER: A\n", true, true), BankEncoding::Latin1, "Вопрос",
         ""},
        {"UTF-8 mark over an assumed encoding", BankFormat::Gift, "\xEF\xBB\xBFQ {T}",
         BankEncoding::Cp1251, "Q", ""},
        {"UTF-16 without its mark", BankFormat::Gift, utf16("Столица? {=Москва}", false, false),
         std::nullopt, nullptr, "UTF-16"},
        {"Latin-1 read by default", BankFormat::Aiken, latin1, std::nullopt, nullptr, "строка 1"},
        {"Latin-1 named", BankFormat::Aiken, latin1, BankEncoding::Latin1, "O? est Z?rich?", ""},
        {"Windows-1251 by default", BankFormat::Aiken,
         cp("Где IP-адрес?\nA) Здесь\nB) Там\nANSWER: A\n"), std::nullopt, "Где IP-адрес?", ""},
        {"Windows-1251 named UTF-8", BankFormat::Aiken, cp("Вопрос\nA) да\nANSWER: A\n"),
         BankEncoding::Utf8, nullptr, "UTF-8"},
        {"UTF-8 named Windows-1251", BankFormat::Gift, "Q \xD0\x81 {T}", BankEncoding::Cp1251,
         "Q РЃ", ""},
        {"broken UTF-16", BankFormat::Gift, std::string("\xFF\xFEQ\0\x00\xDC", 6), std::nullopt,
         nullptr, "UTF-16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The std::string length 6 in the broken case keeps the embedded NUL bytes that a plain
        // literal would cut off.
        const BankRead read = readBank(c.format, c.bytes, c.assumed);
        if (c.text == nullptr) {
            EXPECT_TRUE(read.badEncoding);
            EXPECT_THAT(u8(read.error), HasSubstr(c.error));
            EXPECT_THAT(read.questions, IsEmpty());
            continue;
        }
        EXPECT_FALSE(read.badEncoding);
        ASSERT_THAT(read.error, IsEmpty()) << u8(read.error);
        ASSERT_FALSE(read.questions.empty());
        EXPECT_EQ(u8(read.questions[0].quest.Text), c.text);
        // Decoded UTF-16 must not leave NUL bytes behind in the text.
        EXPECT_THAT(u8(read.questions[0].quest.Text), Not(HasSubstr(std::string(1, '\0'))));
    }
    // Names are matched regardless of letter case; an encoding without support gives no value.
    EXPECT_EQ(bankEncodingOfName("utf-8"), BankEncoding::Utf8);
    EXPECT_EQ(bankEncodingOfName("CP1251"), BankEncoding::Cp1251);
    EXPECT_EQ(bankEncodingOfName("latin1"), BankEncoding::Latin1);
    EXPECT_FALSE(bankEncodingOfName("koi8-r"));
}

TEST(BankEncodings, FormatOfAUtf16FileIsToldByItsText) {
    // The ".txt" name does not decide the format: it is told from the text once the mark is
    // decoded, in either byte order.
    EXPECT_EQ(bankFormatOf("bank.txt", utf16("Q\nA) a\nB) b\nANSWER: A\n", false, true)),
              BankFormat::Aiken);
    EXPECT_EQ(bankFormatOf("bank.txt", utf16("Q {=a}\n", true, true)), BankFormat::Gift);
}

// --- Aiken with nothing to take

TEST(AikenCarryOver, FileWithoutOneValidQuestionIsRefused) {
    const struct {
        const char* name;
        const char* text;
        const char* error;
    } cases[] = {
        {"plain notes", "Some notes.\nNothing to ask.\n", "Aiken"},
        {"options without an answer line", "Q\nA) a\nB) b\n", "ANSWER"},
        {"empty", "", "Aiken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BankRead read = readAiken(c.text);
        // Every refusal names Aiken plus what was missing; with options but no ANSWER line, the
        // message says ANSWER.
        EXPECT_THAT(u8(read.error), AllOf(HasSubstr("Aiken"), HasSubstr(c.error)));
        EXPECT_FALSE(read.badEncoding);
        EXPECT_THAT(read.questions, IsEmpty());
    }
}

// --- through the import: refused files, one report line per question

class BankCarryOverInto : public ::testing::Test {
protected:
    // Creates the empty test folder, with a description file and an empty .tst file, that each
    // import adds questions to.
    void SetUp() override {
        testDir = dir.path() + "test/";
        dir.write("test/test.dsc", "T\r\n10\r\n");
        dir.write("test/test.tst", "");
    }
    // Hands the fixture's state to importBank, so each import appends to questions and reports to
    // messages; by default no encoding is assumed.
    BankImportResult import(const std::string& name, std::optional<BankEncoding> encoding = {}) {
        return importBank(dir.file(name), std::nullopt, testDir, questions, accept, messages,
                          nullptr, BankSaving::AtEnd, encoding);
    }
    class AcceptAll : public QuestionConfirmation {
    public:
        // Accepts every question unchanged, so no question is lost at confirmation.
        std::optional<TQuest> confirm(const TQuest& quest, const std::string&) override {
            return quest;
        }
    };
    TempDir dir;
    std::string testDir;
    std::vector<TQuest> questions;
    AcceptAll accept;
    RecordingMessages messages;
};

TEST_F(BankCarryOverInto, RefusedFilesAddNothingAndSayWhy) {
    dir.write("u16.gift", utf16("Q {=a}", false, false));
    dir.write("notes.aiken", "Some notes.\n");
    const auto encoding = import("u16.gift");
    // The unmarked UTF-16 file is refused as an encoding failure and the notes file as not Aiken;
    // neither adds a question.
    EXPECT_FALSE(encoding.read);
    EXPECT_TRUE(encoding.badEncoding);
    const auto aiken = import("notes.aiken");
    EXPECT_FALSE(aiken.read);
    EXPECT_FALSE(aiken.badEncoding);
    EXPECT_THAT(questions, IsEmpty());
    // Each refused file gives one error box naming the file and the reason.
    ASSERT_EQ(messages.entries.size(), 2u);
    EXPECT_EQ(messages.entries[0].kind, RecordingMessages::Entry::Error);
    EXPECT_THAT(u8(messages.entries[0].text), AllOf(HasSubstr("u16.gift"), HasSubstr("UTF-16")));
    EXPECT_EQ(messages.entries[1].kind, RecordingMessages::Entry::Error);
    EXPECT_THAT(u8(messages.entries[1].text), HasSubstr("Aiken"));
}

TEST_F(BankCarryOverInto, ReportHasOneLinePerQuestionThatLostSomething) {
    dir.write("bank.gift",
              "::Partial:: Pick {~wrong ~%50%half =full # yes}\n\n"
              "::Plain:: Fine {=a ~b}\n\n"
              "::Marked:: [markdown]**Bold** {=a#ok ~b ####see notes}\n");
    const auto result = import("bank.gift");
    // All three questions are added; changed counts the two that lost something.
    EXPECT_EQ(result.added, 3);
    EXPECT_EQ(result.changed, 2);
    // The import gives a single message in all, not one per question.
    ASSERT_EQ(messages.entries.size(), 1u);
    std::vector<std::string> lines;
    for (const auto& line : result.report) lines.push_back(u8(line));
    ASSERT_EQ(lines.size(), 3u);  // the heading and one line per changed question
    // Report lines number questions in file order, so the unchanged second question leaves a gap
    // between "вопрос 1" and "вопрос 3".
    EXPECT_THAT(lines[1], AllOf(HasSubstr("вопрос 1"), HasSubstr("Partial"), HasSubstr("50%"),
                                HasSubstr("отзывы")));
    EXPECT_THAT(lines[2], AllOf(HasSubstr("вопрос 3"), HasSubstr("Markdown"), HasSubstr("отзывы"),
                                HasSubstr("общий")));
    // The question that lost nothing is not named in the message.
    EXPECT_THAT(u8(messages.entries[0].text), Not(HasSubstr("Plain")));
}
