#pragma once
// The five answer rows of the question editor: a tick, the answer (or the
// left item of a pair) and the right item of a pair. The rows take the
// shape of the question kind and stay compact: filled rows first, then one
// row open for the next answer, the rest shut.

#include <array>
#include <string>

#include "quest.h"

namespace quizora::srv {

enum class Side { Left, Right };

struct AnswerRow {
    std::string left;          // AEdit: the answer, or the left item of a pair
    std::string right;         // BEdit: the right item of a pair
    bool ticked = false;       // CB: a right answer
    bool enabled = false;      // the edits take typing
    bool tickEnabled = false;  // the tick can be changed
    bool visible = true;

    bool blank() const;

    bool operator==(const AnswerRow&) const = default;
};

class AnswerRows {
public:
    static constexpr int kRows = kMaxAnswers;

    // Rows 0..4 stand for the window's rows 1..5.
    const AnswerRow& row(int i) const { return m_rows.at(static_cast<std::size_t>(i)); }
    const std::array<AnswerRow, kRows>& rows() const { return m_rows; }
    int kind() const { return m_kind; }
    // The right items are shown (kind 5 only).
    bool pairs() const { return m_kind == kKindMatching; }

    // The answers of a record in their editing form, then the shape of its
    // kind. Only a matching pair is split at its line break mark: an answer
    // of another kind keeps the mark as typed.
    void load(const TQuest& quest);
    // The rows take the shape of a kind (loaded or chosen). Kinds 2 and 3
    // keep row 1 only; the others compact. An unknown kind keeps the rows
    // as the choice kinds do.
    void shape(int kind);
    // A text typed into an open row; the rows compact afterwards (not for
    // kinds 2 and 3). Shut rows take no text.
    void setText(int row, Side side, std::string text);
    // A click on a tick that can be changed; while the kind is 0, ticking
    // one box unticks the others.
    void setTick(int row, bool ticked);

    // Whether the row holds an answer for the kind now chosen: the right
    // item counts only for pairs, since no other kind stores it.
    bool filled(int row) const;

private:
    void compact();
    void shut(AnswerRow& row);
    // Kinds 4 and 5: every tick is fixed, set where its row is open.
    bool fixedTicks() const;

    std::array<AnswerRow, kRows> m_rows{};
    int m_kind = kKindOne;
};

// Where the answer edits go for a window width.
struct AnswerLayout {
    int leftWidth = 0;
    int rightX = 0;
    int rightWidth = 0;
    bool rightVisible = false;

    bool operator==(const AnswerLayout&) const = default;
};
AnswerLayout answerLayout(int kind, int windowWidth);

}  // namespace quizora::srv
