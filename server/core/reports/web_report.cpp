/*
 * Builds the HTML results page as a list of Windows-1251 lines. The page has a head with a style
 * sheet, a summary table that links to each participant, tables for each question and each
 * section, optional item statistics, and each participant's answer log. The question and section
 * tables are rebuilt from the tagged analysis report lines, with the percentages and texts read
 * back at the fixed positions that percentHead produces. Every text from a pupil or a test passes
 * through pageText. saveWebReport turns the lines into UTF-8, which matches the charset the page
 * declares, and writes them only when there is at least one participant section.
 */
#include "reports/web_report.h"

#include <algorithm>

#include "cp1251.h"
#include "file_util.h"
#include "markup.h"
#include "results/analysis.h"
#include "stats/stats_text.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Each histogram cell has this many bullets in total, split into green and red.
constexpr int kHistogramBullets = 15;
// Where the text of a «%3d% » line starts, and how long its percentage is.
constexpr std::size_t kPercentWidth = 4;
// A line made by percentHead reads like "100% text": the percentage takes the first four
// characters and the text starts at index 5.
constexpr std::size_t kTextStart = 5;

// Declares the classes the builders use: quest, answer and error for log lines and alarms, num,
// proc, mark and time for table cells, and hist with redhist for the bullet bars.
constexpr std::string_view kStyleSheet =
    "<style type=\"text/css\">pre{margin:0;}.quest{color:black;}.answer{color:black;}"
    ".error{color:red;font-weight:bold;}.mark{color:navy;font-weight:bold;text-align:center;"
    "width:40px;}.num{text-align:right;vertical-align:top;}.proc{text-align:right;"
    "vertical-align:top;width:120px;padding-right:15px;}.time{text-align:center;width:60px;}"
    ".hist{text-align:right;vertical-align:top;color:green;padding-right:15px;}"
    ".redhist{color:red;}</style>";

// A text from a pupil or a test, made safe for the page: markup characters
// become references (symbol names stay, so "&alpha;" still shows its
// letter), a line break mark shows as typed, control characters as blanks.
std::string pageText(std::string_view text) {
    // Control characters, tabs and line breaks included, become blanks before escaping, so a
    // single page line never breaks in the middle of a tag.
    std::string clean(text);
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < ' ') c = ' ';
    std::string out = htmlEscape(clean);
    // The line break mark is rewritten so that the browser shows its three characters as typed
    // instead of reading them as a reference.
    out = replaceAll(out, "&#&", "&amp;#&amp;");
    // Names of the markup that the page's HTML does not know.
    out = replaceAll(out, "&lbr;", "[");
    return replaceAll(out, "&xor;", "&oplus;");
}

// The percentage part, for example " 83%" or "100%".
std::string_view percentOf(std::string_view line) {
    return line.substr(0, kPercentWidth);
}

// A line of five characters or fewer has no text and gives an empty string.
std::string textOf(std::string_view line) {
    return line.size() > kTextStart ? pageText(line.substr(kTextStart)) : std::string();
}

// Reads the first three characters, for example " 83" gives 83; anything that does not parse gives
// 0, which draws an all-red bar.
int percentValue(std::string_view line) {
    return strToIntDef(trimView(line.substr(0, kPercentWidth - 1)), 0);
}

// Answer and Error get their own classes; Question and any other style get "quest".
std::string openSpan(AnswerLineStyle style) {
    std::string_view name = "quest";
    if (style == AnswerLineStyle::Answer) name = "answer";
    if (style == AnswerLineStyle::Error) name = "error";
    return "<span class=\"" + std::string(name) + "\">";
}

// "dd.mm.yyyy   hh:nn:ss" -> "dd.mm.yyyy hh:nn:ss".
std::string pageStamp(std::string_view now) {
    std::size_t blank = now.find(' ');
    if (blank == std::string_view::npos) return std::string(now);
    return std::string(now.substr(0, blank)) + " " + std::string(trimView(now.substr(blank)));
}

// r is the participant's 1-based place in the list, the same number the participant's heading uses
// as its id, so the link jumps there. The caller calls this only for participants that have a log.
void addSummaryRow(std::vector<std::string>& out, int r, const WebParticipant& p) {
    const std::string n = std::to_string(r);
    out.push_back("<tr><td class=\"num\">" + n + ".</td><td><a href=\"#" + n + "\">" +
                  pageText(p.log->nameLine) + "</a></td><td class=\"proc\">" +
                  pageText(scorePart(p.row.result)) + " " + pageText(countPart(p.row.result)) +
                  "</td><td class=\"mark\">" + pageText(markPart(p.row.mark)) +
                  "</td><td class=\"time\">" + pageText(timePart(p.row.mark)) + "</td></tr>");
}

void addQuestionSection(std::vector<std::string>& out,
                        const std::vector<AnalysisReportLine>& analysis) {
    // Each question row leaves its text cell open so that Continuation lines can be added to it.
    // The cell closes when the next question starts or after the loop, and the loop stops at the
    // sections heading.
    out.push_back(std::string("<h2>Результаты по каждому вопросу:</h2><table>"_cp));
    bool any = false;
    for (const auto& line : analysis) {
        if (line.kind == AnalysisLineKind::SectionsHeading) break;
        if (line.kind == AnalysisLineKind::Question) {
            if (any) out.push_back("</td></tr>");
            any = true;
            out.push_back("<tr><td class=\"num\">" +
                          std::to_string(static_cast<long long>(line.question) + 1) + ".</td>");
            out.push_back("<td class=\"proc\">" + pageText(percentOf(line.text)) + "</td>");
            out.push_back(histogramCell(percentValue(line.text)));
            out.push_back("<td>" + textOf(line.text));
        } else if (line.kind == AnalysisLineKind::Continuation && any) {
            out.push_back(pageText(line.text));
        }
    }
    // Without a question row there is no cell to close.
    out.push_back(any ? "</td></tr></table>" : "</table>");
}

// Lines before the sections heading are skipped, and the table ends at the first line that is
// neither a Section nor a Continuation, such as a statistics line. A row is kept in `row` until
// the next section or the end, so a wrapped title joins the same cell.
void addSectionTable(std::vector<std::string>& out,
                     const std::vector<AnalysisReportLine>& analysis) {
    bool inTable = false;
    std::string row;  // the section row being built; a wrapped title joins it
    auto flush = [&] {
        if (!row.empty()) out.push_back(row + "</td></tr>");
        row.clear();
    };
    for (const auto& line : analysis) {
        if (!inTable) {
            if (line.kind != AnalysisLineKind::SectionsHeading) continue;
            out.push_back("<h2>" + pageText(line.text) + "</h2><table>");
            inTable = true;
        } else if (line.kind == AnalysisLineKind::Section) {
            flush();
            row = "<tr><td class=\"proc\">" + pageText(percentOf(line.text)) + "</td>" +
                  histogramCell(percentValue(line.text)) + "<td>" + textOf(line.text);
        } else if (line.kind == AnalysisLineKind::Continuation && !row.empty()) {
            // The continuation indent is trimmed and one blank joins the piece to the title.
            row += " " + pageText(trimView(line.text));
        } else {
            break;
        }
    }
    flush();
    // Without a sections heading the function writes nothing.
    if (inTable) out.push_back("</table>");
}

// Consecutive lines of the same style are merged into one cell. A Question line opens a row with a
// number cell. A run of answer lines after it opens a second row with a pre block, and a change
// between answer styles closes the span and opens another in the same pre.
void addParticipantSection(std::vector<std::string>& out, int r, const ParticipantLog& log) {
    out.push_back("<h2 id=\"" + std::to_string(r) + "\">" + pageText(log.nameLine) + "</h2>");
    out.push_back("<table>");
    bool first = true;
    AnswerLineStyle prev = AnswerLineStyle::Question;
    for (const auto& line : log.lines) {
        const AnswerLineStyle style = line.style;
        // Question lines never reach the branches below with a Question before them, so those
        // branches see either the first line or a change of style.
        if (!first && style == prev) {
            out.push_back(pageText(line.text));
        } else if (style == AnswerLineStyle::Question) {
            if (!first) out.push_back("</span></pre></td></tr>");
            std::string_view text = line.text;
            std::size_t dot = text.find('.');
            std::string number, rest;
            // The number is the text up to and including the first dot: "12. Text" gives "12." and
            // "Text". A dot at position 0, or no dot, leaves the number cell empty.
            if (dot != std::string_view::npos && dot >= 1) {
                number = pageText(text.substr(0, dot + 1));
                rest = pageText(trimView(text.substr(dot + 1)));
            } else {
                rest = pageText(text);
            }
            out.push_back("<tr><td class=\"num\">" + number + "</td><td class=\"quest\">" + rest);
        } else if (first) {
            // Answers before any question get a row of their own.
            out.push_back("<tr><td></td><td><pre>" + openSpan(style) + pageText(line.text));
        } else if (prev == AnswerLineStyle::Question) {
            out.push_back("</td></tr><tr><td></td><td><pre>" + openSpan(style) +
                          pageText(line.text));
        } else {
            out.push_back("</span>" + openSpan(style) + pageText(line.text));
        }
        prev = style;
        first = false;
    }
    // The closing tags depend on the last style; an empty log gives an empty table under the
    // heading.
    if (!first)
        out.push_back(prev == AnswerLineStyle::Question ? "</td></tr>" : "</span></pre></td></tr>");
    out.push_back("</table>");
}

// The class defaults to "proc", the right-aligned figure cell.
std::string cell(std::string_view text, std::string_view cls = "proc") {
    return "<td class=\"" + std::string(cls) + "\">" + pageText(text) + "</td>";
}

// The figures of every answered question (a flagged one in red, with its
// reasons), the choices of the options and the figures of the run.
void addStatisticsSection(std::vector<std::string>& out, const RunStatistics& stats) {
    const ItemStatistics& s = stats.statistics();
    bool any = false;
    for (const auto& q : s.questions) any = any || q.seen > 0;
    // The whole statistics part, the run figures included, is left out when no question was seen.
    if (!any) return;
    out.push_back(std::string("<h2>Статистика вопросов:</h2><table>"_cp));
    out.push_back(
        std::string("<tr><th>№</th><th>Ответили</th><th>Лёгкость</th><th>Откл.</th>"
                    "<th>Дискр.</th><th>Корр.</th><th></th></tr>"_cp));
    for (std::size_t i = 0; i < s.questions.size(); ++i) {
        const QuestionStats& q = s.questions[i];
        if (q.seen <= 0) continue;
        // The number is the question's position in the statistics plus one; the caption comes from
        // the statistics object.
        std::string row = "<tr>" + cell(std::to_string(i + 1) + ".", "num") +
                          cell(std::to_string(q.seen)) + cell(statFigure(q.facility)) +
                          cell(statFigure(q.deviation)) + cell(statFigure(q.discrimination)) +
                          cell(statFigure(q.pointBiserial)) + "<td>" +
                          pageText(stats.caption(static_cast<int>(i)));
        // Each alarm reason goes on its own line in red under the caption.
        for (const auto& reason : q.alarms)
            row += "<br /><span class=\"error\">" + pageText(reason) + "</span>";
        out.push_back(row + "</td></tr>");
    }
    out.push_back("</table>");

    bool optionsTitle = false;
    for (std::size_t i = 0; i < s.questions.size(); ++i) {
        const QuestionStats& q = s.questions[i];
        if (q.seen <= 0 || q.options.empty()) continue;
        // The options heading and table are written once, at the first seen question that has
        // options.
        if (!optionsTitle) {
            out.push_back(std::string(
                "<h2>Выбор вариантов (всего / сильная группа / слабая группа):</h2><table>"_cp));
            optionsTitle = true;
        }
        for (std::size_t o = 0; o < q.options.size(); ++o) {
            const OptionStats& option = q.options[o];
            // Only a question's first option row shows the question number; "(+)" marks a right
            // option and "(-)" any other.
            out.push_back("<tr>" + cell(o == 0 ? std::to_string(i + 1) + "." : "", "num") +
                          cell(std::to_string(option.chosen) + " / " +
                               std::to_string(option.chosenTop) + " / " +
                               std::to_string(option.chosenBottom)) +
                          cell(option.right ? "(+)" : "(-)", "num") + "<td>" +
                          pageText(renderPlain(option.text)) + "</td></tr>");
        }
    }
    if (optionsTitle) out.push_back("</table>");

    const RunStats& run = s.run;
    out.push_back(std::string("<h2>По тесту в целом:</h2><table>"_cp));
    auto figure = [&](std::string_view name, const std::string& value) {
        out.push_back("<tr><td>" + pageText(name) + "</td>" + cell(value) + "</tr>");
    };
    figure("Участников"_cp, std::to_string(run.pupils));
    figure("Средняя сумма баллов"_cp, statFigure(run.mean, 1));
    figure("Стандартное отклонение"_cp, statFigure(run.deviation, 1));
    // The label joins the name from reliabilityName with the number of pupils who answered every
    // question.
    figure(reliabilityName(run) + std::string(" (учеников, ответивших на все вопросы: "_cp) +
               std::to_string(run.reliabilityPupils) + ")",
           statFigure(run.reliability));
    figure("Стандартная ошибка измерения"_cp, statFigure(run.standardError, 1));
    out.push_back("</table>");
}

}  // namespace

std::string histogramCell(int percent) {
    // Green is round(percent · 15 / 100). For example, 83 gives 1245 / 100, which rounds to 12
    // green and 3 red bullets. 100 gives 15 green and no red span, and out-of-range values are
    // clamped first.
    const int green = static_cast<int>(roundHalfEven(
        static_cast<std::int64_t>(std::clamp(percent, 0, 100)) * kHistogramBullets, 100));
    const int red = kHistogramBullets - green;
    std::string cell = "<td class=\"hist\">";
    for (int i = 0; i < green; ++i) cell += "&bull;";
    if (red > 0) {
        cell += "<span class=\"redhist\">";
        for (int i = 0; i < red; ++i) cell += "&bull;";
        cell += "</span>";
    }
    return cell + "</td>";
}

WebReport buildWebReport(const WebReportInput& in) {
    WebReport report;
    auto& out = report.lines;
    const std::string title = pageText(in.shortTitle);
    out.push_back("<!DOCTYPE html><html lang=\"ru\"><head>");
    out.push_back("<title>" + title + "</title>");
    out.push_back("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />");
    out.push_back(std::string(kStyleSheet) + "</head><body>");
    out.push_back("<h1>" + title + "</h1>");
    out.push_back("<p>" + pageText(pageStamp(in.now)) + "</p>");

    out.push_back("<table>");
    // Participants without a log get neither a summary row nor a section, but they keep their
    // index, so the numbers of the others stay matched.
    for (std::size_t i = 0; i < in.participants.size(); ++i)
        if (in.participants[i].log) addSummaryRow(out, static_cast<int>(i) + 1, in.participants[i]);
    out.push_back("</table>");

    addQuestionSection(out, in.analysis);
    addSectionTable(out, in.analysis);
    if (in.statistics) addStatisticsSection(out, *in.statistics);

    for (std::size_t i = 0; i < in.participants.size(); ++i) {
        if (!in.participants[i].log) continue;
        addParticipantSection(out, static_cast<int>(i) + 1, *in.participants[i].log);
        // `sections` counts the participant sections; saveWebReport refuses a page that has none.
        ++report.sections;
    }
    out.push_back("</body></html>");
    return report;
}

// Row i is paired with grid.entry(i + 1). A missing entry, a missing prepareLog or an empty result
// from it leaves the participant without a log, and so off the page.
std::vector<WebParticipant> webParticipants(
    const ResultGrid& grid,
    const std::function<std::optional<ParticipantLog>(const ResultEntry&)>& prepareLog) {
    std::vector<WebParticipant> out;
    std::vector<ReportRow> rows = reportRowsOf(grid);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        WebParticipant p{std::move(rows[i]), std::nullopt};
        const ResultEntry* entry = grid.entry(static_cast<int>(i) + 1);
        if (entry && prepareLog) p.log = prepareLog(*entry);
        out.push_back(std::move(p));
    }
    return out;
}

std::string webReportName(const std::string& startStamp) {
    return startStamp + ".html";
}

bool saveWebReport(const std::string& path, const WebReport& report, Messages& messages) {
    // A page with no participant sections returns false without any message; an error is shown
    // only when the write fails.
    if (report.sections == 0) return false;
    std::string page;
    // Each line is converted from Windows-1251 to UTF-8 to match the page's declared charset and
    // ends with CRLF.
    for (const auto& line : report.lines) page += cp1251ToUtf8(line) + "\r\n";
    if (writeFileAtomic(path, page)) return true;
    messages.error(std::string("Не удалось сохранить файл с результатами теста "_cp) + path + ".");
    return false;
}

}  // namespace quizora::srv
