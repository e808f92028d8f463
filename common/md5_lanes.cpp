#include "md5_lanes.h"

#include <cstdint>
#include <cstring>

namespace quizora {

#if defined(__GNUC__)

namespace {

// Eight 32-bit lanes; the compiler maps them onto whatever vector
// registers the target has (two SSE2 halves on a plain x86-64).
using Lanes = std::uint32_t __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 8;
constexpr std::uint32_t kInit[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// A macro: a function taking or giving 32-byte vectors by value would
// change the calling convention with the target's vector width.
#define QZ_ROTL(x, c) (((x) << (c)) | ((x) >> (32 - (c))))

inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

// One text in a lane: its whole blocks straight from the text, then the
// last bytes with the padding and the length from a copy.
struct Lane {
    const std::uint8_t* data = nullptr;
    std::size_t whole = 0;   // 64-byte blocks of the text itself
    std::size_t blocks = 0;  // with the padding
    std::size_t at = 0;      // next block
    std::size_t index = 0;   // of the text
    bool busy = false;
    std::uint8_t tail[128];

    void start(std::string_view text, std::size_t i) {
        data = reinterpret_cast<const std::uint8_t*>(text.data());
        whole = text.size() / 64;
        const std::size_t rest = text.size() % 64;
        const std::size_t lengthAt = rest < 56 ? 56 : 120;
        std::memset(tail, 0, sizeof tail);
        if (rest > 0) std::memcpy(tail, data + whole * 64, rest);
        tail[rest] = 0x80;
        const std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8;
        for (int k = 0; k < 8; ++k) tail[lengthAt + k] = static_cast<std::uint8_t>(bits >> (8 * k));
        blocks = whole + (lengthAt + 8) / 64;
        at = 0;
        index = i;
        busy = true;
    }
    const std::uint8_t* block() const {
        return at < whole ? data + at * 64 : tail + (at - whole) * 64;
    }
};

#define QZ_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define QZ_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define QZ_H(x, y, z) ((x) ^ (y) ^ (z))
#define QZ_I(x, y, z) ((y) ^ ((x) | ~(z)))
#define QZ_STEP(f, a, b, c, d, x, t, s)               \
    (a) += f((b), (c), (d)) + (x) + std::uint32_t{t}; \
    (a) = QZ_ROTL((a), (s)) + (b)

// One block of every lane.
inline void rounds(Lanes& sa, Lanes& sb, Lanes& sc, Lanes& sd, const Lanes* x) {
    Lanes a = sa, b = sb, c = sc, d = sd;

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

    sa += a;
    sb += b;
    sc += c;
    sd += d;
}

#undef QZ_F
#undef QZ_G
#undef QZ_H
#undef QZ_I
#undef QZ_STEP
#undef QZ_ROTL

}  // namespace

void md5Each(const std::string_view* texts, std::size_t count, Md5Digest* digests) {
    // A lone text gains nothing from the lanes.
    if (count == 1) {
        digests[0] = md5(texts[0]);
        return;
    }
    static const std::uint8_t kIdle[64] = {};
    Lane lanes[kLanes];
    Lanes a{}, b{}, c{}, d{};
    std::size_t next = 0;
    std::size_t busy = 0;
    // A lane whose text is done takes the next one, so that all stay busy
    // until the texts run out.
    auto take = [&](std::size_t l) {
        if (next >= count) {
            lanes[l].busy = false;
            return;
        }
        lanes[l].start(texts[next], next);
        ++next;
        ++busy;
        a[l] = kInit[0];
        b[l] = kInit[1];
        c[l] = kInit[2];
        d[l] = kInit[3];
    };
    for (std::size_t l = 0; l < kLanes; ++l) take(l);
    while (busy > 0) {
        Lanes x[16];
        for (std::size_t l = 0; l < kLanes; ++l) {
            const std::uint8_t* p = lanes[l].busy ? lanes[l].block() : kIdle;
            for (int w = 0; w < 16; ++w) x[w][l] = load32(p + 4 * w);
        }
        rounds(a, b, c, d, x);
        for (std::size_t l = 0; l < kLanes; ++l) {
            Lane& lane = lanes[l];
            if (!lane.busy || ++lane.at < lane.blocks) continue;
            Md5Digest& out = digests[lane.index];
            const std::uint32_t words[4] = {a[l], b[l], c[l], d[l]};
            for (int i = 0; i < 4; ++i)
                for (int k = 0; k < 4; ++k)
                    out[4 * i + k] = static_cast<std::uint8_t>(words[i] >> (8 * k));
            --busy;
            take(l);
        }
    }
}

#else

void md5Each(const std::string_view* texts, std::size_t count, Md5Digest* digests) {
    for (std::size_t i = 0; i < count; ++i) digests[i] = md5(texts[i]);
}

#endif

}  // namespace quizora
