#pragma once
// Moodle XML: the question bank format Moodle imports (one <quiz> of
// <question> elements, HTML texts, pictures embedded in base64).

#include <string>

#include "banks/bank_export.h"

namespace quizora::srv {

// The UTF-8 document of the questions, one category named after the test.
std::string formatMoodleXml(const BankSource& source, BankExportReport& report);

// Base64 as Moodle embeds files (no line breaks).
std::string base64Encode(std::string_view data);

}  // namespace quizora::srv
