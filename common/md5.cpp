/*
 * Computes MD5 digests incrementally. reset() sets the chaining state, and update() may be called
 * any number of times, buffering input so blocks() only ever sees whole 64-byte blocks. finish()
 * pads, reads out the digest and resets the object for reuse. md5() is the one-shot form, and
 * words are read little-endian on every host, so digests agree across platforms.
 */
#include "md5.h"
#include "md5_steps.h"

#include <cstring>

namespace quizora {

namespace {

// Callers pass shifts of 1 to 31; a shift of 0 would shift right by 32, which C++ leaves
// undefined.
inline std::uint32_t rotl(std::uint32_t x, int c) {
    return (x << c) | (x >> (32 - c));
}

// memcpy allows unaligned input; the swap on big-endian hosts keeps the little-endian word order
// MD5 reads.
inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

}  // namespace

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
        // Kept so each block's result is added onto the state that block started from.
        const std::uint32_t aa = a, bb = b, cc = c, dd = d;

        QZ_MD5_STEPS(a, b, c, d, x);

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
#undef QZ_MD5_STEPS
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
    // Taken before the update() below, since that call adds the padding to m_length.
    const std::uint64_t bits = m_length * 8;
    std::uint8_t pad[72] = {0x80};
    // With 10 bytes buffered, padLen is 46 and one block results; with 60 buffered, it is 60 and
    // two blocks result.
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
