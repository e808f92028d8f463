#pragma once
// Splits RTF bytes into groups, control words, control symbols, text runs,
// hex bytes (\'xx) and binary data (\binN). One pass, no allocation: every
// token points into the input.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quizora {

enum class RtfTokenKind {
    GroupStart,
    GroupEnd,
    ControlWord,    // \word or \wordN; word, hasParam, param
    ControlSymbol,  // \ and one character other than a letter, digit or "'"; symbol
    Text,           // a run of plain bytes (line ends removed); text
    HexByte,        // \'xx; byte
    Binary,         // the bytes after \binN; text
    End,
};

struct RtfToken {
    RtfTokenKind kind = RtfTokenKind::End;
    std::string_view word;
    std::string_view text;
    std::int32_t param = 0;
    bool hasParam = false;
    char symbol = 0;
    unsigned char byte = 0;
};

class RtfTokenizer {
public:
    // Longer control words are cut to this many letters (the rest are read
    // and dropped); longer parameters are clamped.
    static constexpr std::size_t kMaxWordLength = 32;
    static constexpr std::size_t kMaxParamDigits = 10;

    explicit RtfTokenizer(std::string_view data) : m_data(data) {}

    RtfToken next();
    std::size_t position() const { return m_pos; }

private:
    RtfToken controlWord();

    std::string_view m_data;
    std::size_t m_pos = 0;
};

}  // namespace quizora
