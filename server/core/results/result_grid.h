#pragma once
// The results grid of the session window without the screen: cell texts
// and objects, sort state, column widths, and the rules the window draws
// and hints by.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "results/result_data.h"

namespace quizora::srv {

enum SortKey : int {
    kSortParticipant = 0,
    kSortComputer = 1,
    kSortResult = 2,
    kSortMark = 3,
};

// Stable: results with equal keys keep their order in the list. Result and
// mark both sort by score.
void sortResults(std::vector<ResultEntry>& results, int key, bool descending);

// What a cell shows, as the window draws it.
struct CellView {
    std::string_view icon;  // bitmap resource at the left edge, or empty
    std::string text;
    std::string greyText;  // drawn right after `text`, in grey
    int indent = 0;        // pixels before the text
    bool bold = false;
    bool centred = false;
};

class ResultGrid {
public:
    static constexpr int kColumns = 4;
    static constexpr std::array<int, kColumns> kWidths{290, 105, 102, 89};
    // The first column leaves room for the scroll bar when rows overflow.
    static constexpr int kNarrowFirstWidth = 273;
    static constexpr int kIconArea = 24;
    static constexpr int kNameIndent = 21;
    static constexpr int kTextIndent = 2;
    static constexpr int kGridLine = 1;

    // `questionCount` goes into the result column: «75 (15 из 20)».
    explicit ResultGrid(int questionCount);

    void setQuestionCount(int count) { m_questionCount = count; }

    int sortKey() const { return m_key; }
    bool descending() const { return m_descending; }
    void setSort(int key, bool descending);

    // Sorts the list by the sort state, then fills the grid from it.
    void sortAndFill(std::vector<ResultEntry>& results);
    // Column 0, 1 or 3 sorts by that column, any other by result; the key in
    // use flips its direction, a new key starts ascending. Then sorts.
    void headerClick(int column, std::vector<ResultEntry>& results);

    // Results + 1 rows, at least 2; rows beyond the results are empty.
    // Only cells whose text or object differs are rewritten.
    void fill(const std::vector<ResultEntry>& results);
    // Cells (column, row) rewritten by the last fill.
    const std::vector<std::pair<int, int>>& changedCells() const { return m_changed; }

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int resultCount() const { return static_cast<int>(m_data.size()); }
    // Empty outside the grid.
    const std::string& cell(int column, int row) const;
    // Column 0: status; column 1: final number; 0 elsewhere.
    int object(int column, int row) const;
    // The result shown in a data row; null for the heading and empty rows.
    const ResultEntry* entry(int row) const;

    // The grid's client height and row height, for the width rule.
    void setViewport(int clientHeight, int rowHeight);
    bool rowsFit() const;
    int columnWidth(int column) const;

    // "количество верных ответов": shows the bracketed part of column 2.
    void setShowQuestCounter(bool on) { m_showCounter = on; }
    bool showQuestCounter() const { return m_showCounter; }

    // Second, fourth, ... data rows are drawn on light grey (246, 246, 246).
    static bool greyRow(int row) { return row > 0 && row % 2 == 0; }
    // Finished in any of the three ways: icon and bold result.
    bool finishedRow(int row) const;
    // IMGUP or IMGDOWN on the sorted column's heading, else empty.
    std::string_view headerArrow(int column) const;
    CellView view(int column, int row) const;

    // Text to show when the mouse is at `x` pixels into a cell; `textWidth`
    // measures a text in the grid's font. Nothing when no hint applies.
    std::optional<std::string> hintAt(int column, int row, int x,
                                      const std::function<int(std::string_view)>& textWidth) const;

    // Lines a row's hint adds, by station prefix: what its station reported
    // beside the result (leaving the test window, extra time, continuing).
    void setStationNotes(std::map<std::string, std::vector<std::string>> notes) {
        m_notes = std::move(notes);
    }
    // Nothing for rows without notes.
    const std::vector<std::string>* stationNotes(int row) const;

    // The answer-log file name of a data row; nothing for the heading, empty
    // rows and a participant shown as "???".
    std::optional<std::string> answerLogNameAt(int row) const;

private:
    struct Cell {
        std::string text;
        int object = 0;
    };
    using Row = std::array<Cell, kColumns>;

    void setCell(int column, int row, std::string text, int object);

    int m_questionCount;
    int m_key = kSortResult;
    bool m_descending = true;
    bool m_showCounter = false;
    int m_clientHeight = -1;  // unknown: rows count as fitting
    int m_rowHeight = 24;
    std::vector<Row> m_rows;
    std::vector<ResultEntry> m_data;  // the results in row order
    std::vector<std::pair<int, int>> m_changed;
    std::map<std::string, std::vector<std::string>> m_notes;
};

// Icon resource of a status, for white or grey rows.
std::string_view statusIcon(int status, bool grey);

}  // namespace quizora::srv
