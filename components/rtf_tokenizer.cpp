/*
 * Walks the input once with a single cursor, m_pos. next() skips line ends and returns the
 * one-byte group tokens. It hands a backslash to controlWord() and otherwise gathers a text run up
 * to the next brace, backslash or line end. controlWord() reads hex bytes, control symbols and
 * control words with an optional signed parameter, and for \binN swallows the next N bytes as one
 * Binary token. Every word and text is a view into the input, so the input must outlive the
 * tokens, and once the input is used up each call returns End.
 */
#include "rtf_tokenizer.h"

#include <algorithm>
#include <limits>

namespace quizora {

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

RtfToken RtfTokenizer::next() {
    const std::size_t size = m_data.size();
    // Line ends between tokens mean nothing in RTF.
    while (m_pos < size && (m_data[m_pos] == '\r' || m_data[m_pos] == '\n')) ++m_pos;
    RtfToken token;
    // Past the end, the default token (End) comes back on every call.
    if (m_pos >= size) return token;
    const char c = m_data[m_pos];
    if (c == '{') {
        ++m_pos;
        token.kind = RtfTokenKind::GroupStart;
        return token;
    }
    if (c == '}') {
        ++m_pos;
        token.kind = RtfTokenKind::GroupEnd;
        return token;
    }
    if (c == '\\') return controlWord();
    // A text run also stops before a line end, so the skip at the top drops it: "ab\r\ncd" gives
    // the runs "ab" and "cd" with nothing between them.
    const std::size_t start = m_pos;
    while (m_pos < size) {
        const char t = m_data[m_pos];
        if (t == '{' || t == '}' || t == '\\' || t == '\r' || t == '\n') break;
        ++m_pos;
    }
    token.kind = RtfTokenKind::Text;
    token.text = m_data.substr(start, m_pos - start);
    return token;
}

RtfToken RtfTokenizer::controlWord() {
    const std::size_t size = m_data.size();
    RtfToken token;
    ++m_pos;  // the backslash
    // A backslash as the last byte ends the stream with End rather than giving a symbol.
    if (m_pos >= size) {
        token.kind = RtfTokenKind::End;
        return token;
    }
    const char c = m_data[m_pos];
    if (c == '\'') {
        ++m_pos;
        int value = 0;
        int digits = 0;
        // At most two hex digits are read. "\'4g" gives the byte 0x04 and leaves "g" to the next
        // token, and a third hex digit is also left to the next token.
        while (digits < 2 && m_pos < size) {
            const int h = hexValue(m_data[m_pos]);
            if (h < 0) break;
            value = value * 16 + h;
            ++digits;
            ++m_pos;
        }
        token.kind = RtfTokenKind::HexByte;
        token.byte = static_cast<unsigned char>(value);
        if (digits == 0) token.kind = RtfTokenKind::Text;  // a lone \' shows nothing
        return token;
    }
    // Any other non-letter after the backslash becomes a one-character symbol, so "\{" and "\\"
    // carry the brace or the backslash itself.
    if (!isLetter(c)) {
        ++m_pos;
        token.kind = RtfTokenKind::ControlSymbol;
        // "\" before a line end is a paragraph mark.
        token.symbol = (c == '\r' || c == '\n') ? '\n' : c;
        return token;
    }
    const std::size_t start = m_pos;
    while (m_pos < size && isLetter(m_data[m_pos])) ++m_pos;
    token.kind = RtfTokenKind::ControlWord;
    // Letters past kMaxWordLength are consumed but left out of the word, so a 40-letter word
    // yields its first 32 letters and no stray text.
    token.word = m_data.substr(start, std::min(m_pos - start, kMaxWordLength));
    // A parameter is digits, or a minus directly followed by a digit; a lone "-" is left for the
    // next token as text.
    if (m_pos < size && (isDigit(m_data[m_pos]) || (m_data[m_pos] == '-' && m_pos + 1 < size &&
                                                    isDigit(m_data[m_pos + 1])))) {
        const bool negative = m_data[m_pos] == '-';
        if (negative) ++m_pos;
        std::int64_t value = 0;
        std::size_t digits = 0;
        while (m_pos < size && isDigit(m_data[m_pos])) {
            // Digits past kMaxParamDigits are read but not added, so ten digits keep the int64 far
            // from overflow. The result is then clamped to int32: "\fs99999999999" keeps
            // 9999999999 and becomes 2147483647.
            if (digits < kMaxParamDigits) value = value * 10 + (m_data[m_pos] - '0');
            ++digits;
            ++m_pos;
        }
        if (negative) value = -value;
        constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
        token.param = static_cast<std::int32_t>(value < kMin ? kMin : value > kMax ? kMax : value);
        token.hasParam = true;
    }
    // One space ends a control word and belongs to it.
    if (m_pos < size && m_data[m_pos] == ' ') ++m_pos;
    // \binN takes the next N raw bytes, braces and backslashes included, as one Binary token,
    // after the single space skipped above. An N beyond the remaining input takes just the rest,
    // and a negative N takes none.
    if (token.word == "bin" && token.hasParam) {
        const std::size_t left = size - m_pos;
        const std::size_t n =
            token.param < 0 ? 0 : std::min(left, static_cast<std::size_t>(token.param));
        token.kind = RtfTokenKind::Binary;
        token.text = m_data.substr(m_pos, n);
        m_pos += n;
    }
    return token;
}

}  // namespace quizora
