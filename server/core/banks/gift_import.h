#pragma once
// Questions of a GIFT file (Moodle's plain-text question format).

#include <string_view>

#include "banks/bank_import.h"

namespace quizora::srv {

// The documented syntax: questions separated by blank lines, "//" comment
// lines, "::title::", "[html]"/"[plain]" text formats, the escapes \~ \=
// \# \{ \} \: \\ \n, and the answer block in braces: choice (= right,
// ~ wrong, ~%50% weights), true/false ({T}, {FALSE}), short answer
// ({=a =b}), numerical ({#5}, {#5:1}, {#1..3}) and matching
// ({=a -> b}). Text after the block makes a missing-word question (the
// block's place shown as a gap). An empty block (essay) and a question
// without a block (description) are skipped. A brace that is not closed,
// or closed without being opened, refuses the whole file with its line.
// The file is UTF-8 (a byte order mark is allowed); bytes that are not
// UTF-8 are taken as Windows-1251.
BankRead readGift(std::string_view bytes);

}  // namespace quizora::srv
