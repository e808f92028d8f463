#pragma once
// Reading IMS QTI 2.1 content packages back: the items of our own export
// (exactly, with the kind each item's label names) and other systems'
// items of the kinds we have. The package is read from memory; nothing is
// written anywhere here: pictures and sounds come back as bytes with a
// plain file name for the import to place in the test folder.

#include <string_view>

#include "banks/bank_import.h"

namespace quizora::srv {

// Every assessment item the manifest lists, in its order. A package that
// cannot be opened (not a zip, over the limits, unsafe names, no
// manifest) gives only an error; an item that cannot become a question is
// skipped with its reason.
BankRead readQtiPackage(std::string_view bytes);

}  // namespace quizora::srv
