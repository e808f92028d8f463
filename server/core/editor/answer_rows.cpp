/*
 * Keeps the editor's answer rows in step with the question kind. load splits a record's answers
 * into rows, and shape and compact rearrange the rows whenever the kind or a text changes. setText
 * and setTick are the only ways typing and clicks reach a row. compact is the one place that moves
 * rows: it opens the first blank row and shuts the rest, so after each edit of a choice kind the
 * filled rows sit on top with one open row below them. answerLayout stands apart and only turns a
 * window width into positions for the edits.
 */
#include "editor/answer_rows.h"

#include <algorithm>
#include <utility>

#include "editor/edit_forms.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// Joins the left and right items of a matching answer in its stored form; load splits at the first
// occurrence only.
constexpr std::string_view kPairSeparator = "&#&";

// Kinds with one typed answer use only the first row, and that row is always ticked.
bool singleAnswer(int kind) {
    return kind == kKindNumber || kind == kKindString;
}

}  // namespace

bool AnswerRow::blank() const {
    return trimView(left).empty() && trimView(right).empty();
}

void AnswerRows::load(const TQuest& quest) {
    m_kind = quest.Kind;
    // Count can lie outside 0..kRows in a record; clamping keeps the loop from reading slots the
    // record does not claim. For example, Count 7 loads five rows and Count -1 loads none.
    const int count = std::clamp<int>(quest.Count, 0, kRows);
    for (int i = 0; i < kRows; ++i) {
        AnswerRow& r = m_rows[static_cast<std::size_t>(i)];
        r.visible = true;
        // Rows past the record's count are emptied and locked, so no text from an earlier question
        // survives.
        if (i >= count) {
            shut(r);
            continue;
        }
        std::string answer = quest.Answer[static_cast<std::size_t>(i)];
        // The editing form is applied before the split, so a stored "|" is shown as "\|".
        if (usesAlternatives(m_kind)) answer = toEditingForm(answer);
        // Only matching answers are split; for any other kind the separator stays in the left
        // text.
        std::size_t mark = pairs() ? answer.find(kPairSeparator) : std::string::npos;
        if (mark != std::string::npos) {
            r.left = trim(std::string_view(answer).substr(0, mark));
            r.right = trim(std::string_view(answer).substr(mark + kPairSeparator.size()));
        } else {
            r.left = trim(answer);
            r.right.clear();
        }
        r.ticked = quest.Right[static_cast<std::size_t>(i)] != 0;
        r.enabled = true;
        // For kinds with fixed ticks, the loaded tick is kept but cannot be clicked.
        r.tickEnabled = !fixedTicks();
    }
    // shape then shuts or compacts the rows for the kind, so the row states set above are only a
    // starting point.
    shape(m_kind);
}

void AnswerRows::shape(int kind) {
    m_kind = kind;
    // Row 0 becomes the single answer and is forced ticked; every other row is emptied and hidden,
    // so switching back to a choice kind brings none of them back.
    if (singleAnswer(kind)) {
        AnswerRow& first = m_rows[0];
        first.visible = true;
        first.enabled = true;
        first.ticked = true;
        first.tickEnabled = false;
        for (int i = 1; i < kRows; ++i) {
            AnswerRow& r = m_rows[static_cast<std::size_t>(i)];
            shut(r);
            r.visible = false;
        }
        return;
    }
    // Every row is made visible and tickable first; compact then shuts all but the filled rows and
    // one blank row, and for fixed-tick kinds it ticks and locks them.
    for (AnswerRow& r : m_rows) {
        r.visible = true;
        r.tickEnabled = true;
    }
    compact();
}

void AnswerRows::setText(int row, Side side, std::string text) {
    // Out-of-range rows and shut rows ignore the text, so only open rows can add answers.
    if (row < 0 || row >= kRows) return;
    AnswerRow& r = m_rows[static_cast<std::size_t>(row)];
    if (!r.enabled) return;
    std::string& field = side == Side::Left ? r.left : r.right;
    // Returning here skips compact, so setting the same text again does not reorder the rows.
    if (field == text) return;
    field = std::move(text);
    // Compacting after each edit moves a row the user emptied to the end. For example, clearing
    // row 1 of three filled rows moves rows 2 and 3 up to rows 1 and 2.
    if (!singleAnswer(m_kind)) compact();
}

void AnswerRows::setTick(int row, bool ticked) {
    if (row < 0 || row >= kRows) return;
    AnswerRow& r = m_rows[static_cast<std::size_t>(row)];
    // Locked ticks ignore clicks: shut rows, single-answer kinds and fixed-tick kinds.
    if (!r.tickEnabled) return;
    r.ticked = ticked;
    // Ticking a row in kind kKindOne clears the tick of every other row.
    if (ticked && m_kind == kKindOne)
        for (int i = 0; i < kRows; ++i)
            if (i != row) m_rows[static_cast<std::size_t>(i)].ticked = false;
}

bool AnswerRows::filled(int row) const {
    // at() throws for a row outside 0..kRows-1, whereas setText and setTick ignore such a row.
    const AnswerRow& r = m_rows.at(static_cast<std::size_t>(row));
    // For pairs, a row holding only a right item counts as filled.
    if (pairs()) return !r.blank();
    return !trimView(r.left).empty();
}

void AnswerRows::compact() {
    // Blank rows go to the end, the filled ones keep their order.
    for (int first = 0; first < kRows; ++first) {
        // Each blank row found with a filled row below it makes every row below it move up by one,
        // and the last row is cleared.
        if (!m_rows[static_cast<std::size_t>(first)].blank()) continue;
        int later = first + 1;
        while (later < kRows && m_rows[static_cast<std::size_t>(later)].blank()) ++later;
        // Only blank rows remain below, so nothing further moves.
        if (later == kRows) break;
        // Only texts and ticks move; the enabled and tick states are reset by the pass below.
        for (int i = first; i + 1 < kRows; ++i) {
            AnswerRow& to = m_rows[static_cast<std::size_t>(i)];
            AnswerRow& from = m_rows[static_cast<std::size_t>(i + 1)];
            to.left = std::move(from.left);
            to.right = std::move(from.right);
            to.ticked = from.ticked;
        }
        AnswerRow& last = m_rows[kRows - 1];
        last.left.clear();
        last.right.clear();
        last.ticked = false;
        // Trace for A, blank, blank, B: at first=1 the shift gives A, blank, B, blank. Row 1 is
        // looked at again and the shift gives A, B, blank, blank. Then only blank rows remain
        // below and the loop ends.
        --first;  // look at the row that moved up
    }

    // Filled rows and the first blank one are open; the rest are shut.
    bool open = true;
    // Rows stay open up to and including the first blank one, which is left open for the next
    // answer; every row after it is emptied and shut.
    for (AnswerRow& r : m_rows) {
        if (!open) {
            shut(r);
            continue;
        }
        r.enabled = true;
        r.tickEnabled = !fixedTicks();
        // Fixed-tick kinds tick every open row, including the blank one; buildRecord skips blank
        // rows, so that tick is never stored.
        if (fixedTicks()) r.ticked = true;
        if (r.blank()) open = false;
    }

    // Several ticks can reach here, for example from a loaded record; in kind kKindOne only the
    // first ticked row keeps its tick.
    if (m_kind == kKindOne) {
        bool seen = false;
        for (AnswerRow& r : m_rows) {
            if (r.ticked && seen) r.ticked = false;
            if (r.ticked) seen = true;
        }
    }
}

// Leaves visible as it is; the caller decides that.
void AnswerRows::shut(AnswerRow& r) {
    r.left.clear();
    r.right.clear();
    r.ticked = false;
    r.enabled = false;
    r.tickEnabled = false;
}

bool AnswerRows::fixedTicks() const {
    return m_kind == kKindVariants || m_kind == kKindMatching;
}

// Matching splits the width evenly between two edits: a width of 985 gives extra 100, both widths
// 300 and the right edit at x 415. Any other kind uses one edit and keeps the right edit hidden.
AnswerLayout answerLayout(int kind, int windowWidth) {
    AnswerLayout layout;
    if (kind == kKindMatching) {
        const int extra = (windowWidth - 785) / 2;
        layout.leftWidth = extra + 200;
        layout.rightWidth = extra + 200;
        layout.rightX = extra + 315;
        layout.rightVisible = true;
    } else {
        layout.leftWidth = windowWidth - 365;
    }
    return layout;
}

}  // namespace quizora::srv
