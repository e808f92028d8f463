#include "natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "cp1251.h"

namespace quizora {
namespace {

struct OrderCase {
    std::string a;
    std::string b;
    int expected;  // sign of naturalCompare(a, b)
};

int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(NaturalCompare, OrdersByNumbersAndUnsignedBytes) {
    const std::vector<OrderCase> cases = {
        {std::string("Тест 2 (t2)"_cp), std::string("Тест 10 (t10)"_cp), -1},
        {"A", "a", -1},
        {"file9z", "file10", -1},
        {"x0010", "x9", 1},
        {"a001b", "a1c", -1},
        // Longer than any integer type.
        {"n99999999999999999999999", "n100000000000000000000000", -1},
        {"n000000000000000000000000000001", "n2", -1},
        {"1a", "a", -1},  // a digit against a letter compares as bytes
        // Cyrillic bytes are above ASCII and ordered as unsigned values.
        {"z", std::string("а"_cp), -1},
        {std::string("а"_cp), std::string("я"_cp), -1},
        {std::string("Я"_cp), std::string("а"_cp), -1},
        // Equal: same text, equal numbers, a text and its prefix.
        {"abc", "abc", 0},
        {"a01", "a1", 0},
        {"ab", "abc", 0},
        {"", "x", 0},
        {"t2 (x)", "t002 (x)", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(naturalCompare(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(naturalCompare(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(NaturalSort, PutsEqualTextsInByteOrder) {
    std::vector<std::string> texts = {"t10", "t2a", "t2", "T1", "t02", "t1"};
    naturalSort(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"T1", "t1", "t02", "t2", "t2a", "t10"}));
}

TEST(NaturalSort, MatchesAComparisonSortWhenNoTwoTextsAreEqual) {
    // Texts end with a mark found nowhere else and have no leading zeros,
    // so no two distinct texts compare equal and the order is total.
    std::mt19937 rng(12345);
    std::vector<std::string> texts;
    for (int i = 0; i < 500; ++i) {
        std::string t;
        int parts = 1 + static_cast<int>(rng() % 4);
        for (int p = 0; p < parts; ++p) {
            if (rng() % 2)
                t += std::to_string(rng() % 2000);
            else
                t += static_cast<char>("aBz "[rng() % 4]);
        }
        texts.push_back(t + "!");
    }
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    std::vector<std::string> expected = texts;
    std::shuffle(texts.begin(), texts.end(), rng);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    naturalSort(texts);
    EXPECT_EQ(texts, expected);
}

TEST(NaturalOrder, GivesAPermutationEvenForInconsistentEqualities) {
    // "a001" equals both others, which differ from each other: no order is
    // consistent with every pair, but the sort must still be sound.
    std::vector<std::string_view> texts = {"a0001a", "a1b", "a001", "a1b", "a0001a"};
    auto order = naturalOrder(texts);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(naturalOrder({}).empty());
}

}  // namespace
}  // namespace quizora
