#pragma once
// The digest a self-checking web page compares typed answers with, so the
// page carries no right answer in clear.

#include <string>
#include <string_view>

namespace quizora {

// Lower case (Windows-1251 rules), UTF-8, then the lower-case MD5 hex of
// each "$%$" alternative, joined by "&".
std::string answerDigest(std::string_view answer);

}  // namespace quizora
