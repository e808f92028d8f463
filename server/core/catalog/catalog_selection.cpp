/*
 * Implements the selection rules of the question list: mouse presses and arrow-key releases become
 * a sorted row set with anchor, current and focus rows, and row swaps carry all of these along.
 * Each press or arrow move that selects something ends with focusFirst, so the focus row is then
 * the lowest selected row.
 */
#include "catalog/catalog_selection.h"

#include <algorithm>

namespace quizora::srv {

bool ListSelection::hasGap() const {
    int previous = -1;
    for (int row : m_rows) {
        // Rows come ascending from the set, so a difference above one means a skipped row; {2,3,5}
        // returns true at 5.
        if (previous >= 0 && row - previous > 1) return true;
        previous = row;
    }
    return false;
}

void ListSelection::clear() {
    m_rows.clear();
    m_anchor = m_current = m_focus = -1;
}

void ListSelection::selectOnly(int row) {
    m_rows = {row};
    m_anchor = m_current = m_focus = row;
}

void ListSelection::addRow(int row) {
    m_rows.insert(row);
    m_current = m_focus = row;
}

void ListSelection::selectRange(int from, int to) {
    m_rows.clear();
    for (int r = std::min(from, to); r <= std::max(from, to); ++r) m_rows.insert(r);
}

void ListSelection::press(int row, int rowCount, KeyMods mods) {
    if (row < 0 || row >= rowCount) return;
    if (mods.shift) {
        if (m_anchor < 0 || m_anchor >= rowCount) {
            selectOnly(row);
        } else {
            // The range replaces the selection and moves current but keeps the anchor: anchor 2,
            // Shift-press 5 gives {2,3,4,5}; then Shift-press 1 gives {1,2}.
            selectRange(m_anchor, row);
            m_current = row;
        }
    } else if (mods.ctrl) {
        // Ctrl toggles: erase returning 0 means the row was not selected, so it is added and
        // becomes the anchor; otherwise anchor and current fall back to the last remaining row, or
        // -1 when none remain.
        if (m_rows.erase(row) == 0) {
            m_rows.insert(row);
            m_anchor = m_current = row;
        } else {
            m_anchor = m_current = last();
        }
    } else {
        selectOnly(row);
    }
    focusFirst();
}

void ListSelection::arrowReleased(bool up, bool shift, int rowCount) {
    // With no anchor the target is row 0 whatever the direction; otherwise it is one step from
    // current, and a step past either end does nothing.
    int target = m_anchor < 0 ? 0 : m_current + (up ? -1 : 1);
    if (target < 0 || target >= rowCount) return;
    if (shift && m_anchor >= 0 && m_anchor < rowCount) {
        selectRange(m_anchor, target);
        m_current = target;
    } else {
        selectOnly(target);
    }
    focusFirst();
}

void ListSelection::swapRows(int a, int b) {
    const bool hasA = contains(a);
    const bool hasB = contains(b);
    // The set changes only when exactly one of the two rows is selected; with both or neither
    // selected it looks the same after the swap.
    if (hasA != hasB) {
        m_rows.erase(hasA ? a : b);
        m_rows.insert(hasA ? b : a);
    }
    for (int* p : {&m_anchor, &m_current, &m_focus}) {
        if (*p == a)
            *p = b;
        else if (*p == b)
            *p = a;
    }
}

}  // namespace quizora::srv
