/*
 * Turns a list of results into a four-column grid of cell texts and objects, and answers what each
 * cell shows and hints. sortAndFill sorts the list by the grid's sort state, then fill copies it
 * into m_rows and m_data and records in m_changed only the cells that really changed. view,
 * hintAt, entry and answerLogNameAt read back from those rows and m_data, so they reflect the last
 * fill. Column 0's object carries the status and column 1's the final number; column widths depend
 * on the viewport set by setViewport.
 */
#include "results/result_grid.h"

#include <algorithm>

#include "cp1251.h"

namespace quizora::srv {

void sortResults(std::vector<ResultEntry>& results, int key, bool descending) {
    // The order of a bubble sort that exchanges only neighbours out of order:
    // a stable sort on the same key gives it without the quadratic cost.
    auto compare = [key](const ResultEntry& a, const ResultEntry& b) {
        // Three-way result; kSortResult, kSortMark and any unknown key fall to the score
        // comparison, so the result and mark columns sort alike.
        switch (key) {
            case kSortParticipant:
                return compareNoCase(a.name, b.name);
            case kSortComputer:
                return compareNoCase(a.data.computer, b.data.computer);
            default:
                return a.data.score < b.data.score ? -1 : (a.data.score > b.data.score ? 1 : 0);
        }
    };
    // Descending tests compare > 0 instead of reversing the ascending order, so equal entries keep
    // their list order both ways: scores 80a, 90, 80b descending give 90, 80a, 80b.
    if (descending)
        std::stable_sort(
            results.begin(), results.end(),
            [&](const ResultEntry& a, const ResultEntry& b) { return compare(a, b) > 0; });
    else
        std::stable_sort(
            results.begin(), results.end(),
            [&](const ResultEntry& a, const ResultEntry& b) { return compare(a, b) < 0; });
}

std::string_view statusIcon(int status, bool grey) {
    // Only the three final statuses have icons; kStatusWorking and any other value give an empty
    // name, so no icon is drawn.
    switch (status) {
        case kStatusFinished:
            return grey ? "IMGCHECKG" : "IMGCHECK";
        case kStatusTimeUp:
            return grey ? "IMGTIMEG" : "IMGTIME";
        case kStatusStopped:
            return grey ? "IMGCANCELG" : "IMGCANCEL";
        default:
            return {};
    }
}

ResultGrid::ResultGrid(int questionCount) : m_questionCount(questionCount) {
    // Starts with the heading row and one empty data row, the two-row minimum that fill keeps.
    m_rows.resize(2);
    m_rows[0][0].text = "Участник"_cp;
    m_rows[0][1].text = "Компьютер"_cp;
    m_rows[0][2].text = "Результат"_cp;
    m_rows[0][3].text = "Отметка"_cp;
}

void ResultGrid::setSort(int key, bool descending) {
    m_key = key;
    m_descending = descending;
}

void ResultGrid::sortAndFill(std::vector<ResultEntry>& results) {
    sortResults(results, m_key, m_descending);
    fill(results);
}

void ResultGrid::headerClick(int column, std::vector<ResultEntry>& results) {
    // SortKey values equal the column indexes, so columns 0, 1 and 3 are their own keys; column 2
    // and any out-of-range column map to kSortResult. From the default (result, descending),
    // clicking column 3 gives mark ascending, and a second click gives mark descending.
    int key = (column == 0 || column == 1 || column == 3) ? column : kSortResult;
    if (key == m_key) {
        m_descending = !m_descending;
    } else {
        m_key = key;
        m_descending = false;
    }
    sortAndFill(results);
}

void ResultGrid::setCell(int column, int row, std::string text, int object) {
    Cell& c = m_rows[row][column];
    // An unchanged cell is not recorded, so m_changed lists only real rewrites; fill sets each
    // cell once, after clearing the list.
    if (c.text == text && c.object == object) return;
    c.text = std::move(text);
    c.object = object;
    m_changed.emplace_back(column, row);
}

void ResultGrid::fill(const std::vector<ResultEntry>& results) {
    m_changed.clear();
    m_data = results;
    // With 3 results there are 4 rows; an empty list still keeps one blank data row. Rows dropped
    // by shrinking are not recorded in m_changed.
    const std::size_t rows = std::max<std::size_t>(results.size() + 1, 2);
    m_rows.resize(rows);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const ResultEntry& e = results[i];
        const TResultData& d = e.data;
        // These objects feed finishedRow, statusIcon and the status hint.
        setCell(0, row, e.name, d.status);
        setCell(1, row, d.computer, d.finalNumber);
        // Score 75 with 15 right of 20 questions gives "75 (15 из 20)"; view splits at " (" so the
        // bracket can be shown grey or hidden.
        std::string result = std::to_string(d.score);
        result += " (";
        result += std::to_string(d.rightCount);
        result += " из "_cp;
        result += std::to_string(m_questionCount);
        result += ')';
        setCell(2, row, std::move(result), 0);
        // Mark and time share one cell as "mark:time"; view shows only what comes before the first
        // ':'.
        setCell(3, row, std::to_string(d.mark) + ":" + d.time, 0);
    }
    // Only an empty list leaves a row here, row 1, which is blanked.
    for (std::size_t r = results.size() + 1; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c) setCell(c, static_cast<int>(r), {}, 0);
}

const std::string& ResultGrid::cell(int column, int row) const {
    // A static empty string, so out-of-range calls still return a valid reference.
    static const std::string kEmpty;
    if (column < 0 || column >= kColumns || row < 0 || row >= rowCount()) return kEmpty;
    return m_rows[row][column].text;
}

int ResultGrid::object(int column, int row) const {
    if (column < 0 || column >= kColumns || row < 0 || row >= rowCount()) return 0;
    return m_rows[row][column].object;
}

const ResultEntry* ResultGrid::entry(int row) const {
    // Row 0 is the heading, so row r maps to m_data[r - 1]; the blank row of an empty list lies
    // past resultCount and gives null.
    if (row < 1 || row > resultCount()) return nullptr;
    return &m_data[row - 1];
}

void ResultGrid::setViewport(int clientHeight, int rowHeight) {
    m_clientHeight = clientHeight;
    m_rowHeight = std::max(rowHeight, 1);
}

bool ResultGrid::rowsFit() const {
    if (m_clientHeight < 0) return true;
    // Each row takes its height plus one grid line: 10 rows of 24 pixels need 250. The product is
    // formed in long long so it cannot overflow int.
    const long long needed = static_cast<long long>(rowCount()) * (m_rowHeight + kGridLine);
    return needed <= m_clientHeight;
}

int ResultGrid::columnWidth(int column) const {
    if (column < 0 || column >= kColumns) return 0;
    if (column == 0 && !rowsFit()) return kNarrowFirstWidth;
    return kWidths[column];
}

bool ResultGrid::finishedRow(int row) const {
    // A record without a final suffix stores -1 as its final number, so it never counts as
    // finished.
    return row > 0 && object(1, row) >= 1;
}

std::string_view ResultGrid::headerArrow(int column) const {
    if (column != m_key) return {};
    return m_descending ? "IMGDOWN" : "IMGUP";
}

namespace {

std::string upTo(const std::string& text, char stop) {
    // When `stop` is absent, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find(stop));
}

}  // namespace

CellView ResultGrid::view(int column, int row) const {
    CellView v;
    // Heading cells are centred and carry the sort arrow; data cells are formatted per column from
    // the stored text.
    if (row == 0) {
        v.text = cell(column, 0);
        v.centred = true;
        v.icon = headerArrow(column);
        return v;
    }
    const std::string& text = cell(column, row);
    const bool finished = finishedRow(row);
    switch (column) {
        case 0:
            v.text = text;
            v.indent = kNameIndent;
            if (finished) v.icon = statusIcon(object(0, row), greyRow(row));
            break;
        case 1:
            // «WORK1@45120377» shows as WORK1.
            v.text = upTo(text, '@');
            v.indent = kTextIndent;
            break;
        case 2: {
            const std::size_t bracket = text.find(" (");
            v.text = text.substr(0, bracket);
            // Blank rows have no " (", so bracket is npos, the whole (empty) text stays, and no
            // grey part is added.
            if (m_showCounter && bracket != std::string::npos) v.greyText = text.substr(bracket);
            v.indent = kTextIndent;
            v.bold = finished;
            break;
        }
        case 3:
            v.text = upTo(text, ':');
            v.centred = true;
            v.bold = finished;
            break;
        default:
            break;
    }
    return v;
}

std::optional<std::string> ResultGrid::hintAt(
    int column, int row, int x, const std::function<int(std::string_view)>& textWidth) const {
    // Only data rows have hints. Over column 0's icon area the hint is the status text; over a
    // name or computer text it is that text in full when the column clips it. Notes are appended
    // in both cases, and notes alone are enough.
    const ResultEntry* e = entry(row);
    if (!e) return std::nullopt;
    const std::vector<std::string>* notes = stationNotes(row);
    // The station's notes go under the hint, one a line.
    auto withNotes = [notes](std::string hint) {
        if (notes)
            for (const auto& note : *notes) hint += (hint.empty() ? "" : "\n") + note;
        return hint;
    };
    if (column == 0 && x >= 0 && x < kIconArea) {
        std::string_view hint = statusHint(object(0, row));
        if (hint.empty() && !notes) return std::nullopt;
        return withNotes(std::string(hint));
    }
    if (column != 0 && column != 1) return std::nullopt;
    std::string text = column == 0 ? cell(0, row) : upTo(cell(1, row), '@');
    const int indent = column == 0 ? kNameIndent : kTextIndent;
    // Without a measuring function every text counts as fitting. A 280-pixel name needs 21 + 280 =
    // 301 > 290 pixels, so it is hinted in full.
    const bool fits = !textWidth || indent + textWidth(text) <= columnWidth(column);
    if (fits && !notes) return std::nullopt;
    return withNotes(std::move(text));
}

const std::vector<std::string>* ResultGrid::stationNotes(int row) const {
    const ResultEntry* e = entry(row);
    if (!e) return nullptr;
    auto it = m_notes.find(e->data.computer);
    // An empty notes list counts as none, so callers need only test the pointer.
    return it == m_notes.end() || it->second.empty() ? nullptr : &it->second;
}

std::optional<std::string> ResultGrid::answerLogNameAt(int row) const {
    const ResultEntry* e = entry(row);
    if (!e || e->name == "???") return std::nullopt;
    return answerLogName(e->data);
}

}  // namespace quizora::srv
