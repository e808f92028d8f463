#pragma once
// Keys and the enciphered file: [10-byte session code] + body XORed with a
// key + MD5 of the plain body. Announcements, packages and every file a
// station sends travel in this form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"

namespace quizora {

inline constexpr std::size_t kSessionCodeLength = 10;
inline constexpr std::size_t kKeyLength = 100;
// Seed of the fixed key that scrambles the server's announcement; the same
// in the server and the station.
inline constexpr std::uint32_t kExchangeSeed = 0x5D3A91C7u;

// The 32-bit linear congruential generator keys are made with. Each key has
// its own, so threads may make keys at once.
class KeyGenerator {
public:
    explicit KeyGenerator(std::uint32_t seed) : m_state(seed) {}
    // A number from 0 to n - 1.
    std::uint32_t below(std::uint32_t n) {
        m_state = m_state * 134775813u + 1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(m_state) * n) >> 32);
    }

private:
    std::uint32_t m_state;
};

// Bytes 33..255.
std::string makeKey(std::uint32_t seed, std::size_t length = kKeyLength);
// Only bytes 7..10 of the code count: their big-endian value is the seed.
std::string keyFromSessionCode(std::string_view sessionCode);
inline std::string exchangeKey() {
    return makeKey(kExchangeSeed, kKeyLength);
}

// XORs data with the key repeated from its first byte; an empty key changes
// nothing.
void xorWithKey(std::string& data, std::string_view key);

// The file image: [code] + enciphered body + digest of the plain body.
std::string encipher(std::string_view key, const std::optional<std::string>& sessionCode,
                     const std::vector<std::string>& lines);

enum class CipherRead { Ok = 0, CannotOpen = 1, BadChecksum = 2 };

// Decodes a file image. With a code header (and more than ten bytes) the key
// is made from the code and the given one is not used.
CipherRead decipher(std::string_view image, std::string_view key, bool hasCodeHeader,
                    std::vector<std::string>& lines);
// The same, giving the checked text whole (its lines joined by CR LF); `text`
// is changed only on success. The image is deciphered in place.
CipherRead decipherText(std::string image, std::string_view key, bool hasCodeHeader,
                        std::string& text);
// decipherText of each image in turn, with the digests of all taken side by
// side (md5_lanes.h), which is several times quicker for the many station
// files of a poll. Where results[i] is Ok, images[i] has become its text;
// elsewhere it holds no meaning.
std::vector<CipherRead> decipherTexts(std::vector<std::string>& images, std::string_view key,
                                      bool hasCodeHeader);
// The lines of such a text, as views into it.
std::vector<std::string_view> cipherLines(std::string_view text);

// Writes the file through a temporary file and rename. Messages are shown
// through `messages` unless it is null (quiet).
bool writeEncipheredFile(std::string_view key, const std::optional<std::string>& sessionCode,
                         const std::vector<std::string>& lines, const std::string& fileName,
                         Messages* messages);

// 0 read and checked, 1 could not be opened, 2 digest mismatch.
CipherRead readEncipheredFile(std::string_view key, const std::string& fileName, bool hasCodeHeader,
                              std::vector<std::string>& lines, Messages* messages);

}  // namespace quizora
