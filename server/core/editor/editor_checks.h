#pragma once
// What OK asks of a question before the editor lets it go, and the record
// it then writes.

#include <optional>
#include <string>
#include <string_view>

#include "editor/answer_rows.h"
#include "editor/controls.h"
#include "quest.h"

namespace quizora::srv {

struct CheckFailure {
    std::string message;
    Focus focus;  // where the teacher mends it

    bool operator==(const CheckFailure&) const = default;
};

// The checks in their order; the first that fails. text is the question
// text made from the memo.
std::optional<CheckFailure> checkQuestion(std::string_view text, std::string_view picture,
                                          const AnswerRows& rows);

// The record the controls describe: the question text (or "_" without
// one), the media names, the kind and the filled rows packed into answer
// slots in their stored form. Unused slots are empty and unticked.
TQuest buildRecord(std::string_view text, std::string_view picture, std::string_view sound,
                   const AnswerRows& rows);

// OK when no row gave an answer.
std::string_view noCompletePairMessage();

}  // namespace quizora::srv
