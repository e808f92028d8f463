#pragma once
// MD5 digest (RFC 1321), our own, used for enciphered files and answer
// digests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quizora {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5old {
public:
    Md5old() { reset(); }
    void reset();
    void update(const void* data, std::size_t size);
    void update(std::string_view s) { update(s.data(), s.size()); }
    Md5Digest finish();

private:
    void blocks(const std::uint8_t* p, std::size_t count);

    std::uint32_t m_state[4];
    std::uint64_t m_length = 0;
    std::uint8_t m_buffer[64];
    std::size_t m_buffered = 0;
};

Md5Digest md5(std::string_view data);
// Sixteen bytes as 32 hexadecimal digits, upper case.
std::string md5Hex(const Md5Digest& digest);
std::string md5HexLower(const Md5Digest& digest);
// MD5 text of a string: upper-case hex.
inline std::string md5Text(std::string_view data) {
    return md5Hex(md5(data));
}

}  // namespace quizora
