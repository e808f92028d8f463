// Question banks of other systems read into our kinds: the documented
// examples of each format, what is reported instead of silently changed,
// and hostile files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <deque>
#include <filesystem>

#include "../temp_dir.h"
#include "banks/aiken/aiken_import.h"
#include "banks/bank_import.h"
#include "banks/bank_text.h"
#include "banks/bank_xml.h"
#include "banks/gift/gift_import.h"
#include "banks/moodle/moodle_xml_import.h"
#include "banks/png_to_bmp.h"
#include "cp1251.h"
#include "file_util.h"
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

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
    auto bytes = readFile(std::string(QUIZORA_SOURCE_DIR) + "/tests/server/fixtures/banks/" + name);
    // A missing fixture is recorded as a failure but returns an empty string, so the calling test
    // fails on its checks instead of stopping here.
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

// The importers give their texts in Windows-1251. Test literals are written in UTF-8 and pass
// through here before being compared with them.
std::string cp(std::string_view utf8) {
    return utf8ToCp1251(utf8);
}

// One expected question: its kind and answers as «text» with "+" for a
// right one, written in UTF-8.
struct Expected {
    // Compared with the imported title after conversion, and used as the trace label when a
    // question differs.
    const char* title;
    // One of the kKind constants, compared with TQuest::Kind.
    int kind;
    const char* text;
    std::vector<std::string> answers;  // "+text" right, "-text" wrong
    bool noted = false;                // a note says what changed
};

// Walks only the first Count slots of the parallel Right and Answer arrays, so leftover slots past
// Count never affect a comparison. Each answer becomes "+text" or "-text", matching the
// Expected::answers notation.
std::vector<std::string> answersOf(const TQuest& q) {
    std::vector<std::string> out;
    for (int i = 0; i < q.Count; ++i)
        out.push_back((q.Right[static_cast<std::size_t>(i)] ? "+" : "-") +
                      q.Answer[static_cast<std::size_t>(i)]);
    return out;
}

// Compares position by position, so the expected list must follow the file's order and leave out
// skipped questions.
void expectQuestions(const BankRead& read, const std::vector<Expected>& expected) {
    // Asserted first so that indexing read.questions below stays in range.
    ASSERT_EQ(read.questions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& e = expected[i];
        const auto& got = read.questions[i];
        SCOPED_TRACE(e.title);
        EXPECT_EQ(got.title, cp(e.title));
        EXPECT_EQ(got.quest.Kind, e.kind);
        EXPECT_EQ(got.quest.Text, cp(e.text));
        std::vector<std::string> want;
        for (const auto& a : e.answers) want.push_back(cp(a));
        EXPECT_EQ(answersOf(got.quest), want);
        // Only whether notes exist is checked. The first note is printed so an unexpected one can
        // be read in the failure output.
        EXPECT_EQ(!got.notes.empty(), e.noted) << (got.notes.empty() ? "" : got.notes.front());
    }
}

// Converted back to UTF-8 so matchers can use readable literals. The order is that of
// read.skipped.
std::vector<std::string> skippedTitles(const BankRead& read) {
    std::vector<std::string> out;
    for (const auto& s : read.skipped) out.push_back(cp1251ToUtf8(s.title));
    return out;
}

// Returns the first skip with this title. If there is none, it records a failure and returns a
// shared default, so callers can still read .reason and .number.
const BankSkip& skipNamed(const BankRead& read, std::string_view utf8Title) {
    for (const auto& s : read.skipped)
        if (cp1251ToUtf8(s.title) == utf8Title) return s;
    // Static because a reference to a local would dangle once the function returns.
    static const BankSkip none;
    ADD_FAILURE() << "not skipped: " << utf8Title;
    return none;
}

// --- Moodle XML

TEST(MoodleXmlImport, DocumentedQuestionTypesMapToOurKinds) {
    const BankRead read = readMoodleXml(fixture("moodle_documented.xml"));
    // A non-empty error means the whole file was refused, and nothing below would be meaningful.
    ASSERT_THAT(read.error, IsEmpty());
    // Eight questions are imported. The essay, description, cloze and tolerance questions appear
    // only in the skipped list checked further down.
    expectQuestions(
        read,
        {
            {"Name of question",
             kKindOne,
             "What is the answer to this question?",
             {"+The correct answer", "-A distractor", "-Another distractor"},
             true},  // its feedback
            {"Простые числа", kKindAll, "Отметьте [b]все[/] простые числа:", {"+2", "+3", "-4"}},
            {"True-false question", kKindOne, "Is the answer false?", {"-Верно", "+Неверно"}, true},
            {"Short answer, one right answer",
             kKindString,
             "Who's buried in Grant's tomb?",
             {"+no one"},
             true},
            {"Short answer, several right answers",
             kKindVariants,
             "Two plus two equals",
             {"+four", "+4"}},
            {"Numerical, whole number", kKindNumber, "How many legs has a spider?", {"+8"}, true},
            {"Moodle Matching Question Example",
             kKindMatching,
             "Match the following countries with their corresponding capitals.",
             {"+Canada&#&Ottawa", "+Italy&#&Rome", "+Japan&#&Tokyo", "+&#&Paris"}},
            {"Picture question", kKindOne, "Which dot is this?", {"+Grey", "-Red"}},
        });
    // The picture keeps its file name, and its bytes travel in media. The "GIF89a" prefix shows
    // that real GIF bytes were decoded, not the encoded text.
    EXPECT_EQ(read.questions.back().quest.Picture, "grey_dot.gif");
    ASSERT_EQ(read.questions.back().media.size(), 1u);
    EXPECT_TRUE(startsWith(read.questions.back().media[0].bytes, "GIF89a"));

    // The category entry is listed among the skips too, ahead of the questions, in file order.
    EXPECT_THAT(skippedTitles(read),
                ElementsAre("$course$/Default for Course", "Numerical with tolerance",
                            "Essay question", "Description", "Cloze question"));
    // The reason is searched without conversion. "1822" is ASCII, and the Cyrillic part is turned
    // into Windows-1251 bytes with cp to match.
    EXPECT_THAT(skipNamed(read, "Numerical with tolerance").reason,
                AllOf(HasSubstr("1822"), HasSubstr(cp("допуском 1"))));
    // ASCII substrings match in either encoding, so no conversion is needed here or on the next
    // check.
    EXPECT_THAT(skipNamed(read, "Essay question").reason, HasSubstr("essay"));
    EXPECT_THAT(skipNamed(read, "Cloze question").reason, HasSubstr("multianswer"));
    // Positions in the file count questions, not categories.
    EXPECT_EQ(skipNamed(read, "Essay question").number, 10);
}

// Moodle's own kinds of partial credit and limits our kinds cannot hold:
// each question says what became of it.
TEST(MoodleXmlImport, WhatOurKindsCannotHoldIsNoted) {
    // One Moodle question per case, either imported with a note or skipped with a reason.
    struct Case {
        const char* name;
        const char* body;
        int kind;  // -1: skipped
        // UTF-8 text expected in the joined notes, or in the skip reason when kind is -1.
        const char* inReport;
    };
    const Case cases[] = {
        {"partial credit in single choice",
         R"(<question type="multichoice"><single>true</single><questiontext><text>q</text></questiontext>
            <answer fraction="100"><text>a</text></answer><answer fraction="50"><text>b</text></answer>
            <answer fraction="0"><text>c</text></answer></question>)",
         kKindOne, "b (50%)"},
        {"unequal weights of right answers",
         R"(<question type="multichoice"><single>false</single><questiontext><text>q</text></questiontext>
            <answer fraction="70"><text>a</text></answer><answer fraction="30"><text>b</text></answer>
            <answer fraction="-100"><text>c</text></answer></question>)",
         kKindAll, "разный вес"},
        {"six options",
         R"(<question type="multichoice"><single>true</single><questiontext><text>q</text></questiontext>
            <answer fraction="0"><text>a</text></answer><answer fraction="0"><text>b</text></answer>
            <answer fraction="0"><text>c</text></answer><answer fraction="0"><text>d</text></answer>
            <answer fraction="0"><text>e</text></answer><answer fraction="100"><text>f</text></answer></question>)",
         kKindOne, "«e»"},
        {"case-sensitive short answer",
         R"(<question type="shortanswer"><usecase>1</usecase><questiontext><text>q</text></questiontext>
            <answer fraction="100"><text>Paris</text></answer></question>)",
         kKindString, "регистра"},
        {"wildcard short answer",
         R"(<question type="shortanswer"><questiontext><text>q</text></questiontext>
            <answer fraction="100"><text>Par*</text></answer></question>)",
         kKindString, "*"},
        {"six pairs",
         R"(<question type="matching"><questiontext><text>q</text></questiontext>
            <subquestion><text>1</text><answer><text>a</text></answer></subquestion>
            <subquestion><text>2</text><answer><text>b</text></answer></subquestion>
            <subquestion><text>3</text><answer><text>c</text></answer></subquestion>
            <subquestion><text>4</text><answer><text>d</text></answer></subquestion>
            <subquestion><text>5</text><answer><text>e</text></answer></subquestion>
            <subquestion><text>6</text><answer><text>f</text></answer></subquestion></question>)",
         kKindMatching, "6 -> f"},
        {"a character outside Windows-1251",
         R"(<question type="shortanswer"><questiontext><text>Smile &#x263A; &#x2264; 5</text></questiontext>
            <answer fraction="100"><text>x</text></answer></question>)",
         kKindString, "U+263A"},
        {"a dropped HTML tag",
         R"(<question type="shortanswer"><questiontext format="html"><text>&lt;table&gt;&lt;tr&gt;&lt;td&gt;x&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;</text></questiontext>
            <answer fraction="100"><text>x</text></answer></question>)",
         kKindString, "<table>"},
        {"a fractional number",
         R"(<question type="numerical"><questiontext><text>q</text></questiontext>
            <answer fraction="100"><text>3.14</text><tolerance>0</tolerance></answer></question>)",
         -1, "3.14"},
        {"no right answer",
         R"(<question type="multichoice"><questiontext><text>q</text></questiontext>
            <answer fraction="0"><text>a</text></answer><answer fraction="0"><text>b</text></answer></question>)",
         -1, "верного"},
        {"no text", R"(<question type="shortanswer"><questiontext><text></text></questiontext>
            <answer fraction="100"><text>a</text></answer></question>)",
         -1, "текста"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each body is wrapped in <quiz> so that it forms a whole document.
        const BankRead read = readMoodleXml(std::string("<quiz>") + c.body + "</quiz>");
        ASSERT_THAT(read.error, IsEmpty());
        // A skipped question must be the only skip, and its reason must carry the expected text.
        // No question checks apply.
        if (c.kind < 0) {
            ASSERT_EQ(read.skipped.size(), 1u);
            EXPECT_THAT(cp1251ToUtf8(read.skipped[0].reason), HasSubstr(c.inReport));
            continue;
        }
        ASSERT_EQ(read.questions.size(), 1u);
        const auto& q = read.questions[0];
        EXPECT_EQ(q.quest.Kind, c.kind);
        // However many options or pairs the source had, the stored count stays within kMaxAnswers.
        EXPECT_LE(q.quest.Count, kMaxAnswers);
        std::string notes;
        // Notes are joined so the expected text may be found in any one of them.
        for (const auto& n : q.notes) notes += cp1251ToUtf8(n) + "\n";
        EXPECT_THAT(notes, HasSubstr(c.inReport));
    }
}

// Same six-option question as above. The five kept are a–d and f, so the dropped one is e, the
// last wrong option, which the earlier case expects the note to name.
TEST(MoodleXmlImport, SixOptionsKeepTheRightOneAndTheFirstWrongOnes) {
    const BankRead read = readMoodleXml(
        R"(<quiz><question type="multichoice"><single>true</single><questiontext><text>q</text></questiontext>
        <answer fraction="0"><text>a</text></answer><answer fraction="0"><text>b</text></answer>
        <answer fraction="0"><text>c</text></answer><answer fraction="0"><text>d</text></answer>
        <answer fraction="0"><text>e</text></answer><answer fraction="100"><text>f</text></answer></question></quiz>)");
    ASSERT_EQ(read.questions.size(), 1u);
    EXPECT_THAT(answersOf(read.questions[0].quest), ElementsAre("-a", "-b", "-c", "-d", "+f"));
}

TEST(MoodleXmlImport, HostileDocumentsAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string xml;
        BankXmlError why;
    };
    // Builds nested entities: lol1 holds ten references to lol, and each lolN holds ten to
    // lol(N-1). &lol9; would therefore expand to 10^9 copies of "lol". The parser has to refuse
    // with Entities rather than expand it.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [\n<!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int k = 0; k < 10; ++k)
                refs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
            return refs;
        }() + "\">\n";
    laughs +=
        "]>\n<quiz><question type=\"essay\"><name><text>&lol9;</text></name></question></quiz>";
    const Case cases[] = {
        {"entity expansion bomb", laughs, BankXmlError::Entities},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE quiz [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<quiz><question type=\"essay\"><name><text>&x;</text></name></question></quiz>",
         BankXmlError::Entities},
        {"not well-formed", "<quiz><question></quiz>", BankXmlError::Malformed},
        {"empty", "", BankXmlError::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BankXmlError why = BankXmlError::None;
        std::string detail;
        // Each case must fail at the parse level with the stated category, and readMoodleXml must
        // turn that failure into a non-empty error.
        EXPECT_FALSE(parseBankXml(c.xml, why, detail));
        EXPECT_EQ(why, c.why);
        EXPECT_THAT(readMoodleXml(c.xml).error, Not(IsEmpty()));
    }
    BankXmlError why = BankXmlError::None;
    std::string detail;
    // The unclosed <question> is only noticed at </quiz> on the third line. The detail text names
    // that line.
    EXPECT_FALSE(parseBankXml("<quiz>\n<question>\n</quiz>", why, detail));
    EXPECT_THAT(detail, HasSubstr("line 3"));
}

TEST(MoodleXmlImport, DocumentOverTheLimitIsRefusedBeforeParsing) {
    // A view over the limit: the parser never sees the bytes (they are not
    // even XML).
    const std::string big(kBankXmlMaxBytes + 1, '\0');
    BankXmlError why = BankXmlError::None;
    std::string detail;
    // The buffer is all NUL bytes. If it were parsed, the result would be Malformed, so TooLarge
    // shows the size check comes first.
    EXPECT_FALSE(parseBankXml(big, why, detail));
    EXPECT_EQ(why, BankXmlError::TooLarge);
}

// --- GIFT

TEST(GiftImport, DocumentedExamplesMapToOurKinds) {
    const BankRead read = readGift(fixture("gift_documented.gift"));
    ASSERT_THAT(read.error, IsEmpty());
    // Questions without a "::title::" part come out with an empty title.
    expectQuestions(
        read, {
                  {"Q1", kKindOne, "1+1=2", {"+Верно", "-Неверно"}},
                  {"Q2",
                   kKindOne,
                   "What's between orange and green in the spectrum?",
                   {"+yellow", "-red", "-blue"},
                   true},  // its feedback
                  {"Q3", kKindVariants, "Two plus _____ equals four.", {"+two", "+2"}},
                  {"Q4",
                   kKindMatching,
                   "Which animal eats which food?",
                   {"+cat&#&cat food", "+dog&#&dog food"}},
                  {"",
                   kKindAll,
                   "What two people are entombed in Grant's tomb?",
                   {"-No one", "+Grant", "+Grant's wife", "-Grant's father"}},
                  {"", kKindNumber, "When was Ulysses S. Grant born?", {"+1822"}},
                  {"", kKindOne, "Which answer equals 5?", {"-= 2 + 2", "+= 2 + 3", "-= 2 + 4"}},
                  {"", kKindOne, "Grant is buried in Grant's tomb.", {"-Верно", "+Неверно"}},
                  {"Столица", kKindVariants, "Столица России", {"+Москва", "+Moscow"}},
              });
    // Skips are listed by title in file order. The two reasons below are converted from
    // Windows-1251 before searching.
    EXPECT_THAT(skippedTitles(read), ElementsAre("tom/dick/harry", "Q5", "Q8"));
    EXPECT_THAT(cp1251ToUtf8(skipNamed(read, "Q5").reason), HasSubstr("допуском 2"));
    EXPECT_THAT(cp1251ToUtf8(skipNamed(read, "Q8").reason), HasSubstr("эссе"));
}

TEST(GiftImport, UnbalancedBracesRefuseTheFileNamingTheLine) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"documented fixture, brace left open", fixture("gift_unbalanced.gift"),
         "«{» в строке 5 не закрыта"},
        {"closing brace without an opening one", "Q1 {T}\n\nQ2 =a}\n", "«}» в строке 3"},
        {"brace opened inside a block", "Q {=a\n{=b}\n", "«{» в строке 1 не закрыта (в строке 2"},
        {"escaped braces are text", "Q \\{x\\} {=a}\n\nQ2 \\}{T}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BankRead read = readGift(c.text);
        // An empty expected error marks the case that must read cleanly.
        if (*c.error == '\0') {
            EXPECT_THAT(read.error, IsEmpty());
            ASSERT_EQ(read.questions.size(), 2u);
            EXPECT_EQ(read.questions[0].quest.Text, "Q {x}");
            continue;
        }
        EXPECT_THAT(cp1251ToUtf8(read.error), HasSubstr(c.error));
        // A structural error refuses the whole file. No question read before the error is kept.
        EXPECT_THAT(read.questions, IsEmpty());
    }
}

TEST(GiftImport, FormatsEscapesAndEncodings) {
    struct Case {
        const char* name;
        std::string text;
        const char* questionText;  // UTF-8
        std::vector<std::string> answers;
    };
    // In escapes, each C++ "\\\\" is one GIFT "\\", which yields a single backslash. The escaped
    // braces in the answer become the answer "{x}".
    const Case cases[] = {
        {"html text",
         "[html]<b>Bold</b> question<br>second line{T}",
         "[b]Bold[/] question&#&second line",
         {"+Верно", "-Неверно"}},
        {"escapes",
         "a \\: b \\~ c \\# d \\= e \\\\ f{=\\{x\\}}",
         "a : b ~ c # d = e \\ f",
         {"+{x}"}},
        {"byte order mark", "\xEF\xBB\xBFQ{T}", "Q", {"+Верно", "-Неверно"}},
        {"Windows-1251 file", cp("Вопрос{=ответ}"), "Вопрос", {"+ответ"}},
        {"comment lines inside a question", "Q\n// comment\n{=a}", "Q", {"+a"}},
        {"numerical answer list", "N{#\n=12:0 #ok\n=%50%11:0\n}", "N", {"+12"}},
        {"text after the block", "I am {=here}, really.", "I am _____, really.", {"+here"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BankRead read = readGift(c.text);
        ASSERT_THAT(read.error, IsEmpty());
        ASSERT_EQ(read.questions.size(), 1u);
        EXPECT_EQ(read.questions[0].quest.Text, cp(c.questionText));
        std::vector<std::string> want;
        for (const auto& a : c.answers) want.push_back(cp(a));
        EXPECT_EQ(answersOf(read.questions[0].quest), want);
    }
}

// --- Aiken

TEST(AikenImport, DocumentedExamplesAndBrokenQuestions) {
    const BankRead read = readAiken(fixture("aiken_documented.txt"));
    ASSERT_THAT(read.error, IsEmpty());
    // The fixture's fourth question is broken. It appears as skip number 4 with a reason naming
    // the ANSWER line, and three questions remain.
    ASSERT_EQ(read.questions.size(), 3u);
    EXPECT_EQ(read.questions[0].quest.Text, "What is the correct answer to this question?");
    EXPECT_THAT(answersOf(read.questions[0].quest),
                ElementsAre("-Is it this one?", "-Maybe this answer?", "-Possibly this one?",
                            "+Must be this one!"));
    // Six options: the right one stays with four wrong ones; noted.
    EXPECT_THAT(answersOf(read.questions[1].quest),
                ElementsAre("+Moodle", "-ATutor", "-Claroline", "-Blackboard", "-WebCT"));
    // The note names the option that was left out.
    EXPECT_THAT(cp1251ToUtf8(read.questions[1].notes.at(0)), HasSubstr("Ilias"));
    EXPECT_EQ(read.questions[2].quest.Text, cp("Сколько будет 2+2?"));
    EXPECT_THAT(answersOf(read.questions[2].quest), ElementsAre("-3", "+4"));
    ASSERT_EQ(read.skipped.size(), 1u);
    EXPECT_EQ(read.skipped[0].number, 4);
    EXPECT_THAT(cp1251ToUtf8(read.skipped[0].reason), HasSubstr("ANSWER"));
}

TEST(AikenImport, EncodingsAndMissingAnswerLines) {
    // Windows-1251 bytes (not UTF-8) are taken as they stand.
    const BankRead cp1251 = readAiken(cp("Вопрос\nA. да\nB. нет\nANSWER: A\n"));
    ASSERT_EQ(cp1251.questions.size(), 1u);
    EXPECT_EQ(cp1251.questions[0].quest.Text, cp("Вопрос"));
    EXPECT_THAT(answersOf(cp1251.questions[0].quest), ElementsAre(cp("+да"), cp("-нет")));

    // A question without its answer line is listed; the next one is read.
    const BankRead missing = readAiken("Q1\nA. a\nB. b\nQ2\nA) c\nB) d\nANSWER: b\n");
    ASSERT_EQ(missing.questions.size(), 1u);
    EXPECT_EQ(missing.questions[0].quest.Text, "Q2");
    EXPECT_THAT(answersOf(missing.questions[0].quest), ElementsAre("-c", "+d"));
    ASSERT_EQ(missing.skipped.size(), 1u);
    EXPECT_EQ(missing.skipped[0].number, 1);
}

// --- texts

TEST(BankText, HtmlBecomesOurMarkup) {
    struct Case {
        const char* html;
        const char* ours;
    };
    // Paragraphs and divs become "&#&" separators with edge spaces trimmed. Bold and strong both
    // become [b], and nested tags close in order. Runs of whitespace collapse. Entities
    // Windows-1251 can hold are decoded, while others stay named: numeric 8805 becomes &ge;. A
    // literal "[" becomes &lbr; so it is not read as markup. Attributes, spans, comments and
    // scripts vanish, an unclosed tag is closed at the end, and a lone "<" stays text.
    const Case cases[] = {
        {"<p>one</p><p>two</p>", "one&#&two"},
        {"<p>one two</p><p> three four</p><div>five six</div>", "one two&#&three four&#&five six"},
        {"<b>bold</b> <i>it</i> <u>u</u> H<sub>2</sub>O x<sup>2</sup>",
         "[b]bold[/] [i]it[/] [u]u[/] H[sub]2[/]O x[sup]2[/]"},
        {"<strong>a <em>b</em></strong>", "[b]a [i]b[/][/]"},
        {"line<br/>next<br>last", "line&#&next&#&last"},
        {"  spaced \n  out  ", "spaced out"},
        {"a &lt; b &amp;&amp; c &gt; d&nbsp;e", "a < b && c > d e"},
        {"x &le; y, &#8805; z, &alpha;", "x &le; y, &ge; z, &alpha;"},
        {"[b] is not a tag here", "&lbr;b] is not a tag here"},
        {"<p dir=\"ltr\"><span>plain</span></p><!-- c --><script>x()</script>", "plain"},
        {"<b>never closed", "[b]never closed[/]"},
        {"a < b", "a < b"},
        {"Москва &mdash; столица", "Москва — столица"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        // A fresh BankText for each case, so no state from one case can reach the next.
        BankText bt;
        EXPECT_EQ(bt.html(c.html), cp(c.ours));
    }
}

TEST(BankText, PicturesGetPlainNamesByTheirContent) {
    const std::string gif = "GIF89a....";
    const std::string png = "\x89PNG....";
    struct Case {
        const char* name;
        std::string bytes;
        const char* file;
    };
    // The extension follows the bytes, not the name: JPEG bytes named .png give .jpg, and RTF
    // bytes give .rtf. Directory parts are cut at "/" or "\\", and spaces become "_". A leading
    // dot is removed, and ".." falls back to "file". Bytes of no known kind give an empty name.
    const Case cases[] = {
        {"dot.gif", gif, "dot.gif"},
        {"../../etc/evil.gif", gif, "evil.gif"},
        {"C:\\x\\a b.gif", gif, "a_b.gif"},
        {"photo.png", "\xFF\xD8\xFF\xE0", "photo.jpg"},
        {".hidden.gif", gif, "hidden.gif"},
        {"..", gif, "file.gif"},
        {"zakon.dat", "{\\rtf1 x}", "zakon.rtf"},
        {"рисунок.gif", gif, "рисунок.gif"},
        {"x.png", png, "x.png"},
        {"x.gif", "not a picture", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pictureFileName(c.name, c.bytes), cp(c.file));
    }
    // The newline inside the input is skipped. The third argument bounds the output size: six
    // decoded bytes exceed 3, so the next call fails. A character outside Base64 also fails.
    std::string out;
    EXPECT_TRUE(decodeBase64("R0lG\nODlh", out, 100));
    EXPECT_EQ(out, "GIF89a");
    EXPECT_FALSE(decodeBase64("R0lGODlh", out, 3));
    EXPECT_FALSE(decodeBase64("R0l!", out, 100));
}

// A PNG of the given header and filtered rows (each starting with its
// filter byte).
std::string png(int width, int height, int depth, int colour, const std::string& rows,
                const std::string& palette = "", int interlace = 0,
                const std::string& transparency = "") {
    // Big-endian 32-bit encoding, the byte order PNG uses for lengths and sizes.
    auto be32 = [](std::uint32_t v) {
        std::string s;
        for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    // Length, type and data, followed by a CRC field written as zero.
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(0);
    };
    // Width, height, bit depth and colour type, then compression and filter methods both 0, then
    // the interlace method.
    std::string ihdr = be32(static_cast<std::uint32_t>(width)) +
                       be32(static_cast<std::uint32_t>(height)) + static_cast<char>(depth) +
                       static_cast<char>(colour) + std::string(2, '\0') +
                       static_cast<char>(interlace);
    // compressBound gives the largest possible output. compress rewrites size to the real length,
    // and z is trimmed to it.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string z(size, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    z.resize(size);
    // Chunks follow the order PNG requires. PLTE and tRNS are added only when given.
    return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr) +
           (palette.empty() ? "" : chunk("PLTE", palette)) +
           (transparency.empty() ? "" : chunk("tRNS", transparency)) + chunk("IDAT", z) +
           chunk("IEND", "");
}

// The BMP's pixels as "rrggbb" texts, top row first.
std::vector<std::string> bmpPixels(const std::string& bmp) {
    // Reads three little-endian bytes, which is enough for the sizes these tests produce.
    auto le = [&](std::size_t at) {
        return static_cast<unsigned char>(bmp[at]) | static_cast<unsigned char>(bmp[at + 1]) << 8 |
               static_cast<unsigned char>(bmp[at + 2]) << 16;
    };
    // Width and height sit at offsets 18 and 22 of the BMP header.
    const int width = static_cast<int>(le(18)), height = static_cast<int>(le(22));
    // BMP rows are padded to a multiple of 4 bytes. For example, width 2 gives 6 bytes and
    // (6+3)&~3 = 8; width 5 gives 15, padded to 16.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<std::string> out;
    // BMP stores rows bottom-up, so the last stored row is read first to list the top row first.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            // Pixel data is taken to start right after the 54-byte header, with no palette in
            // between.
            const std::size_t at = 54 + static_cast<std::size_t>(y * stride + x * 3);
            char buf[8];
            // Pixels are stored blue, green, red, so the bytes are printed in reverse to give
            // rrggbb.
            std::snprintf(buf, sizeof buf, "%02x%02x%02x", static_cast<unsigned char>(bmp[at + 2]),
                          static_cast<unsigned char>(bmp[at + 1]),
                          static_cast<unsigned char>(bmp[at]));
            out.push_back(buf);
        }
    return out;
}

TEST(PngToBmp, ColourTypesAndFiltersBecomeTheSamePixels) {
    struct Case {
        const char* name;
        std::string png;
        std::vector<std::string> pixels;
    };
    // In the Sub row the second pixel adds its left neighbour: 10+00, 10+00 and 10+ff=10f, which
    // wraps to 0f. In the RGBA case the first row has alpha 0 and shows white over the background.
    // The Up row adds zeros from above to an opaque black pixel.
    const Case cases[] = {
        {"RGB, no filter and Sub",
         png(2, 2, 8, 2,
             std::string("\0\xFF\0\0\0\xFF\0", 7) + std::string("\x01\0\0\xFF\x10\x10\x10", 7)),
         {"ff0000", "00ff00", "0000ff", "10100f"}},  // Sub adds the left pixel
        {"RGBA on white, Up filter",
         png(1, 2, 8, 6, std::string("\0\0\0\0\0", 5) + std::string("\x02\0\0\0\xFF", 5)),
         {"ffffff", "000000"}},
        {"palette, 1 bit",
         png(3, 1, 1, 3, std::string("\0\xA0", 2), std::string("\0\0\0\xFF\xFF\xFF", 6)),
         {"ffffff", "000000", "ffffff"}},
        {"grey, 16 bit, Paeth", png(1, 1, 16, 0, std::string("\x04\x80\x01", 3)), {"808080"}},
        {"grey with a transparent value",
         png(2, 1, 8, 0, std::string("\0\x40\x80", 3), "", 0, std::string("\0\x40", 2)),
         {"ffffff", "808080"}},
        {"RGB, 16 bit, with a transparent colour",
         png(2, 1, 16, 2,
             std::string("\0\x00\x01\x00\x02\x00\x03"
                         "\x00\x01\x00\x02\x00\x04",
                         13),
             "", 0, std::string("\x00\x01\x00\x02\x00\x03", 6)),
         {"ffffff", "000000"}},
        // Interlaced 3x3: of the seven passes the 2nd and 3rd are empty; the
        // others hold (0,0) | (2,0) | (0,2) (2,2) | (1,0), (1,2) | the row y=1.
        {"grey, interlaced",
         png(3, 3, 8, 0,
             std::string("\0\x10"
                         "\0\x30"
                         "\0\x70\x90"
                         "\0\x20"
                         "\0\x80"
                         "\0\x40\x50\x60",
                         15),
             "", 1),
         {"101010", "202020", "303030", "404040", "505050", "606060", "707070", "808080",
          "909090"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bmp = pngToBmp(c.png);
        ASSERT_TRUE(bmp);
        EXPECT_EQ(pictureKind(*bmp), "BMP");
        EXPECT_EQ(bmpPixels(*bmp), c.pixels);
    }
    // An interlace method other than 0 or 1 is refused.
    EXPECT_FALSE(pngToBmp(png(1, 1, 8, 2, std::string("\0\0\0\0", 4), "", 2))) << "interlace 2";
    // The interlaced 3x3 picture needs 15 bytes of rows, and only 14 are given.
    EXPECT_FALSE(pngToBmp(png(3, 3, 8, 0, std::string(14, '\0'), "", 1))) << "a pass cut short";
    EXPECT_FALSE(pngToBmp(png(4096, 4096, 8, 2, std::string(4, '\0')))) << "too large";
    // A 2x2 RGB picture needs 2×(1+6) = 14 bytes, and only 3 are given.
    EXPECT_FALSE(pngToBmp(png(2, 2, 8, 2, std::string(3, '\0')))) << "rows missing";
    EXPECT_FALSE(pngToBmp("\x89PNG\r\n\x1A\n garbage"));
}

// Pictures written by another program: the interlaced one gives the same
// pixels as the plain one; with transparency, within one step of that
// program's own blend on white.
TEST(PngToBmp, InterlacedPicturesOfAnotherProgram) {
    // A picture that fails to convert is recorded as a failure and yields no pixels.
    const auto pixelsOf = [](const std::string& name) {
        const auto bmp = pngToBmp(fixture(name));
        EXPECT_TRUE(bmp) << name;
        return bmp ? bmpPixels(*bmp) : std::vector<std::string>{};
    };
    const auto plain = pixelsOf("png-plain.png");
    // The plain fixture is 13 by 11 pixels.
    ASSERT_EQ(plain.size(), 13u * 11u);
    EXPECT_EQ(pixelsOf("png-interlaced.png"), plain);

    const auto blended = pixelsOf("png-interlaced-alpha.png");
    const auto expected = pixelsOf("png-alpha-on-white.png");
    ASSERT_EQ(blended.size(), expected.size());
    // Each pixel's red, green and blue are read as two hex digits apiece and may differ by at most
    // 1.
    for (std::size_t i = 0; i < blended.size(); ++i)
        for (std::size_t c = 0; c < 6; c += 2) {
            const int ours = std::stoi(blended[i].substr(c, 2), nullptr, 16);
            const int theirs = std::stoi(expected[i].substr(c, 2), nullptr, 16);
            EXPECT_LE(std::abs(ours - theirs), 1) << i << ": " << blended[i] << " " << expected[i];
        }
    // Not all white: the transparency was blended, not dropped.
    EXPECT_NE(blended, std::vector<std::string>(blended.size(), "ffffff"));
}

TEST(MoodleXmlImport, PngPictureBecomesBmp) {
    // The documentation's own 5x5 PNG of a red dot.
    const BankRead read = readMoodleXml(
        R"(<quiz><question type="shortanswer"><questiontext format="html"><text><![CDATA[<p><img src="@@PLUGINFILE@@/red-dot.png"></p>]]></text>
        <file name="red-dot.png" path="/" encoding="base64">iVBORw0KGgoAAAANSUhEUgAAAAUAAAAFCAYAAACNbyblAAAAHElEQVQI12P4//8/w38GIAXDIBKE0DHxgljNBAAO9TXL0Y4OHwAAAABJRU5ErkJggg==</file>
        </questiontext><answer fraction="100"><text>red</text></answer></question></quiz>)");
    ASSERT_EQ(read.questions.size(), 1u);
    const auto& q = read.questions[0];
    // The PNG is stored as a BMP under the same base name, with a note naming PNG.
    EXPECT_EQ(q.quest.Picture, "red-dot.bmp");
    // The text held only the image paragraph and comes out as "_".
    EXPECT_EQ(q.quest.Text, "_");
    ASSERT_EQ(q.media.size(), 1u);
    const auto pixels = bmpPixels(q.media[0].bytes);
    ASSERT_EQ(pixels.size(), 25u);
    // In a 5x5 picture the middle is row 2, column 2, at index 2×5+2 = 12.
    EXPECT_EQ(pixels[12], "ff0000");  // the dot's middle
    EXPECT_THAT(cp1251ToUtf8(q.notes.at(0)), HasSubstr("PNG"));
}

TEST(BankFormat, ChosenByExtensionOrContent) {
    struct Case {
        const char* file;
        const char* content;
        BankFormat format;
    };
    // The extension decides first, whatever its case. A .txt file is told apart by its content,
    // even with a byte order mark before an XML declaration. A name with no extension and plain
    // words falls back to Text.
    const Case cases[] = {
        {"bank.XML", "", BankFormat::Moodle},
        {"bank.gift", "", BankFormat::Gift},
        {"bank.zip", "", BankFormat::Qti},
        {"bank.txt", ".question\n.text\nQ\n", BankFormat::Text},
        {"bank.txt", "Q\nA. a\nB. b\nANSWER: A\n", BankFormat::Aiken},
        {"bank.txt", "// c\nQ {=a}\n", BankFormat::Gift},
        {"bank.txt", "\xEF\xBB\xBF<?xml version=\"1.0\"?><quiz/>", BankFormat::Moodle},
        {"bank", "plain words", BankFormat::Text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.content);
        EXPECT_EQ(bankFormatOf(c.file, c.content), c.format);
    }
    EXPECT_EQ(bankFormatOfName("gift"), BankFormat::Gift);
    // An unknown format name yields an empty result.
    EXPECT_FALSE(bankFormatOfName("docx"));
}

// --- the import into a test

class ScriptedConfirmation : public QuestionConfirmation {
public:
    // Records each question it is shown and answers from the queue. An empty queue means yes, and
    // a false entry cancels that one question.
    std::optional<TQuest> confirm(const TQuest& quest, const std::string& testDir) override {
        shown.push_back(quest);
        // The picture is in the test folder while the editor shows it.
        if (!quest.Picture.empty()) {
            // While the editor shows a question, its picture must already be in the test folder.
            EXPECT_TRUE(fileExists(testDir + quest.Picture));
        }
        bool yes = answers.empty() || answers.front();
        if (!answers.empty()) answers.pop_front();
        if (!yes) return std::nullopt;
        return quest;
    }
    std::vector<TQuest> shown;
    std::deque<bool> answers;
};

class BankImportInto : public ::testing::Test {
protected:
    // Builds a minimal test folder with a description file and an empty question file. testDir
    // ends in "/" because file names are appended to it directly.
    void SetUp() override {
        testDir = dir.path() + "test/";
        fs::create_directories(testDir);
        dir.write("test/test.dsc", "T\r\n10\r\n");
        dir.write("test/test.tst", "");
    }
    TempDir dir;
    std::string testDir;
    std::vector<TQuest> questions;
    ScriptedConfirmation confirmation;
    RecordingMessages messages;
};

TEST_F(BankImportInto, MoodleBankLandsInTheTestWithOneReportBox) {
    dir.write("bank.xml", fixture("moodle_documented.xml"));
    const auto result =
        importBank(dir.file("bank.xml"), std::nullopt, testDir, questions, confirmation, messages);
    EXPECT_TRUE(result.read);
    // The reader lists five skips, one of them the category, while the import counts 4 skipped.
    EXPECT_EQ(result.added, 8);
    EXPECT_EQ(result.skipped, 4);
    ASSERT_EQ(questions.size(), 8u);
    EXPECT_EQ(questions.back().Picture, "grey_dot.gif");
    EXPECT_TRUE(fileExists(testDir + "grey_dot.gif"));

    // Reading the folder back must give exactly the imported questions, so importBank has written
    // them to disk.
    RecordingMessages quiet;
    auto saved = loadQuestions(testDir, quiet);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, questions);

    // Everything is summed up in one warning box: the count added, each skipped question with its
    // position, and the category.
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].kind, RecordingMessages::Entry::Warning);
    const std::string box = cp1251ToUtf8(messages.entries[0].text);
    EXPECT_THAT(box, AllOf(HasSubstr("добавлено вопросов: 8"), HasSubstr("Essay question"),
                           HasSubstr("вопрос 10"), HasSubstr("Cloze question"),
                           HasSubstr("Default for Course")));
}

TEST_F(BankImportInto, CancelledQuestionTakesItsNewPictureAlong) {
    dir.write("bank.xml", fixture("moodle_documented.xml"));
    // Confirms the first seven questions and cancels the eighth, the picture question. Its GIF,
    // written only for it, must be removed as well.
    confirmation.answers = {true, true, true, true, true, true, true, false};
    const auto result = importBank(dir.file("bank.xml"), BankFormat::Moodle, testDir, questions,
                                   confirmation, messages);
    EXPECT_EQ(result.added, 7);
    EXPECT_EQ(result.cancelled, 1);
    EXPECT_FALSE(pathExists(testDir + "grey_dot.gif"));
}

TEST_F(BankImportInto, PicturesNeverOverwriteAnotherFileNorLeaveTheFolder) {
    // A different file already holds the name dot.gif.
    dir.write("test/dot.gif", "GIF89a other picture");
    const std::string gif = "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";
    auto question = [&](const char* name) {
        return std::string(
                   R"(<question type="shortanswer"><questiontext format="html"><text>q</text>)") +
               "<file name=\"" + name + "\" encoding=\"base64\">" + gif +
               "</file></questiontext><answer fraction=\"100\"><text>a</text></answer></question>";
    };
    // All three names reduce to dot.gif once their directory parts are cut.
    dir.write("bank.xml", "<quiz>" + question("dot.gif") + question("../dot.gif") +
                              question("/tmp/dot.gif") + "</quiz>");
    importBank(dir.file("bank.xml"), std::nullopt, testDir, questions, confirmation, messages);
    ASSERT_EQ(questions.size(), 3u);
    // The first gets a free name; the same picture again reuses it.
    EXPECT_EQ(questions[0].Picture, "dot_2.gif");
    EXPECT_EQ(questions[1].Picture, "dot_2.gif");
    EXPECT_EQ(questions[2].Picture, "dot_2.gif");
    // The file that was there before is untouched, and nothing was written next to the test
    // folder.
    EXPECT_EQ(*readFile(testDir + "dot.gif"), "GIF89a other picture");
    EXPECT_FALSE(pathExists(dir.file("dot.gif")));
    EXPECT_FALSE(pathExists(dir.file("dot_2.gif")));
}

TEST_F(BankImportInto, BadFilesGiveOneErrorAndWriteNothing) {
    struct Case {
        const char* name;
        const char* file;
        std::string content;
        const char* error;
    };
    // Expands to only 100 characters, yet the error must still name ENTITY.
    std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE quiz [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><quiz>&b;</quiz>";
    const Case cases[] = {
        {"entity bomb", "bomb.xml", bomb, "ENTITY"},
        {"not XML", "bank.xml", "<quiz>", "XML"},
        {"foreign XML", "bank.xml", "<test/>", "<quiz>"},
        {"unbalanced GIFT", "bank.gift", "Q {=a\n", "строке 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessages box;
        dir.write(c.file, c.content);
        const auto result =
            importBank(dir.file(c.file), std::nullopt, testDir, questions, confirmation, box);
        EXPECT_FALSE(result.read);
        ASSERT_EQ(box.entries.size(), 1u);
        EXPECT_EQ(box.entries[0].kind, RecordingMessages::Entry::Error);
        EXPECT_THAT(cp1251ToUtf8(box.entries[0].text), HasSubstr(c.error));
    }
    // None of the four files added a question or a file, so the folder holds only what SetUp
    // wrote.
    EXPECT_THAT(questions, IsEmpty());
    EXPECT_THAT(listDir(testDir, false), ::testing::UnorderedElementsAre("test.dsc", "test.tst"));
}

TEST_F(BankImportInto, FileOverTheLimitIsRefusedUnread) {
    // 100 MB, sparse: the size alone refuses it.
    const std::string big = dir.file("big.xml");
    { std::ofstream(big) << "<quiz>"; }
    // resize_file grows the file without writing its bytes. The size alone must cause the refusal,
    // before anything is read.
    fs::resize_file(big, 100u * 1024u * 1024u);
    const auto result = importBank(big, std::nullopt, testDir, questions, confirmation, messages);
    EXPECT_FALSE(result.read);
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_THAT(cp1251ToUtf8(messages.entries[0].text), HasSubstr("слишком велик"));
}

TEST_F(BankImportInto, TextFormatGoesThroughTheTextImport) {
    // The content starting with ".question" selects the text format. Lines end in CR LF, and the
    // text is Windows-1251.
    dir.write("in.txt",
              cp(".question\r\n.text\r\nВопрос\r\n.type string\r\n.answers 1\r\n.answer 1 да\r\n"));
    const auto result =
        importBank(dir.file("in.txt"), std::nullopt, testDir, questions, confirmation, messages);
    EXPECT_EQ(result.added, 1);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].Kind, kKindString);
    // A clean import of the text format shows no message box.
    EXPECT_THAT(messages.entries, IsEmpty());
}

}  // namespace
