#include "natural_order.h"

#include <algorithm>

#include "text_util.h"

namespace quizora {

namespace {

// Compares the digit runs at the start of a and b by value, without
// converting them (a run may be longer than any integer type), and moves
// both past their runs.
int compareDigitRuns(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
    auto run = [](std::string_view s, std::size_t& pos) {
        std::size_t start = pos;
        while (pos < s.size() && isDigit(s[pos])) ++pos;
        std::string_view digits = s.substr(start, pos - start);
        std::size_t zeros = 0;
        while (zeros < digits.size() && digits[zeros] == '0') ++zeros;
        return digits.substr(zeros);
    };
    std::string_view x = run(a, i);
    std::string_view y = run(b, j);
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int naturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            int c = compareDigitRuns(a, i, b, j);
            if (c != 0) return c;
            continue;
        }
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[j]);
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    return 0;
}

std::vector<std::size_t> naturalOrder(const std::vector<std::string_view>& texts) {
    const std::size_t n = texts.size();
    std::vector<std::size_t> order(n), buffer(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    // Bottom-up merge: takes from the right run only when its head is
    // strictly less, which keeps equal texts in input order.
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            std::size_t mid = std::min(lo + width, n);
            std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t l = lo, r = mid, out = lo;
            while (l < mid && r < hi) {
                if (naturalLess(texts[order[r]], texts[order[l]]))
                    buffer[out++] = order[r++];
                else
                    buffer[out++] = order[l++];
            }
            while (l < mid) buffer[out++] = order[l++];
            while (r < hi) buffer[out++] = order[r++];
        }
        order.swap(buffer);
    }
    return order;
}

void naturalSort(std::vector<std::string>& texts) {
    std::sort(texts.begin(), texts.end());
    std::vector<std::string_view> views(texts.begin(), texts.end());
    std::vector<std::size_t> order = naturalOrder(views);
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (std::size_t k : order) sorted.push_back(std::move(texts[k]));
    texts.swap(sorted);
}

}  // namespace quizora
