#pragma once
// Reads back a written worksheet file for the tests: its records in order
// and its cells by position (1-based, as the writer takes them).

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quizora::testing {

struct BiffRecord {
    unsigned type = 0;
    std::string body;
};

inline unsigned biffWord(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

inline double biffDouble(const std::string& s, std::size_t at) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(s[at + i]);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Records up to the end of the bytes; a record that runs past the end is
// returned with what there is of its body.
inline std::vector<BiffRecord> biffRecords(const std::string& bytes) {
    std::vector<BiffRecord> out;
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        BiffRecord r;
        r.type = biffWord(bytes, at);
        const unsigned len = biffWord(bytes, at + 2);
        r.body = bytes.substr(at + 4, len);
        out.push_back(r);
        at += 4 + len;
    }
    return out;
}

struct BiffCell {
    unsigned type = 0;  // 0x0004 label, 0x0002 integer, 0x0003 number, 0x0006 formula
    unsigned font = 0;  // the font word: 0, 0x4000, 0x8000, 0xC000
    unsigned style = 0;
    std::string text;  // labels
    double value = 0;  // integers and numbers
    std::string expr;  // formulas: the parsed expression
};

using BiffSheet = std::map<std::pair<int, int>, BiffCell>;

inline BiffSheet biffCells(const std::string& bytes) {
    BiffSheet sheet;
    for (const auto& r : biffRecords(bytes)) {
        if (r.type != 0x0004 && r.type != 0x0002 && r.type != 0x0003 && r.type != 0x0006) continue;
        BiffCell c;
        c.type = r.type;
        const int row = static_cast<int>(biffWord(r.body, 0)) + 1;
        const int col = static_cast<int>(biffWord(r.body, 2)) + 1;
        c.font = static_cast<unsigned char>(r.body[4]) | static_cast<unsigned char>(r.body[5]) << 8;
        c.style = static_cast<unsigned char>(r.body[6]);
        if (r.type == 0x0004)
            c.text = r.body.substr(8, static_cast<unsigned char>(r.body[7]));
        else if (r.type == 0x0002)
            c.value = biffWord(r.body, 7);
        else if (r.type == 0x0003)
            c.value = biffDouble(r.body, 7);
        else
            c.expr = r.body.substr(17, static_cast<unsigned char>(r.body[16]));
        sheet[{row, col}] = c;
    }
    return sheet;
}

// Little-endian bytes for expected record images.
inline std::string bytesOf(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

}  // namespace quizora::testing
