/*
 * Converts Windows-1251 text to and from Unicode and UTF-8, and changes letter case by table
 * lookups. Bytes below 0x80 and the main Cyrillic block map arithmetically; the other 64
 * upper-half bytes use a lookup table. The case tables are built once, on first use, and are
 * shared by the single-character and string functions. Conversion into the code page never fails:
 * anything it cannot hold becomes '?'.
 */
#include "cp1251.h"

namespace quizora {

char32_t cp1251ToUnicode(unsigned char byte) {
    if (byte < 0x80) return byte;
    // The bytes 0xC0..0xFF map in order onto the 64 code points starting at U+0410.
    if (byte >= 0xC0) return 0x410 + (byte - 0xC0);
    static constexpr char32_t kHigh[64] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
        0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
        0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
        0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
        0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
    // Here the byte lies in 0x80..0xBF, so the index runs from 0 to 63.
    return kHigh[byte - 0x80];
}

int unicodeToCp1251(char32_t cp) {
    return detail::unicodeToCp1251Constexpr(cp);
}

namespace {

// Lower- and upper-case tables indexed by byte; any byte without a case pair maps to itself.
struct CaseTables {
    unsigned char lower[256];
    unsigned char upper[256];
    CaseTables() {
        for (int i = 0; i < 256; ++i) lower[i] = upper[i] = static_cast<unsigned char>(i);
        // Each pair sets both directions, so lower[up] and upper[low] always stay inverse to each
        // other.
        auto pair = [this](int up, int low) {
            lower[up] = static_cast<unsigned char>(low);
            upper[low] = static_cast<unsigned char>(up);
        };
        for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
        // Within the main Cyrillic block each capital lies 32 below its small letter, as in ASCII.
        for (int c = 0xC0; c <= 0xDF; ++c) pair(c, c + 32);
        // Letters of the upper half outside the main Cyrillic block.
        const int pairs[][2] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C},
                                {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2},
                                {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA},
                                {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
        for (const auto& p : pairs) pair(p[0], p[1]);
    }
};

const CaseTables& caseTables() {
    // A function-local static is initialised once, on the first call, and C++ makes that
    // initialisation thread-safe.
    static const CaseTables tables;
    return tables;
}

}  // namespace

char cp1251Lower(char c) {
    return static_cast<char>(caseTables().lower[static_cast<unsigned char>(c)]);
}

char cp1251Upper(char c) {
    return static_cast<char>(caseTables().upper[static_cast<unsigned char>(c)]);
}

std::string cp1251Lower(std::string_view text) {
    std::string out(text);
    const auto& t = caseTables();
    // Case changes map byte to byte, so the length of the text never changes.
    for (auto& c : out) c = static_cast<char>(t.lower[static_cast<unsigned char>(c)]);
    return out;
}

std::string cp1251Upper(std::string_view text) {
    std::string out(text);
    const auto& t = caseTables();
    for (auto& c : out) c = static_cast<char>(t.upper[static_cast<unsigned char>(c)]);
    return out;
}

std::string cp1251ToUtf8(std::string_view text) {
    std::string out;
    // Each code point here needs at most three UTF-8 bytes, so doubling the size is only a
    // starting guess for the buffer.
    out.reserve(text.size() * 2);
    for (char ch : text) {
        char32_t cp = cp1251ToUnicode(static_cast<unsigned char>(ch));
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string utf8ToCp1251(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            len = 1;
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
        }
        // An unknown lead byte, a sequence cut short by the end of the text, or a bad continuation
        // byte gives one '?' and skips a single byte, so decoding picks up again at the next byte.
        bool ok = len > 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        int c = unicodeToCp1251(cp);
        // A code point with no byte in the code page gives -1 from the lookup and becomes '?'.
        out += static_cast<char>(c < 0 ? '?' : c);
        i += len;
    }
    return out;
}

}  // namespace quizora
