#include "key_xor_crypt.h"

#include "cp1251.h"
#include "file_util.h"
#include "md5.h"

namespace quizora {

std::string makeKey(std::uint32_t seed, std::size_t length) {
    KeyGenerator gen(seed);
    std::string key(length, '\0');
    for (auto& c : key) c = static_cast<char>(33 + gen.below(223));
    return key;
}

std::string keyFromSessionCode(std::string_view sessionCode) {
    std::uint32_t s = 0;
    for (std::size_t i = 2; i < 10 && i < sessionCode.size(); ++i)
        s = (s << 8) | static_cast<unsigned char>(sessionCode[i]);
    return makeKey(s, kKeyLength);
}

void xorWithKey(std::string& data, std::string_view key) {
    if (key.empty()) return;
    const std::size_t n = key.size();
    std::size_t k = 0;
    for (auto& c : data) {
        c = static_cast<char>(c ^ key[k]);
        if (++k == n) k = 0;
    }
}

std::string encipher(std::string_view key, const std::optional<std::string>& sessionCode,
                     const std::vector<std::string>& lines) {
    std::string body;
    std::size_t total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    body.reserve(total);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) body += "\r\n";
        body += lines[i];
    }
    Md5Digest digest = md5(body);
    xorWithKey(body, key);
    std::string image;
    image.reserve(kSessionCodeLength + body.size() + 16);
    if (sessionCode) image += *sessionCode;
    image += body;
    image.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    return image;
}

CipherRead decipher(std::string_view image, std::string_view key, bool hasCodeHeader,
                    std::vector<std::string>& lines) {
    std::string ownKey;
    std::size_t start = 0;
    if (hasCodeHeader && image.size() > kSessionCodeLength) {
        ownKey = keyFromSessionCode(image.substr(0, kSessionCodeLength));
        key = ownKey;
        start = kSessionCodeLength;
    }
    if (key.empty() || image.size() < start + 16) return CipherRead::BadChecksum;
    std::string body(image.substr(start, image.size() - 16 - start));
    xorWithKey(body, key);
    Md5Digest digest = md5(body);
    if (image.substr(image.size() - 16) !=
        std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()))
        return CipherRead::BadChecksum;
    lines.clear();
    std::size_t pos = 0;
    while (pos < body.size()) {
        std::size_t brk = body.find("\r\n", pos);
        if (brk == std::string::npos) {
            lines.push_back(body.substr(pos));
            break;
        }
        lines.push_back(body.substr(pos, brk - pos));
        pos = brk + 2;
    }
    return CipherRead::Ok;
}

bool writeEncipheredFile(std::string_view key, const std::optional<std::string>& sessionCode,
                         const std::vector<std::string>& lines, const std::string& fileName,
                         Messages* messages) {
    if (sessionCode && sessionCode->size() != kSessionCodeLength && messages)
        messages->error(std::string("Неверная длина кодовой строки!"_cp));
    if (writeFileAtomic(fileName, encipher(key, sessionCode, lines))) return true;
    if (messages)
        messages->error(std::string("Не удалось записать файл "_cp) + "\"" + fileName + "\"");
    return false;
}

CipherRead readEncipheredFile(std::string_view key, const std::string& fileName, bool hasCodeHeader,
                              std::vector<std::string>& lines, Messages* messages) {
    auto image = readFile(fileName);
    if (!image) {
        if (messages)
            messages->error(std::string("Не удалось открыть файл "_cp) + "\"" + fileName + "\"");
        return CipherRead::CannotOpen;
    }
    return decipher(*image, key, hasCodeHeader, lines);
}

}  // namespace quizora
