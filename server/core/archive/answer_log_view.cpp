/*
 * Turns a station's answer log into styled display lines, then shows, saves and prints them.
 * prepareAnswerLog sorts raw log lines into question, answer and error styles, renumbers questions
 * from 1 and wraps them. AnswerLogView keeps unwrapped lines in m_kept, with any station notes,
 * and redisplay rebuilds the wrapped view lines in m_lines whenever content or the order changes.
 * text, webPage, textFile and save all read m_lines, so they show the last redisplay. preparePrint
 * must run before printPageCount and printPage, which read the print copy it makes. The clock is
 * passed in, so page timestamps can be fixed.
 */
#include "archive/answer_log_view.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

#include "cp1251.h"
#include "file_util.h"
#include "markup.h"
#include "results/analysis_text.h"
#include "settings/server_settings.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Local time formatted as day.month.year hour:minute:second, zero-padded; the default clock for
// the view.
std::string localNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// An answer line counts as wrong when it carries the "неверно" verdict after ")" with one or two
// spaces, or one of the two mixed sign marks.
bool judgedWrong(std::string_view line) {
    return contains(line, ") неверно"_cp) || contains(line, ")  неверно"_cp) ||
           contains(line, "+ (-)") || contains(line, "- (+)");
}

// "3.Текст" -> " 4. Текст": the stations number from 0.
std::string renumbered(const std::string& line) {
    std::size_t digits = 0;
    while (digits < line.size() && isDigit(line[digits])) ++digits;
    // Lines that do not start with digits followed directly by a dot, or whose number cannot be
    // parsed, pass through unchanged.
    if (digits == 0 || digits >= line.size() || line[digits] != '.') return line;
    const auto n = parseInt(std::string_view(line).substr(0, digits));
    if (!n) return line;
    char number[32];
    // Width 2 pads one-digit numbers with a space, so " 9." and "10." line up.
    std::snprintf(number, sizeof number, "%2lld. ", static_cast<long long>(*n) + 1);
    return number + line.substr(digits + 1);
}

// Question and Plain lines both fall through to the "quest" class.
std::string_view styleClass(LogStyle style) {
    switch (style) {
        case LogStyle::Answer:
            return "answer";
        case LogStyle::Error:
            return "error";
        default:
            return "quest";
    }
}

bool hasNumber(std::string_view line) {
    return logQuestionNumber(line) != 0;
}

}  // namespace

PreparedLog prepareAnswerLog(const std::vector<std::string>& log, std::string pupil,
                             std::string_view stationPrefix) {
    PreparedLog out;
    // log[0] is the title; log[1] is skipped, since the loop starts at index 2.
    if (!log.empty()) out.title = log[0];
    out.pupil = std::move(pupil);
    // Keeps the part before '@', so "PC@3" gives "PC"; without '@', find returns npos and the
    // whole prefix is kept.
    out.computer = std::string(stationPrefix.substr(0, stationPrefix.find('@')));

    std::vector<LogLine> lines;
    for (std::size_t i = 2; i < log.size(); ++i) {
        const std::string& raw = log[i];
        LogLine line;
        // Empty lines and lines that start with a space are answers; they get two more leading
        // spaces, which logQuestionNumber treats as unnumbered.
        if (raw.empty() || raw[0] == ' ') {
            line.style = judgedWrong(raw) ? LogStyle::Error : LogStyle::Answer;
            line.text = "  " + raw;
        } else {
            line.style = LogStyle::Question;
            // Double spaces and "&#& " are reduced to single spaces before renumbering.
            line.text = renumbered(replaceAll(replaceAll(raw, "  ", " "), "&#& ", " "));
        }
        // Typed answers ending in "верно" are shown as the pupil typed them.
        if (!endsWith(line.text, "верно"_cp))
            line.text = renderPlain(replaceAll(line.text, "&#&", " "));
        lines.push_back(std::move(line));
    }
    out.lines = wrapLogLines(lines, kPreparedLogWidth, kPreparedLogIndent);
    return out;
}

std::string answerLogReadError(std::string_view name) {
    return std::string("Не удалось загрузить файл с результатами теста "_cp) + std::string(name) +
           ".";
}

std::vector<LogLine> wrapLogLines(const std::vector<LogLine>& lines, std::size_t width,
                                  std::size_t indent) {
    std::vector<LogLine> out;
    out.reserve(lines.size());
    // Each line may become several pieces, each with the line's style; pieces that are blank after
    // trimming are dropped, so every kept line has at least one visible character.
    for (const auto& line : lines)
        for (auto& piece : wrapLine(line.text, indent, width))
            if (!trimView(piece).empty()) out.push_back({std::move(piece), line.style});
    return out;
}

int logQuestionNumber(std::string_view line) {
    // Returns 0 for answer lines (two leading spaces), lines without a dot, and text before the
    // dot that does not parse.
    if (startsWith(line, "  ")) return 0;
    const std::size_t dot = line.find('.');
    if (dot == std::string_view::npos) return 0;
    return parseInt(line.substr(0, dot)).value_or(0);
}

// Each question number is taken once, at its first line, and its run holds the following
// unnumbered lines; the map walks numbers upward. Lines before the first numbered line and later
// repeats of a number are left out. Example: [2.a, ans, 1.b, ans2] becomes [1.b, ans2, 2.a, ans].
std::vector<LogLine> orderByQuestionNumber(const std::vector<LogLine>& lines) {
    // Only the numbers present are visited: a line numbered 2000000000 must
    // not make the walk count up to it.
    std::map<int, std::size_t> first;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int n = logQuestionNumber(lines[i].text);
        if (n > 0) first.try_emplace(n, i);
    }
    std::vector<LogLine> out;
    out.reserve(lines.size());
    for (const auto& [number, at] : first) {
        out.push_back(lines[at]);
        for (std::size_t i = at + 1; i < lines.size() && !hasNumber(lines[i].text); ++i)
            out.push_back(lines[i]);
    }
    return out;
}

AnswerLogView::AnswerLogView(bool byNumber, std::function<std::string()> now)
    : m_now(now ? std::move(now) : localNow), m_byNumber(byNumber) {}

void AnswerLogView::setPupil(std::string pupil, std::string computer) {
    m_pupil = std::move(pupil);
    m_computer = std::move(computer);
}

std::string AnswerLogView::nameLabel() const {
    if (m_pupil.empty()) return {};
    return m_pupil + " (" + m_computer + ")";
}

void AnswerLogView::showLines(std::vector<LogLine> lines, bool convertMarkup, bool fromCatalog) {
    // Plain line lists carry no station notes, so notes from an earlier prepared log are dropped.
    m_notes.clear();
    m_kept = std::move(lines);
    m_convert = convertMarkup;
    m_fromCatalog = fromCatalog;
    redisplay();
}

void AnswerLogView::showPrepared(const PreparedLog& log) {
    setTitle(log.title);
    setPupil(log.pupil, log.computer);
    m_kept = log.lines;
    m_notes = log.notes;
    // Markup conversion is off because prepareAnswerLog has already passed these lines through
    // renderPlain.
    m_convert = false;
    m_fromCatalog = false;
    redisplay();
}

void AnswerLogView::setByNumber(bool on) {
    // An unchanged setting returns early, which avoids a needless rewrap.
    if (m_byNumber == on) return;
    m_byNumber = on;
    redisplay();
}

bool AnswerLogView::storeSortSetting(ServerSettings& settings, Messages& messages) const {
    settings.logSort = m_byNumber;
    // Only the sort flag is set here; the result is whatever the settings save reports.
    return settings.save(messages);
}

void AnswerLogView::redisplay() {
    // Notes go in after ordering because orderByQuestionNumber would drop unnumbered lines that
    // come before the first question.
    std::vector<LogLine> work = m_byNumber ? orderByQuestionNumber(m_kept) : m_kept;
    // The station's notes stay on top in either order.
    std::vector<LogLine> notes;
    for (const auto& note : m_notes) notes.push_back({note, LogStyle::Plain});
    work.insert(work.begin(), notes.begin(), notes.end());
    for (auto& line : work) {
        line.text = replaceAll(line.text, "&#&", " ");
        if (m_convert) line.text = renderPlain(line.text);
    }
    m_lines = wrapLogLines(work, kLogViewWidth, kLogViewIndent);
    for (auto& line : m_lines) {
        if (line.style == LogStyle::Question || line.style == LogStyle::Plain) continue;
        // Answer and error pieces get further indent: two spaces when a piece already starts with
        // a space, six otherwise. text[0] exists because wrapLogLines drops blank pieces.
        line.text.insert(0, line.text[0] == ' ' ? "  " : "      ");
    }
}

std::string AnswerLogView::text() const {
    std::string out;
    for (const auto& line : m_lines) {
        out += line.text;
        // Every line, the last included, ends with CRLF.
        out += "\r\n";
    }
    return out;
}

std::vector<std::string> AnswerLogView::webPage() const {
    std::vector<std::string> page;
    page.reserve(m_lines.size() + 8);
    // Written as UTF-8, so the page says so.
    page.push_back(
        "<html><head>"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
        "<style>.quest{color:navy;}.answer{color:black;}.error{color:red;font-weight:bold;}"
        "</style></head><body>");
    if (!m_pupil.empty()) {
        page.push_back("<h1>" + xmlEscape(nameLabel()) + "</h1>");
        page.push_back("<h2>" + xmlEscape(m_title) + "</h2>");
    } else {
        page.push_back("<h1>" + xmlEscape(m_title) + "</h1>");
    }
    // m_now is called on each build, so the page shows when it was generated.
    page.push_back("<p>" + xmlEscape(m_now()) + "</p>");
    page.push_back("<pre>");
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        std::string line;
        // A span opens at the first line and at each style change, closing the previous one; the
        // last span is closed once after the loop.
        if (i == 0 || m_lines[i].style != m_lines[i - 1].style) {
            if (i > 0) line += "</span>";
            line += "<span class=\"";
            line += styleClass(m_lines[i].style);
            line += "\">";
        }
        line += xmlEscape(m_lines[i].text);
        page.push_back(std::move(line));
    }
    if (!m_lines.empty()) page.push_back("</span>");
    page.push_back("</pre></body></html>");
    return page;
}

std::vector<std::string> AnswerLogView::textFile() const {
    std::vector<std::string> out;
    out.reserve(m_lines.size() + 2);
    if (!m_pupil.empty()) out.push_back(nameLabel());
    out.push_back(m_title);
    for (const auto& line : m_lines) out.push_back(line.text);
    return out;
}

bool AnswerLogView::save(const std::string& path) const {
    const std::size_t slash = path.rfind('/');
    // Only '/' separates folders here; the extension is lower-cased, so "Log.HTM" gives ".htm" and
    // a name with no dot saves as text.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    const std::string ext =
        dot == std::string::npos ? std::string() : cp1251Lower(name.substr(dot));
    if (ext == ".html" || ext == ".htm")
        return writeFileAtomic(path, cp1251ToUtf8(joinLinesCrLf(webPage())));
    return writeFileAtomic(path, joinLinesCrLf(textFile()));
}

void AnswerLogView::preparePrint() {
    // Rewraps the already-wrapped view lines to the print width; the page functions read only this
    // copy.
    m_print = wrapLogLines(m_lines, kLogPrintWidth, kLogPrintIndent);
}

int AnswerLogView::printPageCount() const {
    // Two lines are added to the print lines, then the total is divided and rounded up: a total of
    // 2*kPageLines+1 gives 3 pages.
    const int n = static_cast<int>(m_print.size()) + 2;
    return n / kPageLines + (n % kPageLines != 0 ? 1 : 0);
}

std::vector<LogLine> AnswerLogView::printPage(int page) const {
    // Pages count from 1. Page 1 holds kFirstPageLines lines, and page p after it starts at
    // kFirstPageLines + kPageLines*(p-2); a page past the end is empty.
    if (page < 1) return {};
    const std::size_t start =
        page == 1 ? 0
                  : static_cast<std::size_t>(kFirstPageLines) +
                        static_cast<std::size_t>(kPageLines) * static_cast<std::size_t>(page - 2);
    const std::size_t count = page == 1 ? kFirstPageLines : kPageLines;
    if (start >= m_print.size()) return {};
    const std::size_t end = std::min(m_print.size(), start + count);
    return {m_print.begin() + static_cast<std::ptrdiff_t>(start),
            m_print.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::string AnswerLogView::printHeader() const {
    return m_title + " (Quizora)";
}

std::string_view answerLogSaveTitle() {
    return "Сохранение протокола теста"_cp;
}
// The filter is name|pattern pairs: HTML page, text log, all files.
std::string_view answerLogSaveFilter() {
    return "Веб-страница (*.html)|*.html|Текстовый протокол (*.log)|*.log|Все файлы (*.*)|*.*"_cp;
}
std::string_view answerLogPrintTitle() {
    return "Печать протокола теста"_cp;
}

}  // namespace quizora::srv
