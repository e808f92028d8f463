#pragma once
// A picture a bank brings with a question, made one the stations show
// (BMP, JPEG, GIF, RTF): shared by every bank format so that the same
// picture comes over the same way whichever format carried it.

#include <string>
#include <string_view>

#include "banks/bank_import.h"

namespace quizora::srv {

// Gives the question the picture (utf8Name as the bank names it): a PNG
// becomes a BMP; a file whose name says another format than its bytes is
// renamed by its bytes; a picture the stations cannot show is kept in the
// test folder for the teacher when it is a PNG, and not given to the
// question. Every change is noted. With keepName, a plain name whose
// extension already fits the bytes is kept as it stands (our own packages
// name their files as the test did).
void takeBankPicture(std::string_view utf8Name, std::string bytes, BankQuestion& out,
                     bool keepName = false);

}  // namespace quizora::srv
