/*
 * Checks how a station's answer log becomes styled lines and how AnswerLogView shows, reorders,
 * exports, prints and stores them. `prepareAnswerLog` takes the raw log (title, pupil, zero-based
 * question lines and indented answer lines). It renumbers the questions from 1, strips markup,
 * judges each answer line and wraps long lines. The view indents the result, can reorder question
 * blocks by number and builds an HTML page and a text file for `save`. Small libxml2 helpers parse
 * the saved page to prove that markup-like pupil text stays text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <set>

#include "../temp_dir.h"
#include "archive/answer_log_view.h"
#include "cp1251.h"
#include "messages.h"
#include "settings/server_settings.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Copies a view into an owned `std::string`, so literals compare directly with the strings the
// code returns.
std::string cp(std::string_view v) {
    return std::string(v);
}

std::vector<std::string> texts(const std::vector<LogLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

// A log as the station writes it: questions answered in the order 3, 1, 2
// (the station numbers them from 0).
std::vector<std::string> stationLog() {
    return {
        cp("География"_cp),
        cp("Иванов"_cp),
        cp("2.Столица  Франции?&#& [b]Выберите[/] один"_cp),
        cp("  + (-)  Париж"_cp),
        cp("  - (-)  Лондон"_cp),
        cp("0.Сколько будет 2+2?"_cp),
        cp("  4 (4)  верно"_cp),
        cp("1.Напишите&#&[i]слово[/]"_cp),
        cp("  [b]слово[/] (слово)  неверно"_cp),
        "",
    };
}

// A fixed clock, so the date paragraph in the web page can be checked exactly.
std::string now() {
    return "20.05.2008 10:00:00";
}

}  // namespace

TEST(PrepareAnswerLog, StylesNumbersAndReducesTheLog) {
    // Only the part of the computer field before "@" is kept as the computer name.
    const PreparedLog log = prepareAnswerLog(stationLog(), cp("Иванов"_cp), "WORK1@45120377");
    EXPECT_EQ(log.title, cp("География"_cp));
    EXPECT_EQ(log.pupil, cp("Иванов"_cp));
    EXPECT_EQ(log.computer, "WORK1");
    // Question numbers gain 1 and are padded to two places (" 3."). Double blanks and `[b]`/`[/]`
    // tags go, and "&#&" joins with a single blank. Answer lines gain two blanks and the empty
    // last line is dropped.
    const std::vector<LogLine> expected{
        {cp(" 3. Столица Франции? Выберите один"_cp), LogStyle::Question},
        {cp("    + (-)  Париж"_cp), LogStyle::Error},
        {cp("    - (-)  Лондон"_cp), LogStyle::Answer},
        {cp(" 1. Сколько будет 2+2?"_cp), LogStyle::Question},
        {cp("    4 (4)  верно"_cp), LogStyle::Answer},
        {cp(" 2. Напишите слово"_cp), LogStyle::Question},
        // A typed answer is kept as typed.
        {cp("    [b]слово[/] (слово)  неверно"_cp), LogStyle::Error},
    };
    EXPECT_EQ(log.lines, expected);
}

TEST(PrepareAnswerLog, JudgesAnswerLines) {
    // A mark that agrees with the bracketed one gives `Answer` and a mismatch gives `Error`. The
    // typed cases check that one or two blanks before the word are judged alike.
    const std::pair<std::string_view, LogStyle> cases[] = {
        {"  + (+)  A", LogStyle::Answer},         {"  - (+)  A", LogStyle::Error},
        {"  + (-)  A", LogStyle::Error},          {"  - (-)  A", LogStyle::Answer},
        {"  5 (7)  неверно"_cp, LogStyle::Error}, {"  5 (7) неверно"_cp, LogStyle::Error},
        {"  7 (7)  верно"_cp, LogStyle::Answer},
    };
    for (const auto& [line, style] : cases) {
        // A title, a pupil, one question and one answer give exactly two lines, and the answer's
        // style sits at index 1.
        const auto log = prepareAnswerLog({"T", "S", "0.Q", std::string(line)}, "S", "PC@1");
        ASSERT_EQ(log.lines.size(), 2u) << line;
        EXPECT_EQ(log.lines[1].style, style) << line;
    }
    // Short or odd logs give what there is; a huge run number stays as it is.
    EXPECT_THAT(prepareAnswerLog({}, "S", "PC").lines, IsEmpty());
    // A number that does not fit is left unrenumbered and keeps its text as written. "9.Q" becomes
    // "10. Q", with no padding blank once the number has two digits.
    EXPECT_EQ(prepareAnswerLog({"T", "S", "99999999999.Q"}, "S", "PC").lines[0].text,
              "99999999999.Q");
    EXPECT_EQ(prepareAnswerLog({"T", "S", "9.Q"}, "S", "PC").lines[0].text, "10. Q");
}

TEST(PrepareAnswerLog, WrapsLongLinesAtSixtyFive) {
    std::string answer = "  + (+) ";
    while (answer.size() < 100) answer += " word";
    // The answer is built to at least 100 characters and is cut at a blank within
    // `kPreparedLogWidth`. The continuation starts with four blanks and keeps the `Answer` style.
    const auto log = prepareAnswerLog({"T", "S", "0.Q", answer}, "S", "PC");
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_LE(log.lines[1].text.size(), kPreparedLogWidth);
    EXPECT_TRUE(startsWith(log.lines[2].text, "    word"));
    EXPECT_EQ(log.lines[2].style, LogStyle::Answer);

    // In the view the continuation sits four blanks plus the view's two in.
    AnswerLogView view;
    view.showPrepared(log);
    ASSERT_EQ(view.lines().size(), 3u);
    // The view adds two blanks to the prepared lines: the four from preparing plus two gives the
    // six seen here.
    EXPECT_TRUE(startsWith(view.lines()[1].text, "      + (+)"));
    EXPECT_TRUE(startsWith(view.lines()[2].text, "      word"));
}

TEST(AnswerLogView, ReordersByQuestionNumberAndBack) {
    // `false` is the non-catalog mode, which shows the sort controls (compare the catalog test
    // below), and `now` supplies the date.
    AnswerLogView view(false, now);
    view.showPrepared(prepareAnswerLog(stationLog(), cp("Иванов"_cp), "WORK1@45120377"));
    EXPECT_EQ(view.nameLabel(), cp("Иванов (WORK1)"_cp));
    EXPECT_EQ(view.title(), cp("География"_cp));
    EXPECT_TRUE(view.sortControlsVisible());
    const std::vector<std::string> asAnswered{cp(" 3. Столица Франции? Выберите один"_cp),
                                              cp("      + (-)  Париж"_cp),
                                              cp("      - (-)  Лондон"_cp),
                                              cp(" 1. Сколько будет 2+2?"_cp),
                                              cp("      4 (4)  верно"_cp),
                                              cp(" 2. Напишите слово"_cp),
                                              cp("      [b]слово[/] (слово)  неверно"_cp)};
    EXPECT_EQ(texts(view.lines()), asAnswered);

    // Sorting by number moves whole blocks: question 1 with its answer, then 2, then 3 with its
    // two answers. Turning sorting off brings back the order answered.
    view.setByNumber(true);
    EXPECT_THAT(texts(view.lines()),
                ElementsAre(asAnswered[3], asAnswered[4], asAnswered[5], asAnswered[6],
                            asAnswered[0], asAnswered[1], asAnswered[2]));
    EXPECT_EQ(view.lines()[0].style, LogStyle::Question);
    EXPECT_EQ(view.lines()[3].style, LogStyle::Error);
    view.setByNumber(false);
    EXPECT_EQ(texts(view.lines()), asAnswered);
}

TEST(AnswerLogView, OrderByNumberLeavesOutWhatHasNoQuestion) {
    // Lines before the first question ("Intro") have no block and are left out. The second block
    // numbered 2 and the lines after it do not appear. "  3. ..." has two leading blanks, so it is
    // no question and stays in block 2. 2000000000 still fits an `int` and sorts after 2.
    const std::vector<LogLine> lines{
        {"Intro", LogStyle::Plain},       {"2000000000. Far", LogStyle::Question},
        {"  a", LogStyle::Answer},        {"2. Two", LogStyle::Question},
        {"  b", LogStyle::Answer},        {"  3. answer, not a question", LogStyle::Answer},
        {"2. Again", LogStyle::Question}, {"  c", LogStyle::Answer},
        {"x. text", LogStyle::Plain},
    };
    EXPECT_THAT(
        texts(orderByQuestionNumber(lines)),
        ElementsAre("2. Two", "  b", "  3. answer, not a question", "2000000000. Far", "  a"));
    // One leading blank is accepted before the number, but two blanks mark an answer line and give
    // 0, as does a line without a dot.
    EXPECT_EQ(logQuestionNumber(" 12. Q"), 12);
    EXPECT_EQ(logQuestionNumber("  12. Q"), 0);
    EXPECT_EQ(logQuestionNumber("No dot"), 0);
}

TEST(AnswerLogView, CatalogUseConvertsMarkupAndHidesSorting) {
    // In catalog mode the sort controls are hidden and there is no name label. Markup is converted
    // on showing: tags go, "&#&" becomes a blank and `&le;` becomes "<=".
    AnswerLogView view(true, now);
    view.setTitle("T");
    view.showLines({{cp("1. [b]Вопрос[/]&#&дальше"_cp), LogStyle::Question},
                    {"Plain &le; text", LogStyle::Plain},
                    {"  answer", LogStyle::Answer},
                    {"other", LogStyle::Answer}},
                   true, true);
    EXPECT_FALSE(view.sortControlsVisible());
    EXPECT_EQ(view.nameLabel(), "");
    // "  answer" gains two blanks, while "other", which has no leading blank, gains six.
    EXPECT_THAT(texts(view.lines()), ElementsAre(cp("1. Вопрос дальше"_cp), "Plain <= text",
                                                 "    answer", "      other"));
}

TEST(AnswerLogView, SavesWebPageAndText) {
    quizora::testing::TempDir dir;
    AnswerLogView view(false, now);
    view.setTitle(cp("Тест"_cp));
    view.setPupil(cp("Иванов"_cp), "WORK1");
    view.showLines({{" 1. Q", LogStyle::Question},
                    {"    + (-)  A", LogStyle::Error},
                    {"    - (-)  B", LogStyle::Answer},
                    {"    - (-)  C", LogStyle::Answer}},
                   false);
    // A span opens whenever the style changes, and its closing tag starts the next style's line.
    // Consecutive lines of the same style, like the last two answers, share a span. The last span
    // is closed on its own line before "</pre>".
    EXPECT_THAT(view.webPage(),
                ElementsAre("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                            "charset=utf-8\" /><style>.quest{color:navy;}.answer{color:black;}"
                            ".error{color:red;font-weight:bold;}</style></head><body>",
                            cp("<h1>Иванов (WORK1)</h1>"_cp), cp("<h2>Тест</h2>"_cp),
                            "<p>20.05.2008 10:00:00</p>", "<pre>", "<span class=\"quest\"> 1. Q",
                            "</span><span class=\"error\">      + (-)  A",
                            "</span><span class=\"answer\">      - (-)  B", "      - (-)  C",
                            "</span>", "</pre></body></html>"));

    // The format follows the extension regardless of case. An .html name gets the web page
    // converted from cp1251 to UTF-8 with CRLF line ends. A .log name gets the name label, the
    // title and the lines, unconverted.
    ASSERT_TRUE(view.save(dir.file("log.HTML")));
    EXPECT_EQ(dir.read("log.HTML"), cp1251ToUtf8(joinLinesCrLf(view.webPage())));
    ASSERT_TRUE(view.save(dir.file("log.log")));
    EXPECT_EQ(dir.read("log.log"),
              joinLinesCrLf({cp("Иванов (WORK1)"_cp), cp("Тест"_cp), " 1. Q", "      + (-)  A",
                             "      - (-)  B", "      - (-)  C"}));
    // A folder that does not exist makes `save` return false rather than throw.
    EXPECT_FALSE(view.save(dir.file("missing/log.html")));

    // Without a pupil the title is the heading; an empty list closes no span.
    AnswerLogView empty(false, now);
    empty.setTitle("T");
    empty.showLines({}, false, true);
    // With no pupil there is one heading, the title, and no h2. The empty list opens no span, so
    // nothing sits between "<pre>" and its close.
    EXPECT_THAT(empty.webPage(), ElementsAre(::testing::_, "<h1>T</h1>", ::testing::_, "<pre>",
                                             "</pre></body></html>"));
    EXPECT_THAT(empty.textFile(), ElementsAre("T"));
}

namespace {

// Walks siblings and, recursively, children, counting every element name so that repeated tags
// show up more than once.
void elementNames(xmlNode* node, std::multiset<std::string>& out) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) out.insert(reinterpret_cast<const char*>(node->name));
        elementNames(node->children, out);
    }
}

// Depth-first search in document order; it returns the first element with the name, or null when
// none matches.
xmlNode* findElement(xmlNode* node, std::string_view name) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name))
            return node;
        if (xmlNode* found = findElement(node->children, name)) return found;
    }
    return nullptr;
}

std::string content(xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    // `xmlNodeGetContent` returns a newly allocated string that must be released with `xmlFree`; a
    // null result gives an empty string.
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

}  // namespace

// Tags and entities in the title, the pupil's name, the question and a typed answer must all come
// out as visible text in the saved page.
TEST(AnswerLogView, HostileTextsStayText) {
    const std::string surname =
        cp("</h1><script>alert(1)</script><img src=x onerror=alert(2)>"
           "Иванов & \"Ко\" 'x' <!--"_cp);
    const std::string title = "</title><iframe src=//evil>";
    const std::string answer =
        cp("  <b onmouseover=x>жирный</b> (</pre><svg/onload=1>)  неверно"_cp);
    std::vector<std::string> log{title, surname, "0.<a href=x>Q</a>&lt;", answer};

    quizora::testing::TempDir dir;
    AnswerLogView view(false, now);
    view.showPrepared(prepareAnswerLog(log, surname, "PC<i>@1"));
    ASSERT_TRUE(view.save(dir.file("page.html")));
    const std::string page = dir.read("page.html");

    // `HTML_PARSE_NONET` keeps the parser off the network; the other two flags silence the reports
    // the parser would print about markup it has to repair.
    htmlDocPtr doc =
        htmlReadMemory(page.data(), static_cast<int>(page.size()), "page.html", "UTF-8",
                       HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    xmlNode* root = xmlDocGetRootElement(doc);
    std::multiset<std::string> names;
    elementNames(root, names);
    // Only the page's own elements may appear; two spans means one for the question and one for
    // the judged answer, with no element from the texts.
    EXPECT_EQ(names, (std::multiset<std::string>{"html", "head", "meta", "style", "body", "h1",
                                                 "h2", "p", "pre", "span", "span"}));
    // The page is UTF-8, so the cp1251 surname is converted before comparing. The computer keeps
    // "<i>" as text because only the part before "@" is cut off.
    EXPECT_EQ(content(findElement(root, "h1")), cp1251ToUtf8(surname + " (PC<i>)"));
    EXPECT_EQ(content(findElement(root, "h2")), title);
    const std::string pre = content(findElement(root, "pre"));
    EXPECT_NE(pre.find("<b onmouseover=x>"), std::string::npos);
    EXPECT_NE(pre.find("</pre><svg/onload=1>"), std::string::npos);
    xmlFreeDoc(doc);
}

TEST(AnswerLogView, PrintsSixtyFourThenSixtySixLines) {
    struct Case {
        int lines;
        std::vector<std::size_t> pages;
    };
    // The first page holds 64 lines and each later page 66. For example, 131 lines give 64, then
    // 66, then 1. An empty list still makes one empty page.
    const Case cases[] = {
        {0, {0}}, {64, {64}}, {65, {64, 1}}, {130, {64, 66}}, {131, {64, 66, 1}},
    };
    for (const auto& c : cases) {
        std::vector<LogLine> lines;
        for (int i = 0; i < c.lines; ++i)
            lines.push_back({"line " + std::to_string(i), LogStyle::Plain});
        AnswerLogView view;
        view.showLines(lines, false, true);
        view.preparePrint();
        ASSERT_EQ(view.printPageCount(), static_cast<int>(c.pages.size())) << c.lines;
        for (std::size_t p = 0; p < c.pages.size(); ++p)
            EXPECT_EQ(view.printPage(static_cast<int>(p) + 1).size(), c.pages[p]) << c.lines;
        if (c.lines > 64) {
            EXPECT_EQ(view.printPage(2)[0].text, "line 64");
        }
    }

    AnswerLogView view;
    view.setTitle("T");
    EXPECT_EQ(view.printHeader(), "T (Quizora)");
}

TEST(AnswerLogView, StoresTheSortSetting) {
    quizora::testing::TempDir dir;
    ServerSettings settings(ProgramFolders{dir.path(), dir.path(), dir.path(), "", true});
    RecordingMessages messages;
    AnswerLogView view(false);
    view.setByNumber(true);
    // Storing writes both the settings object and "LogSort=1" to the quizsrv.ini file in the
    // folder.
    EXPECT_TRUE(view.storeSortSetting(settings, messages));
    EXPECT_TRUE(settings.logSort);
    EXPECT_NE(dir.read("quizsrv.ini").find("LogSort=1"), std::string::npos);
    // The read-error text quotes the log file's name unchanged.
    EXPECT_EQ(answerLogReadError("WORK1@45.log.3"),
              cp("Не удалось загрузить файл с результатами теста WORK1@45.log.3."_cp));
}
