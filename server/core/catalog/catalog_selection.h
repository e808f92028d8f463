#pragma once
// Which questions of the catalog's list are selected: a sorted set of rows
// with an anchor (where Shift ranges start) and a current row (where the
// arrow keys move from), plus the list's focus row, which Edit acts on.

#include <set>
#include <vector>

namespace quizora::srv {

struct KeyMods {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

class ListSelection {
public:
    const std::set<int>& rows() const { return m_rows; }
    std::vector<int> sorted() const { return {m_rows.begin(), m_rows.end()}; }
    bool empty() const { return m_rows.empty(); }
    int count() const { return static_cast<int>(m_rows.size()); }
    bool contains(int row) const { return m_rows.count(row) != 0; }
    // -1 when nothing is selected.
    int first() const { return m_rows.empty() ? -1 : *m_rows.begin(); }
    int last() const { return m_rows.empty() ? -1 : *m_rows.rbegin(); }
    // Two selected rows that follow each other in order lie more than one
    // apart.
    bool hasGap() const;

    int anchor() const { return m_anchor; }
    int current() const { return m_current; }
    // The list's focus row; -1 when the list has none.
    int focus() const { return m_focus; }

    // A mouse press on a row of a list of rowCount rows.
    void press(int row, int rowCount, KeyMods mods);
    // The Up or Down arrow key was released in the list.
    void arrowReleased(bool up, bool shift, int rowCount);
    // The list lost the keyboard focus: its focus row goes, the selection stays.
    void leaveList() { m_focus = -1; }

    // Nothing selected, no anchor, no focus row.
    void clear();
    // That row alone, as anchor, current and focus row.
    void selectOnly(int row);
    // Adds a row and makes it the current and the focus row.
    void addRow(int row);
    // Two neighbouring rows swap places; the selection, anchor, current
    // and focus row follow their rows.
    void swapRows(int a, int b);
    // The focus row becomes the first selected row.
    void focusFirst() { m_focus = first(); }

private:
    void selectRange(int from, int to);

    std::set<int> m_rows;
    int m_anchor = -1;
    int m_current = -1;
    int m_focus = -1;
};

}  // namespace quizora::srv
