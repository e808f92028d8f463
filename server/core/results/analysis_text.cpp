/*
 * Builds the text shown for a chart bar and keeps the analysis page's selection state apart from
 * any screen. wrapLine and the helpers turn a question and its answers or per-pupil results into
 * styled, wrapped lines. AnalysisView holds the layout, the selected and pinned bar and the last
 * mouse position. Its mouse and click handlers route through select, which refills the text and
 * the picture name, and setDetails re-selects under the last mouse position with the other kind of
 * detail text.
 */
#include "results/analysis_text.h"

#include <algorithm>

#include "cp1251.h"
#include "file_util.h"
#include "markup.h"
#include "quest.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

constexpr std::size_t kQuestionIndent = 3;
constexpr std::size_t kDetailIndent = 2;

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

std::size_t leadingSpaces(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && isSpace(s[n])) ++n;
    return n;
}

std::string_view trimSpacesRight(std::string_view s) {
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The text without its run number ("12." before it).
std::string_view withoutNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isDigit(text[i])) ++i;
    // For example, "12.abc" loses "12." but "12abc" and ".abc" stay as they are.
    if (i > 0 && i < text.size() && text[i] == '.') return text.substr(i + 1);
    return text;
}

// Pieces of a text between line breaks: CR LF, LF or the line break mark.
std::vector<std::string_view> splitBreaks(std::string_view text, bool breakMark) {
    // At least one piece is always returned: empty text gives one empty piece, and a trailing
    // break gives an empty last piece. A lone CR stays in its piece.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        if (text[i] == '\n')
            len = 1;
        else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            len = 2;
        else if (breakMark && text.compare(i, 3, "&#&") == 0)
            len = 3;
        if (len == 0) {
            ++i;
            continue;
        }
        parts.push_back(text.substr(start, i - start));
        i += len;
        start = i;
    }
    parts.push_back(text.substr(start));
    return parts;
}

void addWrapped(std::vector<TextAreaLine>& out, std::string_view line, std::size_t indent,
                TextStyle style) {
    // Blank lines and blank wrapped pieces are dropped, so they never reach the text area.
    if (trimView(line).empty()) return;
    for (auto& piece : wrapLine(line, indent))
        if (!trimView(piece).empty()) out.push_back({std::move(piece), style});
}

// Continuation indent of a detail line: under an answer's text, else three
// blanks in.
std::size_t detailIndent(std::string_view line) {
    std::size_t at = leadingSpaces(line);
    std::string_view rest = line.substr(at);
    // For the part "  (+) yes", at = 2 and the indent is 2 + 2 + 4 = 8, the column where "yes"
    // starts once the caller adds its two blanks.
    if (startsWith(rest, "(+) ") || startsWith(rest, "(-) ")) return kDetailIndent + at + 4;
    return kDetailIndent + kQuestionIndent;
}

}  // namespace

std::vector<std::string> wrapLine(std::string_view line, std::size_t indent, std::size_t width) {
    std::vector<std::string> out;
    width = std::max<std::size_t>(width, 2);
    // A continuation must leave room for text, or wrapping would not end.
    indent = std::min(indent, width / 2);
    std::string rest(trimSpacesRight(line));
    std::size_t lead = leadingSpaces(rest);
    while (rest.size() > width) {
        std::size_t cut = 0;     // end of the piece
        std::size_t resume = 0;  // start of the continuation
        // The search looks for a blank to drop or a comma to keep, but never inside the leading
        // blanks. With width 10, "aaaa bbbb cccc" breaks at the blank at index 9, giving "aaaa
        // bbbb" and then the indent followed by "cccc".
        for (std::size_t p = width; p > lead; --p) {
            if (isSpace(rest[p])) {
                cut = p;
                resume = p + 1;
                break;
            }
            if (rest[p - 1] == ',') {
                cut = p;
                resume = p;
                break;
            }
        }
        if (cut == 0) cut = resume = width;
        std::string_view next = std::string_view(rest).substr(resume);
        next.remove_prefix(leadingSpaces(next));
        std::string piece(trimSpacesRight(std::string_view(rest).substr(0, cut)));
        // If only blanks follow the break, the trimmed piece becomes the last line, and no
        // indented empty line is added.
        if (next.empty()) {
            rest = std::move(piece);
            break;
        }
        out.push_back(std::move(piece));
        rest = std::string(indent, ' ') + std::string(next);
        lead = indent;
    }
    out.push_back(std::move(rest));
    return out;
}

std::vector<TextAreaLine> analysisText(int index, std::string_view questionText,
                                       std::string_view below) {
    std::vector<TextAreaLine> out;
    std::string_view text = withoutNumber(questionText);
    bool first = true;
    for (std::string_view part : splitBreaks(text, true)) {
        // Line break marks are split off first, so that a symbol name never
        // runs across one.
        std::string line = renderPlain(part);
        // Only the first piece gets the number, index + 1, in place of the one withoutNumber
        // removed.
        if (first) line = std::to_string(index + 1) + ". " + line;
        first = false;
        addWrapped(out, line, kQuestionIndent, TextStyle::Question);
    }
    out.push_back({std::string(20, '-'), TextStyle::Rule});
    // The details are split at CR LF or LF only, so "&#&" in them stays as text.
    for (std::string_view part : splitBreaks(below, false)) {
        std::string line = std::string(kDetailIndent, ' ') + std::string(part);
        addWrapped(out, line, detailIndent(part), TextStyle::Detail);
    }
    return out;
}

AnalysisView::AnalysisView(const Analysis& analysis) : m_analysis(analysis) {}

void AnalysisView::setBox(int boxWidth, int bitmapHeight) {
    m_boxWidth = boxWidth;
    m_levels = chartLevels(bitmapHeight);
    rebuild();
}

void AnalysisView::rebuild() {
    m_layout = layoutChart(m_analysis.size(), m_boxWidth);
    // If the analysis now has fewer questions than the selected index, the selection is dropped
    // entirely.
    if (m_selected >= m_analysis.size()) reset();
}

void AnalysisView::reset() {
    m_selected = -1;
    m_pinned = false;
    m_mouseX = m_mouseY = -1;
    m_picture.clear();
    m_text.clear();
    m_layout = layoutChart(m_analysis.size(), m_boxWidth);
}

std::vector<ChartRect> AnalysisView::bar(int i) const {
    return barRects(m_layout, m_levels, i, m_analysis.average(i), i == m_selected);
}

void AnalysisView::select(int bar, int x, int y) {
    m_selected = bar;
    m_mouseX = x;
    m_mouseY = y;
    fillText();
}

void AnalysisView::fillText() {
    const AnalysisQuestion& q = m_analysis.question(m_selected);
    // With details on, the per-pupil results are shown as stored; otherwise the answers text is
    // rendered plain. m_selected must be a valid question here.
    const std::string below = m_details ? q.data.byPupil : renderPlain(q.data.answersText);
    m_text = analysisText(m_selected, q.text, below);
    auto parsed = TQuest::fromLine(q.data.questionLine);
    // If the question line fails to parse, the picture name stays empty and the button is hidden.
    m_picture = parsed ? trim(parsed->Picture) : std::string();
}

bool AnalysisView::mouseMove(int x, int y) {
    if (m_pinned) return false;
    const int b = barAt(m_layout, x);
    // Staying on the same bar returns false, so a move within one zone causes no repaint.
    if (b < 0 || b == m_selected) return false;
    select(b, x, y);
    return true;
}

void AnalysisView::click(int x, int y) {
    const int b = barAt(m_layout, x);
    if (b < 0) return;
    // A click on the selected bar that is not pinned pins it; a second click unpins it.
    if (b == m_selected) {
        m_pinned = !m_pinned;
        return;
    }
    select(b, x, y);
    m_pinned = true;
}

void AnalysisView::setDetails(bool on) {
    m_details = on;
    m_selected = -1;
    m_pinned = false;
    m_picture.clear();
    m_text.clear();
    // If the mouse never moved, m_mouseX is still -1, and nothing is selected afterward.
    const int b = m_mouseX < 0 ? -1 : barAt(m_layout, m_mouseX);
    if (b >= 0) select(b, m_mouseX, m_mouseY);
}

bool AnalysisView::pictureVisible() const {
    return m_selected >= 0 && !m_picture.empty();
}

int AnalysisView::pictureButtonLeft(int buttonWidth, int scrollX) const {
    if (m_selected < 0) return 0;
    const int centre = m_layout.barLeft(m_selected) + m_layout.barWidth / 2 - scrollX;
    const int left = centre - buttonWidth / 2;
    // The max is applied last, so a button wider than the box sits at 0. With a bar at 80 that is
    // 24 wide, no scrolling and a 40-pixel button, the left edge is 92 - 20 = 72.
    return std::max(0, std::min(left, m_boxWidth - buttonWidth));
}

std::optional<MediaRequest> AnalysisView::picture(const std::string& exchangeDir,
                                                  int session) const {
    if (!pictureVisible()) return std::nullopt;
    const std::string dir = withSlash(exchangeDir);
    MediaRequest r;
    r.path = dir + m_picture + "." + std::to_string(session);
    r.richText = endsWith(cp1251Lower(m_picture), ".rtf");
    // The failure message names the file without the session number, unlike the path.
    r.failText = std::string("Не удалось загрузить файл '"_cp) + dir + m_picture + "'";
    return r;
}

}  // namespace quizora::srv
