#pragma once
// Questions of an Aiken file: a question line, options "A) ..." or
// "A. ...", and "ANSWER: X".

#include <optional>
#include <string_view>

#include "banks/bank_import.h"

namespace quizora::srv {

// Each question becomes kind 0 (one right option). A question text may run
// over several lines (joined as line breaks). A question without options,
// without an "ANSWER:" line or whose answer names no option is skipped and
// listed. A file without one valid question is refused as a whole (it is
// hardly an Aiken file). The encoding is found as bankTextToUtf8 finds it;
// text not valid in it refuses the file (badEncoding).
BankRead readAiken(std::string_view bytes, std::optional<BankEncoding> encoding = std::nullopt);

}  // namespace quizora::srv
