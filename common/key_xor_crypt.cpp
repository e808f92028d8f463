/*
 * Enciphers line records by joining them with CR LF, taking the MD5 of the plain text, XORing the
 * text with a repeating key and appending the 16-byte digest, optionally behind a session code. On
 * reading, an image with a code header gets its key from that code through keyFromSessionCode
 * instead of the key passed; the body is XORed back in place and accepted only when its MD5
 * matches the stored digest. decipherTexts does the same for many images and hashes them together
 * with md5Each, and the file functions wrap encipher and decipher in writeFileAtomic and readFile.
 */
#include "key_xor_crypt.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cp1251.h"
#include "file_util.h"
#include "md5.h"
#include "md5_lanes.h"

namespace quizora {

std::string makeKey(std::uint32_t seed, std::size_t length) {
    KeyGenerator gen(seed);
    std::string key(length, '\0');
    for (auto& c : key) c = static_cast<char>(33 + gen.below(223));
    return key;
}

std::string keyFromSessionCode(std::string_view sessionCode) {
    std::uint32_t s = 0;
    // Bytes 2 through 9 are shifted one at a time into a 32-bit seed, so with a code of ten bytes
    // or more only bytes 6 to 9 remain in it; a shorter code uses what it has.
    for (std::size_t i = 2; i < 10 && i < sessionCode.size(); ++i)
        s = (s << 8) | static_cast<unsigned char>(sessionCode[i]);
    // Every record of a run carries the same code: its key is made once per
    // thread, not once per record.
    thread_local std::uint32_t lastSeed = 0;
    thread_local std::string lastKey;
    // The empty check covers the first call, where a seed of 0 would otherwise match the initial
    // lastSeed. A copy of the cached key is returned.
    if (lastKey.empty() || lastSeed != s) {
        lastKey = makeKey(s, kKeyLength);
        lastSeed = s;
    }
    return lastKey;
}

namespace {

// out[i] = in[i] ^ key[i % key size] for i < size; `out` may lie at or
// before `in` in the same buffer, as the bytes are read before written.
void xorInto(char* out, const char* in, std::size_t size, std::string_view key) {
    // Key-long blocks, sixteen bytes at a time within each: the station
    // files of a whole classroom pass through here on every poll.
    const std::size_t n = key.size();
    const char* k = key.data();
    // pos advances by whole key lengths, so the key offset restarts each block and byte pos + i
    // meets key[i]: with a 5-byte key and 12 bytes the blocks are 0 to 4, 5 to 9 and 10 to 11. An
    // empty key would never advance pos, so callers reject one first.
    for (std::size_t pos = 0; pos < size; pos += n) {
        const std::size_t m = std::min(n, size - pos);
        char* to = out + pos;
        const char* from = in + pos;
        std::size_t i = 0;
#if defined(__SSE2__)
        // Each 16-byte load comes before its store, and the store ends no later than bytes already
        // loaded, so shifting forward within one buffer stays correct.
        for (; i + 16 <= m; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_xor_si128(a, b));
        }
#endif
        for (; i + 8 <= m; i += 8) {
            std::uint64_t a;
            std::uint64_t b;
            std::memcpy(&a, from + i, 8);
            std::memcpy(&b, k + i, 8);
            a ^= b;
            std::memcpy(to + i, &a, 8);
        }
        for (; i < m; ++i) to[i] = static_cast<char>(from[i] ^ k[i]);
    }
}

}  // namespace

void xorWithKey(std::string& data, std::string_view key) {
    if (key.empty()) return;
    xorInto(data.data(), data.data(), data.size(), key);
}

std::string encipher(std::string_view key, const std::optional<std::string>& sessionCode,
                     const std::vector<std::string>& lines) {
    std::string body;
    std::size_t total = 0;
    // Two bytes per line for CR LF; the last line has none, so this is a little more than needed.
    for (const auto& l : lines) total += l.size() + 2;
    body.reserve(total);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) body += "\r\n";
        body += lines[i];
    }
    // The digest is of the plain text, so a reader checks it after deciphering.
    Md5Digest digest = md5(body);
    xorWithKey(body, key);
    std::string image;
    image.reserve(kSessionCodeLength + body.size() + 16);
    // The code goes in clear ahead of the body; a reader with hasCodeHeader uses the key made from
    // it, not its own.
    if (sessionCode) image += *sessionCode;
    image += body;
    image.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    return image;
}

CipherRead decipherText(std::string image, std::string_view key, bool hasCodeHeader,
                        std::string& text) {
    std::string ownKey;
    std::size_t start = 0;
    // The header is taken only from an image longer than the code; a shorter one is read whole
    // with the key passed.
    if (hasCodeHeader && image.size() > kSessionCodeLength) {
        ownKey = keyFromSessionCode(std::string_view(image).substr(0, kSessionCodeLength));
        key = ownKey;
        start = kSessionCodeLength;
    }
    // An empty key or no room for the digest gives BadChecksum, not CannotOpen.
    if (key.empty() || image.size() < start + 16) return CipherRead::BadChecksum;
    // Deciphered where it lies: records of a whole classroom are read on
    // every poll.
    const std::size_t size = image.size() - start - 16;
    Md5Digest stored;
    std::memcpy(stored.data(), image.data() + start + size, 16);
    // Deciphered to the front in the same pass that drops the header.
    xorInto(image.data(), image.data() + start, size, key);
    image.resize(size);
    if (md5(image) != stored) return CipherRead::BadChecksum;
    // text is set only on success.
    text = std::move(image);
    return CipherRead::Ok;
}

std::vector<CipherRead> decipherTexts(std::vector<std::string>& images, std::string_view key,
                                      bool hasCodeHeader) {
    // Images skipped below keep BadChecksum.
    std::vector<CipherRead> results(images.size(), CipherRead::BadChecksum);
    std::vector<Md5Digest> stored;
    std::vector<std::string_view> bodies;
    std::vector<std::size_t> at;
    stored.reserve(images.size());
    bodies.reserve(images.size());
    at.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        std::string& image = images[i];
        std::string_view useKey = key;
        std::string ownKey;
        std::size_t start = 0;
        if (hasCodeHeader && image.size() > kSessionCodeLength) {
            ownKey = keyFromSessionCode(std::string_view(image).substr(0, kSessionCodeLength));
            useKey = ownKey;
            start = kSessionCodeLength;
        }
        // Skipped images stay as they were; the others are deciphered in place and cut to the body
        // even when the checksum then fails.
        if (useKey.empty() || image.size() < start + 16) continue;
        const std::size_t size = image.size() - start - 16;
        Md5Digest digest;
        std::memcpy(digest.data(), image.data() + start + size, 16);
        xorInto(image.data(), image.data() + start, size, useKey);
        image.resize(size);
        stored.push_back(digest);
        // Views into images, valid because neither the vector nor these strings change until
        // md5Each has run.
        bodies.emplace_back(image);
        at.push_back(i);
    }
    std::vector<Md5Digest> digests(bodies.size());
    md5Each(bodies.data(), bodies.size(), digests.data());
    for (std::size_t k = 0; k < at.size(); ++k)
        if (digests[k] == stored[k]) results[at[k]] = CipherRead::Ok;
    return results;
}

std::vector<std::string_view> cipherLines(std::string_view text) {
    std::vector<std::string_view> lines;
    lines.reserve(text.size() / 32 + 4);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* line = begin;
    const char* p = begin;
    // Lines end at CR LF only; a lone CR or LF belongs to its line.
    while (const void* found =
               p < end ? std::memchr(p, '\n', static_cast<std::size_t>(end - p)) : nullptr) {
        const char* lf = static_cast<const char*>(found);
        // An LF without a CR before it stays inside the line and the search goes on past it:
        // "a\nb\r\nc" gives "a\nb" and "c"; a final CR LF adds no empty line.
        if (lf > line && lf[-1] == '\r') {
            lines.emplace_back(line, static_cast<std::size_t>(lf - 1 - line));
            line = lf + 1;
        }
        p = lf + 1;
    }
    // The views point into text, which must outlive them.
    if (line < end) lines.emplace_back(line, static_cast<std::size_t>(end - line));
    return lines;
}

CipherRead decipher(std::string_view image, std::string_view key, bool hasCodeHeader,
                    std::vector<std::string>& lines) {
    std::string text;
    CipherRead result = decipherText(std::string(image), key, hasCodeHeader, text);
    if (result != CipherRead::Ok) return result;
    // On failure lines keeps its previous content.
    lines.clear();
    for (std::string_view line : cipherLines(text)) lines.emplace_back(line);
    return CipherRead::Ok;
}

bool writeEncipheredFile(std::string_view key, const std::optional<std::string>& sessionCode,
                         const std::vector<std::string>& lines, const std::string& fileName,
                         Messages* messages) {
    // A code of the wrong length is only reported; the file is still written.
    if (sessionCode && sessionCode->size() != kSessionCodeLength && messages)
        messages->error(std::string("Неверная длина кодовой строки!"_cp));
    if (writeFileAtomic(fileName, encipher(key, sessionCode, lines))) return true;
    if (messages)
        messages->error(std::string("Не удалось записать файл "_cp) + "\"" + fileName + "\"");
    return false;
}

CipherRead readEncipheredFile(std::string_view key, const std::string& fileName, bool hasCodeHeader,
                              std::vector<std::string>& lines, Messages* messages) {
    // file_util's 64 MiB limit applies; a file too large and one that will not open both give
    // CannotOpen, and a failed checksum is not reported through messages.
    auto image = readFile(fileName);
    if (!image) {
        if (messages)
            messages->error(std::string("Не удалось открыть файл "_cp) + "\"" + fileName + "\"");
        return CipherRead::CannotOpen;
    }
    return decipher(*image, key, hasCodeHeader, lines);
}

}  // namespace quizora
