/*
 * Tests the HTML results report. `buildWebReport` turns a `WebReportInput` (a title, a time,
 * analysis lines and participants with optional logs) into a `WebReport` of lines with a section
 * count, and `saveWebReport` writes those lines as UTF-8 with CRLF endings. `parse` and `walk` run
 * libxml2's HTML parser over a page and gather its errors, element and attribute names, and the
 * text of every h2 and td into a `ParsedPage`. `SampleRun` supplies one typical run that the tests
 * alter case by case.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <set>

#include "../temp_dir.h"
#include "cp1251.h"
#include "reports/web_report.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::string str(std::string_view v) {
    return std::string(v);
}

// The expected histogram cell: green bullets first, then a red span, which is present only when
// there is at least one red bullet.
std::string bullets(int green, int red) {
    std::string cell = "<td class=\"hist\">";
    for (int i = 0; i < green; ++i) cell += "&bull;";
    if (red > 0) {
        cell += "<span class=\"redhist\">";
        for (int i = 0; i < red; ++i) cell += "&bull;";
        cell += "</span>";
    }
    return cell + "</td>";
}

// In `SampleRun`, total 200 over count 3 shows as 67% and 100 over 1 as 100%.
AnalysisQuestion question(std::string text, std::int64_t total, int count) {
    AnalysisQuestion q;
    q.text = std::move(text);
    q.data.total = total;
    q.data.count = count;
    return q;
}

using S = AnswerLineStyle;

// A run of two pupils; the second one's log could not be read.
struct SampleRun {
    // Default member initialisers run before the constructor body, so `a.questions` copies this
    // list. The "0." and "1." prefixes do not reach the page.
    std::vector<AnalysisQuestion> questions = {
        question(str("0.Сколько будет 2+2?"_cp), 200, 3),
        question(str("1.Столица"_cp), 100, 1),
    };
    WebReportInput in;

    SampleRun() {
        AnalysisReportInput a;
        a.runTitle = str("Физика (03-fizika)"_cp);
        a.now = "16.12.2026   10:11:12";
        a.questions = questions;
        a.sections = {{str("Физика"_cp), 2}};
        in.shortTitle = str("Физика"_cp);
        in.now = a.now;
        in.analysis = buildAnalysisReportLines(a);
        // Each line's style picks the span class it is shown in.
        ParticipantLog log{str("Иванов (WORK1)"_cp),
                           {{str(" 1. Сколько будет 2+2?"_cp), S::Question},
                            {"  + (+) 4", S::Answer},
                            {"  + (-) 5", S::Error},
                            {str(" 2. Столица"_cp), S::Question},
                            {str("  Париж верно"_cp), S::Answer}}};
        // The mark field holds "4:12:34", which the summary row shows as mark 4 and time 12:34.
        // Only the first participant has a log, and only that one gets a summary row and a
        // section.
        in.participants = {
            {{str("Иванов"_cp), str("75 (15 из 20)"_cp), "4:12:34"}, log},
            {{str("Ли"_cp), str("0 (0 из 20)"_cp), "2:01:00"}, std::nullopt},
        };
    }
};

// What the HTML parser makes of a page.
struct ParsedPage {
    bool wellFormed = false;
    std::vector<std::string> errors;
    std::set<std::string> elements;
    std::set<std::string> attributes;
    std::vector<std::string> h2;     // text of every h2, UTF-8
    std::vector<std::string> cells;  // text of every td
};

// The structured error callback. `ctx` is the errors vector passed when the callback was
// installed, and "?" stands in for an error without a message.
void collectError(void* ctx, xmlErrorPtr error) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(error && error->message ? error->message
                                                                                   : "?");
}

// Depth-first over siblings and their children, skipping non-element nodes. The content of an h2
// or td includes the text of everything nested in it.
void walk(xmlNodePtr node, ParsedPage& page) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::string name = reinterpret_cast<const char*>(node->name);
        page.elements.insert(name);
        for (xmlAttrPtr a = node->properties; a; a = a->next)
            page.attributes.insert(reinterpret_cast<const char*>(a->name));
        if (name == "h2" || name == "td") {
            xmlChar* text = xmlNodeGetContent(node);
            (name == "h2" ? page.h2 : page.cells).emplace_back(reinterpret_cast<const char*>(text));
            xmlFree(text);
        }
        walk(node->children, page);
    }
}

ParsedPage parse(const std::string& utf8) {
    ParsedPage page;
    htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    // The handler is global libxml2 state, so it is installed only for this one read and removed
    // right after.
    xmlSetStructuredErrorFunc(&page.errors, collectError);
    htmlDocPtr doc = htmlCtxtReadMemory(ctxt, utf8.data(), static_cast<int>(utf8.size()),
                                        "report.html", "UTF-8", HTML_PARSE_NONET);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    page.wellFormed = doc && ctxt->wellFormed;
    if (doc) walk(xmlDocGetRootElement(doc), page);
    xmlFreeDoc(doc);
    htmlFreeParserCtxt(ctxt);
    return page;
}

}  // namespace

TEST(WebReport, TheCheckerSeesStrayAndUnclosedTags) {
    // The page checks below rely on the parser reporting these.
    EXPECT_FALSE(
        parse("<!DOCTYPE html><html><body><table></td></tr></table></body></html>").errors.empty());
    EXPECT_FALSE(
        parse("<!DOCTYPE html><html><body><h2>x</span></h2></body></html>").errors.empty());
    EXPECT_THAT(parse("<!DOCTYPE html><html><body><p>x</p></body></html>").errors, IsEmpty());
}

TEST(WebReport, HistogramBullets) {
    struct Case {
        int percent, green, red;
    };
    // Green is percent times 15/100, rounded half up: 73 gives 10.95, so 11; 50 gives 7.5, so 8;
    // 10 gives 1.5, so 2. Percents outside 0..100 clamp to all green or all red.
    for (auto c : {Case{73, 11, 4}, Case{100, 15, 0}, Case{0, 0, 15}, Case{50, 8, 7},
                   Case{10, 2, 13}, Case{150, 15, 0}, Case{-5, 0, 15}}) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(histogramCell(c.percent), bullets(c.green, c.red));
    }
}

TEST(WebReport, WholePageOfARun) {
    SampleRun run;
    WebReport page = buildWebReport(run.in);
    // The count is 1 because only one participant has a readable log.
    EXPECT_EQ(page.sections, 1);
    std::vector<std::string> expected = {
        "<!DOCTYPE html><html lang=\"ru\"><head>",
        str("<title>Физика</title>"_cp),
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />",
        "<style type=\"text/css\">pre{margin:0;}.quest{color:black;}.answer{color:black;}"
        ".error{color:red;font-weight:bold;}.mark{color:navy;font-weight:bold;text-align:center;"
        "width:40px;}.num{text-align:right;vertical-align:top;}.proc{text-align:right;"
        "vertical-align:top;width:120px;padding-right:15px;}.time{text-align:center;width:60px;}"
        ".hist{text-align:right;vertical-align:top;color:green;padding-right:15px;}"
        ".redhist{color:red;}</style></head><body>",
        str("<h1>Физика</h1>"_cp),
        "<p>16.12.2026 10:11:12</p>",
        "<table>",
        str("<tr><td class=\"num\">1.</td><td><a href=\"#1\">Иванов (WORK1)</a></td>"
            "<td class=\"proc\">75% (15 из 20)</td><td class=\"mark\">4</td>"
            "<td class=\"time\">12:34</td></tr>"_cp),
        "</table>",
        str("<h2>Результаты по каждому вопросу:</h2><table>"_cp),
        "<tr><td class=\"num\">1.</td>",
        "<td class=\"proc\"> 67%</td>",
        bullets(10, 5),
        str("<td>Сколько будет 2+2?"_cp),
        "</td></tr>",
        "<tr><td class=\"num\">2.</td>",
        "<td class=\"proc\">100%</td>",
        bullets(15, 0),
        str("<td>Столица"_cp),
        "</td></tr></table>",
        str("<h2>Результаты по разделам теста:</h2><table>"_cp),
        "<tr><td class=\"proc\"> 75%</td>" + bullets(11, 4) + str("<td>Физика</td></tr>"_cp),
        "</table>",
        str("<h2 id=\"1\">Иванов (WORK1)</h2>"_cp),
        "<table>",
        str("<tr><td class=\"num\"> 1.</td><td class=\"quest\">Сколько будет 2+2?"_cp),
        "</td></tr><tr><td></td><td><pre><span class=\"answer\">  + (+) 4",
        "</span><span class=\"error\">  + (-) 5",
        "</span></pre></td></tr>",
        str("<tr><td class=\"num\"> 2.</td><td class=\"quest\">Столица"_cp),
        str("</td></tr><tr><td></td><td><pre><span class=\"answer\">  Париж верно"_cp),
        "</span></pre></td></tr>",
        "</table>",
        "</body></html>",
    };
    EXPECT_EQ(page.lines, expected);
    // The page is joined with CRLF and converted to UTF-8, as `saveWebReport` writes it, before
    // parsing.
    EXPECT_THAT(parse(cp1251ToUtf8(joinLinesCrLf(page.lines))).errors, IsEmpty());
}

TEST(WebReport, AnswerSectionsKeepEveryRowClosed) {
    // Continuations of the same style, a line without a number, answers
    // before any question and a log that ends on a question.
    SampleRun run;
    run.in.participants[0].log->lines = {
        {"  early answer", S::Answer},
        {" 3. question", S::Question},
        {"    wrapped question", S::Question},
        {"  - (+) right", S::Error},
        {"    wrapped answer", S::Error},
        {"  plain", S::Plain},
        {"no number", S::Question},
    };
    auto lines = buildWebReport(run.in).lines;
    auto from = std::find(lines.begin(), lines.end(), str("<h2 id=\"1\">Иванов (WORK1)</h2>"_cp));
    ASSERT_NE(from, lines.end());
    // An answer before any question gets a row with an empty number cell. Continuations of one
    // style add no tags, Plain lines use the "quest" class, and an unnumbered question gets an
    // empty number cell. The last open row is closed before `</table>`.
    EXPECT_THAT(
        std::vector<std::string>(from + 1, lines.end()),
        ElementsAre(
            "<table>", "<tr><td></td><td><pre><span class=\"answer\">  early answer",
            "</span></pre></td></tr>", "<tr><td class=\"num\"> 3.</td><td class=\"quest\">question",
            "    wrapped question",
            "</td></tr><tr><td></td><td><pre><span class=\"error\">  - (+) right",
            "    wrapped answer", "</span><span class=\"quest\">  plain", "</span></pre></td></tr>",
            "<tr><td class=\"num\"></td><td class=\"quest\">no number", "</td></tr>", "</table>",
            "</body></html>"));
    auto parsed = parse(cp1251ToUtf8(joinLinesCrLf(lines)));
    EXPECT_TRUE(parsed.wellFormed);
    EXPECT_THAT(parsed.errors, IsEmpty());
}

TEST(WebReport, UnansweredRunHasNoQuestionRows) {
    SampleRun run;
    // Clearing every question's data leaves no analysis lines.
    for (auto& q : run.questions) q.data = {};
    AnalysisReportInput a;
    a.questions = run.questions;
    run.in.analysis = buildAnalysisReportLines(a);
    ASSERT_THAT(run.in.analysis, IsEmpty());
    auto lines = buildWebReport(run.in).lines;
    auto at = std::find(lines.begin(), lines.end(),
                        str("<h2>Результаты по каждому вопросу:</h2><table>"_cp));
    ASSERT_NE(at, lines.end());
    // The per-question table opens and closes at once, and no section table follows before the
    // participant's heading.
    EXPECT_EQ(*(at + 1), "</table>");
    EXPECT_EQ(*(at + 2), str("<h2 id=\"1\">Иванов (WORK1)</h2>"_cp));
    auto parsed = parse(cp1251ToUtf8(joinLinesCrLf(lines)));
    EXPECT_TRUE(parsed.wellFormed);
    EXPECT_THAT(parsed.errors, IsEmpty());
}

// Puts markup, a broken-out closing sequence and a control byte into every text that reaches the
// page.
TEST(WebReport, HostileTextsShowAsText) {
    const std::string script = "<script>alert(1)</script>";
    const std::string img = "<img src=x onerror=alert(1)>";
    SampleRun run;
    run.in.shortTitle = "\"><script>alert(2)</script>";
    run.in.participants[0].row.name = script;
    run.in.participants[0].row.mark = "4:<b>";
    run.in.participants[0].log->nameLine = script + " (WORK1)";
    run.in.participants[0].log->lines = {
        {" 1. " + img, S::Question},
        {"  + (+) </pre></td></tr></table>" + script + "&amp;\x01", S::Answer},
        {"  " + img, S::Error},
    };
    run.questions[0].text = "0." + img + " &#& AT&T";
    AnalysisReportInput a;
    a.questions = run.questions;
    a.sections = {{img, 2}};
    run.in.analysis = buildAnalysisReportLines(a);

    TempDir dir;
    RecordingMessages messages;
    // The saved file is parsed as written, so this also checks the UTF-8 output.
    ASSERT_TRUE(saveWebReport(dir.file("page.html"), buildWebReport(run.in), messages));
    auto page = parse(dir.read("page.html"));
    EXPECT_TRUE(page.wellFormed);
    EXPECT_THAT(page.errors, IsEmpty());
    const std::set<std::string> allowedElements = {"html", "head", "title", "meta", "style",
                                                   "body", "h1",   "h2",    "p",    "table",
                                                   "tr",   "td",   "a",     "span", "pre"};
    // No `script` or `img` element and no event attribute can pass these lists.
    for (const auto& e : page.elements) EXPECT_TRUE(allowedElements.count(e)) << e;
    const std::set<std::string> allowedAttributes = {"lang",  "http-equiv", "content", "type",
                                                     "class", "href",       "id"};
    for (const auto& a : page.attributes) EXPECT_TRUE(allowedAttributes.count(a)) << a;
    // The texts are there, as typed.
    ASSERT_FALSE(page.h2.empty());
    EXPECT_EQ(page.h2.back(), script + " (WORK1)");
    auto hasCell = [&](const std::string& text) {
        return std::any_of(page.cells.begin(), page.cells.end(),
                           [&](const std::string& cell) { return trimView(cell) == text; });
    };
    EXPECT_TRUE(hasCell(script + " (WORK1)"));  // summary row
    EXPECT_TRUE(hasCell("<b>"));                // time part
    // The question cell shows the image text as typed, followed by " AT&T".
    EXPECT_TRUE(hasCell(img + " AT&T"));        // question section
    EXPECT_TRUE(hasCell(img));                  // section table, answer log
    // The two log lines share one `<pre>`, joined by CRLF. The typed "&amp;" stays as text and the
    // control byte shows as a space.
    EXPECT_TRUE(hasCell("+ (+) </pre></td></tr></table>" + script + "&amp; \r\n  " + img));
}

TEST(WebReport, ParticipantsFromTheGrid) {
    ResultGrid grid(20);
    std::vector<ResultEntry> results(2);
    results[0].name = "A";
    results[0].data.computer = "W1@1";
    results[0].data.time = "12:34";
    results[0].data.score = 75;
    results[0].data.mark = 4;
    results[1].name = "B";
    results[1].data.computer = "W2@2";
    results[1].data.score = 10;
    grid.fill(results);

    // The callback decides each participant's log, so A gets one and B gets none.
    auto participants = webParticipants(grid, [](const ResultEntry& e) {
        return e.name == "A" ? std::optional<ParticipantLog>(ParticipantLog{"A (W1)", {}})
                             : std::nullopt;
    });
    ASSERT_EQ(participants.size(), 2u);
    // The row copies grid cells from columns 0, 2 and 3 of row 1.
    EXPECT_EQ(participants[0].row.name, grid.cell(0, 1));
    EXPECT_EQ(participants[0].row.result, grid.cell(2, 1));
    EXPECT_EQ(participants[0].row.mark, grid.cell(3, 1));
    ASSERT_TRUE(participants[0].log);
    EXPECT_EQ(participants[0].log->nameLine, "A (W1)");
    EXPECT_FALSE(participants[1].log);
}

TEST(WebReport, WrittenAsUtf8OnlyWithAParticipant) {
    TempDir dir;
    RecordingMessages messages;
    SampleRun run;
    WebReport page = buildWebReport(run.in);
    // `webReportName` adds ".html" to the stamp.
    ASSERT_TRUE(saveWebReport(dir.file(webReportName("2008-05-12_10-15-00")), page, messages));
    const std::string bytes = dir.read("2008-05-12_10-15-00.html");
    // The file's bytes are exactly the CP1251 lines joined with CRLF and converted to UTF-8.
    EXPECT_EQ(bytes, cp1251ToUtf8(joinLinesCrLf(page.lines)));
    EXPECT_NE(bytes.find("<h1>Физика</h1>"), std::string::npos);

    // Nobody's log could be read: no file, no box.
    for (auto& p : run.in.participants) p.log.reset();
    // With no readable log the report has no sections.
    WebReport none = buildWebReport(run.in);
    EXPECT_EQ(none.sections, 0);
    // Such a report is not saved: the call returns false, writes no file and posts no message.
    EXPECT_FALSE(saveWebReport(dir.file("none.html"), none, messages));
    EXPECT_FALSE(dir.exists("none.html"));
    EXPECT_THAT(messages.entries, IsEmpty());

    const std::string bad = dir.file("missing/page.html");
    // A folder that does not exist makes the save fail with one message naming the path.
    EXPECT_FALSE(saveWebReport(bad, page, messages));
    EXPECT_THAT(messages.texts(),
                ElementsAre(str("Не удалось сохранить файл с результатами теста "_cp) + bad + "."));
}
