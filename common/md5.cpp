#include "md5.h"

#include <cstring>

namespace quizora {

namespace {

inline std::uint32_t rotl(std::uint32_t x, int c) {
    return (x << c) | (x >> (32 - c));
}

inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

}  // namespace

#define QZ_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define QZ_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define QZ_H(x, y, z) ((x) ^ (y) ^ (z))
#define QZ_I(x, y, z) ((y) ^ ((x) | ~(z)))
#define QZ_STEP(f, a, b, c, d, x, t, s)  \
    (a) += f((b), (c), (d)) + (x) + (t); \
    (a) = rotl((a), (s)) + (b)

void Md5old::reset() {
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_length = 0;
    m_buffered = 0;
}

void Md5old::blocks(const std::uint8_t* p, std::size_t count) {
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (; count > 0; --count, p += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = load32(p + 4 * i);
        const std::uint32_t aa = a, bb = b, cc = c, dd = d;

        QZ_STEP(QZ_F, a, b, c, d, x[0], 0xd76aa478, 7);
        QZ_STEP(QZ_F, d, a, b, c, x[1], 0xe8c7b756, 12);
        QZ_STEP(QZ_F, c, d, a, b, x[2], 0x242070db, 17);
        QZ_STEP(QZ_F, b, c, d, a, x[3], 0xc1bdceee, 22);
        QZ_STEP(QZ_F, a, b, c, d, x[4], 0xf57c0faf, 7);
        QZ_STEP(QZ_F, d, a, b, c, x[5], 0x4787c62a, 12);
        QZ_STEP(QZ_F, c, d, a, b, x[6], 0xa8304613, 17);
        QZ_STEP(QZ_F, b, c, d, a, x[7], 0xfd469501, 22);
        QZ_STEP(QZ_F, a, b, c, d, x[8], 0x698098d8, 7);
        QZ_STEP(QZ_F, d, a, b, c, x[9], 0x8b44f7af, 12);
        QZ_STEP(QZ_F, c, d, a, b, x[10], 0xffff5bb1, 17);
        QZ_STEP(QZ_F, b, c, d, a, x[11], 0x895cd7be, 22);
        QZ_STEP(QZ_F, a, b, c, d, x[12], 0x6b901122, 7);
        QZ_STEP(QZ_F, d, a, b, c, x[13], 0xfd987193, 12);
        QZ_STEP(QZ_F, c, d, a, b, x[14], 0xa679438e, 17);
        QZ_STEP(QZ_F, b, c, d, a, x[15], 0x49b40821, 22);

        QZ_STEP(QZ_G, a, b, c, d, x[1], 0xf61e2562, 5);
        QZ_STEP(QZ_G, d, a, b, c, x[6], 0xc040b340, 9);
        QZ_STEP(QZ_G, c, d, a, b, x[11], 0x265e5a51, 14);
        QZ_STEP(QZ_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
        QZ_STEP(QZ_G, a, b, c, d, x[5], 0xd62f105d, 5);
        QZ_STEP(QZ_G, d, a, b, c, x[10], 0x02441453, 9);
        QZ_STEP(QZ_G, c, d, a, b, x[15], 0xd8a1e681, 14);
        QZ_STEP(QZ_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
        QZ_STEP(QZ_G, a, b, c, d, x[9], 0x21e1cde6, 5);
        QZ_STEP(QZ_G, d, a, b, c, x[14], 0xc33707d6, 9);
        QZ_STEP(QZ_G, c, d, a, b, x[3], 0xf4d50d87, 14);
        QZ_STEP(QZ_G, b, c, d, a, x[8], 0x455a14ed, 20);
        QZ_STEP(QZ_G, a, b, c, d, x[13], 0xa9e3e905, 5);
        QZ_STEP(QZ_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
        QZ_STEP(QZ_G, c, d, a, b, x[7], 0x676f02d9, 14);
        QZ_STEP(QZ_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

        QZ_STEP(QZ_H, a, b, c, d, x[5], 0xfffa3942, 4);
        QZ_STEP(QZ_H, d, a, b, c, x[8], 0x8771f681, 11);
        QZ_STEP(QZ_H, c, d, a, b, x[11], 0x6d9d6122, 16);
        QZ_STEP(QZ_H, b, c, d, a, x[14], 0xfde5380c, 23);
        QZ_STEP(QZ_H, a, b, c, d, x[1], 0xa4beea44, 4);
        QZ_STEP(QZ_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        QZ_STEP(QZ_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        QZ_STEP(QZ_H, b, c, d, a, x[10], 0xbebfbc70, 23);
        QZ_STEP(QZ_H, a, b, c, d, x[13], 0x289b7ec6, 4);
        QZ_STEP(QZ_H, d, a, b, c, x[0], 0xeaa127fa, 11);
        QZ_STEP(QZ_H, c, d, a, b, x[3], 0xd4ef3085, 16);
        QZ_STEP(QZ_H, b, c, d, a, x[6], 0x04881d05, 23);
        QZ_STEP(QZ_H, a, b, c, d, x[9], 0xd9d4d039, 4);
        QZ_STEP(QZ_H, d, a, b, c, x[12], 0xe6db99e5, 11);
        QZ_STEP(QZ_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        QZ_STEP(QZ_H, b, c, d, a, x[2], 0xc4ac5665, 23);

        QZ_STEP(QZ_I, a, b, c, d, x[0], 0xf4292244, 6);
        QZ_STEP(QZ_I, d, a, b, c, x[7], 0x432aff97, 10);
        QZ_STEP(QZ_I, c, d, a, b, x[14], 0xab9423a7, 15);
        QZ_STEP(QZ_I, b, c, d, a, x[5], 0xfc93a039, 21);
        QZ_STEP(QZ_I, a, b, c, d, x[12], 0x655b59c3, 6);
        QZ_STEP(QZ_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        QZ_STEP(QZ_I, c, d, a, b, x[10], 0xffeff47d, 15);
        QZ_STEP(QZ_I, b, c, d, a, x[1], 0x85845dd1, 21);
        QZ_STEP(QZ_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        QZ_STEP(QZ_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        QZ_STEP(QZ_I, c, d, a, b, x[6], 0xa3014314, 15);
        QZ_STEP(QZ_I, b, c, d, a, x[13], 0x4e0811a1, 21);
        QZ_STEP(QZ_I, a, b, c, d, x[4], 0xf7537e82, 6);
        QZ_STEP(QZ_I, d, a, b, c, x[11], 0xbd3af235, 10);
        QZ_STEP(QZ_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        QZ_STEP(QZ_I, b, c, d, a, x[9], 0xeb86d391, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    m_state[0] = a;
    m_state[1] = b;
    m_state[2] = c;
    m_state[3] = d;
}

#undef QZ_F
#undef QZ_G
#undef QZ_H
#undef QZ_I
#undef QZ_STEP

void Md5old::update(const void* data, std::size_t size) {
    auto p = static_cast<const std::uint8_t*>(data);
    m_length += size;
    if (m_buffered > 0) {
        std::size_t take = std::min(size, 64 - m_buffered);
        std::memcpy(m_buffer + m_buffered, p, take);
        m_buffered += take;
        p += take;
        size -= take;
        if (m_buffered < 64) return;
        blocks(m_buffer, 1);
        m_buffered = 0;
    }
    if (size >= 64) {
        blocks(p, size / 64);
        p += size / 64 * 64;
        size %= 64;
    }
    if (size > 0) {
        std::memcpy(m_buffer, p, size);
        m_buffered = size;
    }
}

Md5Digest Md5old::finish() {
    const std::uint64_t bits = m_length * 8;
    std::uint8_t pad[72] = {0x80};
    std::size_t padLen = (m_buffered < 56 ? 56 : 120) - m_buffered;
    for (int i = 0; i < 8; ++i) pad[padLen + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    update(pad, padLen + 8);
    Md5Digest out;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = static_cast<std::uint8_t>(m_state[i] >> (8 * k));
    reset();
    return out;
}

Md5Digest md5(std::string_view data) {
    Md5old m;
    m.update(data);
    return m.finish();
}

namespace {
std::string hexOf(const Md5Digest& d, const char* digits) {
    std::string s(32, '0');
    for (int i = 0; i < 16; ++i) {
        s[2 * i] = digits[d[i] >> 4];
        s[2 * i + 1] = digits[d[i] & 15];
    }
    return s;
}
}  // namespace

std::string md5Hex(const Md5Digest& digest) {
    return hexOf(digest, "0123456789ABCDEF");
}
std::string md5HexLower(const Md5Digest& digest) {
    return hexOf(digest, "0123456789abcdef");
}

}  // namespace quizora
