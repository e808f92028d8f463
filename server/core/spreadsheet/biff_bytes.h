/*
 * Appends numbers to a byte string low byte first: putByte keeps the low 8 bits, putWord the low
 * 16, and putDouble writes the eight bytes of the double's bit pattern.
 */
#pragma once
// Little-endian numbers as the worksheet file stores them.

#include <cstdint>
#include <cstring>
#include <string>

namespace quizora::srv::biff {

inline void putByte(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFFu));
}

inline void putWord(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFFu));
    out.push_back(static_cast<char>((value >> 8) & 0xFFu));
}

inline void putDouble(std::string& out, double value) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFFu));
}

}  // namespace quizora::srv::biff
