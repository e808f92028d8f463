#include "md5_lanes.h"
#include "md5_steps.h"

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

#define QZ_STEP(f, a, b, c, d, x, t, s)               \
    (a) += f((b), (c), (d)) + (x) + std::uint32_t{t}; \
    (a) = QZ_ROTL((a), (s)) + (b)

// One block of every lane.
inline void rounds(Lanes& sa, Lanes& sb, Lanes& sc, Lanes& sd, const Lanes* x) {
    Lanes a = sa, b = sb, c = sc, d = sd;

    QZ_MD5_STEPS(a, b, c, d, x);

    sa += a;
    sb += b;
    sc += c;
    sd += d;
}

#undef QZ_F
#undef QZ_G
#undef QZ_H
#undef QZ_I
#undef QZ_MD5_STEPS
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
