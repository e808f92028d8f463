#pragma once
// The editor's controls that take the keyboard focus, as the engine names
// them to the window.

namespace quizora::srv {

enum class Control {
    None,       // a button or another control without text
    Memo,       // QMemo, the question text
    AEdit,      // the answer, or the left item of a pair
    BEdit,      // the right item of a pair
    FigEdit,    // the picture name
    SoundEdit,  // the sound name
};

struct Focus {
    Control control = Control::Memo;
    int row = 0;  // AEdit and BEdit: 0..4 for the rows 1..5

    bool operator==(const Focus&) const = default;
};

}  // namespace quizora::srv
