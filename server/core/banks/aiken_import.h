#pragma once
// Questions of an Aiken file: a question line, options "A) ..." or
// "A. ...", and "ANSWER: X".

#include <string_view>

#include "banks/bank_import.h"

namespace quizora::srv {

// Each question becomes kind 0 (one right option). A question text may run
// over several lines (joined as line breaks). A question without options,
// without an "ANSWER:" line or whose answer names no option is skipped and
// listed. The file is UTF-8 (a byte order mark is allowed) or, when its
// bytes are not valid UTF-8, Windows-1251.
BankRead readAiken(std::string_view bytes);

}  // namespace quizora::srv
