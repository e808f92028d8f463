#pragma once
// Windows-1251 is the byte form of every text the system stores or sends.
// These helpers convert at the edges (screen, web pages) and give the
// Russian lower-case rules the answer checks rely on.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quizora {

// Unicode code point of a Windows-1251 byte (the undefined 0x98 maps to U+0098).
char32_t cp1251ToUnicode(unsigned char byte);
// Windows-1251 byte of a code point, or -1 when the code page has none.
int unicodeToCp1251(char32_t cp);

char cp1251Lower(char c);
std::string cp1251Lower(std::string_view text);
char cp1251Upper(char c);
std::string cp1251Upper(std::string_view text);

std::string cp1251ToUtf8(std::string_view text);
// Characters the code page lacks become '?'; malformed UTF-8 bytes too.
std::string utf8ToCp1251(std::string_view text);

namespace detail {

constexpr int unicodeToCp1251Constexpr(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp >= 0x410 && cp <= 0x44F) return static_cast<int>(cp - 0x410 + 0xC0);
    constexpr char32_t kHigh[64] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
        0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
        0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
        0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
        0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
    for (int i = 0; i < 64; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

template <std::size_t N>
struct Cp1251Bytes {
    std::array<char, N> bytes{};
    std::size_t size = 0;
};

template <std::size_t N>
constexpr Cp1251Bytes<N> convertLiteral(const char (&s)[N]) {
    Cp1251Bytes<N> out;
    std::size_t i = 0;
    while (i + 1 < N) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = b;
        std::size_t len = 1;
        if (b >= 0xF0) {
            cp = b & 0x07u;
            len = 4;
        } else if (b >= 0xE0) {
            cp = b & 0x0Fu;
            len = 3;
        } else if (b >= 0xC0) {
            cp = b & 0x1Fu;
            len = 2;
        }
        for (std::size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
        int c = unicodeToCp1251Constexpr(cp);
        out.bytes[out.size++] = static_cast<char>(c < 0 ? '?' : c);
        i += len;
    }
    return out;
}

template <char... Cs>
struct Cp1251Storage {
    static constexpr char utf8[sizeof...(Cs) + 1] = {Cs..., '\0'};
    static constexpr auto value = convertLiteral(utf8);
};

}  // namespace detail

// "Текст"_cp is the Windows-1251 form of a UTF-8 source literal, made at
// compile time, so fixed messages can be written readably in the sources.
// It is a string literal operator template over characters (an extension
// both GCC and clang have); the standard form over a class-type parameter
// crashes clang 14, our fuzzing and sanitizer compiler.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#ifdef __clang__
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#endif
template <typename C, C... Cs>
constexpr std::string_view operator""_cp() {
    using Storage = detail::Cp1251Storage<static_cast<char>(Cs)...>;
    return {Storage::value.bytes.data(), Storage::value.size};
}
#pragma GCC diagnostic pop

}  // namespace quizora
