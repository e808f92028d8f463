/*
 * Tests the web-page export. `buildWebPage` turns question entries into one HTML page string, and
 * `saveWebPage` writes that page next to a media folder with copied pictures, sounds and companion
 * files. The helpers build every case the same way: `quest` fills a `TQuest`, `entry` pairs it
 * with a source directory, `request` wraps the entries in a `WebExportRequest`, and `build`
 * renders it with a fixed seed. `hiddenValue` and `wellFormedXml` then inspect the result. The
 * strings built by `buildWebPage` are CP1251, so they are converted to UTF-8 before libxml2 sees
 * them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <regex>
#include <set>

#include "../temp_dir.h"
#include "answer_digest.h"
#include "cp1251.h"
#include "line_mask.h"
#include "quest.h"
#include "text_util.h"
#include "transfer/web_export.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Turns the views from the `_cp` literals into owned strings, so they can be concatenated and
// compared with `std::string`.
std::string str(std::string_view v) {
    return std::string(v);
}

// `Count` is the number of pairs, and pair i fills `Answer[i]` and `Right[i]` (1 when true, else
// 0), so the list must not outgrow those arrays. An empty picture or sound means the question has
// no media row.
TQuest quest(int kind, std::string text, std::vector<std::pair<std::string, bool>> answers,
             std::string picture = {}, std::string sound = {}) {
    TQuest q;
    q.Kind = static_cast<std::uint8_t>(kind);
    q.Text = std::move(text);
    q.Picture = std::move(picture);
    q.Sound = std::move(sound);
    q.Count = static_cast<std::int32_t>(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        q.Answer[i] = answers[i].first;
        q.Right[i] = answers[i].second ? 1 : 0;
    }
    return q;
}

// The directory before '|' is where `saveWebPage` looks for the question's media files, as the
// save tests show by copying from it.
std::string entry(const std::string& dir, const TQuest& q) {
    return dir + "|" + scrambleLine(q.toLine());
}

// `reportSaved` is false so a save posts no success message, and `showWrong` is Yes so a save
// never asks the user.
WebExportRequest request(const std::string& file, std::vector<std::string> questions) {
    WebExportRequest r;
    r.fileName = file;
    r.questions = std::move(questions);
    r.title = str("Проверка"_cp);
    r.showWrong = ShowWrongAnswers::Yes;
    r.reportSaved = false;
    r.year = 2024;
    return r;
}

// The fixed seed makes two builds of the same request give identical pages. "page_files" is the
// prefix that every media and companion link in the page starts with.
std::string build(const WebExportRequest& r, bool showWrong = true) {
    StdRandom random(7);
    return buildWebPage(r, showWrong, "page_files", random, nullptr);
}

std::string hiddenValue(const std::string& page, const std::string& name) {
    std::smatch m;
    std::regex re("name=\"" + name + "\" value=\"([^\"]*)\"");
    return std::regex_search(page, m, re) ? replaceAll(m[1].str(), "&amp;", "&") : "<none>";
}

// NONET keeps the parser off the network, and NOERROR/NOWARNING keep its messages out of the test
// output. Any parse failure gives false.
bool wellFormedXml(const std::string& utf8) {
    xmlDocPtr doc = xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), "page.xml", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return false;
    xmlFreeDoc(doc);
    return true;
}

TEST(WebExport, KindLettersFollowQuestionOrder) {
    auto r = request("x.htm", {entry("d", quest(0, "a", {{"1", true}, {"2", false}})),
                               entry("d", quest(2, "b", {{"12", true}})),
                               entry("d", quest(5, "c", {{"x&#&1", true}, {"y&#&2", true}}))});
    // The "code" field holds one letter per question, in page order: kinds 0, 2 and 5 give "rvp"
    // by the table checked below.
    EXPECT_EQ(hiddenValue(build(r), "code"), "rvp");
    std::string all;
    for (int k = 0; k <= 5; ++k) all += webKindLetter(k);
    EXPECT_EQ(all, "rcvsmp");
}

// Mixes markup, raw `<`, `>`, `&` and the "&#&" line break across all kinds. The whole page must
// contain no newline and still parse as XML.
TEST(WebExport, PageIsOneWellFormedLine) {
    auto r = request(
        "x.htm", {entry("d", quest(0, "[b]x[/] <y> & z&#&next", {{"a [i]b", true}, {"c", false}})),
                  entry("d", quest(1, "two", {{"p", true}, {"q", true}})),
                  entry("d", quest(3, "s", {{"ok", true}})),
                  entry("d", quest(4, "m", {{"u", true}, {"v", true}})),
                  entry("d", quest(5, "p", {{"&#&z", true}, {"x&#&1", true}, {"y", true}}))});
    r.title = str("Вариант<br/> 1 & <i>"_cp);
    std::string page = build(r);
    EXPECT_EQ(page.find('\n'), std::string::npos);
    EXPECT_TRUE(wellFormedXml(cp1251ToUtf8(page)));
    // "[b]x[/]" becomes `<b>x</b>`, the raw characters are escaped, and "&#&" becomes `<br/>`.
    EXPECT_THAT(page, HasSubstr("<b>x</b> &lt;y&gt; &amp; z<br/>next"));
    EXPECT_THAT(page, HasSubstr("<td class=\"ans\">a <i>b</i></td>"));
    // In the heading the `<br/>` from the title survives while the `<i>` is escaped. In the
    // `<title>` below, the `<br/>` is dropped altogether.
    EXPECT_THAT(page, HasSubstr(str("<h1>Вариант<br/> 1 &amp; &lt;i&gt;</h1>"_cp)));
    EXPECT_THAT(page, HasSubstr(str("<title>Вариант 1 &amp; &lt;i&gt;</title>"_cp)));
}

// The page says which choices are right only through flags, and typed
// answers only through digests.
TEST(WebExport, TypedAnswersTravelAsDigestsOnly) {
    auto r = request(
        "x.htm", {entry("d", quest(3, "q", {{str("Москва$%$Moscow"_cp), true}})),
                  entry("d", quest(2, "n", {{"12", true}})),
                  entry("d", quest(4, "v", {{" до\\_свидания ", true}, {"bye $%$ ciao", true}}))});
    std::string page = build(r);
    // Hidden field a<N>_ carries the digest for question N, counted from 1.
    std::string moscow = hiddenValue(page, "a1_");
    EXPECT_EQ(moscow, answerDigest("Москва$%$Moscow"_cp));
    // An answer with two alternatives separated by "$%$" yields two 32-digit hex digests joined by
    // '&'.
    EXPECT_TRUE(std::regex_match(moscow, std::regex("[0-9a-f]{32}&[0-9a-f]{32}")));
    EXPECT_EQ(hiddenValue(page, "a2_"), answerDigest("12"));
    // The spaces around each part and the "\_" are gone, and both answers of the question are
    // joined with "$%$" before one digest is taken.
    EXPECT_EQ(hiddenValue(page, "a3_"), answerDigest("досвидания$%$bye$%$ciao"));
    // Both sides are lower-cased, so no spelling of the clear answers may appear anywhere in the
    // page, whatever its case.
    for (auto clear : {str("Москва"_cp), str("москва"_cp), str("Moscow"), str("moscow"),
                       str("свидания"_cp), str("ciao")})
        EXPECT_THAT(cp1251Lower(page), Not(HasSubstr(cp1251Lower(clear)))) << cp1251ToUtf8(clear);
}

TEST(WebExport, MatchingRowsSkipEmptyItemsAndFlagTheirMatch) {
    // The first item has an empty left side, so only three rows are expected, while its right side
    // "паскаль" still appears among the offers.
    auto r = request("x.htm", {entry("d", quest(5, "q",
                                                {{str("&#&паскаль"_cp), true},
                                                 {str("Сила&#&ньютон"_cp), true},
                                                 {str("Вес&#&Ньютон"_cp), true},
                                                 {str("Работа&#&джоуль"_cp), true}}))});
    std::string page = build(r);
    // a1 holds the row count.
    EXPECT_EQ(hiddenValue(page, "a1"), "3");
    for (int k = 1; k <= 3; ++k) {
        std::smatch m;
        // Lazily captures the options of the select for row k.
        std::regex re("name=\"a1_" + std::to_string(k) + "\" size=\"1\">(.*?)</select>");
        ASSERT_TRUE(std::regex_search(page, m, re)) << k;
        std::string list = m[1].str();
        // Three distinct offers (ньютон once), one of them right.
        auto count = [&](const std::string& s) {
            std::size_t n = 0;
            for (auto p = list.find(s); p != std::string::npos; p = list.find(s, p + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("<option value="), 3u);
        // Exactly one option per row carries value "1", the flag for that row's match.
        EXPECT_EQ(count("<option value=\"1\">"), 1u);
    }
    // No fourth row exists, because the empty item got none.
    EXPECT_THAT(page, Not(HasSubstr("a1_4")));
}

// A picture or sound name, and a fragment the page must contain for it.
struct MediaCase {
    std::string picture;
    std::string sound;
    std::string row;
};

TEST(WebExport, PictureAndSoundRows) {
    // The cases cover an image, a non-image file shown as a link, a wav object, the mpeg type for
    // mp3, and a path with ".." cut down to its file name inside the media folder.
    const MediaCase cases[] = {
        {"pic.gif", "",
         "<tr><td class=\"img\" colspan=\"2\"><img src=\"page_files/pic.gif\" alt=\"\" "
         "/></td></tr>"},
        {"law.RTF", "",
         str("<tr><td class=\"img\" colspan=\"2\"><a href=\"page_files/law.RTF\">Просмотреть файл формата RTF.</a></td></tr>"_cp)},
        {"", "ton.wav",
         "<tr><td class=\"audio\" colspan=\"2\"><object data=\"page_files/ton.wav\" height=\"50\" "
         "width=\"200\" type=\"audio/wav\"><param name=\"src\" value=\"page_files/ton.wav\" "
         "/><param name=\"autoplay\" value=\"false\" /></object></td></tr>"},
        {"", "song.mp3", "type=\"audio/mpeg\">"},
        {"../../evil.gif", "", "<img src=\"page_files/evil.gif\" alt=\"\" />"},
    };
    for (const auto& c : cases) {
        auto r = request("x.htm", {entry("d", quest(0, "q", {{"a", true}}, c.picture, c.sound))});
        EXPECT_THAT(build(r), HasSubstr(c.row)) << c.picture << c.sound;
    }
    // A typed-answer question (kind 3) gives the image cell no colspan.
    auto typed = request("x.htm", {entry("d", quest(3, "q", {{"a", true}}, "p.png"))});
    EXPECT_THAT(build(typed), HasSubstr("<tr><td class=\"img\"><img"));
}

TEST(WebExport, SaveWritesPageCompanionsAndCopies) {
    // Both source folders hold a file named pic.gif, so the copies need distinct names.
    TempDir tmp;
    tmp.write("t1/pic.gif", "GIF1");
    tmp.write("t1/ton.wav", "WAV");
    tmp.write("t2/pic.gif", "GIF2");
    auto r = request(tmp.file("out/page.htm"),
                     {entry(tmp.file("t1"), quest(0, "a", {{"x", true}}, "pic.gif", "ton.wav")),
                      entry(tmp.file("t2"), quest(0, "b", {{"x", true}}, "pic.gif")),
                      entry(tmp.file("t2"), quest(0, "c", {{"x", true}}, "gone.gif"))});
    // With `multiTest` set, each copy is prefixed with its source folder's index: t1 gives "0_"
    // and t2 gives "1_".
    r.multiTest = true;
    r.reportSaved = true;
    RecordingMessages messages;
    StdRandom random(1);
    // `reportSaved` makes the successful save post exactly one message, which names the page file.
    ASSERT_EQ(saveWebPage(r, messages, random), WebExportResult::Saved);
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{str("Файл "_cp) + r.fileName +
                                       str(" в формате веб-страницы успешно сохранён."_cp)});
    EXPECT_EQ(tmp.read("out/page_files/0_pic.gif"), "GIF1");
    EXPECT_EQ(tmp.read("out/page_files/0_ton.wav"), "WAV");
    EXPECT_EQ(tmp.read("out/page_files/1_pic.gif"), "GIF2");
    // The script, style sheet and icon are written into the media folder byte for byte.
    EXPECT_EQ(tmp.read("out/page_files/quizora.js"), str(webScript()));
    EXPECT_EQ(tmp.read("out/page_files/quizora.css"), str(webStyleSheet()));
    EXPECT_EQ(tmp.read("out/page_files/okicon.gif"), str(webIcon()));
    std::string page = tmp.read("out/page.htm");
    EXPECT_TRUE(endsWith(page, "</html>\r\n"));
    EXPECT_THAT(page, HasSubstr("href=\"page_files/quizora.css\""));
    EXPECT_THAT(page, HasSubstr("src=\"page_files/quizora.js\""));
    EXPECT_THAT(page, HasSubstr("src=\"page_files/okicon.gif\""));
    // A missing source file is still linked under its prefixed name, and its absence is not
    // reported.
    EXPECT_THAT(page, HasSubstr("src=\"page_files/1_gone.gif\""));
    // The saved page is UTF-8, unlike the CP1251 string from `buildWebPage`.
    EXPECT_THAT(page, HasSubstr(cp1251ToUtf8("Программный комплекс "_cp)));
}

// With `paths` set, the companions are linked from those web paths and no copies of them are
// written. The media folder holds only the picture, which keeps its plain name because `multiTest`
// is left unset.
TEST(WebExport, SettingsPathsLeaveOnlyCopiesInTheMediaFolder) {
    TempDir tmp;
    tmp.write("t/pic.gif", "GIF");
    auto r = request(tmp.file("page.html"),
                     {entry(tmp.file("t"), quest(0, "a", {{"x", true}}, "pic.gif"))});
    r.paths = {"/css", "/js", "/images"};
    RecordingMessages messages;
    StdRandom random(1);
    ASSERT_EQ(saveWebPage(r, messages, random), WebExportResult::Saved);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.file("page_files")))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"pic.gif"});
    std::string page = tmp.read("page.html");
    EXPECT_THAT(page, HasSubstr("href=\"/css/quizora.css\""));
    EXPECT_THAT(page, HasSubstr("src=\"/js/quizora.js\""));
    EXPECT_THAT(page, HasSubstr("src=\"/images/okicon.gif\""));
}

TEST(WebExport, FailedCopyIsReportedAndTheSaveGoesOn) {
    TempDir tmp;
    tmp.write("t/pic.gif", "GIF");
    // A directory at the copy's target path makes that copy fail.
    std::filesystem::create_directories(tmp.file("page_files/pic.gif"));
    auto r = request(tmp.file("page.htm"),
                     {entry(tmp.file("t"), quest(0, "a", {{"x", true}}, "pic.gif"))});
    RecordingMessages messages;
    StdRandom random(1);
    // The failure is posted as one message naming the source path, and the save still ends as
    // Saved with the page written.
    EXPECT_EQ(saveWebPage(r, messages, random), WebExportResult::Saved);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{str("Не удалось скопировать файл '"_cp) +
                                                         tmp.file("t/pic.gif") + "'."});
    EXPECT_TRUE(tmp.exists("page.htm"));
}

// Under Ask, `messages.answers` supplies the reply. The single prompt must be a question with
// cancel, and the reply sets "showans" to 1 or 0. The background style appears only when the
// answer is no.
TEST(WebExport, AskedChoiceDecidesWrongAnswerFrames) {
    for (bool yes : {true, false}) {
        TempDir tmp;
        auto r = request(tmp.file("p.htm"), {entry("d", quest(3, "a", {{"x", true}}))});
        r.showWrong = ShowWrongAnswers::Ask;
        RecordingMessages messages;
        messages.answers = {yes};
        StdRandom random(1);
        ASSERT_EQ(saveWebPage(r, messages, random), WebExportResult::Saved);
        ASSERT_EQ(messages.entries.size(), 1u);
        EXPECT_EQ(messages.entries[0].kind, RecordingMessages::Entry::QuestionWithCancel);
        EXPECT_EQ(messages.entries[0].text,
                  str("Показывать пользователю, на какие вопросы он ответил неправильно?"_cp));
        std::string page = tmp.read("p.htm");
        EXPECT_EQ(hiddenValue(page, "showans"), yes ? "1" : "0");
        EXPECT_EQ(page.find("<style>body{background:#FEFEE2;}</style>") != std::string::npos, !yes);
    }
}

// A Cancel reply returns Cancelled before anything is written: neither the page nor its media
// folder exists afterwards.
TEST(WebExport, CancelOnTheQuestionSavesNothing) {
    TempDir tmp;
    tmp.write("t/pic.gif", "GIF89a");
    auto r = request(tmp.file("p.htm"),
                     {entry(tmp.file("t/"), quest(0, "a", {{"x", true}}, "pic.gif"))});
    r.showWrong = ShowWrongAnswers::Ask;
    RecordingMessages messages;
    messages.choices = {Reply::Cancel};
    StdRandom random(1);
    EXPECT_EQ(saveWebPage(r, messages, random), WebExportResult::Cancelled);
    EXPECT_EQ(messages.entries.size(), 1u);
    EXPECT_FALSE(tmp.exists("p.htm"));
    EXPECT_FALSE(tmp.exists("p_files"));
}

// The part after "%%" is left out of the page, and $a is shown as 2 in the question numbered "1.".
TEST(WebExport, VariablesGetValues) {
    auto r = request("x.htm", {entry("d", quest(2, "$a + 1 = ?%%$a=2, 2", {{"3", true}}))});
    std::string page = build(r);
    EXPECT_THAT(page, HasSubstr("1. 2 + 1 = ?"));
    EXPECT_THAT(page, Not(HasSubstr("%%")));
}

TEST(WebExport, MediaFolderName) {
    // The folder name is the page's stem plus "_files", and any directory part is dropped.
    EXPECT_EQ(webMediaFolderName("/a/b/test.html"), "test_files");
    EXPECT_EQ(webMediaFolderName("var1.htm"), "var1_files");
}

}  // namespace
