#pragma once
// Questions of a GIFT file (Moodle's plain-text question format).

#include <optional>
#include <string_view>

#include "banks/bank_import.h"

namespace quizora::srv {

// The documented syntax: questions separated by blank lines, "//" comment
// lines, "::title::", the text formats "[html]", "[plain]", "[moodle]" and
// "[markdown]", the escapes \~ \= \# \{ \} \: \\ \n, and the answer block in braces: choice (=
// right, ~ wrong, ~%50% weights), true/false ({T}, {FALSE}), short answer
// ({=a =b}), numerical ({#5}, {#5:1}, {#1..3}) and matching
// ({=a -> b}). Text after the block makes a missing-word question (the
// block's place shown as a gap). An empty block (essay) and a question
// without a block (description) are skipped. A brace that is not closed,
// or closed without being opened, refuses the whole file with its line.
// Every answer may open with its own text format ("~[plain]blue");
// Markdown is reduced to our markup. Feedback ("#" after an answer,
// "####" after all of them) has no place here and is noted. The text's
// encoding is found as bankTextToUtf8 finds it; text not valid in it
// refuses the file (badEncoding).
BankRead readGift(std::string_view bytes, std::optional<BankEncoding> encoding = std::nullopt);

}  // namespace quizora::srv
