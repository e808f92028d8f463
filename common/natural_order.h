#pragma once
// The order in which the catalog lists tests: digit runs compare as numbers,
// so "Тест 2" comes before "Тест 10".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quizora {

// Negative when a comes first, positive when b does, 0 when they count as
// equal. Runs of decimal digits in both texts compare by their numeric
// value (of any length), other bytes as unsigned values; when either text
// runs out the two are equal, so a text and its prefix compare equal, as do
// "a1" and "a01".
int naturalCompare(std::string_view a, std::string_view b);
inline bool naturalLess(std::string_view a, std::string_view b) {
    return naturalCompare(a, b) < 0;
}

// Positions of the texts in natural order. Texts that compare equal keep
// their input order. Equality is not transitive ("a" equals "aa" and "ab",
// which differ), so this is a merge sort that stays in bounds and gives a
// deterministic result whatever the texts.
std::vector<std::size_t> naturalOrder(const std::vector<std::string_view>& texts);

// Sorts in place; equal texts (by the rule above) end up in byte order.
void naturalSort(std::vector<std::string>& texts);

}  // namespace quizora
