/*
 * Turns a typed answer into a digest for a self-checking web page: each "$%$" alternative is
 * lowered, converted to UTF-8 and hashed with MD5 separately.
 */
#include "answer_digest.h"

#include "cp1251.h"
#include "md5.h"

namespace quizora {

std::string answerDigest(std::string_view answer) {
    const std::string utf8 = cp1251ToUtf8(cp1251Lower(answer));
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t sep = utf8.find("$%$", pos);
        std::string_view piece = std::string_view(utf8).substr(
            pos, sep == std::string::npos ? std::string::npos : sep - pos);
        // Every piece after the first is preceded by "&", so a text with two alternatives yields
        // two joined hashes.
        if (!out.empty() || pos > 0) out += '&';
        out += md5HexLower(md5(piece));
        if (sep == std::string::npos) break;
        pos = sep + 3;
    }
    return out;
}

}  // namespace quizora
