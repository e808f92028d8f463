#pragma once
// Questions of a Moodle XML bank (<quiz> of <question type="...">).

#include <string_view>

#include "banks/bank_import.h"

namespace quizora::srv {

// Multiple choice (single and multiple), true/false, short answer,
// numerical and matching questions become our kinds (bank_mapping.h);
// the question text's first embedded picture becomes the question's
// picture. Categories and every other type are listed as skipped.
BankRead readMoodleXml(std::string_view bytes);

}  // namespace quizora::srv
